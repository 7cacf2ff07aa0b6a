// Captures through the real app: the quorvane program runs with a private home, watching its
// screenshot folder (the XDG Pictures folder there), and captures are written into that folder
// the way screenshot tools write them. Two figures:
// - single captures of a 1920x1080 page dense with text (38 lines), light and dark, written
//   as a temporary name renamed in and as a file written in place and closed: time from the
//   file being complete to its item in the store, and to its recognised text in the search
//   index (median of N each); beside it the tesseract command on the same images;
// - a burst of 2880x1800 screenshots moved into the folder at once, once the app is idle: time
//   to the last item, the app's peak resident memory during the burst (its high-water mark,
//   reset before) and the CPU time it took meanwhile (steadier than the time on a busy machine).
//   bench_capture_app [--app PATH] [--captures N] [--burst M] [--cores LIST]
//                     [--burst-cores LIST] [--data DIR] [--skip-single] [--skip-burst]
//                     [--window]
// --window keeps the app on the display it is given (run under tests/support/session --wm),
// its window drawn there; otherwise the app draws offscreen.
// --cores / --burst-cores pin the app with taskset (defaults 0-3 and 0,1 where there are that
// many cores). --data keeps the burst's screenshots between runs.

#include "BenchScreenshot.h"

#include "PersistenceKit/PersistenceStack.h"
#include "QuorvaneCore/BrandConfig.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace quorvane;

