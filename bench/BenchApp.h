#pragma once

// The real quorvane program as the benchmarks run it: in a private home (its own data,
// settings, cache and runtime folders, onboarding done), on a private X display with a window
// manager or offscreen, pinned to a few cores, with the probe (AppProbe.cpp) loaded into it so
// that it says when it drew what and answers the window probe's commands (WindowProbe.h).

#include "PersistenceKit/PersistenceStack.h"
#include "QuorvaneCore/BrandConfig.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <algorithm>
#include <optional>
#include <utility>

#include <unistd.h>

namespace quorvane::bench {

inline double secondsSince(const QElapsedTimer &since) {
  return double(since.nsecsElapsed()) / 1e9;
}

inline QByteArray readWhole(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline double loadAverage() {
  const QList<QByteArray> fields = readWhole(QStringLiteral("/proc/loadavg")).split(' ');
  return fields.isEmpty() ? -1 : fields.first().toDouble();
}

// CPU seconds of one /proc stat line (user + system): the fields after the command's closing
// parenthesis, utime and stime being the 12th and 13th.
inline double statSeconds(const QByteArray &line) {
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13)
    return -1;
  return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The app's folders under `root`.
struct AppHome {
  QString root;
  QProcessEnvironment env;
  QString home;          // HOME
  QString shots;         // ~/Pictures, a folder the app watches for screenshots
  QString staging;       // same file system, outside every watched folder
  QString libraryRoot;   // the managed library (XDG_DATA_HOME/Quorvane)
  QString storePath;     // its store
  QString visibleFolder; // ~/Desktop/Quorvane, where originals are filed

  // Makes the folders and a settings file with the onboarding done.
  static AppHome make(const QString &root) {
    AppHome h;
    h.root = root;
    h.env = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, sub] :
         {std::pair{"HOME", "home"}, std::pair{"XDG_DATA_HOME", "data"},
          std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CACHE_HOME", "cache"},
          std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
      const QString path = root + QLatin1Char('/') + QLatin1String(sub);
      QDir().mkpath(path);
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      h.env.insert(QString::fromLatin1(name), path);
    }
    h.env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    // A bus that is not there: without an address, D-Bus would start a session bus of its own
    // for the display, and leave it running.
    h.env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                 QStringLiteral("unix:path=") + root + QStringLiteral("/runtime/no-bus"));
    // Quiet, but for the line that says the start-up work is done.
    h.env.insert(QStringLiteral("QT_LOGGING_RULES"),
                 QStringLiteral("*.info=false;com.quorvane.app.persistence.info=true"));
    h.home = root + QStringLiteral("/home");
    h.shots = h.home + QStringLiteral("/Pictures");
    h.staging = h.home + QStringLiteral("/staging");
    h.visibleFolder = h.home + QStringLiteral("/Desktop/") + BrandConfig::productName;
    QDir().mkpath(h.shots);
    QDir().mkpath(h.staging);
    h.libraryRoot = root + QStringLiteral("/data/") + BrandConfig::productName;
    h.storePath = h.libraryRoot + QLatin1Char('/') + PersistenceStack::storeFileName;
    const QString settingsFolder = root + QStringLiteral("/config/") + BrandConfig::productName;
    QDir().mkpath(settingsFolder);
    QFile settings(settingsFolder + QLatin1Char('/') + BrandConfig::productName +
                   QStringLiteral(".conf"));
    if (!settings.exists() && settings.open(QIODevice::WriteOnly))
      settings.write("[General]\nonboardingCompleted=true\nofferedScreenshotRedirect=true\n");
    return h;
  }

  // The same folders drawn on `display` (an X display's name), or offscreen without one.
  QProcessEnvironment on(const std::optional<QString> &display) const {
    QProcessEnvironment e = env;
    if (display) {
      e.insert(QStringLiteral("DISPLAY"), *display);
      e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    } else {
      e.remove(QStringLiteral("DISPLAY"));
      e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    return e;
  }
};

// A private X display with a window manager (Xvfb, openbox), for as long as this lives.
class PrivateDisplay {
public:
  bool start() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty())
      return false;
    // The server picks a free display itself and writes its number to standard output.
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(xvfb,
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
    QElapsedTimer since;
    since.start();
    QByteArray number;
    while (secondsSince(since) < 30 && server_.state() != QProcess::NotRunning) {
      server_.waitForReadyRead(100);
      number += server_.readAllStandardOutput();
      if (number.endsWith('\n'))
        break;
    }
    if (!number.trimmed().toInt() && number.trimmed() != "0")
      return false;
    name_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), name_);
    manager_.setProcessEnvironment(env);
    manager_.setStandardOutputFile(QProcess::nullDevice());
    manager_.setStandardErrorFile(QProcess::nullDevice());
    manager_.start(openbox, {});
    if (!manager_.waitForStarted(10000))
      return false;
    QThread::msleep(500); // the manager takes the screen
    return true;
  }
  QString name() const { return name_; }
  ~PrivateDisplay() {
    for (QProcess *process : {&manager_, &server_}) {
      process->terminate();
      if (!process->waitForFinished(5000))
        process->kill();
      process->waitForFinished();
    }
  }

private:
  QProcess server_;
  QProcess manager_;
  QString name_;
};

// The CPU time the app spent drawing its window and the rest.
struct CpuSplit {
  double window = 0;
  double total = 0;
  double rest() const { return total - window; }
};

