// Screen recordings made for real: Xvfb with openbox and a PulseAudio null sink (see
// tests/support/session). Each movie is checked with FFmpeg's own reading of the file.
#include "MediaProbe.h"
#include "TempHome.h"

#include "CaptureKit/ScreenRecorder.h"
#include "Platform/AudioSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <type_traits>

using namespace quorvane;
using quorvane::test::MediaFacts;
using quorvane::test::probeMedia;
using Target = ScreenRecorder::Target;
using Kind = RecorderError::Kind;

namespace {

constexpr int kRecordMs = 2000;
// How much of a recording's end the movie may miss beyond the grab's own pace: the last frame
// grabbed before the stop is one grab old, and a grab on a busy machine takes as long as the
// slowest interval between its frames (or longer, by a margin).
constexpr double kDurationTolerance = 0.3;
// A movie lasts until its last frame's end: up to one frame after the stop asked was the latest
// a frame could be grabbed.
constexpr double kLastFrameSeconds = 0.05;
constexpr int kFutureTimeoutMs = 20000;
const QColor kProbeColour(200, 40, 40);
const char *const kHelperTitleVar = "QUORVANE_RECORDER_HELPER";
const char *const kHelperGeometryVar = "QUORVANE_RECORDER_HELPER_GEOMETRY";

class SolidWindow : public QRasterWindow {
public:
  explicit SolidWindow(QColor colour) : colour_(colour) {}

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter(this).fillRect(QRect(QPoint(), size()), colour_);
  }

private:
  QColor colour_;
};

// Sets an environment variable for the life of the object.
class EnvironmentOverride {
public:
  EnvironmentOverride(const char *name, const QByteArray &value)
      : name_(name), saved_(qgetenv(name)), wasSet_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
  }
  ~EnvironmentOverride() {
    if (wasSet_)
      qputenv(name_, saved_);
    else
      qunsetenv(name_);
  }

private:
  const char *name_;
  QByteArray saved_;
  bool wasSet_;
};

// Random pixels: a picture no encoder can shrink much.
class NoiseWindow : public QRasterWindow {
public:
  static QImage noise(QSize size) {
    QImage noise(size, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < noise.height(); ++y) {
      auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
      for (int x = 0; x < noise.width(); ++x)
        line[x] = random() | 0xff000000u;
    }
    return noise;
  }

protected:
  void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, noise(size())); }
};

// Waits until the screen, read back from the X server as a recorder grabs it, shows what the
// window drew; false when it never did.
bool onScreen(const QWindow &window, const std::function<bool(const QImage &)> &shows) {
  return QTest::qWaitFor(
      [&] {
        const QRect area = window.geometry();
        const QImage grabbed = window.screen()
                                   ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                   .toImage()
                                   .convertToFormat(QImage::Format_RGB32);
        return !grabbed.isNull() && shows(grabbed);
      },
      10000);
}

bool showsColour(const QWindow &window, const QColor &colour) {
  return onScreen(window, [&](const QImage &grabbed) {
    return grabbed.pixelColor(grabbed.width() / 2, grabbed.height() / 2) == colour;
  });
}

