// A movie's frames on their way to the screen: a 1920x1080 screen recording (30 fps) played
// to its end by Qt's player, once per way, with the process's CPU time per frame the player
// handed over, the main thread's part of it, and the frames that reached the screen:
// - decode only: the player into a bare video sink, what the frames cost before ours;
// - colours for a video output: a movie that states no colours, through a VideoColourSink that
//   makes the frames Qt would draw wrong RGB, into a bare sink where the VideoOutput would be;
// - pictures, software renderer: the app's own recording through a VideoColourSink to a
//   VideoFrameItem in a window Qt Quick's software renderer draws, as the viewer shows a movie
//   where OpenGL is a CPU rasteriser.
// The last rows are the ways' costs above decoding.
//   bench_movie_frames [--seconds S] [--runs R] [--keep DIR]
// Offscreen platform unless QT_QPA_PLATFORM says otherwise. --keep keeps the movies.

#include "BenchMovie.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <cstdio>
#include <functional>
#include <memory>

#include <sys/resource.h>
#include <time.h>

using namespace quorvane;

namespace {

double processCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs the event loop until `done`, sleeping between events (a loop that polls would add its
// own CPU time to the main thread's).
bool spinUntil(const std::function<bool()> &done, int timeoutMs) {
  QTimer tick;
  tick.start(10);
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs)
      return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

struct Figures {
  int played = 0; // frames the player handed over
  int shown = -1; // frames that reached the output or the screen; -1: no output
  double cpuMs = 0;
  double mainMs = 0;
  bool ok = false;
};

// Plays `player` to its end, counting its frames on `input`, and measures the CPU meanwhile.
Figures play(QMediaPlayer &player, QVideoSink &input, const std::function<int()> &shown,
             int timeoutMs) {
  Figures f;
  QObject::connect(
      &input, &QVideoSink::videoFrameChanged, &input,
      [&f](const QVideoFrame &frame) { f.played += frame.isValid() ? 1 : 0; },
      Qt::DirectConnection);
  const bool loaded = spinUntil(
      [&] {
        return player.mediaStatus() == QMediaPlayer::LoadedMedia ||
               player.mediaStatus() == QMediaPlayer::InvalidMedia;
      },
      30000);
  if (!loaded || player.mediaStatus() == QMediaPlayer::InvalidMedia)
    return f;
  const double cpu0 = processCpuMs(), main0 = threadCpuMs();
  const int shown0 = shown ? shown() : 0;
  player.play();
  f.ok = spinUntil([&] { return player.mediaStatus() == QMediaPlayer::EndOfMedia; }, timeoutMs);
  // The last frames handed over are drawn or dropped within a moment.
  spinUntil([] { return false; }, 300);
  f.cpuMs = processCpuMs() - cpu0;
  f.mainMs = threadCpuMs() - main0;
  if (shown)
    f.shown = shown() - shown0;
  player.stop();
  return f;
}

Figures decodeOnly(const QString &movie, int timeoutMs) {
  QMediaPlayer player;
  QVideoSink sink;
  player.setVideoOutput(&sink);
  player.setSource(QUrl::fromLocalFile(movie));
  return play(player, sink, {}, timeoutMs);
}

Figures coloursForVideoOutput(QQmlEngine &engine, const QString &movie, int timeoutMs) {
  QQmlComponent component(&engine);
  component.setData(R"(
import QtQuick
import Quorvane.App
VideoColourSink {}
)",
                    QUrl());
  std::unique_ptr<QObject> colours(component.create());
  if (!colours) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return {};
  }
  QVideoSink output;
  int shown = 0;
  QObject::connect(&output, &QVideoSink::videoFrameChanged, &output,
                   [&shown](const QVideoFrame &frame) { shown += frame.isValid() ? 1 : 0; });
  colours->setProperty("output", QVariant::fromValue(&output));
  colours->setProperty("source", QUrl::fromLocalFile(movie));
  auto *input = colours->property("input").value<QVideoSink *>();
  QMediaPlayer player;
  player.setVideoOutput(input);
  player.setSource(QUrl::fromLocalFile(movie));
  return play(
      player, *input, [&shown] { return shown; }, timeoutMs);
}

