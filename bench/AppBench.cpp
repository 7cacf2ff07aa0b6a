// Start-up with a large library: time from launching a process to the main window's first drawn
// frame, and resident memory once the app has settled, with N items in the store; beside it the
// resident memory of an empty Qt Quick window on the same display, drawn by the same renderer.
//   bench_app [--items N] [--runs R] [--idle SECONDS] [--home DIR] [--ocr-backlog]
// With --ocr-backlog the N items are small pictures of one line of text (320 x 120, on disk)
// whose text is still to be recognised: the first start drains that backlog, and its resident
// memory is read once it is idle after the drain, beside that of later starts on the drained
// library.
// With --home the private folders are made (and kept) under DIR, and seeded only when DIR holds
// no store yet, so a profiler can run the app on the same library afterwards.
// The program seeds a private HOME, then runs the real quorvane program (with the probe of
// AppProbe.cpp loaded, which says when it drew what) once to settle the library (search index
// built), and R more times to measure; the empty window is this program run as --run-empty.
// Offscreen platform unless QT_QPA_PLATFORM says otherwise (under tests/support/session --x11
// it is xcb, and the app chooses its renderer for that display as it always does).

#include "BenchLibrary.h"

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneCore/BrandConfig.h"

#include "PersistenceKit/JobRepository.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

using namespace quorvane;

namespace {

constexpr const char *drawnLine = "main-window-drawn";
constexpr const char *graphicsLine = "graphics-api ";
constexpr const char *settledLine = "start-up-settled";
constexpr const char *inboxLine = "inbox-drawn";

// Says at the first frame which renderer drew it, then the line the parent waits for.
void reportFirstFrame(QQuickWindow *window) {
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [window] {
        const QSGRendererInterface *renderer = window->rendererInterface();
        const int api = renderer ? int(renderer->graphicsApi()) : -1;
        const char *name = api == int(QSGRendererInterface::OpenGL)     ? "OpenGL"
                           : api == int(QSGRendererInterface::Software) ? "software"
                                                                        : "other";
        std::printf("%s%s\n%s\n", graphicsLine, name, drawnLine);
        std::fflush(stdout);
      },
      Qt::SingleShotConnection);
}

// The baseline: an empty Qt Quick window of the main window's default size.
int runEmptyWindow(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  QQuickWindow window;
  window.resize(1240, 780);
  reportFirstFrame(&window);
  window.show();
  return app.exec();
}

// N items in the store at dataHome, as if imported and recognised earlier.
bool seed(const QString &dataHome, int items) {
  const QString folder = dataHome + QLatin1Char('/') + BrandConfig::productName;
  QDir().mkpath(folder);
  const QString path = folder + QLatin1Char('/') + PersistenceStack::storeFileName;
  {
    PersistenceStack stack(false, path);
    bench::importItems(stack, items);
  }
  sqlite3 *db = nullptr;
  if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
    return false;
  const int rc = sqlite3_exec(
      db,
      "UPDATE ScreenshotItem SET ocrStatusRaw = 'done', markdownStatusRaw = 'done', "
      "title = 'Screenshot of window ' || (rowid % 977) || ' in project ' || (rowid % 53)",
      nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc == SQLITE_OK;
}

// N items whose originals are 320 x 120 pictures of one line of text, each with a pending OCR
// job, as a large import leaves them before recognition.
bool seedOcrBacklog(const QString &dataHome, int items) {
  const QString folder = dataHome + QLatin1Char('/') + BrandConfig::productName;
  const QString originals = folder + QStringLiteral("/Originals/2026/12");
  if (!QDir().mkpath(originals))
    return false;
  PersistenceStack stack(false, folder + QLatin1Char('/') + PersistenceStack::storeFileName);
  ScreenshotRepository screenshots(stack);
  JobRepository jobs(stack);
  const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
  QImage image(320, 120, QImage::Format_RGB32);
  QFont font;
  font.setPixelSize(22);
  constexpr int perTransaction = 1000;
  for (int first = 0; first < items; first += perTransaction) {
    bool written = true;
    stack.transaction([&] {
      for (int i = first; i < qMin(items, first + perTransaction); ++i) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter,
                         QStringLiteral("Invoice %1 paid").arg(100000 + i));
        painter.end();
        const QString relative = QStringLiteral("Originals/2026/12/text-%1.png").arg(i);
        const QString path = folder + QLatin1Char('/') + relative;
        if (!image.save(path, "PNG")) {
          written = false;
          return;
        }
        ScreenshotDraft draft;
        draft.originalFilename = QStringLiteral("Screenshot %1.png").arg(i);
        draft.managedRelPath = relative;
        draft.contentHash = QStringLiteral("backlog-%1").arg(i);
        draft.fileSize = QFileInfo(path).size();
        draft.width = image.width();
        draft.height = image.height();
        draft.fileType = QStringLiteral("png");
        draft.captureDate = start.addSecs(qint64(i) * 60);
        jobs.enqueue(screenshots.importScreenshot(draft).id, JobType::ocr, 3);
      }
    });
    if (!written)
      return false;
  }
  return true;
}