// Whether the sound server plays into its output now (the default sink runs).
bool soundPlays() {
  QProcess pactl;
  pactl.start(QStringLiteral("pactl"),
              {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
  return pactl.waitForFinished(5000) && pactl.readAllStandardOutput().contains("RUNNING");
}

// Caps the size of files this process writes (a full disk, as far as the writer can tell).
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN); // writes fail with EFBIG instead
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

template <typename T> bool waitFor(const QFuture<T> &future) {
  return QTest::qWaitFor([&] { return future.isFinished(); }, kFutureTimeoutMs);
}

// The RecorderError a finished future failed with, if any.
template <typename T> std::optional<RecorderError> errorOf(QFuture<T> future) {
  try {
    future.waitForFinished();
    if constexpr (!std::is_void_v<T>)
      (void)future.result();
  } catch (const RecorderError &error) {
    return error;
  }
  return std::nullopt;
}

// A window of another process: this test binary again, in helper mode. It is killed outright,
// so its own temporary home is made under `tempFolder` (the test's home), which outlives it.
class HelperWindow {
public:
  HelperWindow(const QString &title, const QRect &geometry, const QString &tempFolder) {
    QDir().mkpath(tempFolder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tempFolder);
    env.insert(kHelperTitleVar, title);
    env.insert(kHelperGeometryVar, QStringLiteral("%1,%2,%3,%4")
                                       .arg(geometry.x())
                                       .arg(geometry.y())
                                       .arg(geometry.width())
                                       .arg(geometry.height()));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=RecorderHelper.ShowWindow")});
    ready_ = QTest::qWaitFor(
        [&] { return process_.readAllStandardOutput().contains("window-ready"); }, 15000);
  }
  ~HelperWindow() { close(); }
  void close() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  bool ready() const { return ready_; }
  qint64 pid() const { return process_.processId(); }

private:
  QProcess process_;
  bool ready_ = false;
};

// A 440 Hz tone played into the default output for as long as the object lives.
class Tone {
public:
  explicit Tone(double seconds) {
    process_.start(QStringLiteral("pacat"),
                   {QStringLiteral("--playback"), QStringLiteral("--raw"),
                    QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                    QStringLiteral("--channels=2")});
    if (!process_.waitForStarted(5000))
      return;
    const int frames = int(48000 * seconds);
    QByteArray pcm(frames * 4, Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < frames; ++i) {
      const auto v = qint16(0.3 * 32767 * std::sin(2 * std::numbers::pi * 440.0 * i / 48000));
      samples[2 * i] = v;
      samples[2 * i + 1] = v;
    }
    process_.write(pcm);
    process_.closeWriteChannel();
    started_ = true;
  }
  ~Tone() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  bool started() const { return started_; }

private:
  QProcess process_;
  bool started_ = false;
};

// How long a recording ran, as the test saw it.
struct Recorded {
  double running = 0; // from the start's answer to the stop asked for: the movie covers this
  double atMost = 0;  // from the start asked for to the stop's answer: the movie fits in this
};

class ScreenRecorderSession : public quorvane::test::QuorvaneTest {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    outDir = temp.path(QStringLiteral("Recordings"));
  }

  static ScreenRecorder::ShareableContent content() {
    QFuture<ScreenRecorder::ShareableContent> future = ScreenRecorder::shareableContent();
    EXPECT_TRUE(waitFor(future));
    return future.result();
  }

  static ScreenRecorder::Display firstDisplay() {
    const auto displays = content().displays;
    if (displays.isEmpty())
      throw std::runtime_error("the session has no display");
    return displays.first();
  }

  // Starts, records for `ms`, stops; the finished movie's path. How long it recorded is kept
  // in `recorded`: on a busy machine the wait ends later than asked.
  QString record(ScreenRecorder &engine, const Target &target, bool audio, double scale = 1.0,
                 int ms = kRecordMs) {
    QElapsedTimer clock;
    clock.start();
    QFuture<void> started = engine.start(target, audio, scale, outDir);
    EXPECT_TRUE(waitFor(started));
    if (auto error = errorOf(started))
      throw *error;
    EXPECT_TRUE(engine.isRecording());
    const qint64 startedMs = clock.elapsed();
    QTest::qWait(ms);
    const qint64 stopAskedMs = clock.elapsed();
    QFuture<QString> stopped = engine.stop();
    EXPECT_TRUE(waitFor(stopped));
    recorded = {(stopAskedMs - startedMs) / 1000.0, clock.elapsed() / 1000.0};
    if (auto error = errorOf(stopped))
      throw *error;
    EXPECT_FALSE(engine.isRecording());
    return stopped.result();
  }

  // Where a helper process makes its temporary home: inside this test's, removed with it.
  QString helperTemp() const { return temp.path(QStringLiteral("helper-tmp")); }

  QStringList hiddenFiles() const {
    return QDir(outDir).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
  }
  QStringList visibleFiles() const { return QDir(outDir).entryList(QDir::Files); }
  QStringList allFiles() const {
    return QDir(outDir).entryList(QDir::Files | QDir::Hidden | QDir::System);
  }

  QString outDir;
  Recorded recorded;
};

void expectMovie(const MediaFacts &facts, QSize size, const Recorded &recorded, bool audio) {
  ASSERT_TRUE(facts.opened);
  EXPECT_TRUE(facts.container.contains(QStringLiteral("mov")));
  EXPECT_EQ(facts.videoCodec, QStringLiteral("h264"));
  EXPECT_EQ(facts.videoSize, size);
  double slowestGrab = 0;
  for (qsizetype i = 1; i < facts.videoTimes.size(); ++i)
    slowestGrab = std::max(slowestGrab, facts.videoTimes[i] - facts.videoTimes[i - 1]);
  const auto frames = [&] {
    return QStringLiteral("%1 frames, the last at %2 s, at most %3 s apart")
        .arg(facts.videoFrames)
        .arg(facts.videoTimes.isEmpty() ? -1.0 : facts.videoTimes.last())
        .arg(slowestGrab)
        .toStdString();
  };
  EXPECT_GE(facts.duration, recorded.running - slowestGrab - kDurationTolerance) << frames();
  EXPECT_LE(facts.duration, recorded.atMost + kLastFrameSeconds) << frames();
  // A timeline of frames, as many as the machine could grab: the frame rate itself is a
  // benchmark's figure (a sanitised build at load 20 grabs about 4 a second).
  EXPECT_GE(facts.videoFrames, 2);
  EXPECT_NEAR(facts.firstVideoTime, 0.0, 0.05) << "the timeline starts at the first frame";
  // Every frame has a time of its own, the first too (it goes to disk alone, before the next
  // one is there).
  EXPECT_EQ(facts.videoTimes.size(), facts.videoFrames) << "every frame decodes";
  for (qsizetype i = 1; i < facts.videoTimes.size(); ++i)
    EXPECT_GT(facts.videoTimes[i], facts.videoTimes[i - 1]) << "frame " << i;
  EXPECT_EQ(facts.hasAudio, audio);
  if (audio) {
    EXPECT_EQ(facts.audioCodec, QStringLiteral("aac"));
    EXPECT_EQ(facts.sampleRate, 48000);
    EXPECT_EQ(facts.channels, 2);
  }
}

