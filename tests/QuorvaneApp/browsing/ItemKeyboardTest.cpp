/*
 * Feeds key presses to an ItemKeyboard over a list of five stored items and checks what each press
 * changes. The list, the keyboard and the tests share one AppModel, so a press is judged by the
 * selection and preview found there, by the stored item, by the clipboard or by a signal. Expected
 * items are given as positions in the list as loaded, which keeps the tests free of its sort
 * order. Within a test the presses build on each other: each starts from the selection the one
 * before left.
 */
#include "HubFixture.h"

#include "QuorvaneApp/browsing/ItemKeyboard.h"
#include "QuorvaneApp/shared/ItemListModel.h"
#include "QuorvaneApp/state/AppModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

class ItemKeyboardTest : public test::HubTest {
protected:
  void SetUp() override {
    HubTest::SetUp();
    const QDateTime base = QDateTime::currentDateTimeUtc().addSecs(-600);
    // Each item gets its own second, all of them in the past, so no two dates tie.
    for (int i = 0; i < 5; ++i)
      addItem(QStringLiteral("Item %1").arg(i), base.addSecs(i));
    items.wiring().setStore(store.get());
    items.wiring().setAppModel(&app);
    items.wiring().setServices(hub.get());
    items.reload();
    keys.wiring().setAppModel(&app);
    keys.wiring().setServices(hub.get());
    keys.setItems(&items);
    shown = items.ids();
    // The tests index into shown without checking; a fatal failure here keeps the test body from
    // running on a short list.
    ASSERT_EQ(shown.size(), 5);
  }

  // Returns whether the keyboard used the key; false means it is left to others.
  bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return keys.press(key, int(modifiers));
  }
  // Keeps the order given, because the result is compared with the selection as an ordered list.
  // Positions run from 0 to 4.
  QList<QUuid> at(std::initializer_list<int> positions) const {
    QList<QUuid> out;
    for (int p : positions)
      out.append(shown[p]);
    return out;
  }

  // Members are destroyed in reverse order, so keys goes before the items and app it was wired to.
  AppModel app;
  ItemListModel items;
  ItemKeyboard keys;
  QList<QUuid> shown;
};

TEST_F(ItemKeyboardTest, ListArrowsShiftReturnSelectAllAndDelete) {
  // Up and down move one selected row; Shift extends from where it started and shrinks back.
  const struct {
    // With nothing selected, Down picks row 0. From row 1, Shift+Down twice gives 1 to 3 and
    // Shift+Up gives back row 3. Plain Up then moves from the primary row 2 to row 1 and drops the
    // range. Up on row 0 stays there, yet still counts as used.
    int key;
    Qt::KeyboardModifiers modifiers;
    std::initializer_list<int> selected;
    int primary;
  } steps[] = {
      {Qt::Key_Down, Qt::NoModifier, {0}, 0},       {Qt::Key_Down, Qt::NoModifier, {1}, 1},
      {Qt::Key_Down, Qt::ShiftModifier, {1, 2}, 2}, {Qt::Key_Down, Qt::ShiftModifier, {1, 2, 3}, 3},
      {Qt::Key_Up, Qt::ShiftModifier, {1, 2}, 2},   {Qt::Key_Up, Qt::NoModifier, {1}, 1},
      {Qt::Key_Up, Qt::NoModifier, {0}, 0},         {Qt::Key_Up, Qt::NoModifier, {0}, 0},
  };
  for (const auto &step : steps) {
    EXPECT_TRUE(press(step.key, step.modifiers));
    EXPECT_EQ(app.itemSelection()->selectedIDs(), at(step.selected)) << step.primary;
    EXPECT_EQ(app.itemSelection()->primarySelectedID(), shown[step.primary]);
  }
  // A list has no columns: left and right are left to others.
  EXPECT_FALSE(press(Qt::Key_Right));

  // The steps above end on row 0, so that is the item Return must open.
  QSignalSpy opened(&keys, &ItemKeyboard::openItem);
  EXPECT_TRUE(press(Qt::Key_Return));
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened.first().first().toString(), uuidString(shown[0]));

  EXPECT_TRUE(press(Qt::Key_A, Qt::ControlModifier));
  EXPECT_EQ(app.itemSelection()->selectedIDs(), shown);

  press(Qt::Key_Down);
  press(Qt::Key_Down, Qt::ShiftModifier);
  // Copied before the delete, which empties the selection.
  const QList<QUuid> doomed = app.itemSelection()->selectedIDs();
  ASSERT_EQ(doomed.size(), 2);
  EXPECT_TRUE(press(Qt::Key_Delete));
  EXPECT_TRUE(app.itemSelection()->selectedIDs().isEmpty());
  // A deleted item can still be looked up; it is only marked with a date.
  for (const QUuid &id : doomed)
    EXPECT_TRUE(item(id).deletedDate.has_value());
  EXPECT_FALSE(press(Qt::Key_Delete)); // nothing selected
}

