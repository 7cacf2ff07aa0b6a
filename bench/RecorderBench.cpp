// Figures of the screen recorder: the frame rate it keeps while the screen changes every frame,
// the frames it drops, the CPU it takes and the size of the movie, beside the ffmpeg command's
// x11grab with the same settings. Runs itself inside a private Xvfb + PulseAudio session
// (tests/support/session); the moving picture comes from a second process of this program
// (--paint), kept off the recorder's cores when the machine has more.
//   (no option)   1280x800 display: whole display, with system audio, two regions
//   --full-hd     1920x1080 display on two cores: the engine's own choice of encoding and the
//                 ffmpeg command with the same settings
//   --matrix      with --full-hd: also every preset at 30 and 60 fps, engine and command
//   --wayland     with --full-hd: a headless Wayland desktop instead (mutter, PipeWire, a scripted
//                 screen-cast portal in front of mutter's own,
//                 tests/support/fake-screencast-portal): the engine through the portal, its consent
//                 asked once before
//   --seconds N   length of each recording (default 6)
#include "BusyWindow.h"
#include "CaptureKit/ScreenRecorder.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace quorvane;

namespace {

const char *const kInsideVar = "QUORVANE_RECORDER_BENCH_INSIDE";
const char *const kArgsVar = "QUORVANE_RECORDER_BENCH_ARGS";

struct Options {
  bool fullHd = false;
  bool matrix = false;
  bool wayland = false;
  int seconds = 6;
};

Options parse(const QStringList &args) {
  Options o;
  o.fullHd = args.contains(QStringLiteral("--full-hd"));
  o.matrix = args.contains(QStringLiteral("--matrix"));
  o.wayland = args.contains(QStringLiteral("--wayland"));
  const qsizetype at = args.indexOf(QStringLiteral("--seconds"));
  if (at >= 0 && at + 1 < args.size())
    o.seconds = std::max(1, args.at(at + 1).toInt());
  return o;
}

std::vector<int> allowedCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  std::vector<int> cores;
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed))
        cores.push_back(cpu);
    }
  }
  return cores;
}

bool pinTo(const std::vector<int> &cores) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cores)
    CPU_SET(cpu, &set);
  return !cores.empty() && sched_setaffinity(0, sizeof(set), &set) == 0;
}

double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What the movie holds, judged against the frame rate that was asked for.
struct Movie {
  int frames = 0;
  int expected = 0;   // frames between the first and the last at the asked rate
  int dropped = 0;    // asked-for frame times with no frame
  double seconds = 0; // first to last frame, plus one frame
  double longestGapMs = 0;
  double megabytes = 0;
};