void expectColourNear(const std::optional<QColor> &actual, const QColor &expected) {
  ASSERT_TRUE(actual.has_value());
  EXPECT_NEAR(actual->red(), expected.red(), 16);
  EXPECT_NEAR(actual->green(), expected.green(), 16);
  EXPECT_NEAR(actual->blue(), expected.blue(), 16);
}

const QRegularExpression kFinalName(
    QStringLiteral("^Screen Recording \\d{4}-\\d{2}-\\d{2} at ([1-9]|1[0-2])\\.\\d{2}\\.\\d{2} "
                   "(AM|PM)\\.mov$"));

} // namespace

// Not a test of its own: the window tests run this binary again with the helper variables set,
// so that the recorded window belongs to another process.
TEST(RecorderHelper, ShowWindow) {
  const QString title = qEnvironmentVariable(kHelperTitleVar);
  if (title.isEmpty())
    GTEST_SKIP() << "runs only as the window tests' helper process";
  const QStringList g = qEnvironmentVariable(kHelperGeometryVar).split(QLatin1Char(','));
  ASSERT_EQ(g.size(), 4);
  SolidWindow window(kProbeColour);
  window.setTitle(title);
  window.setGeometry(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(showsColour(window, kProbeColour));
  std::printf("window-ready\n");
  std::fflush(stdout);
  QTest::qWait(120000); // until the test kills us
}

TEST(ScreenRecorderNames, FinalNameFollowsTheLocalePatternAndCountsPastClashes) {
  quorvane::test::TempHome home;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const QString dir = home.path(QStringLiteral("names"));
  QDir().mkpath(dir);
  const QDateTime startedAt(QDate(2026, 3, 5), QTime(21, 7, 2));
  const QString plain = QStringLiteral("Screen Recording 2026-03-05 at 9.07.02 PM.mov");
  const QString two = QStringLiteral("Screen Recording 2026-03-05 at 9.07.02 PM (2).mov");
  const QString three = QStringLiteral("Screen Recording 2026-03-05 at 9.07.02 PM (3).mov");

  struct Case {
    QStringList existing;
    QString expected;
  };
  const QList<Case> cases = {
      {{}, plain}, {{plain}, two}, {{plain, two}, three}, {{plain, three}, two}, {{three}, plain},
  };
  for (const Case &c : cases) {
    for (const QString &name : QDir(dir).entryList(QDir::Files))
      QFile::remove(QDir(dir).filePath(name));
    for (const QString &name : c.existing) {
      QFile f(QDir(dir).filePath(name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(ScreenRecorder::availableDestination(dir, startedAt), QDir(dir).filePath(c.expected))
        << c.existing.join(QLatin1Char('|')).toStdString();
  }
  // Morning hours have no leading zero either.
  EXPECT_EQ(QFileInfo(ScreenRecorder::availableDestination(
                          dir, QDateTime(QDate(2026, 1, 9), QTime(0, 5, 9))))
                .fileName(),
            QStringLiteral("Screen Recording 2026-01-09 at 12.05.09 AM.mov"));
}

TEST(ScreenRecorderNames, EvenPixels) {
  const QList<std::pair<double, int>> cases = {
      {1512 * 2.0, 3024}, {982 * 2.0, 1964}, {333.5 * 2, 666}, {201.3 * 2, 402}, {7, 6}, {6, 6},
      {6.99, 6},          {0.4, 2},          {2.5, 2},         {3, 2},
  };
  for (const auto &[value, expected] : cases)
    EXPECT_EQ(ScreenRecorder::evenPixels(value), expected) << value;
}

// The encoding follows the work a frame size asks of the cores: the full rate with the smallest
// files while the cores keep up, then half the rate, then faster presets.
TEST(ScreenRecorderEncoding, FollowsThePixelsAndTheCores) {
  struct Case {
    QSize pixels;
    int cores;
    int framesPerSecond;
    const char *preset;
  };
  const QList<Case> cases = {
      {{320, 200}, 1, 60, "veryfast"},    {{1280, 800}, 2, 60, "veryfast"},
      {{1920, 1080}, 8, 60, "veryfast"},  {{1920, 1080}, 2, 30, "veryfast"},
      {{1920, 1080}, 1, 30, "ultrafast"}, {{2560, 1600}, 2, 30, "ultrafast"},
      {{3840, 2160}, 8, 30, "veryfast"},  {{1920, 1200}, 2, 30, "superfast"},
      {{7680, 4320}, 1, 30, "ultrafast"}, // more than any preset keeps up with: the fastest
      {{0, 0}, 0, 60, "veryfast"},
  };
  for (const Case &c : cases) {
    const ScreenRecorder::VideoEncoding e = ScreenRecorder::videoEncodingFor(c.pixels, c.cores);
    EXPECT_EQ(e.framesPerSecond, c.framesPerSecond) << c.pixels.width() << " " << c.cores;
    EXPECT_EQ(e.preset.toStdString(), c.preset) << c.pixels.width() << " " << c.cores;
    EXPECT_EQ(e.threads, 0) << "libx264 uses every core";
  }
}

TEST(ScreenRecorderNames, MoveIntoPlaceNeverReplaces) {
  quorvane::test::TempHome home;
  const QString from = home.path(QStringLiteral(".recording-A.mov"));
  const QString to = home.path(QStringLiteral("Screen Recording.mov"));
  const auto write = [](const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
  };
  write(from, "new");
  write(to, "old");
  try {
    ScreenRecorder::moveIntoPlace(from, to);
    ADD_FAILURE() << "an existing file was replaced";
  } catch (const RecorderError &error) {
    EXPECT_EQ(error.kind(), Kind::moveFailed);
  }
  QFile kept(to);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "old");
  EXPECT_TRUE(QFileInfo::exists(from));

  QFile::remove(to);
  ScreenRecorder::moveIntoPlace(from, to);
  EXPECT_FALSE(QFileInfo::exists(from));
  EXPECT_TRUE(QFileInfo::exists(to));
}

TEST_F(ScreenRecorderSession, ShareableContentListsDisplaysAndOtherProcessesWindows) {
  EXPECT_TRUE(ScreenRecorder::hasPermission());
  EXPECT_TRUE(ScreenRecorder::requestPermission());
  SolidWindow own(Qt::darkGreen);
  own.setTitle(QStringLiteral("Own Window"));
  own.setGeometry(600, 400, 240, 160);
  own.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
  HelperWindow helper(QStringLiteral("Recorder Probe"), QRect(120, 140, 321, 241), helperTemp());
  ASSERT_TRUE(helper.ready());

  const ScreenRecorder::ShareableContent listed = content();
  ASSERT_EQ(listed.displays.size(), 1);
  EXPECT_EQ(listed.displays[0].frame, QRect(0, 0, 1280, 800));
  EXPECT_EQ(listed.displays[0].scale, 1.0);
  EXPECT_NE(listed.displays[0].displayID, 0u);

  std::optional<ScreenRecorder::Window> probe;
  for (const ScreenRecorder::Window &w : listed.windows) {
    EXPECT_NE(w.title, QStringLiteral("Own Window")) << "our own windows are left out";
    EXPECT_NE(w.processID, QCoreApplication::applicationPid());
    if (w.title == QStringLiteral("Recorder Probe"))
      probe = w;
  }
  ASSERT_TRUE(probe.has_value());
  EXPECT_EQ(probe->processID, helper.pid());
  EXPECT_EQ(probe->frame.size(), QSizeF(321, 241));
  EXPECT_EQ(probe->windowLayer, 0);
  EXPECT_NE(probe->windowID, 0u);
}

TEST_F(ScreenRecorderSession, RecordsAWholeDisplayWithoutAudio) {
  ScreenRecorder engine;
  const QString path = record(engine, Target::forDisplay(firstDisplay()), false);
  EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(outDir).absolutePath());
  EXPECT_TRUE(kFinalName.match(QFileInfo(path).fileName()).hasMatch()) << path.toStdString();
  EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(' ').toStdString();
  EXPECT_EQ(visibleFiles().size(), 1);
  expectMovie(probeMedia(path), QSize(1280, 800), recorded, false);
  EXPECT_FALSE(engine.active().has_value());
}

// libx264 writes the settings it ran with into the stream ("... options: cabac=0 ref=1 ...").
QString encoderOptions(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray data = file.readAll();
  const qsizetype at = data.indexOf("options: ");
  if (at < 0)
    return {};
  const qsizetype end = data.indexOf('\0', at);
  return QString::fromLatin1(data.mid(at, end < 0 ? -1 : end - at));
}

TEST_F(ScreenRecorderSession, RecordsWithTheGivenFrameRatePresetAndEveryCore) {
  struct Case {
    ScreenRecorder::VideoEncoding encoding;
    const char *presetMark; // what the preset sets that the others do not
  };
  const QList<Case> cases = {
      {{30, QStringLiteral("ultrafast"), 0}, "subme=0"},
      {{30, QStringLiteral("veryfast"), 0}, "subme=2"},
  };
  const ScreenRecorder::Display display = firstDisplay();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.encoding.preset.toStdString());
    ScreenRecorder engine;
    engine.setVideoEncoding(c.encoding);
    const QString path = record(engine, Target::forDisplay(display), false);
    const MediaFacts facts = probeMedia(path);
    expectMovie(facts, QSize(1280, 800), recorded, false);
    // Never more frames than asked for (the grab's own rate is 60 unless told).
    EXPECT_LE(facts.videoFrames, int(std::ceil(facts.duration * 30)) + 2);
    const QString options = encoderOptions(path);
    EXPECT_TRUE(options.contains(QLatin1String(c.presetMark))) << options.toStdString();
    const QRegularExpressionMatch threads =
        QRegularExpression(QStringLiteral("threads=(\\d+)")).match(options);
    ASSERT_TRUE(threads.hasMatch()) << options.toStdString();
    if (ScreenRecorder::availableCores() > 1) {
      EXPECT_GT(threads.captured(1).toInt(), 1) << "libx264 runs on more than one core";
    }
    QFile::remove(path);
  }
}

