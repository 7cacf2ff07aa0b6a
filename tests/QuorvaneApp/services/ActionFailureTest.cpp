/*
 * Runs user actions against a store that has been made read-only for a short time, then checks
 * both the message shown and the data left behind. Items are added and prepared while the store
 * still accepts writes; a scoped guard then blocks writes around the one call under test, and the
 * record is read again afterwards. The export test keeps the store writable and fails on the file
 * path instead, while the settings test reads the reason from the return value rather than the
 * banner.
 */
#include "HubFixture.h"
#include "ReadOnlyStore.h"

#include "PersistenceKit/SettingsRepository.h"

#include <QSignalSpy>

#include <functional>

using namespace quorvane;
using quorvane::test::await;

namespace {

// The user's actions on a store that refuses writes: each says so in the banner with the
// store's reason and leaves the record as it was.
class ActionFailureTest : public test::HubTest {
protected:
  // The message the banner shows after the action ran on a read-only store.
  QString failOnReadOnlyStore(const std::function<void()> &action) {
    // Clears what an earlier action left, so an old message cannot pass for this one's; the
    // Markdown test relies on this when it expects silence right after a failure.
    hub->banner().setTransientMessage(std::nullopt);
    // Lives until this function returns, so the action has to do its write before it returns, and
    // the banner is read at once without turning the event loop.
    test::ReadOnlyStore readOnly(*store);
    action();
    return hub->banner().transientMessageText();
  }
  static void expectTold(const QString &message, const char *sentence) {
    EXPECT_TRUE(message.startsWith(QString::fromUtf8(sentence))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("can only be read"))) << message.toStdString();
  }
};

