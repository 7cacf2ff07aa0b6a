#pragma once

// The real quorvane program, started headless with a private HOME and XDG folders and no AI key,
// and checked from the outside: the fixture that starts, quits and kills it.

#include "OutsideChecks.h"

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "TempHome.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <sys/prctl.h>
#include <sys/stat.h>

namespace quorvane::test {

constexpr int startTimeoutMs = 90'000;
// An orderly quit: the queues stop, the store and the index close.
constexpr int quitTimeoutMs = 30'000;
// The load case's bound on the program's resident memory under AddressSanitizer (whose
// quarantine alone keeps up to 256 MiB of freed memory): twice the measured peaks of 723-727
// MiB.
constexpr qint64 memoryBoundKiB = 1536 * 1024;

// Memory figures of a running process from /proc, in KiB; 0 when unreadable.
struct MemoryFigures {
  qint64 rssKiB = 0;
  qint64 peakKiB = 0; // VmHWM
};

inline MemoryFigures memoryOf(qint64 pid) {
  MemoryFigures figures;
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly))
    return figures;
  for (const QByteArray &line : status.readAll().split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 2)
      continue;
    if (parts[0] == "VmRSS:")
      figures.rssKiB = parts[1].toLongLong();
    else if (parts[0] == "VmHWM:")
      figures.peakKiB = parts[1].toLongLong();
  }
  return figures;
}

