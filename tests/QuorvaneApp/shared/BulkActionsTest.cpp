/*
 * Checks the rules behind bulk selection and the context menu: bar texts and enabled states, the
 * primary item, what clicks select, and which menu entries appear. The plain tests call static
 * functions with made-up ids and need no store. The fixture tests put items in a store, wire an
 * ItemListModel and a BulkActions to the same AppModel, and read the result from the shared
 * selection. The list has to be handed to the bar first, because Select All and Shift clicks work
 * on the rows it shows.
 */
#include "QuorvaneApp/shared/BulkActions.h"
#include "QuorvaneApp/shared/ContextMenuModel.h"
#include "QuorvaneApp/shared/ItemListModel.h"

#include "BrowsingFixture.h"
#include "PersistenceKit/SettingsRepository.h"

using namespace quorvane;

namespace {
// Adds nothing to the browsing fixture; it only gives these tests a suite name of their own.
class BulkActionsTest : public test::BrowsingTest {};
} // namespace

TEST(BulkActionsRules, BarStateFollowsTheSelectionCount) {
  const auto none = BulkActions::stateFor(0);
  EXPECT_EQ(none.countText, "Click screenshots to select them");
  EXPECT_FALSE(none.archiveEnabled);
  EXPECT_FALSE(none.stackEnabled);
  EXPECT_FALSE(none.deleteEnabled);
  // Archive and Delete work from one item on, while Stack needs two, as one item makes no stack.
  const auto one = BulkActions::stateFor(1);
  EXPECT_EQ(one.countText, "1 selected");
  EXPECT_EQ(one.deleteLabel, "Delete 1");
  EXPECT_EQ(one.confirmTitle, "Delete 1 screenshot?");
  EXPECT_TRUE(one.archiveEnabled);
  EXPECT_TRUE(one.deleteEnabled);
  EXPECT_FALSE(one.stackEnabled);
  const auto two = BulkActions::stateFor(2);
  EXPECT_TRUE(two.stackEnabled);
  EXPECT_EQ(two.confirmTitle, "Delete 2 screenshots?");
}

TEST(BulkActionsRules, ListPrimaryStaysWhileSelected) {
  const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
  // The four cases in turn: a primary that is still selected stays; one that left gives way to the
  // first selected; an empty selection keeps the old primary; without a primary the first in list
  // order is taken, here b and not a.
  EXPECT_EQ(BulkActions::primaryAfterListChange({a, b}, a), a);
  EXPECT_EQ(BulkActions::primaryAfterListChange({b}, a), b);
  EXPECT_EQ(BulkActions::primaryAfterListChange({}, a), a);
  EXPECT_EQ(BulkActions::primaryAfterListChange({b, a}, std::nullopt), b);
}

TEST_F(BulkActionsTest, SelectAllTakesOnlyWhatIsShown) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  const QUuid match = add("Receipt", base);
  add("Other", base.addSecs(1));
  // This id was never stored. It stands for a selection made somewhere the current list doesn't
  // show, which Select All has to replace.
  const QUuid elsewhere = QUuid::createUuid();
  AppModel app;
  ItemListModel items;
  items.wiring().setStore(store.get());
  items.wiring().setAppModel(&app);
  BulkActions bar;
  bar.wiring().setAppModel(&app);
  bar.setItems(&items);
  // The search ignores case, so "receipt" leaves only the item named "Receipt" in the list.
  app.search()->setText("receipt");
  app.itemSelection()->setSelectedIDs({elsewhere}, elsewhere);
  bar.selectAll();
  EXPECT_EQ(app.itemSelection()->selectedIDs(), (QList<QUuid>{match}));
  EXPECT_EQ(app.itemSelection()->primarySelectedID(),
            elsewhere); // Select All leaves the primary alone
  EXPECT_EQ(bar.countText(), "1 selected");

  // Without services Archive and Delete only end the selection; Stack does nothing.
  app.itemSelection()->setSelectionMode(true);
  // A refused Stack returns false and must leave selection mode on, so that the user can go on
  // choosing.
  EXPECT_FALSE(bar.stack());
  EXPECT_TRUE(app.itemSelection()->selectionMode());
  bar.deleteSelected();
  EXPECT_TRUE(app.itemSelection()->selectedIDs().isEmpty());
  EXPECT_FALSE(app.itemSelection()->selectionMode());
  // The selection has ended, yet the item itself is untouched in the store: deleting for real
  // needs the services.
  EXPECT_FALSE(repo->find(match)->deletedDate.has_value());
}