TEST_F(ScreenRecorderSession, RecordsARegionInPixelsOfEvenSizeWithAudibleSystemAudio) {
  SolidWindow backdrop(kProbeColour);
  backdrop.setFlags(Qt::FramelessWindowHint);
  backdrop.setGeometry(20, 20, 300, 300);
  backdrop.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
  ASSERT_TRUE(showsColour(backdrop, kProbeColour));

  Tone tone(kRecordMs / 1000.0 + 3);
  ASSERT_TRUE(tone.started()) << "pacat is needed to play the test tone";
  ASSERT_TRUE(QTest::qWaitFor(soundPlays, 10000)) << "the tone never played";
  ScreenRecorder engine;
  // 101.5 × 75.3 points: 101 and 75 whole pixels, made even.
  const QString path =
      record(engine, Target::forRegion(firstDisplay(), QRectF(60.25, 70.5, 101.5, 75.3)), true);
  const MediaFacts facts = probeMedia(path);
  expectMovie(facts, QSize(100, 74), recorded, true);
  EXPECT_GT(facts.audioRms, 0.05) << "the tone is in the movie";
  // Sound from before the first frame is cut, so both tracks start together at zero.
  EXPECT_GE(facts.firstAudioTime, 0.0);
  EXPECT_LT(facts.firstAudioTime, 0.1);
  expectColourNear(facts.centreColour, kProbeColour);
}

