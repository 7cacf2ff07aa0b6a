#include "QuorvaneApp/panel/PanelListModel.h"
#include "QuorvaneApp/state/AppModel.h"

#include "EventLoop.h"
#include "HubFixture.h"

using namespace quorvane;

namespace {
class PanelBulkActionsTest : public test::HubTest {
protected:
  void wire(PanelListModel &panel, AppModel &app) {
    panel.wiring().setStore(store.get());
    panel.wiring().setAppModel(&app);
    panel.wiring().setServices(hub.get());
  }
  bool deleted(const QUuid &id) { return item(id).deletedDate.has_value(); }
  bool archived(const QUuid &id) { return item(id).inboxState() == InboxState::archived; }
};
} // namespace

// A stack made from the docked panel leaves it for the full window's stacks list.
TEST_F(PanelBulkActionsTest, StackOfTwoOpensTheStacksInTheFullWindow) {
  const QUuid a = addItem(QStringLiteral("a")), b = addItem(QStringLiteral("b"));
  AppModel app;
  app.apply(WindowLayout::panelRight, false);
  PanelListModel panel;
  wire(panel, app);
  app.setSelectionMode(true);

  app.setSelectedIDs({a});
  EXPECT_FALSE(panel.stack()); // one item makes no stack
  EXPECT_EQ(app.selectedIDs(), (QList<QUuid>{a}));
  EXPECT_EQ(app.layout(), WindowLayout::panelRight);

  app.setSelectedIDs({a, b});
  ASSERT_TRUE(panel.stack());
  EXPECT_TRUE(app.selectedIDs().isEmpty());
  EXPECT_FALSE(app.selectionMode());
  EXPECT_EQ(app.layout(), WindowLayout::full);
  EXPECT_EQ(app.selection(), SidebarItem(SidebarItem::Kind::stacks));
  EXPECT_TRUE(item(a).stackID.has_value());
  EXPECT_EQ(item(a).stackID, item(b).stackID);

  // Without services nothing changes.
  panel.wiring().setServices(nullptr);
  app.apply(WindowLayout::panelLeft, false);
  app.setSelectedIDs({a, b});
  EXPECT_FALSE(panel.stack());
  EXPECT_EQ(app.selectedIDs(), (QList<QUuid>{a, b}));
  EXPECT_EQ(app.layout(), WindowLayout::panelLeft);
}

// Select All over one filter, then another filter: the bulk actions act on every selected id,
// listed or not, and end the selection.
TEST_F(PanelBulkActionsTest, ActionsTakeTheSelectionAndEndIt) {
  const QUuid a = addItem(QStringLiteral("alpha")), b = addItem(QStringLiteral("beta")),
              c = addItem(QStringLiteral("gamma"));
  hub->itemActions().archive({c});
  AppModel app;
  PanelListModel panel;
  wire(panel, app);

  // Select starts selection mode with nothing selected; the primary item stays.
  app.setSelectedIDs({a}, a);
  panel.toggleSelectionMode();
  EXPECT_TRUE(panel.selectionMode());
  EXPECT_TRUE(app.selectedIDs().isEmpty());
  EXPECT_EQ(app.primarySelectedID(), a);

  panel.setFilter(PanelListModel::All);
  panel.selectAll();
  panel.setFilter(PanelListModel::Inbox);
  EXPECT_EQ(panel.ids().size(), 2); // c is archived: not listed, still selected
  EXPECT_EQ(panel.deleteLabel(), "Delete 3");
  EXPECT_EQ(panel.confirmTitle(), "Delete 3 screenshots?");
  EXPECT_EQ(panel.confirmMessage(),
            "They move to Recently Deleted and stay recoverable for 30 days.");
  panel.deleteSelected();
  EXPECT_TRUE(deleted(a) && deleted(b) && deleted(c));
  EXPECT_FALSE(panel.selectionMode());
  EXPECT_TRUE(app.selectedIDs().isEmpty());
  EXPECT_TRUE(test::spinUntil([&] { return panel.count() == 0; })); // the list follows the store

  const QUuid d = addItem(QStringLiteral("delta")), e = addItem(QStringLiteral("epsilon"));
  panel.toggleSelectionMode();
  app.setSelectedIDs({d});
  EXPECT_EQ(panel.confirmTitle(), "Delete 1 screenshot?");
  panel.archive();
  EXPECT_TRUE(archived(d));
  EXPECT_FALSE(archived(e));
  EXPECT_FALSE(panel.selectionMode());

  // Done ends selection mode and empties the selection.
  panel.toggleSelectionMode();
  app.setSelectedIDs({e});
  panel.toggleSelectionMode();
  EXPECT_FALSE(app.selectionMode());
  EXPECT_TRUE(app.selectedIDs().isEmpty());
}

// Without services the selection still ends, and nothing is written.
TEST_F(PanelBulkActionsTest, WithoutServicesArchiveAndDeleteOnlyClear) {
  const QUuid a = addItem(QStringLiteral("alpha"));
  AppModel app;
  PanelListModel panel;
  wire(panel, app);
  panel.wiring().setServices(nullptr);
  for (void (PanelListModel::*action)() :
       {&PanelListModel::archive, &PanelListModel::deleteSelected}) {
    app.setSelectionMode(true);
    app.setSelectedIDs({a});
    (panel.*action)();
    EXPECT_FALSE(app.selectionMode());
    EXPECT_TRUE(app.selectedIDs().isEmpty());
  }
  EXPECT_FALSE(deleted(a));
  EXPECT_FALSE(archived(a));
}
