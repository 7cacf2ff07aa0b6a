/*
 * Checks that stacking from the docked panel works on the selection held by AppModel, and that a
 * success also ends selection mode and switches the layout and sidebar. A refused stack must leave
 * the selection and layout alone.
 */
#include "QuorvaneApp/panel/PanelListModel.h"
#include "QuorvaneApp/state/AppModel.h"

#include "HubFixture.h"

using namespace quorvane;

namespace {
class PanelStackTest : public test::HubTest {};
} // namespace

// A stack made from the docked panel leaves it for the full window's stacks list.
TEST_F(PanelStackTest, StackOfTwoOpensTheStacksInTheFullWindow) {
  const QUuid a = addItem(QStringLiteral("a")), b = addItem(QStringLiteral("b"));
  AppModel app;
  app.apply(WindowLayout::panelRight, false);
  PanelListModel panel;
  panel.wiring().setStore(store.get());
  panel.wiring().setAppModel(&app);
  panel.wiring().setServices(hub.get());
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
  // Checked first because two empty optionals would also compare equal.
  EXPECT_TRUE(item(a).stackID.has_value());
  EXPECT_EQ(item(a).stackID, item(b).stackID);

  // Without services nothing changes.
  panel.wiring().setServices(nullptr);
  app.apply(WindowLayout::panelLeft, false);
  // The successful stack emptied the selection, so it is filled again; otherwise the refusal could
  // come from having nothing selected.
  app.setSelectedIDs({a, b});
  EXPECT_FALSE(panel.stack());
  EXPECT_EQ(app.selectedIDs(), (QList<QUuid>{a, b}));
  EXPECT_EQ(app.layout(), WindowLayout::panelLeft);
}