Movie readMovie(const QString &path, int framesPerSecond) {
  Movie movie;
  AVFormatContext *in = nullptr;
  if (avformat_open_input(&in, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
    return movie;
  avformat_find_stream_info(in, nullptr);
  const int video = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  AVPacket *packet = av_packet_alloc();
  std::vector<double> times;
  while (av_read_frame(in, packet) >= 0) {
    if (packet->stream_index == video && packet->pts != AV_NOPTS_VALUE)
      times.push_back(double(packet->pts) * av_q2d(in->streams[video]->time_base));
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&in);
  if (times.empty())
    return movie;
  std::sort(times.begin(), times.end());
  const double interval = 1.0 / framesPerSecond;
  movie.frames = int(times.size());
  movie.expected = int(std::lround((times.back() - times.front()) / interval)) + 1;
  for (std::size_t i = 1; i < times.size(); ++i) {
    const double gap = times[i] - times[i - 1];
    movie.longestGapMs = std::max(movie.longestGapMs, gap * 1000);
    movie.dropped += std::max(0, int(std::lround(gap / interval)) - 1);
  }
  movie.seconds = times.back() - times.front() + interval;
  movie.megabytes = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
  return movie;
}

void printHeader() {
  std::printf("%-36s %4s %-9s %3s %8s %6s %6s %6s %7s %7s %6s %8s\n", "capture", "ask", "preset",
              "thr", "start ms", "fps", "frames", "expect", "dropped", "gap ms", "cores", "MB/min");
}

void printRow(const char *name, const ScreenRecorder::VideoEncoding &e, qint64 startMs,
              const Movie &m, double cpu) {
  const double minutes = m.seconds / 60;
  std::printf(
      "%-36s %4d %-9s %3d %8s %6.1f %6d %6d %7d %7.1f %6.2f %8.1f\n", name, e.framesPerSecond,
      qPrintable(e.preset), e.threads, startMs >= 0 ? qPrintable(QString::number(startMs)) : "-",
      m.seconds > 0 ? m.frames / m.seconds : 0, m.frames, m.expected, m.dropped, m.longestGapMs,
      m.seconds > 0 ? cpu / m.seconds : 0, minutes > 0 ? m.megabytes / minutes : 0);
  std::fflush(stdout);
}

template <typename T> bool waitFor(const QFuture<T> &future) {
  return QTest::qWaitFor([&] { return future.isFinished(); }, 30000);
}

// One recording by the engine; the encoding is its own choice unless given.
void recordWithEngine(const char *name, const ScreenRecorder::Target &target, bool audio,
                      const std::optional<ScreenRecorder::VideoEncoding> &encoding,
                      const QString &directory, int seconds) {
  ScreenRecorder engine;
  engine.setVideoEncoding(encoding);
  const QSizeF points = target.kind == ScreenRecorder::Target::Kind::region
                            ? target.rect.size()
                            : QSizeF(target.display.frame.size());
  const ScreenRecorder::VideoEncoding used = encoding.value_or(
      ScreenRecorder::videoEncodingFor(QSize(ScreenRecorder::evenPixels(points.width()),
                                             ScreenRecorder::evenPixels(points.height())),
                                       ScreenRecorder::availableCores()));
  const double cpuBefore = cpuSeconds(RUSAGE_SELF);
  QElapsedTimer clock;
  clock.start();
  QFuture<void> started = engine.start(target, audio, 1.0, directory);
  if (!waitFor(started) || !engine.isRecording()) {
    std::printf("%-36s start failed\n", name);
    return;
  }
  const qint64 startMs = clock.elapsed();
  QTest::qWait(seconds * 1000);
  QFuture<QString> stopped = engine.stop();
  if (!waitFor(stopped) || stopped.isCanceled()) {
    std::printf("%-36s stop failed\n", name);
    return;
  }
  const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
  QString path;
  try {
    path = stopped.result();
  } catch (const RecorderError &error) {
    std::printf("%-36s %s\n", name, qPrintable(error.message()));
    return;
  }
  printRow(name, used, startMs, readMovie(path, used.framesPerSecond), cpu);
  QFile::remove(path);
}

// The plain tool on the same display and cores, encoding as the engine does (libx264, the same
// preset and threads, no B-frames), every frame kept as grabbed.
void recordWithFfmpeg(const char *name, const QSize &size,
                      const ScreenRecorder::VideoEncoding &encoding, const QString &directory,
                      int seconds) {
  const QString path = directory + QStringLiteral("/ffmpeg.mp4");
  const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-loglevel"),
                QStringLiteral("error"),
                QStringLiteral("-y"),
                QStringLiteral("-f"),
                QStringLiteral("x11grab"),
                QStringLiteral("-framerate"),
                QString::number(encoding.framesPerSecond),
                QStringLiteral("-video_size"),
                QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                QStringLiteral("-i"),
                qEnvironmentVariable("DISPLAY"),
                QStringLiteral("-t"),
                QString::number(seconds),
                QStringLiteral("-c:v"),
                QStringLiteral("libx264"),
                QStringLiteral("-preset"),
                encoding.preset,
                QStringLiteral("-threads"),
                QString::number(encoding.threads),
                QStringLiteral("-bf"),
                QStringLiteral("0"),
                QStringLiteral("-pix_fmt"),
                QStringLiteral("yuv420p"),
                QStringLiteral("-fps_mode"),
                QStringLiteral("passthrough"),
                path});
  if (!QTest::qWaitFor([&] { return ffmpeg.state() == QProcess::NotRunning; },
                       (seconds + 30) * 1000))
    ffmpeg.kill();
  ffmpeg.waitForFinished(5000);
  const double cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
  printRow(name, encoding, -1, readMovie(path, encoding.framesPerSecond), cpu);
  QFile::remove(path);
}