// The confirmation names the days the retention setting keeps deleted items, as Recently
// Deleted counts them.
TEST_F(BulkActionsTest, DeleteConfirmationFollowsTheRetentionSetting) {
  BulkActions bar;
  EXPECT_EQ(bar.confirmMessage(),
            "They move to Recently Deleted and stay recoverable for 30 days."); // no store
  bar.wiring().setStore(store.get());
  const struct {
    std::int64_t stored;
    const char *message;
  } cases[] = {
      {7, "They move to Recently Deleted and stay recoverable for 7 days."},
      {1, "They move to Recently Deleted and stay recoverable for 1 day."},
      {-1, "They move to Recently Deleted and stay recoverable for 30 days."},
  };
  // One bar is used for all rounds, so the message has to be worked out from the saved setting
  // each time and not remembered. One day takes the singular, and -1 falls back to 30 days.
  for (const auto &c : cases) {
    SettingsData settings = SettingsRepository(*store).load();
    settings.storage.recentlyDeletedDays = c.stored;
    SettingsRepository(*store).save(settings);
    EXPECT_EQ(bar.confirmMessage(), QString::fromUtf8(c.message)) << c.stored;
  }
}

TEST_F(BulkActionsTest, ListClicksSelectToggleAndExtend) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  // Later dates come first in the list, so the rows read a, b, c although c is added first.
  const QUuid c = add("c", base), b = add("b", base.addSecs(1)), a = add("a", base.addSecs(2));
  AppModel app;
  ItemListModel items;
  items.wiring().setStore(store.get());
  items.wiring().setAppModel(&app);
  BulkActions bar;
  bar.wiring().setAppModel(&app);
  bar.setItems(&items);
  bar.listClick(a.toString(), 0);
  EXPECT_EQ(app.itemSelection()->selectedIDs(), (QList<QUuid>{a}));
  // Shift extends from the primary a down to c and takes in b between them; the primary stays at a
  // as the fixed end.
  bar.listClick(c.toString(), Qt::ShiftModifier);
  EXPECT_EQ(app.itemSelection()->selectedIDs(), (QList<QUuid>{a, b, c}));
  EXPECT_EQ(app.itemSelection()->primarySelectedID(), a);
  // Control removes a, which was the primary, so the role passes to b, the first item still
  // selected.
  bar.listClick(a.toString(), Qt::ControlModifier);
  EXPECT_EQ(app.itemSelection()->selectedIDs(), (QList<QUuid>{b, c}));
  EXPECT_EQ(app.itemSelection()->primarySelectedID(), b);
}

TEST(ContextMenuRules, TargetSet) {
  const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
  // A click inside the selection targets all of it; a click outside, or with nothing selected,
  // targets only the clicked item.
  EXPECT_EQ(ContextMenuModel::targets(a, {a, b}), (QList<QUuid>{a, b}));
  EXPECT_EQ(ContextMenuModel::targets(c, {a, b}), (QList<QUuid>{c}));
  EXPECT_EQ(ContextMenuModel::targets(a, {a}), (QList<QUuid>{a}));
  EXPECT_EQ(ContextMenuModel::targets(a, {}), (QList<QUuid>{a}));
}

TEST(ContextMenuRules, WhichEntriesShow) {
  ContextMenuModel::Facts facts;
  EXPECT_TRUE(ContextMenuModel::entryKeys(facts).isEmpty()); // no services, no menu
  facts.hasServices = true;
  EXPECT_EQ(ContextMenuModel::entryKeys(facts),
            (QStringList{"archive", "favorite", "-", "setCategory", "-", "copyImage",
                         "showInFileManager", "-", "share", "-", "delete"}));
  // All seven facts are set by position, so a change to the field order of Facts changes what this
  // line means. Archive and favourite turn into their opposites, and the optional entries join
  // their groups without leaving doubled separators.
  facts = {true, true, true, true, true, true, true};
  EXPECT_EQ(ContextMenuModel::entryKeys(facts),
            (QStringList{"moveToInbox", "removeFavorite", "-", "addToProject", "setCategory", "-",
                         "copyImage", "copyText", "copyMarkdown", "enhanceWithAI",
                         "showInFileManager", "-", "share", "removeFromStack", "-", "delete"}));
  EXPECT_EQ(ContextMenuModel::label("showInFileManager"), "Show in File Manager");
  EXPECT_EQ(ContextMenuModel::label("removeFavorite"), "Remove Favorite");
}
