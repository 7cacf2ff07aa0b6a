// Screen recordings on a headless Wayland desktop (tests/support/session --wayland): the real
// mutter, PipeWire and pipewire-pulse, and tests/support/fake-screencast-portal in front of
// mutter's own screen cast, so the user's answers to the sharing dialog are scripted. What is on
// screen comes from helper processes of this binary, drawn as Wayland clients.
#include "../recorder/MediaProbe.h"
#include "TempHome.h"

#include "CaptureKit/ScreenCastSession.h"
#include "CaptureKit/ScreenRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace quorvane;
using quorvane::test::decodeFrames;
using quorvane::test::probeMedia;
using Target = ScreenRecorder::Target;
using Kind = RecorderError::Kind;
using Source = ScreenCastConsent::Source;

namespace {

constexpr int kFutureTimeoutMs = 30000;
const char *const kHelperVar = "QUORVANE_WAYLAND_HELPER";
// Six saturated colours; the pattern's quadrants take them in turn.
const QList<QColor> kPalette = {QColor(220, 30, 30),  QColor(30, 200, 40),  QColor(30, 60, 220),
                                QColor(230, 210, 30), QColor(210, 40, 200), QColor(30, 210, 210)};
constexpr int kStepMs = 400;
constexpr int kStepsRecorded = 6;

QColor quadrantColour(int step, int quadrant) {
  return kPalette[(step + quadrant) % kPalette.size()];
}

// Four quadrants whose colours move on every step: a picture that changes while recorded.
class PatternWindow : public QRasterWindow {
public:
  PatternWindow() {
    timer_.setInterval(kStepMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      ++step_;
      update();
    });
    timer_.start();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    const int w = width() / 2, h = height() / 2;
    for (int q = 0; q < 4; ++q)
      p.fillRect(QRect((q % 2) * w, (q / 2) * h, w + 1, h + 1), quadrantColour(step_, q));
    // Told to the test, which records until the screen moved on a few times: on a busy machine
    // steps come late.
    if (step_ != told_) {
      told_ = step_;
      std::printf("step %d\n", step_);
      std::fflush(stdout);
    }
  }

private:
  QTimer timer_;
  int step_ = 0;
  int told_ = 0;
};

bool near(const QColor &a, const QColor &b) {
  return std::abs(a.red() - b.red()) <= 40 && std::abs(a.green() - b.green()) <= 40 &&
         std::abs(a.blue() - b.blue()) <= 40;
}

// The pattern's step a picture of it (or of its `area`) shows, or -1 when it shows something
// else (black, a half-drawn mix).
int patternStep(const QImage &image, const QRect &area) {
  const int w = area.width() / 2, h = area.height() / 2;
  for (int step = 0; step < kPalette.size(); ++step) {
    bool all = true;
    for (int q = 0; q < 4 && all; ++q) {
      const QPoint centre(area.x() + (q % 2) * w + w / 2, area.y() + (q / 2) * h + h / 2);
      all = near(image.pixelColor(centre), quadrantColour(step, q));
    }
    if (all)
      return step;
  }
  return -1;
}

class PatternClient;
// Whoever draws the pattern in this test, if anyone: the recordings last until it moved on.
PatternClient *drawing = nullptr;

// Runs this binary again as a Wayland client drawing the pattern (full screen, or a window).
class PatternClient {
public:
  explicit PatternClient(const QString &mode, const QString &tempFolder) {
    QDir().mkpath(tempFolder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tempFolder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // No frame of Qt's own around the pattern: the window is exactly what it draws.
    env.insert(QStringLiteral("QT_WAYLAND_DISABLE_WINDOWDECORATION"), QStringLiteral("1"));
    env.insert(kHelperVar, mode);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=WaylandHelper.DrawPattern")});
    ready_ = QTest::qWaitFor([&] { return told().contains("pattern-ready"); }, 45000);
    QTest::qWait(300); // the compositor has shown it
    drawing = this;
  }
  ~PatternClient() {
    drawing = nullptr;
    process_.kill();
    process_.waitForFinished(5000);
  }
  bool ready() const { return ready_; }
  // How many steps the pattern has drawn so far.
  int steps() { return int(told().count("step ")); }

private:
  const QByteArray &told() {
    output_ += process_.readAllStandardOutput();
    return output_;
  }

  QProcess process_;
  QByteArray output_;
  bool ready_ = false;
};

template <typename T> bool waitFor(const QFuture<T> &future) {
  return QTest::qWaitFor([&] { return future.isFinished(); }, kFutureTimeoutMs);
}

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

class PortalRecorderSession : public quorvane::test::QuorvaneTest {
protected:
  void SetUp() override {
    outDir = temp.path(QStringLiteral("Recordings"));
    controlDir = qEnvironmentVariable("QUORVANE_FAKE_PORTAL_DIR");
    ASSERT_FALSE(controlDir.isEmpty()) << "runs under fake-screencast-portal";
    answer(QStringLiteral("grant"));
    QFile::remove(QDir(controlDir).filePath(QStringLiteral("log")));
    QFile::remove(QDir(controlDir).filePath(QStringLiteral("answer-first")));
    // The consent lives in this test's memory, as the app keeps it in its preferences.
    ScreenCastConsent::setStore({[this](Source s) { return kept.value(quint32(s)); },
                                 [this](Source s, const QString &t) { kept[quint32(s)] = t; }});
  }
  void TearDown() override { ScreenCastConsent::setStore({}); }

