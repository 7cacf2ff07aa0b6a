// The app's windows hidden and closed many times over while they draw, as a native Wayland
// client on a headless Wayland desktop (tests/support/session --wayland). The suite runs with
// tests/support/wayland-late-destroy.c preloaded: the client's own thread releases a frame's
// answer late, and lets go of the window late after it, so a window hidden or destroyed as its
// frame is being answered meets that thread nearly every time; the process must live through
// every hide. A window freed under that thread does not always crash it: Qt then says so in
// its warnings about the window's frame wait, which no test may see.
#include "QuorvaneApp/app/LastFrames.h"
#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/PreferenceKeys.h"
#include "QuorvaneApp/shared/FrameHold.h"
#include "QuorvaneApp/shared/HoverPreviewController.h"
#include "QuorvaneApp/shared/QuietHides.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/tray/TrayController.h"
#include "QuorvaneApp/viewer/ViewerWindows.h"

#include "Platform/WaylandFrameLock.h"

#include "EventLoop.h"
#include "FrameWait.h"
#include "StartupFixture.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace quorvane::test {
namespace {

class SilentTray : public TrayIcon {
public:
  QRect geometry() const override { return {}; }
};

// Counts what Qt says (from any thread) when the frame thread meets a window freed under it: its
// frame wait's mutex, gone.
class FreedWindowWarnings {
public:
  FreedWindowWarnings() {
    count_ = 0;
    previous_ = qInstallMessageHandler(&FreedWindowWarnings::handle);
  }
  ~FreedWindowWarnings() { qInstallMessageHandler(previous_); }
  int count() const { return count_; }

private:
  static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (text.contains(QLatin1String("QWaitCondition::wakeAll()")) ||
        text.contains(QLatin1String("destroying locked mutex")))
      ++count_;
#if defined(__SANITIZE_ADDRESS__)
    // Said by the thread destroying the window: where that was.
    if (text.contains(QLatin1String("destroying locked mutex")))
      __sanitizer_print_stack_trace();
#endif
    if (previous_)
      previous_(type, context, text);
  }

  static inline std::atomic<int> count_{0};
  static inline QtMessageHandler previous_ = nullptr;
};

class WaylandHidesSession : public StartupTest {
protected:
  void TearDown() override {
    // Torn down as a quit does it: no window draws once their last frames were answered (the
    // compositor of a busy machine may answer late).
    if (lastFrames)
      lastFrames->settle(std::chrono::seconds(30));
    tray.reset();
    shell.reset();
    engine.reset();
    lastFrames.reset();
    app.reset();
    QuietHides::instance().setWait(FrameHold::answerWait);
    // What the frame thread still held is let go by now.
    spinFor(200);
    EXPECT_EQ(freedWindows.count(), 0) << "a window was freed under the client's frame thread";
    StartupTest::TearDown();
  }

  void start() {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    QSettings().setValue(PreferenceKeys::onboardingCompleted, true);
    app = std::make_unique<QuorvaneApplication>(options());
    itemId = seedScreen(*app, 0, QStringLiteral("Shot"), QColor("#F4F1EA"));
    lastFrames = std::make_unique<LastFrames>();
    engine = std::make_unique<QQmlApplicationEngine>();
    shell = std::make_unique<MainWindowShell>(*app, *engine);
    window = shell->load();
    ASSERT_TRUE(window);
    ASSERT_TRUE(frameDrawn(*window));
    tray = std::make_unique<TrayController>([] { return std::make_unique<SilentTray>(); });
    tray->setContentFactory([this] { return shell->createMenuPanel(); });
    tray->installIfNeeded();
    preview().setTiming({std::chrono::milliseconds(10), std::chrono::milliseconds(10)});
  }

  HoverPreviewController &preview() { return *HoverPreviewController::of(&app->model()); }

  QQuickWindow *openPopover() {
    // A click on the icon just after the popover lost the focus is not taken as a new one.
    spinUntil([&] {
      if (!tray->popover())
        tray->toggle();
      return tray->popover() != nullptr;
    });
    return qobject_cast<QQuickWindow *>(tray->popover());
  }

  void showPreview() {
    HoverPreviewController::Request request;
    request.path = temp.path("library/Originals/shot0.png");
    request.title = QStringLiteral("Shot");
    request.window = window;
    preview().schedule(request);
    ASSERT_TRUE(
        spinUntil([&] { return shell->previewWindow() && shell->previewWindow()->isVisible(); }));
  }

  // Has the window draw a frame, then lets `lag` pass: the compositor's answer to that frame is
  // on its way or being handled when the caller hides the window.
  static void drawThenWait(QQuickWindow &shown, int lag) {
    ASSERT_TRUE(frameDrawn(shown));
    spinFor(lag);
  }

  FreedWindowWarnings freedWindows;
  std::unique_ptr<QuorvaneApplication> app;
  std::unique_ptr<LastFrames> lastFrames;
  std::unique_ptr<QQmlApplicationEngine> engine;
  std::unique_ptr<MainWindowShell> shell;
  std::unique_ptr<TrayController> tray;
  QQuickWindow *window = nullptr;
  QUuid itemId;
};