TEST_F(ScreenRecorderSession, SystemAudioComesFromTheDefaultOutputsMonitor) {
  QString error;
  EXPECT_EQ(AudioSource::systemAudioMonitor(&error), QStringLiteral("quorvane_test.monitor"))
      << error.toStdString();
  EnvironmentOverride noServer("PULSE_SERVER", "unix:/nonexistent/quorvane-no-pulse");
  EXPECT_FALSE(AudioSource::systemAudioMonitor(&error).has_value());
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(ScreenRecorderSession, SystemAudioIsSilentWhenNothingPlays) {
  ScreenRecorder engine;
  const QString path =
      record(engine, Target::forRegion(firstDisplay(), QRectF(0, 0, 64, 48)), true);
  const MediaFacts facts = probeMedia(path);
  expectMovie(facts, QSize(64, 48), recorded, true);
  EXPECT_LT(facts.audioRms, 0.005);
}

TEST_F(ScreenRecorderSession, RecordsOneWindowOfAnotherProcess) {
  HelperWindow helper(QStringLiteral("Window To Record"), QRect(200, 150, 321, 241), helperTemp());
  ASSERT_TRUE(helper.ready());
  std::optional<ScreenRecorder::Window> window;
  for (const auto &w : content().windows) {
    if (w.title == QStringLiteral("Window To Record"))
      window = w;
  }
  ASSERT_TRUE(window.has_value());

  ScreenRecorder engine;
  const QString path = record(engine, Target::forWindow(*window), false);
  const MediaFacts facts = probeMedia(path);
  expectMovie(facts, QSize(320, 240), recorded, false);
  expectColourNear(facts.centreColour, kProbeColour);
}

TEST_F(ScreenRecorderSession, CaptureThatFailsMidwayEndsTheRecordingAndReportsIt) {
  auto helper = std::make_unique<HelperWindow>(QStringLiteral("Vanishing Window"),
                                               QRect(300, 200, 200, 160), helperTemp());
  ASSERT_TRUE(helper->ready());
  std::optional<ScreenRecorder::Window> window;
  for (const auto &w : content().windows) {
    if (w.title == QStringLiteral("Vanishing Window"))
      window = w;
  }
  ASSERT_TRUE(window.has_value());

  ScreenRecorder engine;
  std::optional<RecorderError> reported;
  std::optional<QString> saved;
  engine.onCaptureFailed = [&](const RecorderError &error, const std::optional<QString> &file) {
    reported = error;
    saved = file;
  };
  QFuture<void> started = engine.start(Target::forWindow(*window), false, 1.0, outDir);
  ASSERT_TRUE(waitFor(started));
  ASSERT_FALSE(errorOf(started));
  QTest::qWait(1000); // a second of the window recorded
  helper->close();    // the window goes away with its process

  ASSERT_TRUE(QTest::qWaitFor([&] { return reported.has_value(); }, 10000));
  EXPECT_EQ(reported->kind(), Kind::captureFailed);
  EXPECT_FALSE(engine.isRecording());
  ASSERT_TRUE(saved.has_value()) << "what was captured before the failure is kept";
  const MediaFacts facts = probeMedia(*saved);
  EXPECT_EQ(facts.videoCodec, QStringLiteral("h264"));
  EXPECT_GT(facts.duration, 0.5);
  EXPECT_LT(facts.duration, 3.5);
  EXPECT_TRUE(hiddenFiles().isEmpty());

  QFuture<QString> stopped = engine.stop();
  ASSERT_TRUE(waitFor(stopped));
  const auto error = errorOf(stopped);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->kind(), Kind::noRecording);
}