  void answer(const QString &reply) {
    QFile f(QDir(controlDir).filePath(QStringLiteral("answer")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reply.toUtf8());
  }
  QStringList dialogLog() const {
    QFile f(QDir(controlDir).filePath(QStringLiteral("log")));
    if (!f.open(QIODevice::ReadOnly))
      return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  static ScreenRecorder::Display display() {
    QFuture<ScreenRecorder::ShareableContent> content = ScreenRecorder::shareableContent();
    EXPECT_TRUE(waitFor(content));
    const auto displays = content.result().displays;
    if (displays.isEmpty())
      throw std::runtime_error("no display");
    return displays.first();
  }
  QString record(ScreenRecorder &engine, const Target &target, int ms = 2000, bool audio = false) {
    QFuture<void> started = engine.start(target, audio, 1.0, outDir);
    // Never wait on an unfinished future without the event loop: the test would hang.
    if (!waitFor(started))
      throw std::runtime_error("the recording had not started after 30 s");
    if (auto error = errorOf(started))
      throw *error;
    const int from = drawing ? drawing->steps() : 0;
    QTest::qWait(ms);
    // At least kStepsRecorded steps of the pattern, however long a busy machine takes to draw.
    if (drawing) {
      if (!QTest::qWaitFor([&] { return drawing->steps() >= from + kStepsRecorded; },
                           kFutureTimeoutMs))
        throw std::runtime_error("the pattern did not move on for 30 s");
    }
    QFuture<QString> stopped = engine.stop();
    if (!waitFor(stopped))
      throw std::runtime_error("the recording had not stopped after 30 s");
    if (auto error = errorOf(stopped))
      throw *error;
    return stopped.result();
  }
  QStringList allFiles() const {
    return QDir(outDir).entryList(QDir::Files | QDir::Hidden | QDir::System);
  }

  QString outDir;
  QString controlDir;
  QHash<quint32, QString> kept;
};

// Every picture shows the pattern as it was on screen at some step, never black, and the steps
// move on through the recording.
void expectPattern(const QList<QImage> &frames, const std::function<QRect(const QImage &)> &area) {
  ASSERT_GE(frames.size(), 10);
  QList<int> steps;
  int unmatched = 0;
  for (const QImage &frame : frames) {
    const int step = patternStep(frame, area(frame));
    if (step < 0)
      ++unmatched;
    else if (steps.isEmpty() || steps.last() != step)
      steps.append(step);
  }
  EXPECT_EQ(unmatched, 0) << "of " << frames.size() << " pictures";
  EXPECT_GE(steps.size(), 3) << "the pattern moved while recorded";
}

} // namespace

// Not a test of its own: the pattern client the tests start.
TEST(WaylandHelper, DrawPattern) {
  const QString mode = qEnvironmentVariable(kHelperVar);
  if (mode.isEmpty())
    GTEST_SKIP() << "runs only as the pattern client of the Wayland tests";
  PatternWindow window;
  window.setTitle(QStringLiteral("Pattern"));
  if (mode == QLatin1String("fullscreen")) {
    window.setFlags(Qt::FramelessWindowHint);
    window.showFullScreen();
  } else {
    window.resize(480, 320);
    window.show();
  }
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.requestActivate();
  // A shared window is the focused one: ready once the compositor has given it focus (Qt's
  // Wayland platform tells activation only through isActive).
  QTest::qWaitFor([&] { return window.isActive(); }, 20000);
  std::printf("pattern-ready\n");
  std::fflush(stdout);
  QTest::qWait(120000); // until the test kills us
}

TEST_F(PortalRecorderSession, RecordsTheWholeMonitorWithThePatternThatWasOnScreen) {
  EXPECT_EQ(ScreenRecorder::backend(), ScreenRecorder::Backend::screenCastPortal);
  PatternClient client(QStringLiteral("fullscreen"), temp.path(QStringLiteral("client")));
  ASSERT_TRUE(client.ready());
  ScreenRecorder engine;
  // System audio as on X11: the default output's monitor (PipeWire's Pulse server here).
  const QString path = record(engine, Target::forDisplay(display()), 2000, true);
  EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("Screen Recording ")));
  const auto facts = probeMedia(path);
  EXPECT_EQ(facts.videoCodec, QStringLiteral("h264"));
  EXPECT_TRUE(facts.hasAudio);
  EXPECT_EQ(facts.audioCodec, QStringLiteral("aac"));
  EXPECT_EQ(facts.videoSize, QSize(1280, 800));
  EXPECT_GT(facts.duration, 1.5);
  expectPattern(decodeFrames(path), [](const QImage &f) { return f.rect(); });
}

