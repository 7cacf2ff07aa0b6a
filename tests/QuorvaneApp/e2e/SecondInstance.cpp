// Two copies of the real quorvane program on one library (private HOME and XDG folders,
// headless). The first holds the library; a second start with another temp folder hands over
// to it, and one that cannot reach it (its socket removed by a temp cleaner) says that the
// library is in use. Neither second start opens the store.

#include "TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/prctl.h>
#include <sys/stat.h>

using namespace quorvane::test;

namespace {

constexpr int startTimeoutMs = 90'000;

QString readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void pauseMs(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class SecondInstance : public QuorvaneTest {
protected:
  void SetUp() override {
    for (const QString &folder : {runtimeDir(), tmp("a"), tmp("b"), temp.home() + "/Pictures"})
      ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(runtimeDir().toUtf8().constData(), 0700), 0);
    // A returning user: no onboarding, no offer to redirect the screenshot folder.
    const QString conf = temp.configHome() + "/Quorvane/Quorvane.conf";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(conf).absolutePath()));
    QFile file(conf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nonboardingCompleted=true\nofferedScreenshotRedirect=true\n");
  }
  void TearDown() override {
    for (auto &process : processes)
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(10000);
      }
    if (HasFailure())
      for (int i = 0; i < int(processes.size()); ++i)
        std::fprintf(stderr, "--- log of start %d ---\n%s\n", i,
                     log(i).right(4000).toUtf8().constData());
  }

  QString runtimeDir() const { return temp.path("runtime"); }
  QString tmp(const QString &name) const { return temp.path("tmp-" + name); }
  QString logPath(int start) const { return temp.path(QStringLiteral("start-%1.log").arg(start)); }
  QString log(int start) const { return readAll(logPath(start)); }

  // Starts the program with this temp folder; returns its index.
  int start(const QString &tmpdir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_TYPE"})
      env.remove(QString::fromLatin1(name));
    env.insert("HOME", temp.home());
    env.insert("XDG_DATA_HOME", temp.dataHome());
    env.insert("XDG_CONFIG_HOME", temp.configHome());
    env.insert("XDG_CACHE_HOME", temp.cacheHome());
    env.insert("XDG_RUNTIME_DIR", runtimeDir());
    env.insert("XDG_CURRENT_DESKTOP", "XFCE");
    env.insert("TMPDIR", tmpdir);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.insert("QT_LOGGING_RULES", "qt.qpa.*=false;com.quorvane.app.*.info=true");
    auto process = std::make_unique<QProcess>();
    process->setProgram(QString::fromUtf8(QUORVANE_APP_BINARY));
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(temp.home());
    process->setProcessChannelMode(QProcess::MergedChannels);
    const int index = int(processes.size());
    process->setStandardOutputFile(logPath(index));
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process->start();
    EXPECT_TRUE(process->waitForStarted(10000));
    processes.push_back(std::move(process));
    return index;
  }

  template <typename F> bool waitUntil(F &&condition, int timeoutMs = startTimeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
      if (timer.elapsed() > timeoutMs)
        return false;
      pauseMs(100);
    }
    return true;
  }
  bool running(int start) const { return processes[start]->state() == QProcess::Running; }
  bool watching(int start) const { return log(start).contains("Watching screenshot directory:"); }

  // The socket files in a temp folder.
  QStringList sockets(const QString &folder) const {
    QStringList found;
    QDirIterator it(folder, QDir::System | QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
      const QString path = it.next();
      if (QFileInfo(path).fileName().startsWith("com.quorvane.app"))
        found << path;
    }
    return found;
  }

  std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(SecondInstance, AnotherTempFolderHandsOverAndAMissingSocketSaysTheLibraryIsInUse) {
  const int first = start(tmp("a"));
  ASSERT_TRUE(waitUntil([&] { return watching(first); })) << "the first start never watched";
  ASSERT_EQ(sockets(tmp("a")).size(), 1);

  // A start that does not see the first one's socket: it hands over through the library.
  const int second = start(tmp("b"));
  ASSERT_TRUE(waitUntil([&] { return !running(second); }))
      << "the second start kept running beside the first";
  EXPECT_EQ(processes[second]->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(processes[second]->exitCode(), 0);
  EXPECT_FALSE(watching(second));
  EXPECT_TRUE(waitUntil([&] { return log(first).contains("Another start handed over"); }));

  // A temp cleaner removes the first one's socket: nobody can be asked to come forward.
  for (const QString &socket : sockets(tmp("a")))
    ASSERT_TRUE(QFile::remove(socket));
  const int third = start(tmp("a"));
  ASSERT_TRUE(waitUntil([&] { return log(third).contains("in use by another running copy"); }))
      << "the third start did not say that the library is in use";
  pauseMs(500);
  EXPECT_TRUE(running(third)); // it shows why, in its window
  EXPECT_FALSE(watching(third));
  EXPECT_TRUE(running(first));
  processes[third]->kill();
  processes[third]->waitForFinished(10000);

  // The first copy is undisturbed and quits in order.
  ASSERT_EQ(::kill(pid_t(processes[first]->processId()), SIGTERM), 0);
  ASSERT_TRUE(processes[first]->waitForFinished(30000));
  EXPECT_EQ(processes[first]->exitCode(), 0);

  // Once it is gone the library is free again.
  const int fourth = start(tmp("b"));
  EXPECT_TRUE(waitUntil([&] { return watching(fourth); }));
}

} // namespace
