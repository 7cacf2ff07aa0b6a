// A burst as users meet it: the real quorvane program watches its screenshot folder with its
// main window open on an X display (a private Xvfb with openbox, drawn by Qt Quick's default
// renderer there: Mesa's llvmpipe without a GPU), and the same on the offscreen platform beside
// it. Two kinds of page: 8-bit RGB PNGs as screenshot tools write them, and 8-bit RGBA PNGs as
// Qt-based tools write them (text and a noise patch, about 200 KB). Per kind and platform:
// - N 2880x1800 pages moved into the folder at once, once the app is idle: time to the last
//   item in the store, the app's resident memory as the pages arrive and its peak (its
//   high-water mark, reset before) and the app's CPU time meanwhile, split between the window (the
//   main thread, Qt Quick's render thread, the rasteriser's threads, the X connection) and the rest
//   (import and recognition pools);
// - then, with the window, memory after a large burst: M distinct 1600x1000 pages moved in at
//   once; the peak during it, the resident memory once the app is idle with every text read,
//   and that of a fresh start on the same library once idle.
//   bench_burst_app [--app PATH] [--files N] [--kinds rgb,rgba] [--cores LIST] [--data DIR]
//                   [--memory-files M] [--memory-cores LIST] [--skip-window]
//                   [--skip-offscreen] [--smaps DIR]
// --cores / --memory-cores pin the app with taskset (default 0,1). --data keeps the pages
// between runs. --smaps keeps the app's memory map once idle after the large burst and after the
// fresh start (burst-idle.smaps, fresh.smaps), to see what holds the difference. Without Xvfb or
// openbox the window's rows say so and are left out.

#include "BenchScreenshot.h"

#include "PersistenceKit/PersistenceStack.h"
#include "QuorvaneCore/BrandConfig.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>

#include <unistd.h>

using namespace quorvane;

namespace {

double seconds(const QElapsedTimer &since) {
  return double(since.nsecsElapsed()) / 1e9;
}

// A page as a Qt-based tool saves it: 32-bit with alpha (every pixel opaque), lines of text and
// a patch of noise, about 200 KB as PNG.
QImage rgbaPage(int index) {
  QImage image(2880, 1800, QImage::Format_ARGB32);
  image.fill(QColor(0xFA, 0xFA, 0xF8));
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(26);
  painter.setFont(font);
  painter.setPen(QColor(0x22, 0x22, 0x22));
  for (int line = 0; line < 12; ++line)
    painter.drawText(120, 120 + line * 48,
                     QStringLiteral("Page %1, line %2: the quarterly invoice and the release notes")
                         .arg(index)
                         .arg(line));
  painter.end();
  QRandomGenerator random(quint32(index + 1));
  for (int y = 0; y < 200; ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(1400 + y));
    for (int x = 0; x < 200; ++x)
      row[2400 + x] = 0xff000000u | (random.generate() & 0xffffffu);
  }
  return image;
}

// A smaller page for the large burst: a few lines, distinct for every index.
QImage smallPage(int index) {
  QImage image(1600, 1000, QImage::Format_RGB32);
  image.fill(QColor(0xF3, 0xF1, 0xEA));
  QPainter painter(&image);
  painter.fillRect(0, 0, 1600, 40, QColor(0xEC, 0xE8, 0xDE));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(22);
  painter.setFont(font);
  painter.setPen(QColor(0x1C, 0x1D, 0x1F));
  for (int line = 0; line < 8; ++line)
    painter.drawText(
        80, 120 + line * 40,
        QStringLiteral("Note %1 line %2 about the meeting schedule").arg(index).arg(line));
  painter.fillRect(900, 500, 500, 300, QColor::fromHsv(index * 37 % 360, 120, 200));
  return image;
}

enum class Kind { rgb, rgba, small };