// A portion is a part of the monitor's picture, in the display's points.
TEST_F(PortalRecorderSession, RecordsAPortionCutFromTheMonitorsPicture) {
  PatternClient client(QStringLiteral("fullscreen"), temp.path(QStringLiteral("client")));
  ASSERT_TRUE(client.ready());
  ScreenRecorder engine;
  // The middle of the screen, across all four quadrants: 401 × 301 points from (440, 250).
  const QString path = record(engine, Target::forRegion(display(), QRectF(440.4, 250, 401.2, 301)));
  const auto facts = probeMedia(path);
  EXPECT_EQ(facts.videoSize, QSize(400, 300));
  // The quadrants meet at the screen's centre, which is (200, 150) of the portion.
  expectPattern(decodeFrames(path), [](const QImage &f) { return QRect(QPoint(0, 0), f.size()); });
}

TEST_F(PortalRecorderSession, RecordsTheWindowTheDesktopShares) {
  PatternClient client(QStringLiteral("window"), temp.path(QStringLiteral("client")));
  ASSERT_TRUE(client.ready());
  ScreenRecorder engine;
  const QString path = record(engine, Target::forWindow({}));
  const auto facts = probeMedia(path);
  EXPECT_EQ(facts.videoSize, QSize(480, 320));
  EXPECT_EQ(dialogLog(), QStringList{QStringLiteral("asked 2")});
  expectPattern(decodeFrames(path), [](const QImage &f) { return f.rect(); });
}

// The desktop asks once: its restore token is kept, offered next time, and forgetting it makes
// the desktop ask again. A still for the region picker is read the same way.
TEST_F(PortalRecorderSession, TheDesktopAsksOnceUntilTheConsentIsForgotten) {
  PatternClient client(QStringLiteral("fullscreen"), temp.path(QStringLiteral("client")));
  ASSERT_TRUE(client.ready());
  EXPECT_FALSE(ScreenRecorder::hasPermission());
  QFuture<void> consent = ScreenRecorder::requestConsent();
  ASSERT_TRUE(waitFor(consent));
  ASSERT_FALSE(errorOf(consent));
  EXPECT_TRUE(ScreenRecorder::hasPermission());
  EXPECT_EQ(dialogLog(), QStringList{QStringLiteral("asked 1")});

  ScreenRecorder engine;
  const ScreenRecorder::Display screen = display();
  record(engine, Target::forDisplay(screen), 500);
  QFuture<QImage> still = ScreenRecorder::still(screen);
  ASSERT_TRUE(waitFor(still));
  ASSERT_FALSE(errorOf(still));
  EXPECT_EQ(still.result().size(), QSize(1280, 800));
  EXPECT_GE(patternStep(still.result(), still.result().rect()), 0) << "the screen, not black";
  record(engine, Target::forRegion(screen, QRectF(0, 0, 200, 200)), 500);
  EXPECT_EQ(dialogLog(), (QStringList{QStringLiteral("asked 1"), QStringLiteral("restored 1"),
                                      QStringLiteral("restored 1"), QStringLiteral("restored 1")}));

  ScreenCastConsent::forget();
  EXPECT_FALSE(ScreenRecorder::hasPermission());
  record(engine, Target::forDisplay(screen), 500);
  EXPECT_EQ(dialogLog().last(), QStringLiteral("asked 1"));
}