// One run of the program, its probe's lines read from its standard output.
class RealApp {
public:
  // `cores`: pinned there with taskset when given and there; `probe`: the probe's library.
  bool start(const QString &program, const QString &probe, const QProcessEnvironment &env,
             const QString &errorLog, const QString &cores) {
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setStandardErrorFile(errorLog, QIODevice::Append);
    // taskset and env exec what follows them in their place: the process read is the
    // program's own, and only the program loads the probe.
    QStringList command;
    const QString taskset = QStandardPaths::findExecutable(QStringLiteral("taskset"));
    if (!cores.isEmpty() && !taskset.isEmpty())
      command << taskset << QStringLiteral("-c") << cores;
    if (!probe.isEmpty())
      command << QStandardPaths::findExecutable(QStringLiteral("env"))
              << QStringLiteral("LD_PRELOAD=") + probe;
    command << program;
    timer_.start();
    process_.start(command.takeFirst(), command);
    return process_.waitForStarted(10000);
  }
  qint64 pid() const { return process_.processId(); }
  bool running() const { return process_.state() == QProcess::Running; }
  double elapsed() const { return secondsSince(timer_); }

  // Seconds from the start to when the line was read, or nothing by the limit.
  std::optional<double> waitFor(const QByteArray &line, double limit = 120) {
    const qint64 until = timer_.elapsed() + qint64(limit * 1000);
    while (timer_.elapsed() < until) {
      const qsizetype at = out_.indexOf(line + '\n');
      if (at >= 0) {
        out_.remove(at, line.size() + 1);
        return readAt_;
      }
      if (process_.state() != QProcess::Running)
        return std::nullopt;
      readMore(10);
    }
    return std::nullopt;
  }
  // The answer line starting with `prefix`, without it; nothing when the probe says
  // "missing" or by the limit.
  std::optional<QByteArray> askLine(const QByteArray &command, const QByteArray &prefix,
                                    double limit = 30) {
    send(command);
    const qint64 until = timer_.elapsed() + qint64(limit * 1000);
    while (timer_.elapsed() < until && process_.state() == QProcess::Running) {
      qsizetype at;
      while ((at = out_.indexOf('\n')) >= 0) {
        const QByteArray line = out_.left(at);
        out_.remove(0, at + 1);
        if (line == prefix || line.startsWith(prefix + ' '))
          return line.mid(prefix.size()).trimmed();
        if (line.startsWith("missing"))
          return std::nullopt;
      }
      readMore(2);
    }
    return std::nullopt;
  }
  // The same, read as a number.
  std::optional<double> ask(const QByteArray &command, const QByteArray &prefix,
                            double limit = 30) {
    const auto line = askLine(command, prefix, limit);
    return line ? std::optional(line->split(' ').first().toDouble()) : std::nullopt;
  }
  void send(const QByteArray &command) {
    process_.write(command + '\n');
    process_.waitForBytesWritten(1000);
  }

  double cpuSeconds() const {
    return statSeconds(readWhole(QStringLiteral("/proc/%1/stat").arg(pid())));
  }
  // CPU time so far of the threads that draw the window (the main thread, Qt Quick's render
  // thread, a rasteriser's threads, the X connection's reader), with the whole process's.
  CpuSplit cpuSplit() const {
    CpuSplit split;
    split.total = cpuSeconds();
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid());
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QByteArray name = readWhole(tasks + QLatin1Char('/') + tid + "/comm").trimmed();
      const bool drawing = tid.toLongLong() == pid() || name == "QSGRenderThread" ||
                           name.startsWith("llvmpipe") || name == "QXcbEventQueue";
      if (drawing)
        split.window +=
            std::max(0.0, statSeconds(readWhole(tasks + QLatin1Char('/') + tid + "/stat")));
    }
    return split;
  }
  double peakMB() const { return statusMB("VmHWM:"); }
  double residentMB() const { return statusMB("VmRSS:"); }
  bool resetPeak() const {
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid()));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
  }
  // Waits until the app has used less than `quiet` CPU seconds over `span` seconds; false when
  // it never does within `limit` seconds.
  bool settle(double span, double quiet, double limit) const {
    QElapsedTimer since;
    since.start();
    while (secondsSince(since) < limit && running()) {
      const double before = cpuSeconds();
      QThread::msleep(int(span * 1000));
      if (cpuSeconds() - before < quiet)
        return true;
    }
    return false;
  }
  // Ends it as a logout would: the app closes its store in order.
  void stop() {
    if (process_.state() == QProcess::NotRunning)
      return;
    process_.terminate();
    if (!process_.waitForFinished(60000)) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  ~RealApp() { stop(); }

private:
  void readMore(int ms) {
    process_.waitForReadyRead(ms);
    const QByteArray more = process_.readAllStandardOutput();
    if (!more.isEmpty()) {
      readAt_ = secondsSince(timer_);
      out_ += more;
    }
  }
  double statusMB(const QByteArray &key) const {
    for (const QByteArray &line :
         readWhole(QStringLiteral("/proc/%1/status").arg(pid())).split('\n'))
      if (line.startsWith(key))
        return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
  }

  QProcess process_;
  QElapsedTimer timer_;
  QByteArray out_;
  double readAt_ = -1;
};

} // namespace quorvane::bench
