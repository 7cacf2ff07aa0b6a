// Start and stop of a recording as the user meets them: from Start to the stop pill on screen
// and the first frame in the movie, and from Stop to the movie under its final name, through
// the recording controller and its windows. Beside them the ffmpeg command's own start (to
// its first frame) and stop (to its exit). Runs itself inside a private 1920x1080 Xvfb with a
// PulseAudio server, pinned to two cores (--cores LIST).
#include "BusyWindow.h"
#include "QuorvaneApp/recording/RecordingWindows.h"
#include "QuorvaneApp/services/RecordingController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QQmlEngine>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace quorvane;

namespace {

const char *const kInsideVar = "QUORVANE_RECORDING_CONTROL_BENCH_INSIDE";
constexpr int kRuns = 5;
constexpr int kRecordMs = 2000;
// A movie has its first frame once its data grows past the container's header.
constexpr qint64 kFirstFrameBytes = 4096;

// The largest file in the folder, hidden ones included (the movie being written).
qint64 largestFile(const QString &folder) {
  qint64 largest = 0;
  for (const QFileInfo &info :
       QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
    largest = std::max(largest, info.size());
  return largest;
}

qint64 median(QList<qint64> values) {
  if (values.isEmpty())
    return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void report(const char *what, const QList<qint64> &start, const QList<qint64> &stop) {
  std::printf("%-44s %12lld %12lld %8lld\n", what, static_cast<long long>(median(start)),
              static_cast<long long>(median(stop)), static_cast<long long>(start.size()));
}

void benchController(const QString &folder) {
  RecordingController::Options options;
  options.outputFolder = [folder] { return folder; };
  RecordingController controller(std::move(options));
  QQmlEngine qml;
  RecordingWindows windows(controller, qml);
  controller.setSurfaces(&windows);
  const QList<DisplayInfo> displays = DisplayList::displays();
  QList<qint64> starts, stops;
  for (int run = 0; run < kRuns; ++run) {
    QDir(folder).removeRecursively();
    QElapsedTimer clock;
    clock.start();
    controller.startRecording(ScreenRecorder::Target::forDisplay(displays.first()), false);
    const bool started = QTest::qWaitFor(
        [&] {
          return controller.isRecording() && windows.pillWindow() &&
                 windows.pillWindow()->isExposed() && largestFile(folder) > kFirstFrameBytes;
        },
        30000);
    if (!started)
      continue;
    starts << clock.elapsed();
    QTest::qWait(kRecordMs);
    clock.restart();
    controller.stopRecording();
    if (!QTest::qWaitFor([&] { return controller.state() == RecordingController::Idle; }, 30000))
      continue;
    if (!QDir(folder).entryList({"Screen Recording *.mov"}, QDir::Files).isEmpty())
      stops << clock.elapsed();
  }
  report("controller: Start -> pill + first frame", starts, stops);
}

void benchFfmpeg(const QString &folder) {
  const QSize size = QGuiApplication::primaryScreen()->geometry().size();
  QList<qint64> starts, stops;
  for (int run = 0; run < kRuns; ++run) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QProcess ffmpeg;
    QElapsedTimer clock;
    clock.start();
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-f", "x11grab", "-framerate", "30",
                  "-video_size", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), "-i",
                  qEnvironmentVariable("DISPLAY"), "-c:v", "libx264", "-preset", "ultrafast",
                  "-pix_fmt", "yuv420p", "-y", folder + "/out.mov"});
    if (!ffmpeg.waitForStarted() ||
        !QTest::qWaitFor([&] { return largestFile(folder) > kFirstFrameBytes; }, 30000)) {
      ffmpeg.kill();
      ffmpeg.waitForFinished();
      continue;
    }
    starts << clock.elapsed();
    QTest::qWait(kRecordMs);
    clock.restart();
    ffmpeg.write("q");
    ffmpeg.closeWriteChannel();
    if (ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0)
      stops << clock.elapsed();
  }
  report("ffmpeg command: start -> first frame", starts, stops);
}

int runInside(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  QTemporaryDir temp;
  bench::BusyWindow busy;
  busy.setFlags(Qt::FramelessWindowHint);
  busy.setGeometry(QGuiApplication::primaryScreen()->geometry());
  busy.show();
  if (!QTest::qWaitForWindowExposed(&busy)) {
    std::fprintf(stderr, "no window\n");
    return 1;
  }
  const QSize size = QGuiApplication::primaryScreen()->geometry().size();
  std::printf("display %dx%d, 2 cores, median of %d runs of %d ms\n", size.width(), size.height(),
              kRuns, kRecordMs);
  std::printf("%-44s %12s %12s %8s\n", "", "start ms", "stop ms", "runs");
  benchController(temp.filePath("controller"));
  benchFfmpeg(temp.filePath("ffmpeg"));
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsSet(kInsideVar))
    return runInside(argc, argv);
  // Start again inside a private X server and sound server, on two cores (--cores LIST, 0,1 when
  // not given).
  QString cores = QStringLiteral("0,1");
  for (int i = 1; i + 1 < argc; ++i)
    if (qstrcmp(argv[i], "--cores") == 0)
      cores = QString::fromLocal8Bit(argv[i + 1]);
  const QString source = QStringLiteral(QUORVANE_SOURCE_DIR);
  QProcess session;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kInsideVar, QStringLiteral("1"));
  env.insert(QStringLiteral("QUORVANE_SESSION_SCREEN"), QStringLiteral("1920x1080x24"));
  session.setProcessEnvironment(env);
  session.setProcessChannelMode(QProcess::ForwardedChannels);
  session.start(source + QStringLiteral("/tests/support/session"),
                {QStringLiteral("--wm"), QStringLiteral("--pulse"), QStringLiteral("--"),
                 QStringLiteral("taskset"), QStringLiteral("-c"), cores, QStringLiteral("sh"),
                 source + QStringLiteral("/tests/CaptureKit/recorder/pulse-env"),
                 QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()});
  if (!session.waitForFinished(600000))
    return 1;
  return session.exitCode();
}