namespace {

constexpr int pollMicroseconds = 2000;

// The app's platform: offscreen, or with --window the one this program was given.
QString appPlatform = QStringLiteral("offscreen");

const QStringList wordList = {
    "invoice",  "meeting",  "schedule", "quarterly", "revenue", "deploy",   "server",
    "terminal", "function", "variable", "database",  "request", "response", "account",
    "customer", "shipping", "payment",  "delivery",  "project", "roadmap",  "release",
    "feature",  "review",   "comment",  "document",  "window",  "desktop",  "message",
    "calendar", "reminder", "download", "settings",  "profile", "security", "network"};

// A page of 38 lines of ordinary words, different for every index.
QImage densePage(int index, bool dark) {
  QImage image(1920, 1080, QImage::Format_RGB32);
  image.fill(dark ? QColor(0x1E, 0x1F, 0x22) : QColor(Qt::white));
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(17);
  painter.setFont(font);
  painter.setPen(dark ? QColor(0xDC, 0xDD, 0xDE) : QColor(0x20, 0x20, 0x20));
  QRandomGenerator random(quint32(index * 7919 + (dark ? 1 : 0)));
  for (int line = 0; line < 38; ++line) {
    QStringList words{QStringLiteral("%1.%2").arg(index).arg(line)};
    while (words.join(' ').size() < 150)
      words << wordList.at(int(random.bounded(quint32(wordList.size()))));
    painter.drawText(40, 40 + line * 27, words.join(' '));
  }
  return image;
}

QByteArray png(const QImage &image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

double median(std::vector<double> v) {
  if (v.empty())
    return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double seconds(const QElapsedTimer &since) {
  return double(since.nsecsElapsed()) / 1e9;
}

// Reads what the app has stored, without writing.
class Store {
public:
  ~Store() { close(); }
  void close() {
    sqlite3_finalize(item_);
    sqlite3_finalize(text_);
    sqlite3_close(store_);
    sqlite3_close(index_);
    item_ = text_ = nullptr;
    store_ = index_ = nullptr;
  }
  bool openStore(const QString &path) {
    if (sqlite3_open_v2(path.toUtf8().constData(), &store_, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
      return false;
    sqlite3_busy_timeout(store_, 1000);
    return sqlite3_prepare_v2(store_, "SELECT id FROM ScreenshotItem WHERE originalFilename = ?1",
                              -1, &item_, nullptr) == SQLITE_OK;
  }
  bool openIndex(const QString &path) {
    if (sqlite3_open_v2(path.toUtf8().constData(), &index_, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
      return false;
    sqlite3_busy_timeout(index_, 1000);
    return sqlite3_prepare_v2(index_,
                              "SELECT 1 FROM fts WHERE upper(screenshot_id) = upper(?1) AND "
                              "length(ocr) > 0",
                              -1, &text_, nullptr) == SQLITE_OK;
  }
  bool hasIndex() const { return text_ != nullptr; }

  std::optional<QByteArray> itemID(const QString &fileName) {
    if (!item_)
      return std::nullopt;
    const QByteArray name = fileName.toUtf8();
    sqlite3_reset(item_);
    sqlite3_bind_text(item_, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    std::optional<QByteArray> id;
    if (sqlite3_step(item_) == SQLITE_ROW)
      id = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(item_, 0)));
    sqlite3_reset(item_);
    return id;
  }
  int itemCount(const QString &likePattern) {
    sqlite3_stmt *count = nullptr;
    if (sqlite3_prepare_v2(store_,
                           "SELECT count(*) FROM ScreenshotItem WHERE originalFilename LIKE ?1", -1,
                           &count, nullptr) != SQLITE_OK)
      return -1;
    const QByteArray pattern = likePattern.toUtf8();
    sqlite3_bind_text(count, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
    const int n = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    return n;
  }
  bool searchable(const QByteArray &id) {
    if (!text_)
      return false;
    sqlite3_reset(text_);
    sqlite3_bind_text(text_, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(text_) == SQLITE_ROW;
    sqlite3_reset(text_);
    return found;
  }

private:
  sqlite3 *store_ = nullptr;
  sqlite3 *index_ = nullptr;
  sqlite3_stmt *item_ = nullptr;
  sqlite3_stmt *text_ = nullptr;
};

struct Home {
  QString root;
  QProcessEnvironment env;
  QString shots;   // the watched screenshot folder
  QString staging; // same file system, outside it
  QString storePath;
};

Home makeHome(const QString &root) {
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
  home.env.insert(QStringLiteral("QT_QPA_PLATFORM"), appPlatform);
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
    if (!process_.waitForFinished(20000)) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  ~App() { stop(); }

  // The peak resident memory since the last reset, in MB.
  double peakMB() const { return statusMB("VmHWM:"); }
  double residentMB() const { return statusMB("VmRSS:"); }
  // User and system time of every thread so far.
  double cpuSeconds() const {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid()));
    if (!stat.open(QIODevice::ReadOnly))
      return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
      return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
  }
  bool resetPeak() const {
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid()));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
  }

private:
  double statusMB(const QByteArray &key) const {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!status.open(QIODevice::ReadOnly))
      return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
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
    if (QFileInfo::exists(home.storePath) && store.openStore(home.storePath))
      return true;
    store.close();
    QThread::msleep(20);
  }
  return false;
}

enum class Way { renamedIn, writtenInPlace };

// Writes the bytes as a tool does; returns when the capture is complete.
bool writeCapture(const QString &folder, const QString &name, const QByteArray &bytes, Way way) {
  const QString path = QDir(folder).filePath(name);
  if (way == Way::renamedIn) {
    const QString temporary = QDir(folder).filePath(QStringLiteral(".") + name + ".part");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      return false;
    file.close();
    return QFile::rename(temporary, path);
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    return false;
  // An encoder writes as it goes.
  for (qsizetype at = 0; at < bytes.size(); at += 64 * 1024)
    if (file.write(bytes.mid(at, 64 * 1024)) < 0)
      return false;
  file.close();
  return true;
}

struct Timing {
  double item = -1;
  double text = -1;
};

// Waits for the capture's item and then its text, up to the limit; times from `since`.
Timing await(Store &store, const QString &name, const QElapsedTimer &since, double limit) {
  Timing timing;
  std::optional<QByteArray> id;
  while (seconds(since) < limit) {
    if (!id) {
      id = store.itemID(name);
      if (id)
        timing.item = seconds(since);
    }
    if (id && store.searchable(*id)) {
      timing.text = seconds(since);
      break;
    }
    QThread::usleep(pollMicroseconds);
  }
  return timing;
}

QString findIndex(const QString &root) {
  QDirIterator it(root, {QStringLiteral("SearchIndex.sqlite")}, QDir::Files,
                  QDirIterator::Subdirectories);
  return it.hasNext() ? it.next() : QString();
}

// The tesseract command on the same image, wall time.
double tesseractSeconds(const QString &image) {
  const QString tesseract = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
  if (tesseract.isEmpty())
    return -1;
  QProcess process;
  // One thread, as the app's recognition runs per image; its OpenMP threads spin under load.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
  process.setProcessEnvironment(env);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer timer;
  timer.start();
  process.start(tesseract, {image, QStringLiteral("stdout")});
  if (!process.waitForFinished(180000) || process.exitCode() != 0)
    return -1;
  return seconds(timer);
}

int runSingles(const QString &program, const QString &cores, int captures) {
  QTemporaryDir root;
  const Home home = makeHome(root.path());
  App app;
  if (!app.start(program, home, cores)) {
    std::fprintf(stderr, "could not start %s\n", qUtf8Printable(program));
    return 1;
  }
  Store store;
  if (!openWhenReady(store, home, app)) {
    root.setAutoRemove(false);
    std::fprintf(stderr, "no store at %s\n", qUtf8Printable(home.storePath));
    return 1;
  }
  // A first capture, not counted: the folder is watched and the text engine loaded after it.
  {
    QElapsedTimer since;
    const QByteArray bytes = png(densePage(0, false));
    since.start();
    writeCapture(home.shots, QStringLiteral("Screenshot warm-up.png"), bytes, Way::renamedIn);
    while (!store.itemID(QStringLiteral("Screenshot warm-up.png")) && seconds(since) < 60)
      QThread::msleep(5);
    const QString index = findIndex(home.root);
    if (index.isEmpty() || !store.openIndex(index)) {
      root.setAutoRemove(false); // the app's log stays for a look
      std::fprintf(stderr, "the app made no item or no search index; see %s/app.err\n",
                   qUtf8Printable(home.root));
      return 1;
    }
    const auto id = store.itemID(QStringLiteral("Screenshot warm-up.png"));
    while (id && !store.searchable(*id) && seconds(since) < 60)
      QThread::msleep(5);
  }

  std::printf("single captures, 1920x1080, 38 lines; app on cores %s, %s platform; median of %d\n",
              cores.isEmpty() ? "all" : qUtf8Printable(cores), qUtf8Printable(appPlatform),
              captures);
  std::printf("%-34s %10s %10s %10s %10s %8s\n", "capture", "item s", "item max", "text s",
              "text max", "missed");
  int index = 1;
  for (const bool dark : {false, true}) {
    for (const Way way : {Way::renamedIn, Way::writtenInPlace}) {
      std::vector<double> items, texts;
      int missed = 0;
      for (int i = 0; i < captures; ++i, ++index) {
        const QByteArray bytes = png(densePage(index, dark));
        const QString name = QStringLiteral("Screenshot %1.png").arg(index, 4, 10, QChar('0'));
        // A quiet moment between captures, as between a person's.
        QThread::msleep(300);
        QElapsedTimer since;
        since.start();
        if (!writeCapture(home.shots, name, bytes, way))
          return 1;
        since.start(); // the capture is complete from here
        const Timing timing = await(store, name, since, 30);
        if (timing.item < 0 || timing.text < 0) {
          ++missed;
          continue;
        }
        items.push_back(timing.item);
        texts.push_back(timing.text);
      }
      const QString label = QStringLiteral("%1, %2")
                                .arg(dark ? "dark" : "light")
                                .arg(way == Way::renamedIn ? "renamed in" : "written in place");
      std::printf("%-34s %10.3f %10.3f %10.3f %10.3f %8d\n", qUtf8Printable(label), median(items),
                  items.empty() ? -1 : *std::max_element(items.begin(), items.end()), median(texts),
                  texts.empty() ? -1 : *std::max_element(texts.begin(), texts.end()), missed);
      std::fflush(stdout);
    }
  }
  // The plain baseline: the tesseract command on the same kind of page.
  for (const bool dark : {false, true}) {
    const QString image = root.filePath(dark ? "dark.png" : "light.png");
    densePage(1, dark).save(image, "PNG");
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i)
      if (const double s = tesseractSeconds(image); s >= 0)
        runs.push_back(s);
    std::printf("tesseract command, %-15s %10.3f s\n", dark ? "dark" : "light", median(runs));
  }
  app.stop();
  return 0;
}

int runBurst(const QString &program, const QString &cores, int files, const QString &dataDir) {
  QDir().mkpath(dataDir);
  QStringList made;
  for (int i = 0; i < files; ++i) {
    const QString name = QStringLiteral("Screenshot %1.png").arg(i, 4, 10, QLatin1Char('0'));
    const QString path = QDir(dataDir).filePath(name);
    if (!QFileInfo::exists(path) && !bench::screenshot(i).save(path, "PNG"))
      return 1;
    made << path;
  }
  QTemporaryDir root;
  const Home home = makeHome(root.path());
  App app;
  if (!app.start(program, home, cores))
    return 1;
  Store store;
  if (!openWhenReady(store, home, app))
    return 1;
  // Watching once a first capture arrives; the burst starts once its text is in, so that it
  // meets an idle app rather than the warm-up's recognition.
  {
    QElapsedTimer since;
    since.start();
    writeCapture(home.shots, QStringLiteral("Screenshot warm-up.png"), png(densePage(0, false)),
                 Way::renamedIn);
    std::optional<QByteArray> id;
    while (!(id = store.itemID(QStringLiteral("Screenshot warm-up.png"))) && seconds(since) < 60)
      QThread::msleep(5);
    const QString index = findIndex(home.root);
    if (id && !index.isEmpty() && store.openIndex(index))
      while (!store.searchable(*id) && seconds(since) < 60)
        QThread::msleep(5);
  }
  // Staged on the same file system, so each arrives whole with one rename.
  for (const QString &path : std::as_const(made))
    QFile::copy(path, QDir(home.staging).filePath(QFileInfo(path).fileName()));
  QThread::sleep(2); // the copies' writes out of the way
  const double idleMB = app.residentMB();
  const bool reset = app.resetPeak();
  const double cpuBefore = app.cpuSeconds();
  double sampledPeak = 0;
  QElapsedTimer since;
  since.start();
  for (const QString &path : std::as_const(made)) {
    const QString name = QFileInfo(path).fileName();
    QFile::rename(QDir(home.staging).filePath(name), QDir(home.shots).filePath(name));
  }
  double done = -1;
  while (seconds(since) < 120) {
    sampledPeak = std::max(sampledPeak, app.residentMB());
    if (store.itemCount(QStringLiteral("Screenshot 0%.png")) >= files) {
      done = seconds(since);
      break;
    }
    QThread::msleep(5);
  }
  const double peak = reset ? std::max(app.peakMB(), sampledPeak) : sampledPeak;
  const double cpu = app.cpuSeconds() - cpuBefore;
  std::printf("burst of %d x 2880x1800 PNG moved in; app on cores %s; resident before %.1f MB; "
              "app CPU during the burst %.2f s\n",
              files, cores.isEmpty() ? "all" : qUtf8Printable(cores), idleMB, cpu);
  std::printf("%-34s %10s %10s\n", "figure", "s", "peak MB");
  std::printf("burst into the watched folder %15.2f %10.1f\n", done, peak);
  app.stop();
  return done < 0 ? 2 : 0;
}

} // namespace

int main(int argc, char **argv) {
  const QString givenPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication bench(argc, argv); // fonts for the pages
  QString program = QStringLiteral(QUORVANE_APP_PATH);
  int captures = 20;
  int burst = 100;
  const bool many = QThread::idealThreadCount() >= 4;
  QString cores = many ? QStringLiteral("0-3") : QString();
  QString burstCores = QThread::idealThreadCount() >= 2 ? QStringLiteral("0,1") : QString();
  QString data;
  bool single = true, bursts = true;
  const QStringList arguments = bench.arguments();
  for (int i = 1; i < arguments.size(); ++i) {
    const QString next = i + 1 < arguments.size() ? arguments[i + 1] : QString();
    if (arguments[i] == QLatin1String("--app"))
      program = next, ++i;
    else if (arguments[i] == QLatin1String("--captures"))
      captures = next.toInt(), ++i;
    else if (arguments[i] == QLatin1String("--burst"))
      burst = next.toInt(), ++i;
    else if (arguments[i] == QLatin1String("--cores"))
      cores = next, ++i;
    else if (arguments[i] == QLatin1String("--burst-cores"))
      burstCores = next, ++i;
    else if (arguments[i] == QLatin1String("--data"))
      data = next, ++i;
    else if (arguments[i] == QLatin1String("--skip-single"))
      single = false;
    else if (arguments[i] == QLatin1String("--skip-burst"))
      bursts = false;
    else if (arguments[i] == QLatin1String("--window") && !givenPlatform.isEmpty())
      appPlatform = givenPlatform;
  }
  QTemporaryDir made;
  if (data.isEmpty())
    data = made.filePath(QStringLiteral("burst"));
  int result = 0;
  if (single)
    result = runSingles(program, cores, captures);
  if (bursts && result == 0)
    result = runBurst(program, burstCores, burst, data);
  return result;
}
