// The app's floating windows as a native Wayland client, on a headless Wayland desktop without
// XWayland (tests/support/session --wayland): the compositor places every window there.
#include "QuorvaneApp/app/LastFrames.h"
#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/PreferenceKeys.h"
#include "QuorvaneApp/shared/HoverPreviewController.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/WindowLayout.h"

#include "EventLoop.h"
#include "FrameWait.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "ScreenshotDraftBuilder.h"
#include "StartupFixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

class WaylandWindowsSession : public StartupTest {
protected:
  void TearDown() override {
    shell.reset();
    engine.reset();
    app.reset();
    StartupTest::TearDown();
  }

  void start() {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    QSettings().setValue(PreferenceKeys::onboardingCompleted, true);
    app = std::make_unique<QuorvaneApplication>(options());
    QDir().mkpath(temp.path("library/Originals"));
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(QColor("#F4F1EA"));
    ASSERT_TRUE(image.save(temp.path("library/Originals/shot.png")));
    ScreenshotRepository(*app->persistence())
        .importScreenshot(ScreenshotDraftBuilder().named(QStringLiteral("shot.png")));
    engine = std::make_unique<QQmlApplicationEngine>();
    shell = std::make_unique<MainWindowShell>(*app, *engine);
    window = shell->load();
    ASSERT_TRUE(window);
    ASSERT_TRUE(spinUntil([&] { return window->isExposed(); }));
  }

  std::unique_ptr<QuorvaneApplication> app;
  std::unique_ptr<QQmlApplicationEngine> engine;
  std::unique_ptr<MainWindowShell> shell;
  QQuickWindow *window = nullptr;
};

// The preview cannot be placed as a window of its own: it is a pop-up of the card's window,
// which the compositor shows relative to it, without the dimmed screen.
TEST_F(WaylandWindowsSession, ThePreviewIsAPopUpOfTheCardsWindow) {
  start();
  HoverPreviewController &preview = *HoverPreviewController::of(&app->model());
  EXPECT_TRUE(preview.placedByDesktop());
  EXPECT_FALSE(preview.translucent());
  preview.setTiming({std::chrono::milliseconds(10), std::chrono::milliseconds(10)});
  HoverPreviewController::Request request;
  request.path = temp.path("library/Originals/shot.png");
  request.title = QStringLiteral("Shot");
  request.window = window;
  preview.schedule(request);
  ASSERT_TRUE(
      spinUntil([&] { return shell->previewWindow() && shell->previewWindow()->isExposed(); }));
  EXPECT_EQ(shell->previewWindow()->transientParent(), window);
  EXPECT_EQ(shell->previewWindow()->type(), Qt::ToolTip);
  EXPECT_EQ(shell->scrimWindow(), nullptr);
  preview.hideNow();
  EXPECT_TRUE(spinUntil([&] { return !shell->previewWindow()->isVisible(); }));
}

// Docking: the compositor takes the panel's size but not its place, and the user is told once.
TEST_F(WaylandWindowsSession, DockingSaysTheCompositorPlacesThePanel) {
  start();
  // The compositor's first sizes are answered: a docking while one is still on its way loses
  // to it (as it would for a person who docks in the first moment).
  ASSERT_TRUE(frameDrawn(*window));
  spinFor(1000);
  app->model().docking()->apply(WindowLayout::panelLeft, true);
  ASSERT_TRUE(spinUntil([&] { return window->width() == 320; }, 10000));
  const QString said = QStringLiteral("This desktop places windows itself");
  ASSERT_TRUE(spinUntil(
      [&] { return app->services()->banner().transientMessageText().startsWith(said); }, 10000));
  // Past the check of the size: still docked.
  spinFor(1500);
  EXPECT_EQ(app->model().docking()->layout(), WindowLayout::panelLeft);
  EXPECT_EQ(window->width(), 320);
}

// Counts the update requests that reach a window (installed after LastFrames engaged, so it is
// asked first and lets them through to it).
class UpdateRequests : public QObject {
public:
  explicit UpdateRequests(QWindow *window) : window_(window) { qApp->installEventFilter(this); }
  ~UpdateRequests() override { qApp->removeEventFilter(this); }
  int count = 0;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == window_ && event->type() == QEvent::UpdateRequest)
      ++count;
    return false;
  }

private:
  QWindow *window_;
};

// At quit, the main window and the preview beside it, both drawing, have their last frames
// answered by the compositor; after that no window draws again, so none can be torn down while
// an answer is on its way.
TEST_F(WaylandWindowsSession, AtQuitTheWindowsDrawNoMoreOnceTheirLastFramesAreAnswered) {
  start();
  HoverPreviewController &preview = *HoverPreviewController::of(&app->model());
  preview.setTiming({std::chrono::milliseconds(10), std::chrono::milliseconds(10)});
  HoverPreviewController::Request request;
  request.path = temp.path("library/Originals/shot.png");
  request.title = QStringLiteral("Shot");
  request.window = window;
  preview.schedule(request);
  ASSERT_TRUE(
      spinUntil([&] { return shell->previewWindow() && shell->previewWindow()->isExposed(); }));
  QQuickWindow *previewWindow = shell->previewWindow();
  window->update();
  previewWindow->update();

  LastFrames lastFrames;
  // Bounded far above a frame, so that only a compositor that never answers runs it out.
  EXPECT_TRUE(lastFrames.settle(std::chrono::seconds(30)));
  EXPECT_TRUE(lastFrames.settling());

  for (QQuickWindow *shown : {window, previewWindow}) {
    QSignalSpy swapped(shown, &QQuickWindow::frameSwapped);
    UpdateRequests requests(shown);
    shown->update();
    ASSERT_TRUE(spinUntil([&] { return requests.count > 0; }));
    // Drawn, it would have been in answer to that request, in the same turn of the loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(swapped.count(), 0) << shown->objectName().toStdString();
  }
}

} // namespace
} // namespace quorvane::test
