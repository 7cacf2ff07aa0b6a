// Figures of the screen recorder: the frame rate it reaches for several capture sizes while the
// screen keeps changing, how long start and stop take, and the data rate of the movie. Runs
// itself inside a private Xvfb + PulseAudio session (tests/support/session).
//   --full-hd   a 1920x1080 display instead, recorded on two cores, beside the ffmpeg command's
//               x11grab (30 fps, libx264 at the same preset) on the same display and cores
#include "BusyWindow.h"
#include "CaptureKit/ScreenRecorder.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quorvane;

namespace {

constexpr int kRecordMs = 3000;
const char *const kInsideVar = "QUORVANE_RECORDER_BENCH_INSIDE";
const char *const kFullHdVar = "QUORVANE_RECORDER_BENCH_FULL_HD";

// Keeps this process (its threads, and the commands it starts) on the first two allowed cores.
bool useTwoCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
    return false;
  cpu_set_t two;
  CPU_ZERO(&two);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  return taken == 2 && sched_setaffinity(0, sizeof(two), &two) == 0;
}

// Frames of the movie's video track; also its length and the longest time between two frames
// (above 33 ms, a 30 fps viewer would see a frame missing).
int countVideoFrames(const QString &path, double *seconds, double *longestGapMs = nullptr) {
  AVFormatContext *in = nullptr;
  if (avformat_open_input(&in, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
    return 0;
  avformat_find_stream_info(in, nullptr);
  *seconds = in->duration > 0 ? double(in->duration) / AV_TIME_BASE : 0;
  const int video = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  AVPacket *packet = av_packet_alloc();
  int frames = 0;
  std::vector<int64_t> times;
  while (av_read_frame(in, packet) >= 0) {
    if (packet->stream_index == video) {
      ++frames;
      if (packet->pts != AV_NOPTS_VALUE)
        times.push_back(packet->pts);
    }
    av_packet_unref(packet);
  }
  if (longestGapMs) {
    std::sort(times.begin(), times.end());
    int64_t longest = 0;
    for (std::size_t i = 1; i < times.size(); ++i)
      longest = std::max(longest, times[i] - times[i - 1]);
    *longestGapMs = video >= 0 ? longest * av_q2d(in->streams[video]->time_base) * 1000 : 0;
  }
  av_packet_free(&packet);
  avformat_close_input(&in);
  return frames;
}

template <typename T> bool waitFor(const QFuture<T> &future) {
  return QTest::qWaitFor([&] { return future.isFinished(); }, 30000);
}

int runInside(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  QTemporaryDir temp;
  bench::BusyWindow busy;
  busy.setFlags(Qt::FramelessWindowHint);
  const bool fullHd = qEnvironmentVariableIsSet(kFullHdVar);
  busy.setGeometry(QRect(QPoint(), fullHd ? QSize(1920, 1080) : QSize(1280, 800)));
  busy.show();
  if (!QTest::qWaitForWindowExposed(&busy)) {
    std::fprintf(stderr, "no window\n");
    return 1;
  }
  const ScreenRecorder::Display display =
      ScreenRecorder::shareableContent().result().displays.first();

  struct Case {
    const char *name;
    ScreenRecorder::Target target;
    bool audio;
  };
  QList<Case> cases = {
      {"display 1280x800", ScreenRecorder::Target::forDisplay(display), false},
      {"display 1280x800 + system audio", ScreenRecorder::Target::forDisplay(display), true},
      {"region 640x400", ScreenRecorder::Target::forRegion(display, QRectF(0, 0, 640, 400)), false},
      {"region 320x200", ScreenRecorder::Target::forRegion(display, QRectF(0, 0, 320, 200)), false},
  };
  if (fullHd) {
    if (!useTwoCores())
      std::printf("(could not keep to two cores)\n");
    cases = {{"display 1920x1080 (2 cores)", ScreenRecorder::Target::forDisplay(display), false}};
  }
  std::printf("%-34s %10s %10s %10s %10s %10s\n", "capture (3 s)", "fps", "start ms", "stop ms",
              "kB/s", "gap ms");
  for (const Case &c : cases) {
    ScreenRecorder engine;
    QElapsedTimer clock;
    clock.start();
    QFuture<void> started = engine.start(c.target, c.audio, 1.0, {}, temp.path());
    if (!waitFor(started) || !engine.isRecording()) {
      std::printf("%-34s start failed\n", c.name);
      continue;
    }
    const qint64 startMs = clock.elapsed();
    QTest::qWait(kRecordMs);
    clock.restart();
    QFuture<QString> stopped = engine.stop();
    if (!waitFor(stopped) || stopped.isCanceled()) {
      std::printf("%-34s stop failed\n", c.name);
      continue;
    }
    const qint64 stopMs = clock.elapsed();
    QString path;
    try {
      path = stopped.result();
    } catch (const RecorderError &error) {
      std::printf("%-34s %s\n", c.name, qPrintable(error.message()));
      continue;
    }
    double seconds = 0;
    double gap = 0;
    const int frames = countVideoFrames(path, &seconds, &gap);
    std::printf("%-34s %10.1f %10lld %10lld %10.0f %10.1f\n", c.name,
                seconds > 0 ? frames / seconds : 0, static_cast<long long>(startMs),
                static_cast<long long>(stopMs),
                seconds > 0 ? QFileInfo(path).size() / 1024.0 / seconds : 0, gap);
    QFile::remove(path);
  }
  if (fullHd) {
    // The plain tool on the same display and cores: 30 frames per second asked for, encoded as
    // the recorder does (libx264 veryfast, no B-frames), every frame kept as grabbed.
    const QString path = temp.filePath(QStringLiteral("ffmpeg.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-framerate"),
                  QStringLiteral("30"), QStringLiteral("-video_size"), QStringLiteral("1920x1080"),
                  QStringLiteral("-i"), qEnvironmentVariable("DISPLAY"), QStringLiteral("-t"),
                  QString::number(kRecordMs / 1000), QStringLiteral("-c:v"),
                  QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                  QStringLiteral("-bf"), QStringLiteral("0"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"),
                  // Frames as grabbed: no copies fill late grabs' gaps.
                  QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), path});
    // The busy window keeps drawing while the command records.
    if (!QTest::qWaitFor([&] { return ffmpeg.state() == QProcess::NotRunning; }, 60000))
      ffmpeg.kill();
    double seconds = 0;
    double gap = 0;
    const int frames = countVideoFrames(path, &seconds, &gap);
    std::printf("%-34s %10.1f %10s %10s %10.0f %10.1f\n", "ffmpeg x11grab 1920x1080 (2 cores)",
                seconds > 0 ? frames / seconds : 0, "-", "-",
                seconds > 0 ? QFileInfo(path).size() / 1024.0 / seconds : 0, gap);
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsSet(kInsideVar))
    return runInside(argc, argv);
  // Start again inside a private X server and sound server.
  const QString source = QStringLiteral(QUORVANE_SOURCE_DIR);
  QProcess session;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kInsideVar, QStringLiteral("1"));
  if (argc > 1 && qstrcmp(argv[1], "--full-hd") == 0) {
    env.insert(kFullHdVar, QStringLiteral("1"));
    env.insert(QStringLiteral("QUORVANE_SESSION_SCREEN"), QStringLiteral("1920x1080x24"));
  }
  session.setProcessEnvironment(env);
  session.setProcessChannelMode(QProcess::ForwardedChannels);
  session.start(source + QStringLiteral("/tests/support/session"),
                {QStringLiteral("--x11"), QStringLiteral("--pulse"), QStringLiteral("--"),
                 QStringLiteral("sh"),
                 source + QStringLiteral("/tests/CaptureKit/recorder/pulse-env"),
                 QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()});
  if (!session.waitForFinished(300000))
    return 1;
  return session.exitCode();
}
