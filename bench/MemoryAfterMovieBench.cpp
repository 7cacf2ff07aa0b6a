// Memory after a movie, as a user meets it: the real quorvane program (main.cpp's allocator
// setting, translations, single-instance check and tray as they are) with its main window on a
// private X display (Xvfb 1920x1080 with openbox; the app picks its renderer there), and a
// 1920x1080 screen recording of S seconds (H.264 and AAC in a .mov, as the app records) moved
// into its screenshot folder. Per round, with real X events (xdotool): the movie's card found on
// the screen by its first frames' colour and double-clicked, the viewer's play button clicked,
// the movie played to its end, the viewer closed with Ctrl+W. The app's resident memory before
// the double click, its peak until the close (the kernel's high-water mark, reset before) and
// W seconds after the close.
//   bench_memory_after_movie [--app PATH] [--seconds S] [--rounds N] [--after W] [--keep DIR]
// Report (memory_after_movie): a row per round, then the row the table reads,
//   "after a movie, resident MB: before, peak, after, after less before" with the first
//   round's before, the highest peak and the last round's after (four numbers, the last
//   field).

#include "BenchMovie.h"

#include "PersistenceKit/PersistenceStack.h"
#include "QuorvaneCore/BrandConfig.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <unistd.h>

using namespace quorvane;