// One row of the table below: `name` becomes the test's suffix and `sentence` is the start of the
// expected message.
struct ItemActionCase {
  const char *name;
  // May be empty when a freshly added item will do. It runs once per item, whereas `act` gets all
  // the IDs in one call.
  std::function<void(AppServices &, const QUuid &)> prepare; // with the store writable
  std::function<void(AppServices &, const QList<QUuid> &)> act;
  const char *sentence;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the struct's raw bytes.
void PrintTo(const ItemActionCase &c, std::ostream *os) {
  *os << c.name;
}

// The base is already a fixture, so only the parameter interface is added; `TestWithParam` would
// bring in a second `testing::Test` base.
class ItemActionFailureTest : public ActionFailureTest,
                              public ::testing::WithParamInterface<ItemActionCase> {};

TEST_P(ItemActionFailureTest, IsToldAndChangesNothing) {
  const ItemActionCase &c = GetParam();
  const QUuid a = addItem(QStringLiteral("Harbour ledger"));
  const QUuid b = addItem(QStringLiteral("Harbour ledger two"));
  for (const QUuid &id : {a, b})
    if (c.prepare)
      c.prepare(*hub, id);
  // Taken after the preparation, so an archived or deleted state set there counts as the starting
  // point.
  const ScreenshotItem before = item(a);
  const QString file = root() + "/" + before.managedRelPath;

  // Two items go in, yet the expected sentence speaks of one screenshot.
  expectTold(failOnReadOnlyStore([&] { c.act(*hub, {a, b}); }), c.sentence);

  const ScreenshotItem after = item(a);
  EXPECT_EQ(after.inboxStateRaw, before.inboxStateRaw);
  EXPECT_EQ(after.isFavorite, before.isFavorite);
  // Compares only whether a deletion date is set, not its value.
  EXPECT_EQ(after.deletedDate.has_value(), before.deletedDate.has_value());
  EXPECT_TRUE(QFileInfo::exists(file)) << "the record stays, so its file stays";
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ItemActionFailureTest,
    ::testing::Values(
        ItemActionCase{
            "Archive",
            {},
            [](AppServices &h, const QList<QUuid> &ids) { h.itemActions().archive(ids); },
            "The screenshot could not be archived"},
        ItemActionCase{
            "ToInbox", [](AppServices &h, const QUuid &id) { h.screenshots().archive(id); },
            [](AppServices &h, const QList<QUuid> &ids) { h.itemActions().moveToInbox(ids); },
            "The screenshot could not be moved to the Inbox"},
        ItemActionCase{
            "Favorite",
            {},
            [](AppServices &h, const QList<QUuid> &ids) { h.itemActions().toggleFavorite(ids); },
            "The favorite could not be changed"},
        ItemActionCase{"Delete",
                       {},
                       [](AppServices &h, const QList<QUuid> &ids) {
                         h.itemActions().moveToRecentlyDeleted(ids);
                       },
                       "The screenshot could not be deleted"},
        ItemActionCase{
            "Restore", [](AppServices &h, const QUuid &id) { h.screenshots().softDelete(id); },
            [](AppServices &h, const QList<QUuid> &ids) { h.itemActions().restore(ids); },
            "The screenshot could not be restored"},
        ItemActionCase{
            "DeleteForGood",
            [](AppServices &h, const QUuid &id) { h.screenshots().softDelete(id); },
            [](AppServices &h, const QList<QUuid> &ids) { h.itemActions().permanentlyDelete(ids); },
            "The screenshot could not be deleted for good"}),
    [](const ::testing::TestParamInfo<ItemActionCase> &info) {
      // Must be unique and free of spaces, as it ends the full test name, for example
      // `Actions/ItemActionFailureTest.IsToldAndChangesNothing/Archive`.
      return std::string(info.param.name);
    });

TEST_F(ActionFailureTest, MarkdownThatCannotBeStoredIsToldWhenAskedForAndOnlyLoggedOtherwise) {
  const QUuid id = addItem(QStringLiteral("Notes"));
  setOCR(id, {QStringLiteral("First line of text")});

  // Starts as true so that the later check proves the call itself returned false.
  bool made = true;
  expectTold(failOnReadOnlyStore(
                 [&] { made = hub->markdown().generateMarkdown(id, MarkdownMode::exact); }),
             "The Markdown could not be made");
  EXPECT_FALSE(made);
  EXPECT_FALSE(item(id).markdownText.has_value());

  // Made by itself after the text was read: nobody asked, so the banner stays quiet.
  SettingsRepository settings(*store);
  // Saved between two read-only spans, while writes work. With the setting on, the silence below
  // cannot come from the feature being disabled.
  SettingsData data = settings.load();
  data.markdown.automatic = true;
  settings.save(data);
  EXPECT_EQ(failOnReadOnlyStore([&] { hub->markdown().autoGenerateMarkdownIfEnabled(id); }),
            QString());
  EXPECT_FALSE(item(id).markdownText.has_value());

  expectTold(
      failOnReadOnlyStore([&] { hub->markdown().saveUserMarkdown(id, QStringLiteral("# Mine")); }),
      "The edited Markdown could not be saved");
  EXPECT_FALSE(item(id).userEditedMarkdown.has_value());
}

TEST_F(ActionFailureTest, AnExportThatCannotBeWrittenIsTold) {
  const QUuid id = addItem(QStringLiteral("Notes"));
  hub->screenshots().update(id, [](ScreenshotItem &i) { i.markdownText = QStringLiteral("# Hi"); });
  // The parent folder is never created, so opening the file for writing fails.
  const QString path = temp.path("missing-folder/Notes.md");
  hub->markdown().chooseSaveLocation = [path](const QString &) {
    return QtFuture::makeReadyFuture(std::optional<QString>(path));
  };
  // Cleared by hand because this test does not go through `failOnReadOnlyStore`.
  hub->banner().setTransientMessage(std::nullopt);
  auto written = hub->markdown().exportMarkdown(id);
  await(written);
  EXPECT_FALSE(written.result());
  EXPECT_TRUE(hub->banner().transientMessageText().startsWith(
      QStringLiteral("The Markdown file could not be saved: ")))
      << hub->banner().transientMessageText().toStdString();
  EXPECT_FALSE(QFileInfo::exists(path));
}

// A settings save the store refused announces no change and gives its reason.
TEST_F(ActionFailureTest, AFailedAISettingsSaveChangesNothing) {
  QSignalSpy changed(&hub->ai(), &AICataloguing::configurationChanged);
  const bool wasEnabled = hub->ai().aiSettings().enabled;
  std::optional<QString> failure;
  {
    // The inner block ends the read-only span before the second save.
    test::ReadOnlyStore readOnly(*store);
    failure = hub->ai().saveSettings([&](SettingsData &s) { s.ai.enabled = !wasEnabled; });
  }
  // Stops the test here on failure, since the next line dereferences the optional.
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(failure->contains(QStringLiteral("can only be read"))) << failure->toStdString();
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(hub->ai().aiSettings().enabled, wasEnabled);

  // The same change on the writable store returns no reason and raises the signal count from 0 to
  // 1, which also shows that the spy was listening during the refused save.
  EXPECT_EQ(hub->ai().saveSettings([&](SettingsData &s) { s.ai.enabled = !wasEnabled; }),
            std::nullopt);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(hub->ai().aiSettings().enabled, !wasEnabled);
}

} // namespace
