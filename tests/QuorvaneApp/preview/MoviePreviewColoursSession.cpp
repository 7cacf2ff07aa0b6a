// A movie's hover preview on a real X display, drawn by the scene graph the environment picks
// (the hardware one, or QT_QUICK_BACKEND=software): its colours are the ones ffmpeg decodes from
// the file, as the viewer's are.
#undef QT_WIDGETS_LIB
#include "QuorvaneApp/shared/AppModule.h"
#include "QuorvaneApp/shared/HoverPreviewController.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "HubFixture.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QScreen>

namespace quorvane::test {
namespace {

class PlainWindow : public QRasterWindow {
protected:
  void paintEvent(QPaintEvent *) override {
    QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white);
  }
};

// The first frame as ffmpeg decodes it to RGB.
QImage ffmpegFrame(const QString &movie, const QSize &size) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-i", movie, "-frames:v", "1", "-f",
                                          "rawvideo", "-pix_fmt", "rgb24", "-"});
  if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
    return {};
  const QByteArray bytes = ffmpeg.readAllStandardOutput();
  if (bytes.size() != size.width() * size.height() * 3)
    return {};
  return QImage(reinterpret_cast<const uchar *>(bytes.constData()), size.width(), size.height(),
                size.width() * 3, QImage::Format_RGB888)
      .copy();
}

// What the X server shows of the window. QQuickWindow::grabWindow() under Qt 6.4's OpenGL
// scene graph now and then returns a picture over a buffer it has already freed.
QImage shown(QWindow *window) {
  return window->screen()->grabWindow(window->winId()).toImage();
}

int distance(const QColor &a, const QColor &b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                   std::abs(a.blue() - b.blue())});
}

std::string text(const QColor &c) {
  return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString();
}

class MoviePreviewColoursSession : public HubTest {
protected:
  void SetUp() override {
    HubTest::SetUp();
    AppObjects objects;
    objects.model = &model;
    objects.store = store.get();
    objects.services = hub.get();
    scope.emplace(objects);
    engine = std::make_unique<QQmlEngine>();
  }
  void TearDown() override {
    for (QPointer<QWindow> &window : windows)
      delete window.data();
    engine.reset();
    scope.reset();
    HubTest::TearDown();
  }

  QQuickWindow *create(const QString &file, const QVariantMap &properties = {}) {
    QQmlComponent component(engine.get(), AppModule::file(file));
    QObject *made = component.createWithInitialProperties(properties, engine->rootContext());
    EXPECT_TRUE(made) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(made);
    windows.append(window);
    return window;
  }

  AppModel model;
  std::optional<AppObjects::Scope> scope;
  std::unique_ptr<QQmlEngine> engine;
  QList<QPointer<QWindow>> windows;
};