namespace {

// The first frames' colour, which nothing else on the screen shows.
const QColor mark(0xE0, 0x10, 0xD0);

double seconds(const QElapsedTimer &since) {
  return double(since.nsecsElapsed()) / 1e9;
}

QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Home {
  QString root;
  QProcessEnvironment env;
  QString shots;   // the watched screenshot folder
  QString staging; // same file system, outside it
  QString storePath;
};

Home makeHome(const QString &root, const QString &display) {
  Home home;
  home.root = root;
  home.env = QProcessEnvironment::systemEnvironment();
  for (const auto &[name, sub] :
       {std::pair{"HOME", "home"}, std::pair{"XDG_DATA_HOME", "data"},
        std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CACHE_HOME", "cache"},
        std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
    const QString path = root + QLatin1Char('/') + QLatin1String(sub);
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    home.env.insert(QString::fromLatin1(name), path);
  }
  home.env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
  home.env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  home.env.insert(QStringLiteral("DISPLAY"), display);
  home.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  home.env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.info=false"));
  home.shots = root + QStringLiteral("/home/Pictures");
  home.staging = root + QStringLiteral("/home/staging");
  QDir().mkpath(home.shots);
  QDir().mkpath(home.staging);
  const QString settingsFolder = home.env.value(QStringLiteral("XDG_CONFIG_HOME")) +
                                 QLatin1Char('/') + BrandConfig::productName;
  QDir().mkpath(settingsFolder);
  QFile settings(settingsFolder + QLatin1Char('/') + BrandConfig::productName +
                 QStringLiteral(".conf"));
  if (settings.open(QIODevice::WriteOnly))
    settings.write("[General]\nonboardingCompleted=true\nofferedScreenshotRedirect=true\n");
  home.storePath = home.env.value(QStringLiteral("XDG_DATA_HOME")) + QLatin1Char('/') +
                   BrandConfig::productName + QLatin1Char('/') + PersistenceStack::storeFileName;
  return home;
}

// A private X display with a window manager, for as long as this lives.
class PrivateDisplay {
public:
  bool start() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty())
      return false;
    // The server picks a free display itself and writes its number to standard output.
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(xvfb, {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    QElapsedTimer since;
    since.start();
    QByteArray number;
    while (seconds(since) < 30 && server_.state() != QProcess::NotRunning) {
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

class App {
public:
  bool start(const QString &program, const Home &home) {
    process_.setProcessEnvironment(home.env);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(home.root + QStringLiteral("/app.err"), QIODevice::Append);
    process_.start(program, {});
    return process_.waitForStarted(10000);
  }
  qint64 pid() const { return process_.processId(); }
  bool running() const { return process_.state() == QProcess::Running; }
  void stop() {
    if (process_.state() == QProcess::NotRunning)
      return;
    process_.terminate();
    if (!process_.waitForFinished(30000)) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  ~App() { stop(); }

  double peakMB() const { return statusMB("VmHWM:"); }
  double residentMB() const { return statusMB("VmRSS:"); }
  bool resetPeak() const {
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid()));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
  }
  // User and system CPU seconds so far.
  double cpuSeconds() const {
    const QByteArray line = readFile(QStringLiteral("/proc/%1/stat").arg(pid()));
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
      return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
  }
  // Waits until the app has used less than `quiet` CPU seconds over `span` seconds.
  bool settle(double span, double quiet, double limit) const {
    QElapsedTimer since;
    since.start();
    while (seconds(since) < limit && running()) {
      const double before = cpuSeconds();
      QThread::msleep(int(span * 1000));
      if (cpuSeconds() - before < quiet)
        return true;
    }
    return false;
  }

private:
  double statusMB(const QByteArray &key) const {
    for (const QByteArray &line :
         readFile(QStringLiteral("/proc/%1/status").arg(pid())).split('\n'))
      if (line.startsWith(key))
        return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
  }
  QProcess process_;
};

// Whether the store holds the movie as an item with its thumbnail.
bool movieItemReady(const QString &storePath) {
  sqlite3 *store = nullptr;
  if (sqlite3_open_v2(storePath.toUtf8().constData(), &store, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(store);
    return false;
  }
  sqlite3_busy_timeout(store, 1000);
  sqlite3_stmt *statement = nullptr;
  int n = 0;
  if (sqlite3_prepare_v2(store,
                         "SELECT count(*) FROM ScreenshotItem WHERE fileType = 'mov' AND "
                         "thumbnailRelPath IS NOT NULL AND deletedDate IS NULL",
                         -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    n = sqlite3_column_int(statement, 0);
  sqlite3_finalize(statement);
  sqlite3_close(store);
  return n > 0;
}

// Runs xdotool on the display; its standard output.
std::optional<QByteArray> xdotool(const QString &display, const QStringList &arguments) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display);
  process.setProcessEnvironment(env);
  process.start(QStringLiteral("xdotool"), arguments);
  if (!process.waitForFinished(20000) || process.exitCode() != 0) {
    std::fprintf(stderr, "xdotool %s: %s\n", qPrintable(arguments.join(u' ')),
                 process.readAllStandardError().constData());
    return std::nullopt;
  }
  return process.readAllStandardOutput();
}

// The screen as the X server shows it.
QImage screen(const QString &display, const QString &folder) {
  const QString path = folder + QStringLiteral("/screen.png");
  QFile::remove(path);
  QProcess::execute(QStringLiteral("import"),
                    {"-display", display, "-silent", "-window", "root", path});
  return QImage(path);
}

// The centre of the screen's largest area in the mark's colour (the movie's card); none when
// nothing there has it.
std::optional<QPoint> markedCentre(const QImage &shot) {
  const QImage image = shot.convertToFormat(QImage::Format_RGB32);
  auto near = [](QRgb p) {
    return std::abs(qRed(p) - mark.red()) < 40 && std::abs(qGreen(p) - mark.green()) < 40 &&
           std::abs(qBlue(p) - mark.blue()) < 40;
  };
  // Rows and columns holding enough marked pixels bound the card (its thumbnail).
  QRect bounds;
  for (int y = 0; y < image.height(); ++y) {
    const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    int run = 0, best = 0, bestEnd = 0;
    for (int x = 0; x < image.width(); ++x) {
      run = near(row[x]) ? run + 1 : 0;
      if (run > best) {
        best = run;
        bestEnd = x;
      }
    }
    if (best >= 24)
      bounds |= QRect(bestEnd - best + 1, y, best, 1);
  }
  if (bounds.isEmpty())
    return std::nullopt;
  return bounds.center();
}

QSet<QByteArray> visibleWindows(const QString &display, qint64 pid) {
  // The windows with a title: the app's own, not the window manager's frames.
  const auto out =
      xdotool(display, {"search", "--onlyvisible", "--pid", QString::number(pid), "--name", "."});
  QSet<QByteArray> ids;
  if (out)
    for (const QByteArray &id : out->split('\n'))
      if (!id.trimmed().isEmpty())
        ids.insert(id.trimmed());
  return ids;
}

// What xwininfo tells of a window: where it is on the screen, its size, and whether the window
// manager manages it (not override-redirect, as the hover preview's windows are).
struct WindowInfo {
  QRect rect;
  bool managed = false;
};

WindowInfo windowInfo(const QString &display, const QByteArray &window) {
  QProcess process;
  process.start(QStringLiteral("xwininfo"),
                {"-display", display, "-id", QString::fromLatin1(window)});
  WindowInfo info;
  if (!process.waitForFinished(10000) || process.exitCode() != 0)
    return info;
  int x = 0, y = 0, w = 0, h = 0;
  for (const QByteArray &raw : process.readAllStandardOutput().split('\n')) {
    const QByteArray line = raw.trimmed();
    const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
    if (line.startsWith("Absolute upper-left X:"))
      x = value.toInt();
    else if (line.startsWith("Absolute upper-left Y:"))
      y = value.toInt();
    else if (line.startsWith("Width:"))
      w = value.toInt();
    else if (line.startsWith("Height:"))
      h = value.toInt();
    else if (line.startsWith("Override Redirect State:"))
      info.managed = value == "no";
  }
  info.rect = QRect(x, y, w, h);
  return info;
}

struct Round {
  double beforeMB = -1, peakMB = -1, afterMB = -1, lowestAfterMB = -1;
  QString failure;
};

Round playOnce(const App &app, const QString &display, const QString &folder, int movieSeconds,
               int afterSeconds) {
  Round round;
  const std::optional<QPoint> card = markedCentre(screen(display, folder));
  if (!card) {
    round.failure = QStringLiteral("the movie's card is not on the screen");
    return round;
  }
  const QSet<QByteArray> before = visibleWindows(display, app.pid());
  round.beforeMB = app.residentMB();
  app.resetPeak();
  xdotool(display, {"mousemove", "--sync", QString::number(card->x()), QString::number(card->y()),
                    "click", "--repeat", "2", "--delay", "60", "1"});
  QByteArray viewer;
  QElapsedTimer since;
  since.start();
  while (viewer.isEmpty() && seconds(since) < 30) {
    QThread::msleep(200);
    // The hover preview's windows come and go too: the viewer is the managed one.
    for (const QByteArray &id : visibleWindows(display, app.pid()))
      if (!before.contains(id) && windowInfo(display, id).managed)
        viewer = id;
  }
  if (viewer.isEmpty()) {
    round.failure = QStringLiteral("no viewer window opened");
    return round;
  }
  // On the screen whole (the manager may place it partly below the bottom edge).
  xdotool(display, {"windowmove", "--sync", viewer, "0", "0"});
  QThread::msleep(1500); // the window laid out and its first frame read
  const QRect window = windowInfo(display, viewer).rect;
  if (window.height() <= 0) {
    round.failure = QStringLiteral("the viewer window has no size");
    return round;
  }
  // The play button: the control bar's first, 40 pixels tall along the window's bottom.
  const double cpuBefore = app.cpuSeconds();
  xdotool(display, {"mousemove", "--sync", QString::number(window.left() + 26),
                    QString::number(window.bottom() - 20), "click", "1"});
  since.restart();
  QThread::msleep(1000);
  screen(display, folder).save(folder + QStringLiteral("/playing.png"));
  while (seconds(since) < movieSeconds + 2) {
    QThread::msleep(100);
    round.peakMB = std::max(round.peakMB, app.peakMB());
  }
  if (app.cpuSeconds() - cpuBefore < 0.1 * movieSeconds)
    round.failure = QStringLiteral("the movie did not play (the app stayed idle)");
  xdotool(display, {"windowactivate", "--sync", viewer});
  xdotool(display, {"key", "--clearmodifiers", "ctrl+w"});
  since.restart();
  while (visibleWindows(display, app.pid()).contains(viewer) && seconds(since) < 10)
    QThread::msleep(100);
  round.peakMB = std::max(round.peakMB, app.peakMB());
  since.restart();
  round.lowestAfterMB = app.residentMB();
  while (seconds(since) < afterSeconds) {
    QThread::msleep(500);
    round.lowestAfterMB = std::min(round.lowestAfterMB, app.residentMB());
  }
  round.afterMB = app.residentMB();
  return round;
}

} // namespace

int main(int argc, char **argv) {
  // The bench draws the movie's frames itself; the app gets the X display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QString program = QStringLiteral(QUORVANE_APP_PATH);
  int movieSeconds = 20, rounds = 3, afterSeconds = 30;
  QString keep;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--app"))
      program = args[++i];
    else if (args[i] == QLatin1String("--seconds"))
      movieSeconds = args[++i].toInt();
    else if (args[i] == QLatin1String("--rounds"))
      rounds = args[++i].toInt();
    else if (args[i] == QLatin1String("--after"))
      afterSeconds = args[++i].toInt();
    else if (args[i] == QLatin1String("--keep"))
      keep = args[++i];
  }
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty()) {
    std::printf("no xdotool, xwininfo or ImageMagick's import: nothing measured\n");
    return 1;
  }
  QTemporaryDir temp;
  const QString folder = keep.isEmpty() ? temp.path() : keep;
  QDir().mkpath(folder);
  bench::MovieSpec spec;
  spec.seconds = movieSeconds;
  spec.lead = mark;
  spec.leadFrames = spec.fps;
  const QString movie = folder + QStringLiteral("/movie-%1s.mov").arg(movieSeconds);
  QString error;
  if (!bench::makeRecording(movie, spec, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }

  PrivateDisplay display;
  if (!display.start()) {
    std::printf("no Xvfb or openbox: nothing measured\n");
    return 1;
  }
  QTemporaryDir homeDir;
  const Home home = makeHome(homeDir.path(), display.name());
  App quorvane;
  if (!quorvane.start(program, home)) {
    std::fprintf(stderr, "%s did not start\n", qPrintable(program));
    return 1;
  }
  // The folder is watched once the window is up: a movie that came before is one the folder
  // held at the start, so it is moved in again under another name every few seconds until it
  // becomes an item. Each arrives whole with one rename.
  quorvane.settle(1.0, 0.1, 60);
  QElapsedTimer since;
  since.start();
  for (int attempt = 0;
       !movieItemReady(home.storePath) && seconds(since) < 120 && quorvane.running(); ++attempt) {
    const QString name = QStringLiteral("Screen Recording 2025-03-14 at 10.21.%1.mov")
                             .arg(attempt, 2, 10, QLatin1Char('0'));
    QFile::copy(movie, QDir(home.staging).filePath(name));
    QFile::rename(QDir(home.staging).filePath(name), QDir(home.shots).filePath(name));
    for (int wait = 0; wait < 50 && !movieItemReady(home.storePath); ++wait)
      QThread::msleep(200);
  }
  if (!movieItemReady(home.storePath)) {
    QFile::copy(home.root + QStringLiteral("/app.err"), folder + QStringLiteral("/app.err"));
    std::printf("the movie did not become an item: nothing measured (the app's log: %s/app.err)\n",
                qPrintable(folder));
    return 1;
  }
  // Idle, and past the half minute after which the app hands back what a burst of work kept.
  quorvane.settle(1.0, 0.05, 60);
  QThread::sleep(35);

  std::printf("memory_after_movie: %s; movie 1920x1080, 30 fps, %d s, H.264 + AAC; Xvfb "
              "1920x1080 with openbox; %d rounds, resident %d s after each close\n",
              qPrintable(program), movieSeconds, rounds, afterSeconds);
  std::printf("%-8s %10s %10s %10s %12s %12s\n", "round", "before MB", "peak MB", "after MB",
              "lowest after", "after-before");
  double firstBefore = -1, highestPeak = -1, lastAfter = -1;
  for (int i = 1; i <= rounds; ++i) {
    const Round r = playOnce(quorvane, display.name(), folder, movieSeconds, afterSeconds);
    if (!r.failure.isEmpty()) {
      // What the screen showed, to see why.
      screen(display.name(), homeDir.path()).save(folder + QStringLiteral("/failed-round.png"));
      std::printf("round %d failed: %s (the screen: %s/failed-round.png)\n", i,
                  qPrintable(r.failure), qPrintable(folder));
      return 1;
    }
    std::printf("%-8d %10.1f %10.1f %10.1f %12.1f %12.1f\n", i, r.beforeMB, r.peakMB, r.afterMB,
                r.lowestAfterMB, r.afterMB - r.beforeMB);
    if (firstBefore < 0)
      firstBefore = r.beforeMB;
    highestPeak = std::max(highestPeak, r.peakMB);
    lastAfter = r.afterMB;
  }
  std::printf("after a movie, resident MB: before, peak, after, after less before %8.1f %8.1f "
              "%8.1f %8.1f\n",
              firstBefore, highestPeak, lastAfter, lastAfter - firstBefore);
  quorvane.stop();
  return 0;
}
