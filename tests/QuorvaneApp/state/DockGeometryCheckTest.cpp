#include "QuorvaneApp/state/DockGeometryCheck.h"
#include "QuorvaneApp/state/AppModel.h"

#include "EventLoop.h"
#include "TempHome.h"

#include <QScreen>
#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

using namespace std::chrono_literals;

class DockGeometryCheckTest : public QuorvaneTest {
protected:
  void SetUp() override {
    window.resize(1240, 780);
    window.show();
    model.docking()->apply(WindowLayout::full, false);
    model.docking()->attach(&window);
  }
  // A tiling compositor: whatever the window asks, it keeps the size of its tile.
  void tile() {
    QObject::connect(
        &window, &QWindow::widthChanged, &window,
        [this](int width) {
          if (width != tileSize.width())
            window.resize(tileSize);
        },
        Qt::QueuedConnection);
  }

  QWindow window;
  AppModel model;
  QSize tileSize{1596, 973};
};

// sway kept the docked window tiled at 1596 × 973 and the panel drew in a corner of it: the
// window goes back to the full layout, and the user is told why.
TEST_F(DockGeometryCheckTest, AWindowKeptAtItsTileSizeIsAFullWindowAgain) {
  DockGeometryCheck check(model, 50ms);
  check.setWindowsPlaceable(true);
  QSignalSpy refused(&check, &DockGeometryCheck::refused);
  tile();
  model.docking()->apply(WindowLayout::panelRight, true);
  EXPECT_EQ(model.docking()->layout(), WindowLayout::panelRight);
  ASSERT_TRUE(spinUntil([&] { return refused.size() == 1; }, 5000));
  EXPECT_EQ(model.docking()->layout(), WindowLayout::full);
  spinFor(150);
  EXPECT_EQ(refused.size(), 1) << "the full layout is not judged";
}

// Where the window manager takes the frame (or a border makes it a little wider), the panel
// stays docked and nothing is said; a window hidden before the check is not judged.
TEST_F(DockGeometryCheckTest, ATakenFrameStaysDocked) {
  DockGeometryCheck check(model, 50ms);
  check.setWindowsPlaceable(true);
  QSignalSpy refused(&check, &DockGeometryCheck::refused);
  QSignalSpy placed(&check, &DockGeometryCheck::placedByDesktop);
  model.docking()->apply(WindowLayout::panelLeft, true);
  ASSERT_TRUE(spinUntil([&] { return check.pending(); }, 5000));
  ASSERT_TRUE(spinUntil([&] { return !check.pending(); }, 5000));
  EXPECT_EQ(model.docking()->layout(), WindowLayout::panelLeft);
  EXPECT_EQ(window.width(), 320);
  EXPECT_TRUE(DockGeometryCheck::taken(QSize(330, 900)));
  EXPECT_TRUE(DockGeometryCheck::taken(QSize(480, 900)));
  EXPECT_FALSE(DockGeometryCheck::taken(QSize(481, 900)));

  tile();
  model.docking()->apply(WindowLayout::panelRight, true);
  window.hide();
  spinFor(200);
  EXPECT_EQ(refused.size(), 0);
  EXPECT_EQ(placed.size(), 0);
  EXPECT_EQ(model.docking()->layout(), WindowLayout::panelRight);
}

// A native Wayland client cannot place its windows: the first docking says so, once.
TEST_F(DockGeometryCheckTest, WhereTheDesktopPlacesWindowsTheFirstDockingSaysSo) {
  DockGeometryCheck check(model, 50ms);
  check.setWindowsPlaceable(false);
  QSignalSpy placed(&check, &DockGeometryCheck::placedByDesktop);
  model.docking()->apply(WindowLayout::panelLeft, true);
  ASSERT_TRUE(spinUntil([&] { return placed.size() == 1; }, 5000));
  model.docking()->apply(WindowLayout::full, true);
  model.docking()->apply(WindowLayout::panelRight, true);
  spinFor(150);
  EXPECT_EQ(placed.size(), 1);
  EXPECT_EQ(model.docking()->layout(), WindowLayout::panelRight) << "the size was taken";
}

} // namespace
} // namespace quorvane::test