inline void pauseMs(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class RealProcess : public QuorvaneTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(pictures()));
    ASSERT_TRUE(QDir().mkpath(elsewhere()));
    ASSERT_TRUE(QDir().mkpath(runtimeDir()));
    ASSERT_EQ(::chmod(runtimeDir().toUtf8().constData(), 0700), 0);
  }

  void TearDown() override {
    if (app && app->state() != QProcess::NotRunning) {
      app->kill();
      app->waitForFinished(10000);
    }
    if (HasFailure())
      std::fprintf(stderr, "--- app log (last 6000 characters) ---\n%s\n",
                   log().right(6000).toUtf8().constData());
  }

  QString pictures() const { return temp.home() + "/Pictures"; }
  QString visible() const { return temp.home() + "/Desktop/Quorvane"; }
  QString elsewhere() const { return temp.path("elsewhere"); }
  QString runtimeDir() const { return temp.path("runtime"); }
  QString libraryRoot() const { return temp.dataHome() + "/Quorvane"; }
  QString storePath() const { return libraryRoot() + "/Library.store"; }
  QString indexPath() const { return libraryRoot() + "/SearchIndex.sqlite"; }
  QString logPath() const { return temp.path("app.log"); }
  QString log() const { return QString::fromUtf8(readAll(logPath())); }

  // A returning user: onboarding finished and the screenshot-folder offer answered earlier,
  // and, when asked for, automatic Markdown turned on in the library's settings.
  void prepareUser(bool automaticMarkdown) {
    const QString conf = temp.configHome() + "/Quorvane/Quorvane.conf";
    ASSERT_TRUE(
        writeFile(conf, "[General]\nonboardingCompleted=true\nofferedScreenshotRedirect=true\n"));
    if (!automaticMarkdown)
      return;
    ASSERT_TRUE(QDir().mkpath(libraryRoot()));
    PersistenceStack stack(false, storePath());
    SettingsRepository settings(stack);
    SettingsData data = settings.load();
    data.markdown.automatic = true;
    settings.save(data);
  }

  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                             "XDG_SESSION_TYPE", "QT_QUICK_BACKEND"})
      env.remove(QString::fromLatin1(name));
    env.insert("HOME", temp.home());
    env.insert("XDG_DATA_HOME", temp.dataHome());
    env.insert("XDG_CONFIG_HOME", temp.configHome());
    env.insert("XDG_CACHE_HOME", temp.cacheHome());
    env.insert("XDG_RUNTIME_DIR", runtimeDir());
    // A desktop without a screenshot tool of its own: screenshots land in ~/Pictures.
    env.insert("XDG_CURRENT_DESKTOP", "XFCE");
    if (onDisplay) {
      // The session's X display (tests/support/session), drawn in software like its other tests.
      env.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));
      env.insert("QT_QPA_PLATFORM", "xcb");
      env.insert("QT_QUICK_BACKEND", "software");
    } else {
      env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.insert("QT_LOGGING_RULES", "qt.qpa.*=false;com.quorvane.app.*.info=true");
    return env;
  }

  // Starts the program and waits until both folders are watched.
  void launch() {
    app = std::make_unique<QProcess>();
    app->setProgram(QString::fromUtf8(QUORVANE_APP_BINARY));
    app->setProcessEnvironment(environment());
    app->setWorkingDirectory(temp.home());
    app->setProcessChannelMode(QProcess::MergedChannels);
    app->setStandardOutputFile(logPath(), QIODevice::Append);
    // Never outlives the test, whatever ends it.
    app->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    const qsizetype logStart = log().size();
    app->start();
    ASSERT_TRUE(app->waitForStarted(10000)) << app->errorString().toStdString();
    QElapsedTimer started;
    started.start();
    const bool watching = waitUntil(
        [&] {
          return QFileInfo(visible()).isDir() &&
                 log().mid(logStart).contains("Watching screenshot directory:");
        },
        startTimeoutMs);
    ASSERT_TRUE(watching) << "the app did not start watching";
    startMs = started.elapsed();
  }

  // Quits the program the way a logout does and expects an orderly exit.
  void quit() {
    ASSERT_TRUE(app);
    ASSERT_EQ(app->state(), QProcess::Running);
    QElapsedTimer quitting;
    quitting.start();
    ASSERT_EQ(::kill(pid_t(app->processId()), SIGTERM), 0);
    ASSERT_TRUE(app->waitForFinished(quitTimeoutMs)) << "no exit after SIGTERM";
    quitMs = quitting.elapsed();
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
    app.reset();
  }

  // Polls until the condition holds, sampling the program's memory on the way; false when it
  // never did or the program ended.
  template <typename F> bool waitUntil(F &&condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      if (condition())
        return true;
      if (!app || app->state() != QProcess::Running || timer.elapsed() > timeoutMs)
        return false;
      if (const MemoryFigures now = memoryOf(app->processId()); now.rssKiB > 0) {
        maxSampledRssKiB = qMax(maxSampledRssKiB, now.rssKiB);
        rssSamples.append(now.rssKiB);
      }
      pauseMs(200);
    }
  }

  void write(const QString &path, const QByteArray &bytes, WriteStyle style) {
    const QString failure = writeScreenshot(path, bytes, style, elsewhere(), pauseMs);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
  }

  // From the store: items with these content hashes, and no recognition left to do.
  bool storeHolds(const QStringList &hashes) {
    OutsideView db(storePath());
    if (!db.isOpen())
      return false;
    const QString stored = db.value("SELECT count(*) FROM ScreenshotItem");
    if (stored.toInt() < hashes.size())
      return false;
    for (const QString &hash : hashes)
      if (db.value("SELECT count(*) FROM ScreenshotItem WHERE contentHash = ?", {hash}) != "1")
        return false;
    return true;
  }
  bool ocrDrained() {
    OutsideView db(storePath());
    return db.isOpen() && db.value("SELECT count(*) FROM ScreenshotItem WHERE ocrStatusRaw IN "
                                   "('pending','running')") == "0";
  }

  // The OCR state of every item and job, for failure messages.
  std::string ocrState() {
    OutsideView db(storePath());
    QStringList lines;
    QHash<QString, int> byStatus;
    for (const QStringList &row : db.rows("SELECT ocrStatusRaw FROM ScreenshotItem"))
      ++byStatus[row.first()];
    for (auto it = byStatus.cbegin(); it != byStatus.cend(); ++it)
      lines << it.key() + "=" + QString::number(it.value());
    for (const QStringList &row :
         db.rows("SELECT screenshotID, jobTypeRaw, statusRaw, attemptCount, errorMessage FROM "
                 "ProcessingJob WHERE statusRaw <> 'done'"))
      lines << "job " + row.join(' ');
    return lines.join("; ").toStdString();
  }

  // When recognition stalls, a thread dump of the program beside the build's test output.
  std::string dumpThreads() {
    if (!app || app->state() != QProcess::Running)
      return "(the app is not running)";
    const QString gdb = QStandardPaths::findExecutable("gdb");
    if (gdb.isEmpty())
      return "(no gdb for a thread dump)";
    const QString folder = QString::fromUtf8(QUORVANE_E2E_OUTPUT_DIR);
    QDir().mkpath(folder);
    const QString path =
        folder + QDateTime::currentDateTimeUtc().toString("'/stall-'yyyyMMdd-HHmmss'.txt'");
    QProcess dump;
    dump.setStandardOutputFile(path);
    dump.start(gdb,
               {"-p", QString::number(app->processId()), "-batch", "-ex", "thread apply all bt"});
    dump.waitForFinished(120000);
    return "thread dump: " + path.toStdString();
  }

  std::unique_ptr<QProcess> app;
  bool onDisplay = false; // on the session's X display instead of offscreen
  qint64 maxSampledRssKiB = 0;
  QList<qint64> rssSamples; // about five a second while waiting
  qint64 startMs = 0;
  qint64 quitMs = 0;
};

