/*
 * Runs bulk actions on library items and checks their effect where it lands: in the stored record,
 * the search index, the files under the library root, the thumbnail cache, the clipboard or the
 * banner. Items are added through the fixture and read back with item(id) after each call, since a
 * ScreenshotItem fetched earlier is a snapshot. Two helpers install database triggers that make
 * the write of one chosen record fail, which shows how a call on several ids treats the failing
 * item and its neighbours. The static calculations on dates, durations, sizes and file names work
 * on hand-made items that never enter the store.
 */
#include "HubFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using namespace quorvane;
using quorvane::test::await;

namespace {

// Both helpers pick a single row by its id, so the other ids of the same call take the ordinary
// path.
class ItemActionsTest : public test::HubTest {
protected:
  // Makes every deletion of this item fail inside the store.
  void failDeletionOf(const QUuid &id) {
    // A TEMP trigger belongs to this connection and disappears with it. RAISE(ABORT) undoes the
    // statement and reports an error to its caller. The name uses the hash of the id, which is
    // only digits and so fits an unquoted identifier, and differs between items; the WHEN clause
    // compares with the id as text.
    store->database().exec(
        QStringLiteral("CREATE TEMP TRIGGER fail_%1 BEFORE DELETE ON ScreenshotItem "
                       "WHEN OLD.id = '%2' BEGIN SELECT RAISE(ABORT, 'forced'); END")
            .arg(QString::number(qHash(id)), uuidString(id)));
  }
  // Blocks every UPDATE of the row, whichever column changes, while inserting and deleting still
  // work. Install it after the steps that have to modify the item.
  void failUpdatesOf(const QUuid &id) {
    store->database().exec(
        QStringLiteral("CREATE TEMP TRIGGER failupd_%1 BEFORE UPDATE ON ScreenshotItem "
                       "WHEN OLD.id = '%2' BEGIN SELECT RAISE(ABORT, 'forced'); END")
            .arg(QString::number(qHash(id)), uuidString(id)));
  }
};

TEST_F(ItemActionsTest, InboxAndFavouriteStateFollowTheList) {
  const QUuid a = addItem(QStringLiteral("a"));
  const QUuid b = addItem(QStringLiteral("b"));
  hub->itemActions().archive({a, b});
  EXPECT_EQ(item(a).inboxState(), InboxState::archived);
  // The archive date goes with the state: archiving sets it, and moving back to the inbox clears
  // it again.
  EXPECT_TRUE(item(b).archiveDate.has_value());
  hub->itemActions().moveToInbox({a});
  EXPECT_EQ(item(a).inboxState(), InboxState::inbox);
  EXPECT_FALSE(item(a).archiveDate.has_value());

  // Makes the selection mixed: a is a favourite and b is not.
  hub->screenshots().setFavorite(a, true);
  hub->itemActions().toggleFavorite({a, b}); // mixed: all become favourites
  EXPECT_TRUE(item(a).isFavorite);
  EXPECT_TRUE(item(b).isFavorite);
  hub->itemActions().toggleFavorite({a, b}); // all favourites: all cleared
  EXPECT_FALSE(item(a).isFavorite);
  EXPECT_FALSE(item(b).isFavorite);
  // An empty selection is a valid call and changes nothing; a stays as the previous toggle left
  // it.
  hub->itemActions().toggleFavorite({});
  EXPECT_FALSE(item(a).isFavorite);
}

TEST_F(ItemActionsTest, RecentlyDeletedLeavesTheIndexAndRestoreReturnsIt) {
  const QUuid a = addItem(QStringLiteral("trash one"));
  const QUuid b = addItem(QStringLiteral("trash two"));
  const QUuid c = addItem(QStringLiteral("trash three"));
  for (const QUuid &id : {a, b, c})
    hub->searchUpkeep().reindexSoon(item(id));
  // All three must be found first, or the empty result after the move would prove nothing.
  ASSERT_EQ(searchIDs(QStringLiteral("trash")).size(), 3);

  failUpdatesOf(b); // one failed save does not keep its entry in the index
  hub->itemActions().moveToRecentlyDeleted({a, b, c});
  EXPECT_TRUE(item(a).deletedDate.has_value());
  EXPECT_FALSE(item(b).deletedDate.has_value());
  // The entries go for the whole list, not just for the items whose save worked: b has no deleted
  // date and is still no longer found.
  EXPECT_TRUE(searchIDs(QStringLiteral("trash")).isEmpty());

  hub->itemActions().restore({a, c});
  EXPECT_FALSE(item(a).deletedDate.has_value());
  // The order of the hits is not part of the rule, so they are compared as a set. b was not passed
  // to restore and therefore stays out of the index.
  const QList<QUuid> found = searchIDs(QStringLiteral("trash"));
  EXPECT_EQ(QSet<QUuid>(found.begin(), found.end()), (QSet<QUuid>{a, c}));
}

TEST_F(ItemActionsTest, PermanentDeleteRemovesRecordThenFilesAndCachedImage) {
  const QUuid withThumb = addItem(QStringLiteral("gone for good"), {}, "png", {}, true);
  const QUuid plain = addItem(QStringLiteral("gone plain"));
  // Snapshots taken before the deletion: the relative paths cannot be read from the store once the
  // records are gone.
  const ScreenshotItem thumbItem = item(withThumb);
  const ScreenshotItem plainItem = item(plain);
  hub->searchUpkeep().reindexSoon(thumbItem);
  // Loads the thumbnail first, so that the check for an empty cache afterwards has an entry that
  // could have been left behind.
  await(hub->thumbnails().thumbnail(withThumb, thumbItem.thumbnailRelPath));

  hub->itemActions().permanentlyDelete({withThumb, plain});
  EXPECT_FALSE(hub->screenshots().find(withThumb).has_value());
  EXPECT_FALSE(hub->screenshots().find(plain).has_value());
  EXPECT_FALSE(QFile::exists(root() + "/" + thumbItem.managedRelPath));
  EXPECT_FALSE(QFile::exists(root() + "/" + *thumbItem.thumbnailRelPath));
  EXPECT_FALSE(QFile::exists(root() + "/" + plainItem.managedRelPath));
  EXPECT_FALSE(hub->thumbnails().cached(withThumb).has_value());
  EXPECT_TRUE(searchIDs(QStringLiteral("gone")).isEmpty());
}

// The record decides over its files. If the row cannot be deleted its image has to stay, otherwise
// the library would keep an item without a picture. The failure of the first id does not stop the
// second.
TEST_F(ItemActionsTest, PermanentDeleteKeepsFilesWhenTheRecordStays) {
  const QUuid stuck = addItem(QStringLiteral("stuck"));
  const QUuid other = addItem(QStringLiteral("other"));
  failDeletionOf(stuck);
  hub->itemActions().permanentlyDelete({stuck, other});
  EXPECT_TRUE(hub->screenshots().find(stuck).has_value());
  EXPECT_TRUE(QFile::exists(root() + "/" + item(stuck).managedRelPath));
  EXPECT_FALSE(hub->screenshots().find(other).has_value());
}

TEST_F(ItemActionsTest, PermanentDeleteRefusesPathsOutsideTheLibrary) {
  const QString outside = temp.path("precious.txt");
  QFile file(outside);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("keep me");
  file.close();
  const QUuid id = addItem(QStringLiteral("escaping"));
  // Plants one path that climbs out of the library and one that is absolute. The record still
  // goes; only the file outside is left alone.
  hub->screenshots().update(id, [](ScreenshotItem &i) {
    i.managedRelPath = QStringLiteral("../precious.txt");
    i.thumbnailRelPath = QStringLiteral("/etc/hostname");
  });
  hub->itemActions().permanentlyDelete({id});
  EXPECT_FALSE(hub->screenshots().find(id).has_value());
  EXPECT_TRUE(QFile::exists(outside));
  EXPECT_FALSE(hub->itemActions().managedPath(QStringLiteral("../precious.txt")).has_value());
  // Starts inside the library but leaves it: the first .. cancels Originals and the second climbs
  // above the root. Comparing only the beginning of the unresolved text would let it through.
  EXPECT_FALSE(
      hub->itemActions().managedPath(QStringLiteral("Originals/../../precious.txt")).has_value());
  EXPECT_FALSE(hub->itemActions().managedPath(QString()).has_value());
  // The path is judged by its place alone; this test never creates such a file.
  EXPECT_TRUE(
      hub->itemActions().managedPath(QStringLiteral("Originals/2026/12/x.png")).has_value());
}

TEST_F(ItemActionsTest, EmptyRecentlyDeletedDeletesOnlyDeletedItems) {
  const QUuid alive = addItem(QStringLiteral("alive"));
  // Runs once with nothing in Recently Deleted, which must leave the live item alone.
  hub->itemActions().emptyRecentlyDeleted();
  EXPECT_TRUE(hub->screenshots().find(alive).has_value());
  const QUuid deleted = addItem(QStringLiteral("deleted"));
  hub->itemActions().moveToRecentlyDeleted({deleted});
  hub->itemActions().emptyRecentlyDeleted();
  EXPECT_FALSE(hub->screenshots().find(deleted).has_value());
  EXPECT_TRUE(hub->screenshots().find(alive).has_value());
}

TEST_F(ItemActionsTest, DaysRemainingCountsWholeDaysLeft) {
  const QDateTime now = QDateTime::currentDateTime();
  ScreenshotItem item;
  // Without a deleted date nothing has been used up, so the full 30 days come back.
  EXPECT_EQ(ItemActions::daysRemaining(item, 30, now), 30);
  item.deletedDate = now.addSecs(-5).toUTC();
  // Five seconds of the 30 days are gone, which leaves 29 days and 86395 seconds; the begun day is
  // dropped, giving 29.
  EXPECT_EQ(ItemActions::daysRemaining(item, 30, now), 29);
  // With a limit of 0 the time ran out five seconds ago, and the result stops at 0 instead of
  // going negative.
  EXPECT_EQ(ItemActions::daysRemaining(item, 0, now), 0);
  item.deletedDate = now.addDays(-10).toUTC();
  // Ten days and one second have passed, so 19 whole days remain, not 20.
  EXPECT_EQ(ItemActions::daysRemaining(item, 30, now.addSecs(1)), 19);
  item.deletedDate = now.addDays(-40).toUTC();
  EXPECT_EQ(ItemActions::daysRemaining(item, 30, now), 0);
}

// Seconds are rounded before they are split, so 59.5 becomes 60 and carries over to 1:00, while
// 0.49 falls to 0:00. Minutes run on past 59: 3725 is 62 times 60 plus 5, hence 62:05.
TEST_F(ItemActionsTest, FormatDurationHasNoHourField) {
  const std::pair<double, const char *> cases[] = {
      {0, "0:00"}, {59.5, "1:00"}, {61, "1:01"}, {3725, "62:05"}, {0.49, "0:00"}};
  for (const auto &[seconds, text] : cases)
    EXPECT_EQ(ItemActions::formatDuration(seconds), QString::fromLatin1(text)) << seconds;
}

TEST_F(ItemActionsTest, VideoFactsOnlyForVideos) {
  ScreenshotItem video;
  video.fileType = QStringLiteral("mov");
  video.width = 1920;
  video.height = 1080;
  EXPECT_EQ(ItemActions::hoverVideoSize(video), QSizeF(1920, 1080));
  // A zero side counts as an unknown size, not as an empty one.
  video.width = 0;
  EXPECT_FALSE(ItemActions::hoverVideoSize(video).has_value());
  ScreenshotItem image;
  image.fileType = QStringLiteral("png");
  image.width = 10;
  image.height = 10;
  EXPECT_FALSE(ItemActions::hoverVideoSize(image).has_value());

  auto none = hub->itemActions().videoDuration(addItem(QStringLiteral("still")));
  await(none);
  EXPECT_FALSE(none.result().has_value());
  // A file that is no readable movie gives no duration and caches nothing.
  auto broken = hub->itemActions().videoDuration(addItem(QStringLiteral("clip"), {}, "mov"));
  await(broken);
  EXPECT_FALSE(broken.result().has_value());
}

TEST_F(ItemActionsTest, ShareNamesAndCandidates) {
  ScreenshotItem i;
  i.originalFilename = QStringLiteral("Capture 1.png");
  i.title = QStringLiteral("Ignored / title");
  i.fileType = QStringLiteral("png");
  // A stored name with an extension wins over the title.
  EXPECT_EQ(ItemActions::shareFilename(i), QStringLiteral("Capture 1.png"));
  i.originalFilename = QStringLiteral("noextension");
  i.title = std::nullopt;
  // A name without an extension is passed over. With no title either, a fixed name is used with
  // the file type as its extension.
  EXPECT_EQ(ItemActions::shareFilename(i), QStringLiteral("Screenshot.png"));
  i.title = QStringLiteral("a/b:c");
  EXPECT_EQ(ItemActions::shareFilename(i), QStringLiteral("a-b-c.png"));
  // A title of blanks counts as no title.
  i.title = QStringLiteral("   ");
  EXPECT_EQ(ItemActions::shareFilename(i), QStringLiteral("Screenshot.png"));

  const QUuid id = addItem(QStringLiteral("shared"));
  hub->screenshots().update(
      id, [](ScreenshotItem &s) { s.originalSourcePath = QStringLiteral("/x/y.png"); });
  const auto candidates = hub->itemActions().shareCandidates(hub->items({id}));
  ASSERT_EQ(candidates.size(), 1);
  EXPECT_EQ(candidates[0].managedURL.toLocalFile(), root() + "/" + item(id).managedRelPath);
  EXPECT_EQ(candidates[0].originalPath, QStringLiteral("/x/y.png"));
  EXPECT_EQ(candidates[0].filename, item(id).originalFilename);
}

TEST_F(ItemActionsTest, CopyImageAndReveal) {
  const QUuid id = addItem(QStringLiteral("copied"));
  // A marker text: it survives the attempt to copy a movie, which shows that the clipboard was not
  // even cleared.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  hub->itemActions().copyImage(addItem(QStringLiteral("movie"), {}, "mov"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  hub->itemActions().copyImage(id);
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(40, 30));

  hub->itemActions().showInFileManager(id);
  ASSERT_EQ(desktop->shown.size(), 1);
  EXPECT_EQ(desktop->shown[0].toLocalFile(), root() + "/" + item(id).managedRelPath);
  EXPECT_FALSE(hub->banner().transientMessage().has_value());

  // Where no file manager answers, the user is told so.
  desktop->fileManagerAnswers = false;
  hub->itemActions().showInFileManager(id);
  EXPECT_EQ(hub->banner().transientMessage(),
            QStringLiteral("No file manager could show the screenshot."));
}

} // namespace