// A full-screen window whose every frame differs, in a process of its own.
int paint(int argc, char **argv) {
  // Off the recorder's two cores when there are others.
  const std::vector<int> cores = allowedCores();
  if (cores.size() > 2)
    pinTo(std::vector<int>(cores.begin() + 2, cores.end()));
  QGuiApplication app(argc, argv);
  bench::BusyWindow busy;
  busy.setFlags(Qt::FramelessWindowHint);
  busy.setGeometry(QGuiApplication::primaryScreen()->geometry());
  if (QGuiApplication::platformName() == QLatin1String("wayland"))
    busy.showFullScreen(); // a Wayland client cannot place itself
  else
    busy.show();
  if (!QTest::qWaitForWindowExposed(&busy))
    return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

int runInside(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  const Options options =
      parse(qEnvironmentVariable(kArgsVar).split(QLatin1Char(' '), Qt::SkipEmptyParts));
  QTemporaryDir temp;

  QProcess painter;
  if (options.wayland) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_WAYLAND_DISABLE_WINDOWDECORATION"), QStringLiteral("1"));
    painter.setProcessEnvironment(env);
  }
  painter.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--paint")});
  if (!painter.waitForStarted(10000) ||
      !QTest::qWaitFor([&] { return painter.readAllStandardOutput().contains("ready"); }, 15000)) {
    std::fprintf(stderr, "no moving picture\n");
    return 1;
  }
  QTest::qWait(300);
  const ScreenRecorder::Display display =
      ScreenRecorder::shareableContent().result().displays.first();
  const auto forDisplay = ScreenRecorder::Target::forDisplay(display);

  if (!options.fullHd) {
    printHeader();
    recordWithEngine("display 1280x800", forDisplay, false, std::nullopt, temp.path(),
                     options.seconds);
    recordWithEngine("display 1280x800 + system audio", forDisplay, true, std::nullopt, temp.path(),
                     options.seconds);
    recordWithEngine("region 640x400",
                     ScreenRecorder::Target::forRegion(display, QRectF(0, 0, 640, 400)), false,
                     std::nullopt, temp.path(), options.seconds);
  } else if (options.wayland) {
    const std::vector<int> cores = allowedCores();
    if (cores.size() < 2 || !pinTo({cores[0], cores[1]}))
      std::printf("(could not keep to two cores)\n");
    std::printf("cores the recorder may use: %d\n", ScreenRecorder::availableCores());
    // The desktop's consent, once; every start after it offers the token kept.
    QFuture<void> consent = ScreenRecorder::requestConsent();
    if (!waitFor(consent) || !ScreenRecorder::hasPermission()) {
      std::fprintf(stderr, "the portal gave no consent\n");
      return 1;
    }
    printHeader();
    recordWithEngine("portal 1920x1080, its own choice", forDisplay, false, std::nullopt,
                     temp.path(), options.seconds);
    recordWithEngine("portal 1920x1080, again", forDisplay, false, std::nullopt, temp.path(),
                     options.seconds);
  } else {
    const std::vector<int> cores = allowedCores();
    if (cores.size() < 2 || !pinTo({cores[0], cores[1]}))
      std::printf("(could not keep to two cores)\n");
    const QSize size(1920, 1080);
    const ScreenRecorder::VideoEncoding chosen =
        ScreenRecorder::videoEncodingFor(size, ScreenRecorder::availableCores());
    std::printf("cores the recorder may use: %d\n", ScreenRecorder::availableCores());
    printHeader();
    recordWithEngine("engine 1920x1080, its own choice", forDisplay, false, std::nullopt,
                     temp.path(), options.seconds);
    recordWithFfmpeg("ffmpeg x11grab 1920x1080, same", size, chosen, temp.path(), options.seconds);
    if (options.matrix) {
      // One encoder thread: an encoder slower than the frame rate, with the grab not waiting.
      const ScreenRecorder::VideoEncoding single{30, QStringLiteral("veryfast"), 1};
      recordWithEngine("engine 1920x1080, one thread", forDisplay, false, single, temp.path(),
                       options.seconds);
      recordWithFfmpeg("ffmpeg x11grab 1920x1080, one thread", size, single, temp.path(),
                       options.seconds);
      for (int fps : {30, 60}) {
        for (const char *preset : {"ultrafast", "superfast", "veryfast"}) {
          const ScreenRecorder::VideoEncoding e{fps, QString::fromLatin1(preset), 0};
          recordWithEngine("engine 1920x1080", forDisplay, false, e, temp.path(), options.seconds);
          recordWithFfmpeg("ffmpeg x11grab 1920x1080", size, e, temp.path(), options.seconds);
        }
      }
    }
  }
  painter.kill();
  painter.waitForFinished(5000);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc > 1 && qstrcmp(argv[1], "--paint") == 0)
    return paint(argc, argv);
  if (qEnvironmentVariableIsSet(kInsideVar))
    return runInside(argc, argv);
  // Start again inside a private X server and sound server.
  QStringList args;
  for (int i = 1; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
  const Options options = parse(args);
  const QString source = QStringLiteral(QUORVANE_SOURCE_DIR);
  QProcess session;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kInsideVar, QStringLiteral("1"));
  env.insert(kArgsVar, args.join(QLatin1Char(' ')));
  if (options.fullHd)
    env.insert(QStringLiteral("QUORVANE_SESSION_SCREEN"), QStringLiteral("1920x1080x24"));
  QStringList sessionArgs;
  if (options.wayland) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    sessionArgs = {QStringLiteral("--wayland"), QStringLiteral("--"),
                   source + QStringLiteral("/tests/support/fake-screencast-portal"),
                   QStringLiteral("--")};
  } else {
    sessionArgs = {QStringLiteral("--x11"), QStringLiteral("--pulse"), QStringLiteral("--")};
  }
  sessionArgs << QStringLiteral("sh")
              << source + QStringLiteral("/tests/CaptureKit/recorder/pulse-env")
              << QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  session.setProcessEnvironment(env);
  session.setProcessChannelMode(QProcess::ForwardedChannels);
  session.start(source + QStringLiteral("/tests/support/session"), sessionArgs);
  if (!session.waitForFinished(900000))
    return 1;
  return session.exitCode();
}