TEST_F(ScreenRecorderSession, SecondStartWhileRecordingChangesNothing) {
  ScreenRecorder engine;
  const ScreenRecorder::Display display = firstDisplay();
  QFuture<void> first =
      engine.start(Target::forRegion(display, QRectF(0, 0, 80, 60)), false, 1.0, outDir);
  ASSERT_TRUE(waitFor(first));
  ASSERT_FALSE(errorOf(first));
  const QDateTime startedAt = engine.active()->startedAt;

  QFuture<void> second = engine.start(Target::forDisplay(display), true, 1.0, outDir);
  EXPECT_TRUE(second.isFinished()) << "refused at once";
  EXPECT_FALSE(errorOf(second));
  EXPECT_TRUE(engine.isRecording());
  EXPECT_EQ(engine.active()->startedAt, startedAt);
  QTest::qWait(1000); // a second writer would have made its file by now; none may
  EXPECT_EQ(hiddenFiles().size(), 1) << "only the first recording writes";

  QFuture<QString> stopped = engine.stop();
  ASSERT_TRUE(waitFor(stopped));
  ASSERT_FALSE(errorOf(stopped));
  const MediaFacts facts = probeMedia(stopped.result());
  EXPECT_EQ(facts.videoSize, QSize(80, 60));
  EXPECT_FALSE(facts.hasAudio);
  EXPECT_EQ(allFiles().size(), 1);
}

// The start resolves once the first frame is in, however long the grab takes to deliver it (a
// busy machine; here a rate of one frame a second, whose first frame comes a second after the
// grab opens): the time a recording runs is the time its movie covers, and a stop the moment the
// start resolves saves that frame.
TEST_F(ScreenRecorderSession, TheStartResolvesWithTheFirstFrame) {
  ScreenRecorder engine;
  engine.setVideoEncoding(ScreenRecorder::VideoEncoding{1, QStringLiteral("ultrafast"), 0});
  const Target target = Target::forRegion(firstDisplay(), QRectF(0, 0, 64, 48));
  QElapsedTimer starting;
  starting.start();
  QFuture<void> started = engine.start(target, false, 1.0, outDir);
  QObject context;
  std::optional<QFuture<QString>> stopped;
  qint64 startMs = -1;
  started.then(&context, [&] {
    startMs = starting.elapsed();
    stopped = engine.stop();
  });
  ASSERT_TRUE(waitFor(started));
  ASSERT_FALSE(errorOf(started));
  ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.has_value(); }, kFutureTimeoutMs));
  EXPECT_GE(startMs, 900) << "resolved before the first frame";
  ASSERT_TRUE(waitFor(*stopped));
  const auto error = errorOf(*stopped);
  ASSERT_FALSE(error.has_value()) << error->message().toStdString();
  const MediaFacts facts = probeMedia(stopped->result());
  EXPECT_EQ(facts.videoCodec, QStringLiteral("h264"));
  EXPECT_EQ(facts.videoSize, QSize(64, 48));
  EXPECT_GE(facts.videoFrames, 1);
  EXPECT_NEAR(facts.firstVideoTime, 0.0, 0.05);
  EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(' ').toStdString();
  EXPECT_EQ(visibleFiles().size(), 1);
}