// Items whose text is still to be recognised, read from the store; -1 when unreadable.
int ocrBacklog(const QString &storePath) {
  sqlite3 *db = nullptr;
  int count = -1;
  if (sqlite3_open_v2(storePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT count(*) FROM ScreenshotItem WHERE ocrStatusRaw IN "
                           "('pending', 'running')",
                           -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

double residentMB(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return -1;
}

struct Launch {
  double seconds = -1; // to the first frame; -1: never drawn
  double rssMB = -1;
  double settledSeconds = -1; // to the end of the start-up work (the app only)
  double drainedSeconds = -1; // to the end of the OCR backlog (when waited for)
  double peakMB = -1;         // VmHWM when read
  double inboxSeconds = -1;   // to the first frame with an Inbox card (the app only)
  QByteArray graphics;        // the renderer that drew the first frame
};

double peakMB(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return -1;
}

// Runs this program as MODE (--run-app, --run-empty) and reads its memory idleSeconds after its
// start-up work has settled (the empty window: after its first frame) and, with a store path,
// after that store's OCR backlog has drained.
Launch launch(const QString &self, const QProcessEnvironment &env, int idleSeconds,
              const QString &mode = QStringLiteral("--run-app"),
              const QString &drainStore = QString()) {
  QProcess app;
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::SeparateChannels);
  app.setStandardErrorFile(QProcess::nullDevice());
  Launch result;
  QElapsedTimer timer;
  timer.start();
  // The real program, the probe loaded by env (which execs it in its place); the empty window is
  // this program.
  if (mode == QLatin1String("--run-app"))
    app.start(QStringLiteral("env"),
              {QStringLiteral("LD_PRELOAD=") + QStringLiteral(QUORVANE_PROBE_PATH),
               QStringLiteral(QUORVANE_APP_PATH)});
  else
    app.start(self, {mode});
  QByteArray out;
  while (timer.elapsed() < 60000 && app.state() != QProcess::NotRunning) {
    app.waitForReadyRead(50);
    out += app.readAllStandardOutput();
    if (out.contains(drawnLine)) {
      result.seconds = double(timer.nsecsElapsed()) / 1e9;
      const qsizetype at = out.indexOf(graphicsLine);
      if (at >= 0)
        result.graphics = out.mid(at + qsizetype(qstrlen(graphicsLine))).split('\n').first();
      break;
    }
  }
  if (result.seconds >= 0 && mode == QLatin1String("--run-app")) {
    // The Inbox's cards may come before or after the start-up work; an empty Inbox draws none.
    if (out.contains(inboxLine))
      result.inboxSeconds = result.seconds;
    qint64 settledAt = -1;
    while (timer.elapsed() < 600000 && app.state() != QProcess::NotRunning &&
           (settledAt < 0 || (result.inboxSeconds < 0 && timer.elapsed() < settledAt + 10000))) {
      app.waitForReadyRead(50);
      out += app.readAllStandardOutput();
      if (result.inboxSeconds < 0 && out.contains(inboxLine))
        result.inboxSeconds = double(timer.nsecsElapsed()) / 1e9;
      if (settledAt < 0 && out.contains(settledLine)) {
        settledAt = timer.elapsed();
        result.settledSeconds = double(timer.nsecsElapsed()) / 1e9;
      }
    }
    if (result.settledSeconds < 0)
      result.seconds = -1;
  }
  if (result.seconds >= 0 && !drainStore.isEmpty()) {
    int left = -1;
    while (timer.elapsed() < 4 * 3600 * 1000 && app.state() == QProcess::Running &&
           (left = ocrBacklog(drainStore)) != 0) {
      app.waitForFinished(2000);
      std::fprintf(stderr, "\r%d left to recognise at %.0f s, %.0f MB resident   ", left,
                   timer.elapsed() / 1000.0, residentMB(app.processId()));
    }
    std::fprintf(stderr, "\n");
    result.drainedSeconds = left == 0 ? double(timer.nsecsElapsed()) / 1e9 : -1;
    if (left != 0)
      result.seconds = -1;
  }
  if (result.seconds >= 0) {
    QThread::sleep(idleSeconds);
    result.rssMB = residentMB(app.processId());
    result.peakMB = peakMB(app.processId());
  }
  app.terminate();
  if (!app.waitForFinished(10000)) {
    app.kill();
    app.waitForFinished();
  }
  return result;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc > 1 && QByteArray(argv[1]) == "--run-empty")
    return runEmptyWindow(argc, argv);

  // A GUI application: the backlog's pictures are drawn with text.
  QGuiApplication bench(argc, argv);
  int items = 100000;
  int runs = 3;
  int idle = 8;
  QString keptHome;
  bool ocrBacklogRun = false;
  const QStringList arguments = bench.arguments();
  for (int i = 1; i < arguments.size(); ++i)
    if (arguments[i] == QLatin1String("--ocr-backlog"))
      ocrBacklogRun = true;
  for (int i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("--items"))
      items = arguments[i + 1].toInt();
    else if (arguments[i] == QLatin1String("--runs"))
      runs = arguments[i + 1].toInt();
    else if (arguments[i] == QLatin1String("--idle"))
      idle = arguments[i + 1].toInt();
    else if (arguments[i] == QLatin1String("--home"))
      keptHome = QDir(arguments[i + 1]).absolutePath();
  }

  QTemporaryDir home;
  if (keptHome.isEmpty() && !home.isValid())
    return 1;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QString root = keptHome.isEmpty() ? home.path() : keptHome;
  for (const auto &[name, sub] :
       {std::pair{"HOME", "home"}, std::pair{"XDG_DATA_HOME", "data"},
        std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CACHE_HOME", "cache"},
        std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
    const QString path = root + QLatin1Char('/') + QLatin1String(sub);
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QString::fromLatin1(name), path);
  }
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), qEnvironmentVariable("QT_QPA_PLATFORM"));
  // Quiet, but for the line that says the start-up work is done.
  env.insert(QStringLiteral("QT_LOGGING_RULES"),
             QStringLiteral("*.info=false;com.quorvane.app.persistence.info=true"));

  // A library this size belongs to a returning user: no first-run tour over the window.
  const QString settingsFolder =
      env.value(QStringLiteral("XDG_CONFIG_HOME")) + QLatin1Char('/') + BrandConfig::productName;
  QFile settings(settingsFolder + QLatin1Char('/') + BrandConfig::productName +
                 QStringLiteral(".conf"));
  if (!settings.exists() && QDir().mkpath(settingsFolder) && settings.open(QIODevice::WriteOnly))
    settings.write("[General]\nonboardingCompleted=true\nofferedScreenshotRedirect=true\n");
  settings.close();

  QElapsedTimer seeding;
  seeding.start();
  const bool seeded = QFileInfo::exists(env.value(QStringLiteral("XDG_DATA_HOME")) +
                                        QLatin1Char('/') + BrandConfig::productName +
                                        QLatin1Char('/') + PersistenceStack::storeFileName);
  const QString dataHome = env.value(QStringLiteral("XDG_DATA_HOME"));
  if (!seeded && !(ocrBacklogRun ? seedOcrBacklog(dataHome, items) : seed(dataHome, items))) {
    std::fprintf(stderr, "could not seed the store\n");
    return 1;
  }
  std::printf("Seeded %d items in %.1f s; platform %s; idle reading %d s after start-up work\n",
              items, seeding.elapsed() / 1000.0, qgetenv("QT_QPA_PLATFORM").constData(), idle);
  std::printf("the app: %s with %s loaded\n", QUORVANE_APP_PATH,
              qPrintable(QFileInfo(QStringLiteral(QUORVANE_PROBE_PATH)).fileName()));

  const QString self = QCoreApplication::applicationFilePath();
  // The first launch builds the search index and the watched folder (and drains the OCR
  // backlog); not counted in the medians.
  const Launch first =
      launch(self, env, idle, QStringLiteral("--run-app"),
             ocrBacklogRun ? dataHome + QLatin1Char('/') + BrandConfig::productName +
                                 QLatin1Char('/') + PersistenceStack::storeFileName
                           : QString());
  std::printf("%-34s %10.3f s %10.1f MB (settled after %.1f s)\n", "first start (builds the index)",
              first.seconds, first.rssMB, first.settledSeconds);
  if (ocrBacklogRun)
    std::printf("OCR backlog of %d drained after %.1f s; idle RSS %.1f MB %d s later, peak %.1f "
                "MB\n",
                items, first.drainedSeconds, first.rssMB, idle, first.peakMB);
  std::vector<double> seconds, rss, settled, inbox;
  for (int i = 0; i < runs; ++i) {
    const Launch l = launch(self, env, idle);
    if (l.seconds >= 0) {
      seconds.push_back(l.seconds);
      rss.push_back(l.rssMB);
      settled.push_back(l.settledSeconds);
      if (l.inboxSeconds >= 0)
        inbox.push_back(l.inboxSeconds);
    }
  }
  std::vector<double> emptyRss;
  QByteArray emptyGraphics;
  for (int i = 0; i < runs; ++i) {
    const Launch l = launch(self, env, idle, QStringLiteral("--run-empty"));
    if (l.seconds >= 0) {
      emptyRss.push_back(l.rssMB);
      emptyGraphics = l.graphics;
    }
  }
  std::printf("renderer: main window %s, empty window %s\n", first.graphics.constData(),
              emptyGraphics.constData());
  std::printf("%-34s %10s %12s\n", "figure (median)", "value", "unit");
  std::printf("cold start to main window %17.3f %12s\n", median(seconds), "s");
  std::printf("start to Inbox cards drawn %17.3f %12s\n", median(inbox), "s");
  std::printf("start-up work settled %21.3f %12s\n", median(settled), "s");
  std::printf("idle RSS %34.1f %12s\n", median(rss), "MB");
  std::printf("empty Qt Quick window RSS %17.1f %12s\n", median(emptyRss), "MB");
  return seconds.empty() ? 2 : 0;
}
