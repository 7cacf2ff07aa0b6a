/*
 * Drives the panel header against a real QWindow and checks that the window's geometry, its
 * stay-on-top flag and the header's symbols and texts change together. The header is not handed
 * the window: it reaches it through the docking object of the wired AppModel, so attaching and
 * wiring come before the first dock call. The second test wires no services and shows that
 * recording then stays off.
 */
#include "QuorvaneApp/panel/PanelHeader.h"
#include "QuorvaneApp/state/AppModel.h"

#include "TempHome.h"

#include <QScreen>
#include <QSignalSpy>
#include <QWindow>

using namespace quorvane;

namespace {
class PanelHeaderTest : public test::QuorvaneTest {};
} // namespace

// The pin and the dock edges act on the real window at once, and say so in their look.
TEST_F(PanelHeaderTest, ButtonsFollowTheLayoutAndTheWindowLevel) {
  AppModel app;
  QWindow window;
  app.docking()->attach(&window);
  PanelHeader header;
  header.wiring().setAppModel(&app);
  header.wiring().setServices(nullptr);
  QSignalSpy changed(&header, &PanelHeader::stateChanged);

  header.dockLeft();
  EXPECT_TRUE(header.dockedLeft());
  EXPECT_FALSE(header.dockedRight());
  EXPECT_EQ(window.geometry().width(), 320);
  EXPECT_EQ(window.geometry().left(), window.screen()->availableGeometry().left());
  EXPECT_TRUE(header.keepInFront());
  EXPECT_TRUE(window.flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(header.pinSymbol(), "pin.fill");
  EXPECT_EQ(header.pinHelp(), "Panel stays in front of other apps — click to unpin");

  header.toggleKeepInFront();
  EXPECT_FALSE(app.docking()->windowKeptInFront());
  EXPECT_FALSE(window.flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(header.pinSymbol(), "pin");
  EXPECT_EQ(header.pinHelp(), "Keep the panel in front of other apps");
  header.toggleKeepInFront();
  EXPECT_TRUE(window.flags().testFlag(Qt::WindowStaysOnTopHint));

  // The other edge moves the same window; its own edge frames it again in place.
  header.dockRight();
  EXPECT_TRUE(header.dockedRight());
  const QRect right = window.geometry();
  // QRect::right() is left + width - 1 on both sides, so the two compare directly.
  EXPECT_EQ(right.right(), window.screen()->availableGeometry().right());
  // Shifts the window 40 pixels while the layout still says right, so the next call has to restore
  // the frame although the layout does not change.
  window.setGeometry(right.translated(-40, 0));
  header.dockRight();
  EXPECT_EQ(window.geometry(), right);

  header.expand();
  EXPECT_EQ(app.docking()->layout(), WindowLayout::full);
  EXPECT_FALSE(header.dockedLeft() || header.dockedRight());
  EXPECT_FALSE(window.flags().testFlag(Qt::WindowStaysOnTopHint));
  // Five calls above change the state: left, pin off, pin on, right, expand. The lower bound
  // allows a call to signal more than once.
  EXPECT_GE(changed.count(), 5);
}

TEST_F(PanelHeaderTest, RecordWithoutServicesIsIdleAndDoesNothing) {
  AppModel app;
  PanelHeader header;
  header.wiring().setAppModel(&app);
  header.wiring().setServices(nullptr);
  header.toggleRecording();
  EXPECT_FALSE(header.recording());
  EXPECT_EQ(header.recordSymbol(), "record.circle");
  EXPECT_EQ(header.recordHelp(),
            "Record the screen (Ctrl+Shift+R) — the recording files itself here when you stop");
  // The static forms take the state as an argument, so the recording look is checked without a
  // recording.
  EXPECT_EQ(PanelHeader::recordSymbolFor(true), "stop.circle.fill");
  EXPECT_EQ(PanelHeader::recordHelpFor(true), "Stop the screen recording");
}
