/*
 * Checks what StorageModel says and offers for a StorageReport. The first test passes hand-built
 * reports to the model's static functions and needs no store. The others put items into the hub,
 * wire a model to it and compare lists, labels and counts with what the store then holds. Reports
 * arrive through the event loop, so these tests start a QSignalSpy before acting and then spin
 * until reportChanged comes. Items meant for the first report must be added before makeModel().
 */
#include "QuorvaneApp/cleanup/StorageModel.h"

#include "HubFixture.h"
#include "PersistenceKit/ScreenshotRepository.h"

#include <QSignalSpy>

namespace quorvane::test {
namespace {

// Lives only in memory. Each call takes a new id, so items of equal size still count as separate
// ones.
ScreenshotItem reportItem(std::int64_t bytes, int width = 1280, int height = 800) {
  ScreenshotItem item;
  item.id = newUuid();
  item.fileSize = bytes;
  item.width = width;
  item.height = height;
  return item;
}

QList<ScreenshotItem> items(int count, std::int64_t bytes = 100'000) {
  QList<ScreenshotItem> list;
  for (int i = 0; i < count; ++i)
    list << reportItem(bytes);
  return list;
}

TEST(StorageModelTextTest, RecommendationAndBlocks) {
  using B = StorageModel::Blocks;
  StorageReport all;
  // A group keeps one item, so three and two copies give 2 + 1 = 3 duplicates of 100'000 bytes
  // each. With the tiny item's 20'000 and the trash's 1'000'000 that makes 1'320'000 bytes, shown
  // as 1.3 MB.
  all.duplicateGroups = {items(3), items(2)};
  all.tinyItems = {reportItem(20'000, 150, 2000)};
  all.trashCount = 4;
  all.trashBytes = 1'000'000;
  StorageReport trashOnly;
  trashOnly.trashCount = 2;
  trashOnly.trashBytes = 2'500'000;
  // One of each: every part in the singular.
  StorageReport ones;
  // One spare copy of 100'000 bytes, 20'000 tiny and 1'000'000 in the trash: 1'120'000 bytes,
  // shown as 1.1 MB.
  ones.duplicateGroups = {items(2)};
  ones.tinyItems = {reportItem(20'000, 150, 2000)};
  ones.trashCount = 1;
  ones.trashBytes = 1'000'000;
  StorageReport tinyOnly;
  tinyOnly.tinyItems = {reportItem(20'000, 150, 2000)};
  StorageReport tidy;
  tidy.totalCount = 12;
  tidy.totalBytes = 9'000'000;
  // Empty files in Recently Deleted: nothing to win, but still something waiting.
  StorageReport emptyTrash;
  emptyTrash.trashCount = 1;
  // Texts still being read: nothing found yet, but the library is not known to be tidy.
  StorageReport reading = tidy;
  // The only difference from the tidy report, so this count alone must switch the tidy state off.
  reading.pendingTextCount = 3;
  StorageReport readingWithTiny = tinyOnly;
  readingWithTiny.pendingTextCount = 1;

  // The flags in blocks stand for the recommendation, the trash, duplicates, tiny items, the tidy
  // state and pending texts, in that order. Rows that list five leave the last one at its default.
  const struct {
    const char *name;
    StorageReport report;
    QString text;
    B blocks;
  } cases[] = {
      {"everything", all,
       QStringLiteral(
           "3 look like duplicates · 1 looks accidental · 4 await permanent deletion — up "
           "to 1.3 MB recoverable."),
       B{true, true, true, true, false}},
      {"trash only", trashOnly,
       QStringLiteral("2 await permanent deletion — up to 2.5 MB recoverable."),
       B{true, true, false, false, false}},
      {"one of each", ones,
       QStringLiteral("1 looks like a duplicate · 1 looks accidental · 1 awaits permanent "
                      "deletion — up to 1.1 MB recoverable."),
       B{true, true, true, true, false}},
      {"tiny only", tinyOnly, QStringLiteral("1 looks accidental — up to 20.0 kB recoverable."),
       B{true, false, false, true, false}},
      {"tidy", tidy, QString(), B{false, false, false, false, true}},
      {"empty files in trash", emptyTrash, QString(), B{false, false, false, false, false}},
      {"texts being read", reading, QString(), B{false, false, false, false, false, true}},
      {"texts being read, one tiny", readingWithTiny,
       QStringLiteral("1 looks accidental — up to 20.0 kB recoverable."),
       B{true, false, false, true, false, true}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // An empty text in a row means that only its blocks are checked.
    if (!c.text.isEmpty())
      EXPECT_EQ(StorageModel::recommendationTextFor(c.report), c.text);
    EXPECT_EQ(StorageModel::blocksFor(c.report), c.blocks);
  }
  // Takes the size of the group and leaves one item out, so 3 gives "Move 2". The tiny items below
  // have none to keep, so 4 stays 4.
  EXPECT_EQ(StorageModel::moveGroupText(3), "Move 2 to Recently Deleted");
  EXPECT_EQ(StorageModel::moveTinyText(4), "Move All 4 to Recently Deleted");
  EXPECT_EQ(StorageModel::confirmTitleFor(4), "Permanently delete 4 screenshots?");
  EXPECT_EQ(StorageModel::pendingTextFor(1),
            "Reading the text of 1 screenshot — it is compared with the others once it is read.");
  EXPECT_EQ(StorageModel::pendingTextFor(3), "Reading the text of 3 screenshots — they are "
                                             "compared with the others once it is read.");
}

class StorageModelTest : public HubTest {
protected:
  // A real item with the given pixel size, bytes and perceptual hash.
  QUuid add(int width, int height, std::int64_t bytes, std::optional<std::int64_t> hash,
            int minutesAgo) {
    const QUuid id =
        addItem(QStringLiteral("Shot"), QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
    // The size, bytes and hash are written after the item exists, as addItem is given only a title
    // and a date.
    hub->screenshots().update(id, [&](ScreenshotItem &item) {
      item.width = width;
      item.height = height;
      item.fileSize = bytes;
      item.perceptualHash = hash;
      // An item whose text is unread is reported as pending and left out of the duplicate groups,
      // so items meant to be compared need this status.
      item.setOcrStatus(ProcessingStatus::done);
    });
    return id;
  }
  // Wiring the services is enough to start the first analysis; its report comes while the event
  // loop spins. The check is an EXPECT because ASSERT cannot be used in a function that returns a
  // value, so a timeout still hands back a model, without a report.
  std::unique_ptr<StorageModel> makeModel() {
    auto model = std::make_unique<StorageModel>();
    model->wiring().setServices(hub.get());
    EXPECT_TRUE(spinUntil([&] { return model->hasReport(); }));
    return model;
  }
  QList<QUuid> trashIDs() {
    QList<QUuid> ids;
    for (const ScreenshotItem &item : hub->screenshots().fetchRecentlyDeleted())
      ids << item.id;
    return ids;
  }
};

TEST_F(StorageModelTest, AGroupMoveKeepsTheNewestAndRefreshes) {
  const QUuid newest = add(1280, 800, 500'000, 0x0F0F, 1);
  const QUuid older = add(1280, 800, 500'000, 0x0F0F, 2);
  // This hash differs from the other two in one bit, which still puts the item in their group.
  const QUuid oldest = add(1280, 800, 500'000, 0x0F0E, 3);
  // Without a hash it joins no group. Its width of 150 makes it a tiny item.
  const QUuid tiny = add(150, 2000, 500'000, std::nullopt, 4);
  auto model = makeModel();
  ASSERT_TRUE(model->hasReport());

  const QVariantList groups = model->duplicateGroups();
  ASSERT_EQ(groups.size(), 1);
  const QVariantMap group = groups[0].toMap();
  EXPECT_EQ(group["moveText"].toString(), "Move 2 to Recently Deleted");
  const QVariantList tiles = group["items"].toList();
  ASSERT_EQ(tiles.size(), 3);
  // Tiles run from newest to oldest, and the first is the one that stays.
  EXPECT_EQ(tiles[0].toMap()["id"].toString(), uuidString(newest));
  EXPECT_EQ(tiles[0].toMap()["label"].toString(), "Newest — keep");
  EXPECT_EQ(tiles[1].toMap()["label"].toString(), "Duplicate");
  const QVariantList tinyTiles = model->tinyItems();
  ASSERT_EQ(tinyTiles.size(), 1);
  EXPECT_EQ(tinyTiles[0].toMap()["id"].toString(), uuidString(tiny));
  EXPECT_EQ(tinyTiles[0].toMap()["label"].toString(), "150×2000");
  // The fourth stat is the number of items in Recently Deleted; it goes from 0 to 2 with the move
  // below.
  EXPECT_EQ(model->stats()[3].toMap()["value"].toString(), "0");

  QSignalSpy refreshed(model.get(), &StorageModel::reportChanged);
  model->moveGroupDuplicates(0);
  ASSERT_TRUE(spinUntil([&] { return refreshed.count() > 0; }));
  EXPECT_TRUE(model->duplicateGroups().isEmpty());
  EXPECT_EQ(model->stats()[3].toMap()["value"].toString(), "2");
  EXPECT_FALSE(item(newest).isDeleted_());
  EXPECT_TRUE(item(older).isDeleted_());
  EXPECT_TRUE(item(oldest).isDeleted_());

  // Without this the signal from the group move would end the next wait at once.
  refreshed.clear();
  model->moveAllTiny();
  ASSERT_TRUE(spinUntil([&] { return refreshed.count() > 0; }));
  EXPECT_TRUE(item(tiny).isDeleted_());
  EXPECT_FALSE(model->showTiny());
  EXPECT_FALSE(model->showTidy()); // three wait in Recently Deleted
}

TEST_F(StorageModelTest, DeletePermanentlyDeletesOnlyWhatTheQuestionCounted) {
  const QUuid counted = add(1280, 800, 500'000, std::nullopt, 1);
  const QUuid later = add(1280, 800, 500'000, std::nullopt, 2);
  const QUuid restored = add(1280, 800, 500'000, std::nullopt, 3);
  hub->itemActions().moveToRecentlyDeleted({counted, restored});
  auto model = makeModel();

  // Fixes the set of items the question is about: the two in the trash now. The confirmation works
  // from this set, not from what the trash holds by then.
  model->beginEmptyTrash();
  EXPECT_EQ(model->confirmTitle(), "Permanently delete 2 screenshots?");
  // Meanwhile, elsewhere: one more item goes to Recently Deleted, one comes back.
  hub->itemActions().moveToRecentlyDeleted({later});
  hub->itemActions().restore({restored});

  QSignalSpy refreshed(model.get(), &StorageModel::reportChanged);
  model->confirmEmptyTrash();
  // Checked before the test spins again: the deletion is done when confirmEmptyTrash() returns,
  // and only the new report comes later.
  EXPECT_FALSE(hub->screenshots().find(counted).has_value());
  EXPECT_TRUE(item(later).isDeleted_());     // not counted: still recoverable
  EXPECT_FALSE(item(restored).isDeleted_()); // restored: untouched
  EXPECT_EQ(trashIDs(), QList<QUuid>{later});
  ASSERT_TRUE(spinUntil([&] { return refreshed.count() > 0; }));
  EXPECT_EQ(model->stats()[3].toMap()["value"].toString(), "1");
}

TEST_F(StorageModelTest, CancelDeletesNothingAndKeepsTheReport) {
  const QUuid trashed = add(1280, 800, 500'000, std::nullopt, 1);
  hub->itemActions().moveToRecentlyDeleted({trashed});
  auto model = makeModel();
  // Starts after the first report has arrived, so any signal it counts comes from the steps below.
  QSignalSpy refreshed(model.get(), &StorageModel::reportChanged);
  model->beginEmptyTrash();
  model->cancelEmptyTrash();
  spinFor(100); // a deletion or refresh started anyway would show within this
  EXPECT_EQ(trashIDs(), QList<QUuid>{trashed});
  EXPECT_EQ(refreshed.count(), 0);
  // Cancelling drops the set the question took, so the title counts zero items.
  EXPECT_EQ(model->confirmTitle(), "Permanently delete 0 screenshots?");
  // A confirmation after a cancel deletes nothing either: nothing is taken.
  model->confirmEmptyTrash();
  EXPECT_EQ(trashIDs(), QList<QUuid>{trashed});
}

TEST_F(StorageModelTest, AnOlderAnalysisArrivingLateIsDropped) {
  add(1280, 800, 500'000, std::nullopt, 1);
  auto model = makeModel();
  QSignalSpy refreshed(model.get(), &StorageModel::reportChanged);
  // Starts an analysis and returns without its report. The item added next and the second
  // refresh() overtake it.
  model->refresh();
  const QUuid added = add(1280, 800, 500'000, std::nullopt, 2);
  model->refresh();
  ASSERT_TRUE(spinUntil([&] { return refreshed.count() > 0; }));
  spinFor(300); // a second report, which may not come, would come within this
  // Two refreshes, one signal: the report that arrives is the later one, which counts both items.
  EXPECT_EQ(refreshed.count(), 1);
  EXPECT_EQ(model->report()->totalCount, 2);
  Q_UNUSED(added);
}

TEST_F(StorageModelTest, TextsStillBeingReadAreSaidAndComparedOnceRead) {
  // Two copies of one capture, the second just arrived: its text is not read yet.
  const QUuid kept = add(1280, 800, 500'000, 0x0F0F, 2);
  // Its status is left as addItem sets it, which is what makes it pending here.
  const QUuid arrived = addItem(QStringLiteral("Shot"), QDateTime::currentDateTimeUtc());
  hub->screenshots().update(arrived, [](ScreenshotItem &item) {
    item.width = 1280;
    item.height = 800;
    item.fileSize = 500'000;
    item.perceptualHash = 0x0F0F;
  });
  auto model = makeModel();
  EXPECT_TRUE(model->showPending());
  EXPECT_EQ(model->pendingText(), StorageModel::pendingTextFor(1));
  // The hashes are equal, yet no group is offered while one of the two texts is unread.
  EXPECT_FALSE(model->showDuplicates());
  EXPECT_FALSE(model->showTidy());

  // Its text is read: the screen takes the report again by itself and offers the copy.
  hub->ocr().reprocess(item(arrived));
  // The text is really read here, so the wait is given a limit of its own.
  ASSERT_TRUE(spinUntil([&] { return !model->showPending(); }, 20000));
  EXPECT_TRUE(model->pendingText().isEmpty());
  const QVariantList groups = model->duplicateGroups();
  ASSERT_EQ(groups.size(), 1);
  // The arrived item is the newer one and takes the first tile, so the second, offered as the
  // duplicate, is the item named kept.
  EXPECT_EQ(groups[0].toMap()["items"].toList()[1].toMap()["id"].toString(), uuidString(kept));
}

TEST_F(StorageModelTest, WithoutAHubThereIsNoReport) {
  StorageModel model;
  model.wiring().setServices(nullptr);
  spinFor(50); // nothing may arrive
  EXPECT_FALSE(model.hasReport());
  EXPECT_TRUE(model.stats().isEmpty());
  // Both calls must do nothing when there is neither a hub nor a report.
  model.moveAllTiny();
  model.confirmEmptyTrash();
  EXPECT_FALSE(model.hasReport());
}

} // namespace
} // namespace quorvane::test