class KilledProcess : public RealProcess {
protected:
  // Ends the program the hard way, at once.
  void killNow() {
    ASSERT_TRUE(app);
    if (app->state() == QProcess::Running) {
      ::kill(pid_t(app->processId()), SIGKILL);
      app->waitForFinished(10000);
    }
    app.reset();
  }

  // Every item's hash, from the store; empty when it cannot be read.
  QSet<QString> storedHashes() {
    OutsideView db(storePath());
    QSet<QString> hashes;
    for (const QStringList &row : db.rows("SELECT contentHash FROM ScreenshotItem"))
      hashes.insert(row.first());
    return hashes;
  }

  // Waits until the store holds `count` items; false once a whole minute passes without a new
  // one (a stall, not a busy machine) or the program ended.
  bool waitForItems(qsizetype count) {
    return waitWhileImporting([&] { return storedHashes().size() == count; });
  }

  // Waits until `done` says so; false once a whole minute passes without a new item (a stall,
  // not a busy machine: imports go on at the machine's pace) or the program ended.
  template <typename F> bool waitWhileImporting(F &&done) {
    qsizetype seen = -1;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    bool finished = false;
    return waitUntil(
               [&] {
                 const qsizetype now = storedHashes().size();
                 if (now != seen) {
                   seen = now;
                   sinceProgress.restart();
                 }
                 finished = done();
                 return finished || sinceProgress.elapsed() > 60000;
               },
               3600000) &&
           finished;
  }

  // Files under Originals and Thumbnails that no item records, and items whose files are gone.
  QStringList strayOrMissing() {
    OutsideView db(storePath());
    QSet<QString> recorded;
    QStringList problems;
    for (const QStringList &row :
         db.rows("SELECT managedRelPath, thumbnailRelPath FROM ScreenshotItem")) {
      recorded.insert(row[0]);
      if (!QFileInfo::exists(libraryRoot() + "/" + row[0]))
        problems << "missing " + row[0];
      if (!row[1].isEmpty()) {
        recorded.insert(row[1]);
        if (!QFileInfo::exists(libraryRoot() + "/" + row[1]))
          problems << "missing " + row[1];
      }
    }
    for (const char *folder : {"Originals", "Thumbnails"}) {
      QDirIterator it(libraryRoot() + "/" + folder, QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString relative = QDir(libraryRoot()).relativeFilePath(it.next());
        if (!recorded.contains(relative))
          problems << "stray " + relative;
      }
    }
    return problems;
  }
};

} // namespace quorvane::test