TEST_F(ScreenRecorderSession, StartsThatCannotCaptureFailCleanlyWithNoFileLeft) {
  ScreenRecorder::Display ghost = firstDisplay();
  ghost.displayID = 0xDEADBEEF;
  ghost.name = QStringLiteral("GHOST-1");
  ScreenRecorder::Window gone;
  gone.windowID = 0x3fffff0;
  gone.title = QStringLiteral("Closed");
  gone.frame = QRectF(0, 0, 200, 200);

  struct Case {
    const char *what;
    Target target;
    Kind expected;
  };
  const QList<Case> cases = {
      {"missing display", Target::forDisplay(ghost), Kind::displayNotFound},
      {"region of a missing display", Target::forRegion(ghost, QRectF(0, 0, 50, 50)),
       Kind::displayNotFound},
      {"region outside its display", Target::forRegion(firstDisplay(), QRectF(5000, 5000, 50, 50)),
       Kind::invalidRegion},
      {"window that is gone", Target::forWindow(gone), Kind::windowNotFound},
  };
  ScreenRecorder engine;
  for (const Case &c : cases) {
    QFuture<void> started = engine.start(c.target, false, 1.0, outDir);
    ASSERT_TRUE(waitFor(started)) << c.what;
    const auto error = errorOf(started);
    ASSERT_TRUE(error.has_value()) << c.what;
    EXPECT_EQ(error->kind(), c.expected) << c.what;
    EXPECT_FALSE(error->message().isEmpty());
    EXPECT_FALSE(engine.isRecording()) << c.what;
    EXPECT_TRUE(allFiles().isEmpty()) << c.what << ": " << allFiles().join(' ').toStdString();
  }

  // Stopping an idle engine fails and changes nothing.
  QFuture<QString> stopped = engine.stop();
  ASSERT_TRUE(waitFor(stopped));
  ASSERT_TRUE(errorOf(stopped).has_value());
  EXPECT_EQ(errorOf(stopped)->kind(), Kind::noRecording);
}

TEST_F(ScreenRecorderSession, WithoutASoundServerAStartWithAudioFailsAndWritesNothing) {
  const ScreenRecorder::Display display = firstDisplay();
  ScreenRecorder engine;
  QFuture<void> started;
  {
    EnvironmentOverride noServer("PULSE_SERVER", "unix:/nonexistent/quorvane-no-pulse");
    started = engine.start(Target::forRegion(display, QRectF(0, 0, 40, 40)), true, 1.0, outDir);
    ASSERT_TRUE(waitFor(started));
  }
  const auto error = errorOf(started);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->kind(), Kind::audioUnavailable);
  EXPECT_TRUE(allFiles().isEmpty());
  EXPECT_FALSE(engine.isRecording());
}

TEST_F(ScreenRecorderSession, WithoutAnXDisplayRecordingIsNotAvailable) {
  const ScreenRecorder::Display display = firstDisplay();
  ScreenRecorder engine;
  bool permission = true;
  QFuture<ScreenRecorder::ShareableContent> listed;
  QFuture<void> started;
  {
    EnvironmentOverride noDisplay("DISPLAY", "");
    permission = ScreenRecorder::hasPermission();
    listed = ScreenRecorder::shareableContent();
    started = engine.start(Target::forDisplay(display), false, 1.0, outDir);
  }

  EXPECT_FALSE(permission);
  ASSERT_TRUE(waitFor(listed));
  ASSERT_TRUE(errorOf(listed).has_value());
  EXPECT_EQ(errorOf(listed)->kind(), Kind::notAvailable);
  ASSERT_TRUE(waitFor(started));
  const auto error = errorOf(started);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->kind(), Kind::notAvailable);
  EXPECT_TRUE(error->message().contains(QStringLiteral("not available")));
  EXPECT_TRUE(allFiles().isEmpty());
}

TEST_F(ScreenRecorderSession, FinalNameIsChosenAtStopAndNeverReplacesAFile) {
  ScreenRecorder engine;
  QFuture<void> started =
      engine.start(Target::forRegion(firstDisplay(), QRectF(10, 10, 64, 64)), false, 1.0, outDir);
  ASSERT_TRUE(waitFor(started));
  ASSERT_FALSE(errorOf(started));
  const QDateTime startedAt = engine.active()->startedAt;

  // Files of the recording's own name turn up while it runs.
  QStringList taken;
  for (int i = 0; i < 2; ++i) {
    const QString name = ScreenRecorder::availableDestination(outDir, startedAt);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("someone else's file");
    taken << name;
  }
  QTest::qWait(1000); // a second recorded
  QFuture<QString> stopped = engine.stop();
  ASSERT_TRUE(waitFor(stopped));
  ASSERT_FALSE(errorOf(stopped));
  const QString path = stopped.result();
  EXPECT_TRUE(path.endsWith(QStringLiteral(" (3).mov"))) << path.toStdString();
  EXPECT_TRUE(
      kFinalName.match(QFileInfo(path).fileName().replace(QStringLiteral(" (3)"), QString()))
          .hasMatch());
  for (const QString &name : taken) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "someone else's file");
  }
  EXPECT_EQ(probeMedia(path).videoCodec, QStringLiteral("h264"));
  EXPECT_TRUE(hiddenFiles().isEmpty());
}