TEST_F(MoviePreviewColoursSession, AMoviesPreviewHasTheColoursFfmpegDecodes) {
  // Cyan beside red, the colours whose preview went wrong, in the common H.264 4:2:0 form, as
  // tall as a high-definition movie and stating no colour matrix, as most files do.
  const QSize size(640, 720);
  const QString movie = temp.path("colours.mp4");
  ASSERT_EQ(QProcess::execute("ffmpeg",
                              {"-loglevel", "error", "-f", "lavfi", "-i",
                               "color=c=0x00FFFF:s=320x720:r=10:d=3", "-f", "lavfi", "-i",
                               "color=c=0xFD0000:s=320x720:r=10:d=3", "-filter_complex", "hstack",
                               "-pix_fmt", "yuv420p", "-c:v", "libx264", "-y", movie}),
            0);
  const QImage reference = ffmpegFrame(movie, size);
  ASSERT_FALSE(reference.isNull());
  const QColor cyan = reference.pixelColor(size.width() / 4, size.height() / 2);
  const QColor red = reference.pixelColor(size.width() * 3 / 4, size.height() / 2);
  ASSERT_LT(distance(cyan, QColor(0, 255, 255)), 8) << text(cyan);
  ASSERT_LT(distance(red, QColor(253, 0, 0)), 8) << text(red);

  HoverPreviewController &preview = *HoverPreviewController::of(&model);
  preview.setTiming({std::chrono::milliseconds(10), std::chrono::milliseconds(10)});
  PlainWindow below;
  below.setGeometry(100, 100, 800, 500);
  below.show();
  ASSERT_TRUE(spinUntil([&] { return below.isExposed(); }));
  QQuickWindow *window = create("preview/HoverPreviewWindow.qml");
  ASSERT_TRUE(window);

  HoverPreviewController::Request request;
  request.path = movie;
  request.window = &below;
  request.videoSize = QSizeF(size);
  preview.schedule(request);
  ASSERT_TRUE(spinUntil([&] { return window->isVisible() && window->isExposed(); }));
  ASSERT_TRUE(preview.hasVideo());

  // The frame in the window: the movie fills it (same aspect), below the title capsule.
  QImage grab;
  const auto at = [&](double fx) {
    return grab.pixelColor(int(grab.width() * fx), int(grab.height() * 0.3));
  };
  ASSERT_TRUE(spinUntil(
      [&] {
        grab = shown(window);
        // The screen shows the window below until the preview's first frame is drawn.
        return !grab.isNull() && distance(at(0.25), cyan) < 12 && distance(at(0.75), red) < 12;
      },
      20000))
      << "the movie never showed in its colours: cyan drawn as " << text(at(0.25)) << ", red as "
      << text(at(0.75));
  QDir().mkpath(QUORVANE_SCREENS_DIR);
  grab.save(QStringLiteral(QUORVANE_SCREENS_DIR "/movie-preview.png"));
  preview.hideNow();
  EXPECT_TRUE(spinUntil([&] { return !window->isVisible(); }));
}

// The viewer's player on a real X display: once Play is pressed a full-HD movie runs on past its
// first frame (red for a second, then blue), whichever scene graph draws it. Its frames are made
// RGB (the colours, or the software renderer's pictures) off the main thread, where the player
// waits for each one.
TEST_F(MoviePreviewColoursSession, AMovieInTheViewerPlaysOnPastItsFirstFrame) {
  const QString movie = temp.path("red-then-blue.mp4");
  ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i",
                                         "color=c=red:s=1920x1080:r=30:d=1", "-f", "lavfi", "-i",
                                         "color=c=blue:s=1920x1080:r=30:d=2", "-filter_complex",
                                         "concat=n=2:v=1:a=0", "-pix_fmt", "yuv420p", "-c:v",
                                         "libx264", "-y", movie}),
            0);
  QQuickWindow window;
  window.resize(480, 400);
  QQmlComponent component(engine.get(), AppModule::file("viewer/VideoPlayerView.qml"));
  std::unique_ptr<QObject> made(component.createWithInitialProperties(
      {{"source", QUrl::fromLocalFile(movie)}}, engine->rootContext()));
  auto *player = qobject_cast<QQuickItem *>(made.get());
  ASSERT_TRUE(player) << component.errorString().toStdString();
  player->setParentItem(window.contentItem());
  player->setSize(QSizeF(window.size()));
  window.show();
  ASSERT_TRUE(spinUntil([&] { return window.isExposed(); }));

  auto *button = player->findChild<QObject *>("playPauseButton");
  ASSERT_TRUE(button);
  ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked"));
  // The middle of the picture, above the control bar.
  QImage grab;
  const auto middle = [&] { return grab.pixelColor(grab.width() / 2, (grab.height() - 40) / 2); };
  EXPECT_TRUE(spinUntil(
      [&] {
        grab = shown(&window);
        return !grab.isNull() && middle().blue() > 150 && middle().red() < 100;
      },
      20000))
      << "the movie stayed on " << text(middle()) << " at "
      << player->property("position").toDouble() << " ms";
  QDir().mkpath(QUORVANE_SCREENS_DIR);
  grab.save(QStringLiteral(QUORVANE_SCREENS_DIR "/viewer-movie.png"));
}

} // namespace
} // namespace quorvane::test