// A cancelled dialog, a refusal and a portal that fails each fail the start with their own
// words, leave nothing behind, and a refusal withdraws the consent that was kept.
TEST_F(PortalRecorderSession, ARefusedOrFailedShareFailsTheStartWithItsReason) {
  struct Case {
    const char *answer;
    Kind expected;
    bool consentKept;
  };
  const QList<Case> cases = {
      {"cancel", Kind::consentCancelled, true},
      {"deny", Kind::consentDenied, false},
      {"fail", Kind::portalFailed, true},
  };
  const ScreenRecorder::Display screen = display();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    kept[quint32(Source::monitor)] = QStringLiteral("a-token-the-desktop-forgot");
    answer(QString::fromLatin1(c.answer));
    ScreenRecorder engine;
    QFuture<void> started = engine.start(Target::forDisplay(screen), false, 1.0, outDir);
    ASSERT_TRUE(waitFor(started));
    const auto error = errorOf(started);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), c.expected);
    EXPECT_FALSE(error->message().isEmpty());
    EXPECT_FALSE(engine.isRecording());
    EXPECT_TRUE(allFiles().isEmpty()) << allFiles().join(' ').toStdString();
    EXPECT_EQ(!kept.value(quint32(Source::monitor)).isEmpty(), c.consentKept);
  }
  // Answers work again after a refusal.
  answer(QStringLiteral("grant"));
  ScreenRecorder engine;
  EXPECT_NO_THROW(record(engine, Target::forDisplay(screen), 300));
}

// A portal may answer a request before its call has returned: the answer is heard, and the
// late reply to one step's call does not turn listening away from the next step's request.
TEST_F(PortalRecorderSession, AnAnswerThatComesBeforeItsCallReturnsIsHeard) {
  QFile first(QDir(controlDir).filePath(QStringLiteral("answer-first")));
  ASSERT_TRUE(first.open(QIODevice::WriteOnly));
  first.close();
  const ScreenRecorder::Display screen = display();
  {
    ScreenRecorder engine;
    EXPECT_NO_THROW(record(engine, Target::forDisplay(screen), 300));
  }
  ScreenCastConsent::forget();
  answer(QStringLiteral("cancel"));
  ScreenRecorder engine;
  QFuture<void> started = engine.start(Target::forDisplay(screen), false, 1.0, outDir);
  ASSERT_TRUE(waitFor(started));
  const auto error = errorOf(started);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->kind(), Kind::consentCancelled);
}

// Without the portal a Wayland session cannot be read: recording says so before it starts,
// and never falls back to XWayland's black screen.
TEST_F(PortalRecorderSession, WithoutAPortalRecordingIsNotAvailable) {
  if (qEnvironmentVariableIsSet("QUORVANE_WAYLAND_NO_PORTAL")) {
    QString reason;
    EXPECT_FALSE(ScreenRecorder::isAvailable(&reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("portal"))) << reason.toStdString();
    EXPECT_FALSE(ScreenRecorder::hasPermission());
    ScreenRecorder engine;
    QFuture<void> started = engine.start(Target::forDisplay({}), false, 1.0, outDir);
    ASSERT_TRUE(waitFor(started));
    ASSERT_TRUE(errorOf(started).has_value());
    EXPECT_EQ(errorOf(started)->kind(), Kind::notAvailable);
    QFuture<ScreenRecorder::ShareableContent> listed = ScreenRecorder::shareableContent();
    ASSERT_TRUE(waitFor(listed));
    EXPECT_EQ(errorOf(listed)->kind(), Kind::notAvailable);
    EXPECT_TRUE(allFiles().isEmpty());
    return;
  }
  // Again in a process whose session bus has no portal on it.
  QProcess again;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QUORVANE_WAYLAND_NO_PORTAL"), QStringLiteral("1"));
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
             QStringLiteral("unix:path=") + temp.path(QStringLiteral("no-bus")));
  again.setProcessEnvironment(env);
  again.setProcessChannelMode(QProcess::ForwardedChannels);
  again.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=PortalRecorderSession.WithoutAPortal*")});
  ASSERT_TRUE(again.waitForFinished(60000));
  EXPECT_EQ(again.exitCode(), 0);
}