TEST_F(ScreenRecorderSession, LeftoversOfACrashAreFinishedOrRemovedAtTheNextStart) {
  const ScreenRecorder::Display display = firstDisplay();
  ScreenRecorder running;
  QFuture<void> started =
      running.start(Target::forRegion(display, QRectF(0, 0, 64, 64)), false, 1.0, outDir);
  ASSERT_TRUE(waitFor(started));
  ASSERT_FALSE(errorOf(started));
  QTest::qWait(2200); // a recording of a little over two seconds

  // A copy of the movie being written stands for a recording whose process died, and a file
  // with nothing usable for one that died before its first frame.
  ASSERT_EQ(hiddenFiles().size(), 1);
  const QString live = QDir(outDir).filePath(hiddenFiles().first());
  const QString crashed = QDir(outDir).filePath(
      QStringLiteral(".recording-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
      QStringLiteral(".mov"));
  const QString junk = QDir(outDir).filePath(QStringLiteral(".recording-JUNK.mov"));
  ASSERT_TRUE(QFile::copy(live, crashed));
  {
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a movie");
  }

  // A second engine starting in the same folder tidies up, but leaves the live file alone.
  ScreenRecorder next;
  const QString nextPath =
      record(next, Target::forRegion(display, QRectF(100, 100, 64, 64)), false, 1.0, 500);
  EXPECT_TRUE(QFileInfo::exists(live));
  EXPECT_FALSE(QFileInfo::exists(junk));
  EXPECT_FALSE(QFileInfo::exists(crashed));

  QFuture<QString> stopped = running.stop();
  ASSERT_TRUE(waitFor(stopped));
  ASSERT_FALSE(errorOf(stopped));

  EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(' ').toStdString();
  const QStringList movies = visibleFiles();
  ASSERT_EQ(movies.size(), 3) << movies.join(' ').toStdString();
  for (const QString &name : movies) {
    EXPECT_TRUE(
        kFinalName.match(QString(name).remove(QRegularExpression(QStringLiteral(" \\(\\d+\\)"))))
            .hasMatch())
        << name.toStdString();
    const MediaFacts facts = probeMedia(QDir(outDir).filePath(name));
    EXPECT_EQ(facts.videoCodec, QStringLiteral("h264")) << name.toStdString();
    EXPECT_GT(facts.videoFrames, 5) << name.toStdString();
  }
}

TEST_F(ScreenRecorderSession, AWriterThatFailsIsReportedAndLeavesNoFile) {
  NoiseWindow noise;
  noise.setFlags(Qt::FramelessWindowHint);
  noise.setGeometry(0, 0, 320, 240);
  noise.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&noise));
  // Noise, which no encoder shrinks much: the writer soon reaches the limit.
  const QImage drawn = NoiseWindow::noise(noise.size());
  const QRect middle(drawn.width() / 2 - 16, drawn.height() / 2 - 16, 32, 32);
  ASSERT_TRUE(onScreen(
      noise, [&](const QImage &grabbed) { return grabbed.copy(middle) == drawn.copy(middle); }));
  const ScreenRecorder::Display display = firstDisplay();
  QDir().mkpath(outDir);

  ScreenRecorder engine;
  std::optional<RecorderError> reported;
  std::optional<QString> saved;
  engine.onCaptureFailed = [&](const RecorderError &error, const std::optional<QString> &file) {
    reported = error;
    saved = file;
  };
  {
    FileSizeLimit full(16 * 1024);
    QFuture<void> started =
        engine.start(Target::forRegion(display, QRectF(0, 0, 320, 240)), false, 1.0, outDir);
    ASSERT_TRUE(waitFor(started));
    ASSERT_FALSE(errorOf(started));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported.has_value(); }, 10000));
  }
  EXPECT_EQ(reported->kind(), Kind::writerFailed);
  EXPECT_FALSE(saved.has_value()) << "a broken movie is not handed out as a recording";
  EXPECT_FALSE(engine.isRecording());
  EXPECT_TRUE(allFiles().isEmpty()) << allFiles().join(' ').toStdString();
}