// The keys the tooltips and empty states name: arrows through the grid's rows, F, A, Space
// for Quick Look and Ctrl+C.
TEST_F(ItemKeyboardTest, GridArrowsAndTheKeysTheTextsName) {
  items.setColumns(2); // rows: 0 1 / 2 3 / 4
  keys.setGrid(true);
  // Down adds the two columns: 1 goes to 3. From 3 it would reach 5, past the end, so it lands on
  // the last item, 4, and stays there. Up takes 4 to 2, and Left from 2 crosses into the row
  // above, to 1.
  const struct {
    int key;
    int primary;
  } moves[] = {{Qt::Key_Right, 0}, {Qt::Key_Right, 1}, {Qt::Key_Down, 3}, {Qt::Key_Down, 4},
               {Qt::Key_Down, 4},  {Qt::Key_Up, 2},    {Qt::Key_Left, 1}, {Qt::Key_Left, 0}};
  for (const auto &move : moves) {
    EXPECT_TRUE(press(move.key));
    EXPECT_EQ(app.itemSelection()->primarySelectedID(), shown[move.primary]) << move.primary;
  }
  const QUuid id = shown[0];

  EXPECT_TRUE(press(Qt::Key_F));
  EXPECT_TRUE(item(id).isFavorite);
  EXPECT_TRUE(press(Qt::Key_F));
  EXPECT_FALSE(item(id).isFavorite);

  // The second press brings the item back, so the selection has to outlast the archiving.
  EXPECT_TRUE(press(Qt::Key_A));
  EXPECT_EQ(item(id).inboxState(), InboxState::archived);
  EXPECT_TRUE(press(Qt::Key_A));
  EXPECT_EQ(item(id).inboxState(), InboxState::inbox);

  EXPECT_TRUE(press(Qt::Key_Space));
  EXPECT_EQ(app.previewItemID(), id);
  EXPECT_TRUE(press(Qt::Key_Space));
  EXPECT_FALSE(app.previewItemID().has_value());

  // Text replaces whatever the clipboard held, so an image found afterwards can only come from
  // Ctrl+C.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  EXPECT_TRUE(press(Qt::Key_C, Qt::ControlModifier));
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(40, 30));

  // Letters with Ctrl or Alt belong to the menus.
  EXPECT_FALSE(press(Qt::Key_F, Qt::ControlModifier));
}

// Shift+F10 and the Menu key ask for the chosen item's context menu, with where it is drawn;
// with nothing chosen they are left to others.
TEST_F(ItemKeyboardTest, MenuKeysAskForTheChosenItemsMenu) {
  items.setColumns(2); // rows: 0 1 / 2 3 / 4
  keys.setGrid(true);
  QSignalSpy asked(&keys, &ItemKeyboard::menuRequested);
  EXPECT_FALSE(press(Qt::Key_F10, Qt::ShiftModifier));
  EXPECT_FALSE(press(Qt::Key_Menu));
  EXPECT_EQ(asked.count(), 0);

  app.itemSelection()->setSelectedIDs({shown[3]}, shown[3]);
  // F10 needs Shift and nothing else, while the Menu key also works with Shift held.
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool used;
  } cases[] = {{Qt::Key_F10, Qt::ShiftModifier, true},
               {Qt::Key_Menu, Qt::NoModifier, true},
               {Qt::Key_Menu, Qt::ShiftModifier, true},
               {Qt::Key_F10, Qt::NoModifier, false}, // the menu bar's
               {Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier, false}};
  for (const auto &c : cases) {
    asked.clear();
    EXPECT_EQ(press(c.key, c.modifiers), c.used) << c.key << " " << int(c.modifiers);
    // Stops here on a wrong count, since first() below needs a recorded signal.
    ASSERT_EQ(asked.count(), c.used ? 1 : 0);
    if (c.used) {
      EXPECT_EQ(asked.first().at(0).toString(), uuidString(shown[3]));
      EXPECT_EQ(asked.first().at(1).toInt(), 3);
      EXPECT_EQ(asked.first().at(2).toInt(), 1);
    }
  }
  EXPECT_EQ(app.itemSelection()->selectedIDs(), QList<QUuid>{shown[3]}); // the selection stays
}

} // namespace
} // namespace quorvane
