/*
 * Checks the state behind the top bar: title, quick links, the Select/Done button, the switches
 * and the count of new items. Most tests wire the bar to a bare AppModel and work in both
 * directions, changing the model to read the bar and pressing the bar to read the model. The last
 * test adds a store and waits on the event loop for its counts.
 */
#include "HubFixture.h"

#include "QuorvaneApp/frame/TopBarState.h"
#include "QuorvaneApp/state/AppModel.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using K = SidebarItem::Kind;

// Collects the titles of the active links, so an unexpected second highlight fails as well as a
// missing one.
QStringList highlighted(const TopBarState &bar) {
  QStringList titles;
  for (const QVariant &link : bar.quickLinks())
    if (link.toMap().value("active").toBool())
      titles.append(link.toMap().value("title").toString());
  return titles;
}

TEST(TopBarStateTest, TitleAndQuickLinkHighlighting) {
  AppModel model;
  TopBarState bar;
  bar.wiring().setAppModel(&model);
  struct Case {
    std::optional<SidebarItem> selection;
    QString title;
    QStringList links;
  };
  // A single project shows its own name and lights no link, while the overview of projects lights
  // Projects.
  const QList<Case> cases = {
      {std::nullopt, "Inbox", {}}, // unlike the rail: nothing highlighted
      {SidebarItem(K::inbox), "Inbox", {"Inbox"}},
      {SidebarItem(K::timeline), "Timeline", {"Timeline"}},
      {SidebarItem(K::allProjects), "Projects", {"Projects"}},
      {SidebarItem::project("Garden"), "Garden", {}},
      {SidebarItem(K::storage), "Storage & Cleanup", {}},
  };
  for (const Case &c : cases) {
    model.setSelection(c.selection);
    EXPECT_EQ(bar.title(), c.title);
    EXPECT_EQ(highlighted(bar), c.links) << c.title.toStdString();
  }
  // Link 1 is the Timeline. The last row left Storage selected, so the press has something to
  // change.
  bar.openQuickLink(1);
  EXPECT_EQ(model.selection(), SidebarItem(K::timeline));
}

TEST(TopBarStateTest, SelectAndDoneTransitions) {
  AppModel model;
  TopBarState bar;
  bar.wiring().setAppModel(&model);
  const QUuid a = QUuid::createUuid();
  const QUuid b = QUuid::createUuid();
  // Two items are selected with one of them primary, so that emptying the set and keeping the
  // primary can be told apart.
  model.setSelectedIDs({a, b}, a);
  EXPECT_EQ(bar.selectLabel(), "Select");

  // Select empties the multi-selection and keeps the primary item.
  bar.pressSelect();
  EXPECT_TRUE(model.selectionMode());
  EXPECT_TRUE(model.selectedIDs().isEmpty());
  EXPECT_EQ(model.primarySelectedID(), a);
  EXPECT_EQ(bar.selectLabel(), "Done");

  // Done leaves selection mode and empties everything.
  model.setSelectedIDs({b}, b);
  // Selects again while the mode is on, so that Done has both a set and a primary item to clear.
  bar.pressSelect();
  EXPECT_FALSE(model.selectionMode());
  EXPECT_TRUE(model.selectedIDs().isEmpty());
  EXPECT_FALSE(model.primarySelectedID().has_value());
  EXPECT_EQ(bar.selectLabel(), "Select");

  // The label follows the mode whoever changes it.
  model.setSelectionMode(true);
  EXPECT_EQ(bar.selectLabel(), "Done");
}

TEST(TopBarStateTest, SwitchesAndRecordWithoutServices) {
  AppModel model;
  TopBarState bar;
  bar.wiring().setAppModel(&model);
  // The symbol shows the mode a press would switch to, not the current one: a new model is in grid
  // mode and the button offers the list.
  EXPECT_EQ(bar.viewModeSymbol(), "list.bullet");
  bar.toggleViewMode();
  EXPECT_EQ(model.viewMode(), ContentViewMode::list);
  EXPECT_EQ(bar.viewModeSymbol(), "square.grid.2x2");
  bar.toggleViewMode();
  EXPECT_EQ(model.viewMode(), ContentViewMode::grid);

  EXPECT_TRUE(model.inspectorVisible());
  bar.toggleInspector();
  EXPECT_FALSE(model.inspectorVisible());

  bar.toggleRecording(); // nothing to do without services
  EXPECT_EQ(bar.recordLabel(), "Record");
  EXPECT_EQ(bar.recordSymbol(), "record.circle");

  bar.dock();
  EXPECT_EQ(model.layout(), WindowLayout::panelRight);
}

// Zero gives empty text instead of a "0" count, and the wording is the same for one item as for
// several.
TEST(TopBarStateTest, NewItemsText) {
  EXPECT_EQ(TopBarState::newItemsTextFor(0), QString());
  EXPECT_EQ(TopBarState::newItemsTextFor(1), "1 IN INBOX");
  EXPECT_EQ(TopBarState::newItemsTextFor(3), "3 IN INBOX");
}

class TopBarStoreTest : public test::HubTest {};

TEST_F(TopBarStoreTest, NewPillCountsLiveInboxItemsInEverySection) {
  AppModel model;
  TopBarState bar;
  bar.wiring().setAppModel(&model);
  bar.wiring().setServices(hub.get());
  EXPECT_EQ(bar.newItemsText(), QString());
  addItem(QStringLiteral("A"));
  addItem(QStringLiteral("B"));
  const QUuid c = addItem(QStringLiteral("C"));
  ASSERT_TRUE(test::spinUntil([&] { return bar.newItemsText() == "3 IN INBOX"; }));
  // The text is read at once, without waiting: the count covers the whole Inbox and doesn't depend
  // on the section on screen.
  model.setSelection(SidebarItem::project("Garden"));
  EXPECT_EQ(bar.newItemsText(), "3 IN INBOX");
  // Deleting C takes one from the three, even though a project is selected.
  hub->itemActions().moveToRecentlyDeleted({c});
  ASSERT_TRUE(test::spinUntil([&] { return bar.newItemsText() == "2 IN INBOX"; }));
}

} // namespace
} // namespace quorvane