// The pages 0 … count-1 of a kind in `folder`, made where missing.
QStringList pages(const QString &folder, Kind kind, int count) {
  QDir().mkpath(folder);
  QList<int> indexes;
  for (int i = 0; i < count; ++i)
    indexes << i;
  return QtConcurrent::blockingMapped<QStringList>(indexes, [&](int i) {
    const QString name = QStringLiteral("Screenshot burst %1.png").arg(i, 4, 10, QLatin1Char('0'));
    const QString path = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
      return path;
    const QString partial = folder + QStringLiteral("/.partial-") + name;
    const QImage image = kind == Kind::rgb    ? bench::screenshot(i)
                         : kind == Kind::rgba ? rgbaPage(i)
                                              : smallPage(i);
    return image.save(partial, "PNG") && QFile::rename(partial, path) ? path : QString();
  });
}

// Reads what the app has stored, without writing.
class Store {
public:
  ~Store() { close(); }
  void close() {
    sqlite3_close(store_);
    store_ = nullptr;
  }
  bool open(const QString &path) {
    if (sqlite3_open_v2(path.toUtf8().constData(), &store_, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
      return false;
    sqlite3_busy_timeout(store_, 1000);
    return count("%", false) >= 0;
  }
  // Items whose name is like `pattern`; with `read`, those whose text recognition has ended.
  int count(const char *pattern, bool read) {
    sqlite3_stmt *statement = nullptr;
    const char *sql = read ? "SELECT count(*) FROM ScreenshotItem WHERE originalFilename LIKE ?1 "
                             "AND ocrStatusRaw IN ('done', 'failed', 'skipped')"
                           : "SELECT count(*) FROM ScreenshotItem WHERE originalFilename LIKE ?1";
    if (sqlite3_prepare_v2(store_, sql, -1, &statement, nullptr) != SQLITE_OK)
      return -1;
    sqlite3_bind_text(statement, 1, pattern, -1, SQLITE_STATIC);
    const int n = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return n;
  }

private:
  sqlite3 *store_ = nullptr;
};

struct Home {
  QString root;
  QProcessEnvironment env;
  QString shots;   // the watched screenshot folder
  QString staging; // same file system, outside it
  QString storePath;
};

Home makeHome(const QString &root, const QProcessEnvironment &base) {
  Home home;
  home.root = root;
  home.env = base;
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
    server_.start(xvfb,
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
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

// CPU seconds of one /proc stat line (user + system): the fields after the command's closing
// parenthesis, utime and stime being the 12th and 13th.
double statSeconds(const QByteArray &line) {
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13)
    return -1;
  return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The CPU time the app spent drawing its window and the rest.
struct CpuSplit {
  double window = 0;
  double total = 0;
  double rest() const { return total - window; }
};

// The app, pinned to `cores` when taskset is there.
class App {
public:
  bool start(const QString &program, const Home &home, const QString &cores) {
    process_.setProcessEnvironment(home.env);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(home.root + QStringLiteral("/app.err"), QIODevice::Append);
    const QString taskset = QStandardPaths::findExecutable(QStringLiteral("taskset"));
    if (!cores.isEmpty() && !taskset.isEmpty())
      process_.start(taskset, {QStringLiteral("-c"), cores, program});
    else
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
  double cpuSeconds() const {
    return statSeconds(readFile(QStringLiteral("/proc/%1/stat").arg(pid())));
  }

  // CPU time so far of the threads that draw the window: the main thread, Qt Quick's render
  // thread, Mesa's rasteriser threads and the X connection's reader; with the whole process's.
  CpuSplit cpuSplit() const {
    CpuSplit split;
    split.total = cpuSeconds();
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid());
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QByteArray name = readFile(tasks + QLatin1Char('/') + tid + "/comm").trimmed();
      const bool drawing = tid.toLongLong() == pid() || name == "QSGRenderThread" ||
                           name.startsWith("llvmpipe") || name == "QXcbEventQueue";
      if (drawing)
        split.window +=
            std::max(0.0, statSeconds(readFile(tasks + QLatin1Char('/') + tid + "/stat")));
    }
    return split;
  }

  // Waits until the app has used less than `quiet` CPU seconds over `span` seconds; false when
  // it never does within `limit` seconds.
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

// The store once the app has made its tables.
bool openWhenReady(Store &store, const Home &home, const App &app) {
  QElapsedTimer startup;
  startup.start();
  while (seconds(startup) < 60 && app.running()) {
    if (QFileInfo::exists(home.storePath) && store.open(home.storePath))
      return true;
    store.close();
    QThread::msleep(20);
  }
  return false;
}

constexpr const char *burstPages = "Screenshot burst %";
constexpr const char *warmUpPages = "Screenshot warm-up %";

// A page moved in first and its text read: the folder is watched and the recogniser loaded, so
// the burst meets an idle app. The folder is watched only once the window is up: a page that
// came before is one the folder held at the start, so another is moved in every few seconds
// until one becomes an item.
bool warmUp(const Home &home, Store &store, const App &app, const QString &page) {
  QElapsedTimer since;
  since.start();
  for (int attempt = 0; store.count(warmUpPages, false) < 1 && seconds(since) < 90 && app.running();
       ++attempt) {
    const QString name = QStringLiteral("Screenshot warm-up %1.png").arg(attempt);
    QFile::copy(page, QDir(home.staging).filePath(name));
    QFile::rename(QDir(home.staging).filePath(name), QDir(home.shots).filePath(name));
    for (int wait = 0; wait < 250 && store.count(warmUpPages, false) < 1; ++wait)
      QThread::msleep(20);
  }
  while (store.count(warmUpPages, true) < 1 && seconds(since) < 150 && app.running())
    QThread::msleep(20);
  if (store.count(warmUpPages, true) < 1)
    return false;
  // Quiet, or as quiet as it gets in half a minute.
  app.settle(1.0, 0.1, 30);
  return true;
}

// Copies the pages beside the folder, so each arrives whole with one rename.
void stage(const Home &home, const QStringList &made) {
  for (const QString &path : made)
    QFile::copy(path, QDir(home.staging).filePath(QFileInfo(path).fileName()));
  ::sync();
  QThread::sleep(1); // the copies' writes out of the way
}

void moveIn(const Home &home, const QStringList &made) {
  for (const QString &path : made) {
    const QString name = QFileInfo(path).fileName();
    QFile::rename(QDir(home.staging).filePath(name), QDir(home.shots).filePath(name));
  }
}

QProcessEnvironment platformEnv(const std::optional<QString> &display) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (display) {
    env.insert(QStringLiteral("DISPLAY"), *display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  } else {
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }
  return env;
}

struct BurstResult {
  double seconds = -1;
  double startMB = -1; // resident when the pages were moved in
  double peakMB = -1;
  CpuSplit cpu;
};

BurstResult runBurst(const QString &program, const QString &cores, const QStringList &made,
                     const QString &warmUpPage, const std::optional<QString> &display) {
  BurstResult result;
  QTemporaryDir root;
  const Home home = makeHome(root.path(), platformEnv(display));
  App app;
  Store store;
  if (!app.start(program, home, cores) || !openWhenReady(store, home, app) ||
      !warmUp(home, store, app, warmUpPage)) {
    std::fprintf(stderr, "the app did not settle; see %s/app.err\n", qUtf8Printable(home.root));
    root.setAutoRemove(false);
    return result;
  }
  stage(home, made);
  const bool reset = app.resetPeak();
  const CpuSplit before = app.cpuSplit();
  double sampledPeak = app.residentMB();
  result.startMB = sampledPeak;
  QElapsedTimer since;
  since.start();
  moveIn(home, made);
  while (seconds(since) < 180 && app.running()) {
    sampledPeak = std::max(sampledPeak, app.residentMB());
    if (store.count(burstPages, false) >= made.size()) {
      result.seconds = seconds(since);
      break;
    }
    QThread::msleep(5);
  }
  const CpuSplit after = app.cpuSplit();
  if (result.seconds < 0) {
    std::fprintf(stderr, "%d of %lld items after 180 s; see %s\n", store.count(burstPages, false),
                 qlonglong(made.size()), qUtf8Printable(home.root));
    root.setAutoRemove(false);
  }
  result.peakMB = reset ? std::max(app.peakMB(), sampledPeak) : sampledPeak;
  result.cpu.window = after.window - before.window;
  result.cpu.total = after.total - before.total;
  app.stop();
  return result;
}

struct MemoryResult {
  double peakMB = -1;
  double idleMB = -1;
  double freshMB = -1;
  double burstSeconds = -1;
  double readSeconds = -1;
};

// The app frees what only its work needs half a minute after the work (idleReleaseDelay of its
// services); idle memory is read past that.
constexpr int idleWaitSeconds = 40;

// The resident memory once the app has been quiet for a while: the last of its samples.
double idleResident(const App &app) {
  app.settle(2.0, 0.04, 120);
  double resident = -1;
  for (int i = 0; i < idleWaitSeconds; ++i) {
    QThread::msleep(1000);
    resident = app.residentMB();
  }
  return resident;
}

// A copy of the app's memory map in `folder` (when given) under `name`.
void keepMap(const App &app, const QString &folder, const QString &name) {
  if (folder.isEmpty())
    return;
  QDir().mkpath(folder);
  QFile out(folder + QLatin1Char('/') + name);
  if (out.open(QIODevice::WriteOnly))
    out.write(readFile(QStringLiteral("/proc/%1/smaps").arg(app.pid())));
}

MemoryResult runMemory(const QString &program, const QString &cores, const QStringList &made,
                       const QString &warmUpPage, const std::optional<QString> &display,
                       const QString &maps) {
  MemoryResult result;
  QTemporaryDir root;
  const Home home = makeHome(root.path(), platformEnv(display));
  {
    App app;
    Store store;
    if (!app.start(program, home, cores) || !openWhenReady(store, home, app) ||
        !warmUp(home, store, app, warmUpPage)) {
      std::fprintf(stderr, "the app did not settle; see %s/app.err\n", qUtf8Printable(home.root));
      root.setAutoRemove(false);
      return result;
    }
    stage(home, made);
    const bool reset = app.resetPeak();
    double sampledPeak = app.residentMB();
    QElapsedTimer since;
    since.start();
    moveIn(home, made);
    const int total = int(made.size());
    while (seconds(since) < 3600 && app.running()) {
      sampledPeak = std::max(sampledPeak, app.residentMB());
      if (result.burstSeconds < 0 && store.count(burstPages, false) >= total)
        result.burstSeconds = seconds(since);
      if (store.count(burstPages, true) >= total) {
        result.readSeconds = seconds(since);
        break;
      }
      QThread::msleep(50);
    }
    result.peakMB = reset ? std::max(app.peakMB(), sampledPeak) : sampledPeak;
    result.idleMB = idleResident(app);
    keepMap(app, maps, QStringLiteral("burst-idle.smaps"));
    app.stop();
  }
  App fresh;
  Store store;
  if (fresh.start(program, home, cores) && openWhenReady(store, home, fresh)) {
    result.freshMB = idleResident(fresh);
    keepMap(fresh, maps, QStringLiteral("fresh.smaps"));
  }
  return result;
}

double loadAverage() {
  const QList<QByteArray> fields = readFile(QStringLiteral("/proc/loadavg")).split(' ');
  return fields.isEmpty() ? -1 : fields.first().toDouble();
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication bench(argc, argv); // fonts for the pages
  QString program = QStringLiteral(QUORVANE_APP_PATH);
  int files = 100;
  int memoryFiles = 0;
  QStringList kinds{QStringLiteral("rgb"), QStringLiteral("rgba")};
  const bool two = QThread::idealThreadCount() >= 2;
  QString cores = two ? QStringLiteral("0,1") : QString();
  QString memoryCores = cores;
  QString data;
  QString maps;
  bool window = true, offscreen = true;
  const QStringList arguments = bench.arguments();
  for (int i = 1; i < arguments.size(); ++i) {
    const QString next = i + 1 < arguments.size() ? arguments[i + 1] : QString();
    if (arguments[i] == QLatin1String("--app"))
      program = next, ++i;
    else if (arguments[i] == QLatin1String("--files"))
      files = next.toInt(), ++i;
    else if (arguments[i] == QLatin1String("--kinds"))
      kinds = next.split(QLatin1Char(','), Qt::SkipEmptyParts), ++i;
    else if (arguments[i] == QLatin1String("--cores"))
      cores = next, ++i;
    else if (arguments[i] == QLatin1String("--memory-files"))
      memoryFiles = next.toInt(), ++i;
    else if (arguments[i] == QLatin1String("--memory-cores"))
      memoryCores = next, ++i;
    else if (arguments[i] == QLatin1String("--data"))
      data = next, ++i;
    else if (arguments[i] == QLatin1String("--smaps"))
      maps = next, ++i;
    else if (arguments[i] == QLatin1String("--skip-window"))
      window = false;
    else if (arguments[i] == QLatin1String("--skip-offscreen"))
      offscreen = false;
  }
  QTemporaryDir made;
  if (data.isEmpty())
    data = made.filePath(QStringLiteral("pages"));

  PrivateDisplay display;
  if (window && !display.start()) {
    std::printf("no Xvfb or openbox: the window's rows are left out\n");
    window = false;
  }
  std::printf("app on cores %s; load average %.1f at the start\n",
              cores.isEmpty() ? "all" : qUtf8Printable(cores), loadAverage());
  std::printf("%-40s %8s %9s %9s %9s %9s %9s %7s\n", "burst", "s", "start MB", "peak MB", "CPU s",
              "window s", "rest s", "share");
  int result = 0;
  for (const QString &kindName : std::as_const(kinds)) {
    const Kind kind = kindName == QLatin1String("rgba") ? Kind::rgba : Kind::rgb;
    // One page more, for the warm-up: the burst's pages are new to the app.
    QStringList paths = pages(data + QLatin1Char('/') + kindName, kind, files + 1);
    if (paths.contains(QString()))
      return 1;
    const QString warmUpPage = paths.takeLast();
    const qint64 bytes =
        std::accumulate(paths.begin(), paths.end(), qint64(0), [](qint64 sum, const QString &path) {
          return sum + QFileInfo(path).size();
        });
    for (const bool withWindow : {true, false}) {
      if ((withWindow && !window) || (!withWindow && !offscreen))
        continue;
      const BurstResult burst = runBurst(program, cores, paths, warmUpPage,
                                         withWindow ? std::optional(display.name()) : std::nullopt);
      const QString label =
          QStringLiteral("%1 %2 (%3 KB), %4")
              .arg(files)
              .arg(kindName.toUpper())
              .arg(bytes / qMax(1, files) / 1024)
              .arg(withWindow ? QStringLiteral("window") : QStringLiteral("offscreen"));
      std::printf("%-40s %8.2f %9.1f %9.1f %9.2f %9.2f %9.2f %6.0f%%\n", qUtf8Printable(label),
                  burst.seconds, burst.startMB, burst.peakMB, burst.cpu.total, burst.cpu.window,
                  burst.cpu.rest(),
                  burst.cpu.rest() > 0 ? 100.0 * burst.cpu.window / burst.cpu.rest() : -1.0);
      std::fflush(stdout);
      if (burst.seconds < 0)
        result = 2;
    }
  }
  std::printf("(share: the window's CPU as a part of the rest's; load average %.1f at the end)\n",
              loadAverage());

  if (memoryFiles > 0) {
    QStringList paths = pages(data + QStringLiteral("/small"), Kind::small, memoryFiles + 1);
    if (paths.contains(QString()))
      return 1;
    const QString warmUpPage = paths.takeLast();
    const std::optional<QString> where = window ? std::optional(display.name()) : std::nullopt;
    const MemoryResult memory = runMemory(program, memoryCores, paths, warmUpPage, where, maps);
    std::printf("\n%d x 1600x1000 moved in at once, %s, app on cores %s; load average %.1f\n",
                memoryFiles, where ? "window" : "offscreen",
                memoryCores.isEmpty() ? "all" : qUtf8Printable(memoryCores), loadAverage());
    std::printf("items after %.1f s, every text read after %.1f s\n", memory.burstSeconds,
                memory.readSeconds);
    std::printf("%-40s %9s %9s %9s\n", "memory after a large burst", "peak MB", "idle MB",
                "fresh MB");
    std::printf("%-40s %9.1f %9.1f %9.1f\n", "resident: burst, once idle, fresh start",
                memory.peakMB, memory.idleMB, memory.freshMB);
    if (memory.idleMB < 0 || memory.freshMB < 0)
      result = 2;
  }
  return result;
}