// The popover (closed by the controller and by its own rows), the hover preview and a viewer
// window, each hidden just after a frame, at lags across a frame's answer; now and then the
// preview shows while the popover's hide waits. The hides' wait is
// shorter than any answer here, as a busy compositor's answers may come after the real one: a
// hide still waits for the answer.
TEST_F(WaylandHidesSession, WindowsHiddenWhileTheirFramesAreAnsweredLeaveTheAppRunning) {
  start();
  QuietHides::instance().setWait(std::chrono::milliseconds(1));
  constexpr int rounds = 24;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const int lag = (round % 8) * 3;

    QQuickWindow *popover = openPopover();
    ASSERT_TRUE(popover);
    ASSERT_NO_FATAL_FAILURE(drawThenWait(*popover, lag));
    const QPointer<QQuickWindow> closing(popover);
    if (round % 2 == 0)
      tray->closePopover();
    else
      popover->close(); // as a row or Esc closes it
    ASSERT_TRUE(spinUntil([&] { return !tray->popoverShown(); }));
    if (round % 4 == 2) {
      // The preview shows while the popover's hide still waits: the client resets every pop-up
      // as a window that is not one hides, a frame of it on the way or not.
      ASSERT_NO_FATAL_FAILURE(showPreview());
      ASSERT_TRUE(spinUntil([&] { return !closing || !closing->isVisible(); }));
      preview().hideNow();
      ASSERT_TRUE(spinUntil([&] { return QuietHides::instance().pendingCount() == 0; }));
    }
    ASSERT_TRUE(spinUntil([&] { return !closing || !closing->isVisible(); }));

    ASSERT_NO_FATAL_FAILURE(showPreview());
    ASSERT_NO_FATAL_FAILURE(drawThenWait(*shell->previewWindow(), lag));
    preview().hideNow();
    ASSERT_TRUE(spinUntil([&] { return !shell->previewWindow()->isVisible(); }));

    if (round % 4 == 0) {
      auto *viewer = qobject_cast<QQuickWindow *>(shell->viewers().open(itemId));
      ASSERT_TRUE(viewer);
      ASSERT_NO_FATAL_FAILURE(drawThenWait(*viewer, lag));
      viewer->close();
      ASSERT_TRUE(spinUntil([&] { return shell->viewers().count() == 0; }));
    }
  }
  EXPECT_EQ(QuietHides::instance().pendingCount(), 0);
  EXPECT_TRUE(window->isVisible());
}

// The client's frame lock is found for each kind of window the app closes or deletes: without it
// those would fall back to a guess at how long the client's thread holds them.
TEST_F(WaylandHidesSession, TheClientsFrameLockIsFoundForEveryKindOfWindow) {
  start();
  // Asked as the app asks: once the window's last frame was answered.
  const auto letGo = [](QQuickWindow *shown) {
    if (!frameDrawn(*shown))
      return false;
    FrameHold hold(shown);
    return spinUntil([&] { return hold.answered(); }) && WaylandFrameLock::waitUntilLetGo(shown);
  };
  EXPECT_TRUE(letGo(window));
  QQuickWindow *popover = openPopover();
  ASSERT_TRUE(popover);
  EXPECT_TRUE(letGo(popover));
  tray->closePopover();
  // Hidden for good before the preview shows: a hide takes the shown pop-ups with it.
  ASSERT_TRUE(spinUntil([&] { return QuietHides::instance().pendingCount() == 0; }));
  ASSERT_NO_FATAL_FAILURE(showPreview());
  EXPECT_TRUE(letGo(shell->previewWindow()));
  preview().hideNow();
  auto *viewer = qobject_cast<QQuickWindow *>(shell->viewers().open(itemId));
  ASSERT_TRUE(viewer);
  EXPECT_TRUE(letGo(viewer));
  viewer->close();
  ASSERT_TRUE(spinUntil([&] { return shell->viewers().count() == 0; }));
}

// A hide waits for the frame on its way, and the window draws nothing meanwhile; a show before
// the answer calls the hide off, and the window draws again.
TEST_F(WaylandHidesSession, AHideWaitsForTheLastFrameAndAShowCallsItOff) {
  start();
  ASSERT_NO_FATAL_FAILURE(showPreview());
  QQuickWindow *shown = shell->previewWindow();
  ASSERT_TRUE(frameDrawn(*shown));
  QuietHides &hides = QuietHides::instance();

  hides.hide(shown);
  EXPECT_TRUE(hides.pending(shown));
  EXPECT_TRUE(shown->isVisible());
  hides.show(shown);
  EXPECT_FALSE(hides.pending(shown));
  EXPECT_TRUE(frameDrawn(*shown));
  spinFor(300); // past any answer: the hide stays called off
  EXPECT_TRUE(shown->isVisible());

  QSignalSpy swapped(shown, &QQuickWindow::frameSwapped);
  preview().hideNow();
  EXPECT_TRUE(hides.pending(shown));
  shown->update();
  ASSERT_TRUE(spinUntil([&] { return !shown->isVisible(); }));
  EXPECT_EQ(swapped.count(), 0);
  EXPECT_FALSE(hides.pending(shown));
}

// A quit while a hide waits takes that window over: it waits for it with the others, and the
// window is torn down with them.
TEST_F(WaylandHidesSession, AQuitTakesOverTheHidesStillWaiting) {
  start();
  QQuickWindow *popover = openPopover();
  ASSERT_TRUE(popover);
  ASSERT_TRUE(frameDrawn(*popover));
  popover->update();
  tray->closePopover();
  ASSERT_TRUE(QuietHides::instance().pending(popover));
  EXPECT_TRUE(lastFrames->settle(std::chrono::seconds(30)));
  EXPECT_EQ(QuietHides::instance().pendingCount(), 0);
  EXPECT_TRUE(popover->isVisible());
}

} // namespace
} // namespace quorvane::test