Figures picturesForSoftwareRenderer(QQmlEngine &engine, const QString &movie, int timeoutMs) {
  QQmlComponent component(&engine);
  component.setData(R"(
import QtQuick
import Quorvane.App
Window {
    width: 1280
    height: 760
    visible: true
    property alias colours: colours
    VideoColourSink {
        id: colours
        pictures: frames
    }
    VideoFrameItem {
        id: frames
        anchors.fill: parent
        anchors.bottomMargin: 40
    }
}
)",
                    QUrl());
  std::unique_ptr<QObject> root(component.create());
  auto *window = qobject_cast<QQuickWindow *>(root.get());
  if (!window) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return {};
  }
  int drawn = 0;
  QObject::connect(
      window, &QQuickWindow::afterRendering, window, [&drawn] { ++drawn; }, Qt::DirectConnection);
  auto *colours = root->property("colours").value<QObject *>();
  colours->setProperty("source", QUrl::fromLocalFile(movie));
  auto *input = colours->property("input").value<QVideoSink *>();
  QMediaPlayer player;
  player.setVideoOutput(input);
  player.setSource(QUrl::fromLocalFile(movie));
  return play(
      player, *input, [&drawn] { return drawn; }, timeoutMs);
}

void row(const char *name, const Figures &f) {
  if (!f.ok || f.played == 0) {
    std::printf("%-46s %s\n", name, "failed (the movie did not play to its end)");
    return;
  }
  char shown[16] = "-";
  if (f.shown >= 0)
    std::snprintf(shown, sizeof shown, "%d", f.shown);
  std::printf("%-46s %7d %7s %12.2f %13.2f\n", name, f.played, shown, f.cpuMs / f.played,
              f.mainMs / f.played);
}

void above(const char *name, const Figures &way, const Figures &decode) {
  if (!way.ok || !decode.ok || way.played == 0 || decode.played == 0)
    return;
  std::printf("%-46s %7s %7s %12.2f %13.2f\n", name, "", "",
              way.cpuMs / way.played - decode.cpuMs / decode.played,
              way.mainMs / way.played - decode.mainMs / decode.played);
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QGuiApplication app(argc, argv);
  int seconds = 10, runs = 1;
  QString keep;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--seconds"))
      seconds = args[++i].toInt();
    else if (args[i] == QLatin1String("--runs"))
      runs = args[++i].toInt();
    else if (args[i] == QLatin1String("--keep"))
      keep = args[++i];
  }
  QTemporaryDir temp;
  const QString folder = keep.isEmpty() ? temp.path() : keep;
  QDir().mkpath(folder);
  bench::MovieSpec spec;
  spec.seconds = seconds;
  const QString recording = folder + QStringLiteral("/Screen Recording 1080p.mov");
  spec.statesColours = true;
  QString error;
  if (!bench::makeRecording(recording, spec, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  const QString unstated = folder + QStringLiteral("/Recording 1080p, no colours stated.mov");
  spec.statesColours = false;
  if (!bench::makeRecording(unstated, spec, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }

  QQmlEngine engine;
  const int timeoutMs = (seconds + 60) * 1000;
  std::printf("movie 1920x1080, 30 fps, %d s; %s platform; Qt Quick software renderer; %d runs\n",
              seconds, qPrintable(QGuiApplication::platformName()), runs);
  std::printf("%-46s %7s %7s %12s %13s\n", "way", "frames", "shown", "cpu ms/frame",
              "main ms/frame");
  for (int run = 0; run < runs; ++run) {
    const Figures decode = decodeOnly(recording, timeoutMs);
    const Figures decodeUnstated = decodeOnly(unstated, timeoutMs);
    const Figures colours = coloursForVideoOutput(engine, unstated, timeoutMs);
    const Figures pictures = picturesForSoftwareRenderer(engine, recording, timeoutMs);
    row("decode only", decode);
    row("decode only, no colours stated", decodeUnstated);
    row("colours for a video output", colours);
    row("pictures, software renderer", pictures);
    above("colours for a video output, above decoding", colours, decodeUnstated);
    above("pictures, software renderer, above decoding", pictures, decode);
  }
  return 0;
}
