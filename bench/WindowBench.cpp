// The app as a user runs it, its main window drawn on the display it is given: time from
// launch to the Inbox's cards drawn, the CPU it takes once idle (at rest, with the pointer on a
// card, with a viewer open, docked as the panel), and time from a click on Categories or
// Sources, or on a filter chip, to the frame that shows the result. Run under
// tests/support/session --wm for the window on an X display with a window manager; without a
// display it draws offscreen, for the figures beside it.
//   bench_window [--items N] [--runs R] [--cores LIST] [--thumbnails] [--idle-seconds S]
// The library (a category on every third item, 40 sources, 50 projects, 300 stacks) is seeded
// once in a private HOME; with --thumbnails the newest items have thumbnail files, except the
// newest one whose file is missing. The app is bench_app --run-app, pinned with taskset to
// LIST (default 0,1), driven through its window probe (WindowProbe.h). Idle CPU is the share
// of one core over S seconds (default 10), read from /proc once start-up work has settled.

#include "BenchLibrary.h"

#include "PersistenceKit/PersistenceStack.h"
#include "QuorvaneCore/BrandConfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

constexpr int thumbnailFiles = 400;

double cpuSeconds(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return -1;
  const QByteArray line = stat.readAll();
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13)
    return -1;
  return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Thumbnail paths for the newest items, with files for all but the newest.
bool addThumbnails(PersistenceStack &stack, const QString &libraryRoot, int newest) {
  QDir().mkpath(libraryRoot + QStringLiteral("/Thumbnails"));
  SqliteDatabase &db = stack.database();
  bool written = true;
  stack.transaction([&] {
    db.exec(QStringLiteral("UPDATE ScreenshotItem SET thumbnailRelPath = 'Thumbnails/' || rowid "
                           "|| '.jpg' WHERE rowid > %1")
                .arg(newest - thumbnailFiles));
  });
  QImage image(512, 320, QImage::Format_RGB32);
  for (int rowid = newest - thumbnailFiles + 1; rowid < newest; ++rowid) {
    image.fill(QColor::fromHsv(rowid % 360, 60, 230));
    QPainter painter(&image);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(rowid));
    painter.end();
    written = written &&
              image.save(libraryRoot + QStringLiteral("/Thumbnails/%1.jpg").arg(rowid), "JPEG");
  }
  return written;
}

class App {
public:
  bool start(const QString &program, const QProcessEnvironment &env, const QString &cores) {
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setStandardErrorFile(env.value(QStringLiteral("HOME")) + QStringLiteral("/app.err"),
                                  QIODevice::Append);
    const QString taskset = QStandardPaths::findExecutable(QStringLiteral("taskset"));
    timer_.start();
    if (!cores.isEmpty() && !taskset.isEmpty())
      process_.start(taskset, {QStringLiteral("-c"), cores, program, QStringLiteral("--run-app")});
    else
      process_.start(program, {QStringLiteral("--run-app")});
    return process_.waitForStarted(10000);
  }
  // Seconds from the start to the line (when it was read), or nothing by the limit.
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
      process_.waitForReadyRead(10);
      const QByteArray more = process_.readAllStandardOutput();
      if (!more.isEmpty()) {
        readAt_ = timer_.nsecsElapsed() / 1e9;
        out_ += more;
      }
    }
    return std::nullopt;
  }
  // The answer starting with `prefix`, its value.
  std::optional<double> ask(const QByteArray &command, const QByteArray &prefix,
                            double limit = 30) {
    send(command);
    const qint64 until = timer_.elapsed() + qint64(limit * 1000);
    while (timer_.elapsed() < until && process_.state() == QProcess::Running) {
      qsizetype at;
      while ((at = out_.indexOf('\n')) >= 0) {
        const QByteArray line = out_.left(at);
        out_.remove(0, at + 1);
        if (line == prefix || line.startsWith(prefix + ' '))
          return line.mid(prefix.size()).trimmed().toDouble();
        if (line.startsWith("missing"))
          return std::nullopt;
      }
      process_.waitForReadyRead(5);
      out_ += process_.readAllStandardOutput();
    }
    return std::nullopt;
  }
  void send(const QByteArray &command) {
    process_.write(command + '\n');
    process_.waitForBytesWritten(1000);
  }
  // Share of one core over the seconds, and the frames drawn meanwhile.
  std::pair<double, int> idle(double seconds) {
    ask("frames", "frames");
    const double before = cpuSeconds(process_.processId());
    QElapsedTimer timer;
    timer.start();
    QThread::msleep(qint64(seconds * 1000));
    const double after = cpuSeconds(process_.processId());
    const std::optional<double> frames = ask("frames", "frames");
    return {(after - before) / (timer.nsecsElapsed() / 1e9), int(frames.value_or(-1))};
  }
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

private:
  QProcess process_;
  QElapsedTimer timer_;
  QByteArray out_;
  double readAt_ = -1;
};

} // namespace

int main(int argc, char **argv) {
  prepareViewBench();
  const bool onDisplay = qgetenv("QT_QPA_PLATFORM") != "offscreen";
  QGuiApplication bench(argc, argv);
  const auto [items, runs] = viewBenchArgs(bench.arguments());
  QString cores = QThread::idealThreadCount() >= 2 ? QStringLiteral("0,1") : QString();
  bool thumbnails = false;
  double idleSeconds = 10;
  const QStringList arguments = bench.arguments();
  for (int i = 1; i < arguments.size(); ++i) {
    const QString next = i + 1 < arguments.size() ? arguments[i + 1] : QString();
    if (arguments[i] == QLatin1String("--cores"))
      cores = next, ++i;
    else if (arguments[i] == QLatin1String("--thumbnails"))
      thumbnails = true;
    else if (arguments[i] == QLatin1String("--idle-seconds"))
      idleSeconds = next.toDouble(), ++i;
  }

  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto &[name, sub] :
       {std::pair{"HOME", "home"}, std::pair{"XDG_DATA_HOME", "data"},
        std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CACHE_HOME", "cache"},
        std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
    const QString path = home.filePath(QLatin1String(sub));
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QString::fromLatin1(name), path);
  }
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
  env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.info=false"));
  env.insert(QStringLiteral("QUORVANE_BENCH_PROBE"), QStringLiteral("1"));
  const QString settingsFolder =
      home.filePath(QStringLiteral("config/")) + BrandConfig::productName;
  QDir().mkpath(settingsFolder);
  QFile settings(settingsFolder + QLatin1Char('/') + BrandConfig::productName +
                 QStringLiteral(".conf"));
  if (settings.open(QIODevice::WriteOnly))
    settings.write("[General]\nonboardingCompleted=true\nofferedScreenshotRedirect=true\n");
  settings.close();

  QElapsedTimer seeding;
  seeding.start();
  const QString libraryRoot = home.filePath(QStringLiteral("data/")) + BrandConfig::productName;
  QDir().mkpath(libraryRoot);
  {
    PersistenceStack store(false, libraryRoot + QLatin1Char('/') + PersistenceStack::storeFileName);
    seed(store, items);
    store.database().exec(QStringLiteral(
        "UPDATE ScreenshotItem SET ocrStatusRaw = 'done', markdownStatusRaw = 'done'"));
    if (thumbnails && !addThumbnails(store, libraryRoot, items)) {
      std::fprintf(stderr, "could not write the thumbnails\n");
      return 1;
    }
  }
  std::printf(
      "Seeded %d items in %.1f s (%s); %s platform%s; app on cores %s; median of %d\n", items,
      seeding.elapsed() / 1000.0,
      thumbnails ? "newest with thumbnail files, the newest one's missing" : "no thumbnail files",
      qPrintable(QGuiApplication::platformName()), onDisplay ? " (the window on the display)" : "",
      cores.isEmpty() ? "all" : qPrintable(cores), runs);

  const QString program = QStringLiteral(QUORVANE_BENCH_APP_PATH);
  // The first start builds the search index; not counted.
  {
    App first;
    if (!first.start(program, env, cores) || !first.waitFor("start-up-settled", 300)) {
      // Kept, with the app's log, for a look.
      home.setAutoRemove(false);
      std::fprintf(stderr, "the app did not start; see %s/home/app.err\n", qPrintable(home.path()));
      return 1;
    }
  }
  std::vector<double> inbox;
  std::unique_ptr<App> running;
  for (int run = 0; run < runs; ++run) {
    running = std::make_unique<App>();
    if (!running->start(program, env, cores))
      return 1;
    if (const auto at = running->waitFor("inbox-drawn"))
      inbox.push_back(*at);
    running->waitFor("start-up-settled", 300);
  }
  App &app = *running;
  std::printf("%-46s %10s %8s\n", "figure (median)", "value", "unit");
  std::printf("%-46s %10.3f %8s\n", "start to Inbox cards drawn", median(inbox), "s");

  // The last start stays: idle once its start-up work is done.
  QThread::msleep(3000);
  const auto report = [](const char *what, std::pair<double, int> idle) {
    std::printf("%-46s %10.3f %8s (%d frames)\n", what, idle.first, "cores", idle.second);
  };
  report("idle, Inbox at rest", app.idle(idleSeconds));

  // Click to the frame that shows the screen, from an empty screen each time.
  const auto open = [&](const QByteArray &rail, const QByteArray &expect) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
      app.ask("click rail-Deleted", "clicked");
      QThread::msleep(500);
      app.send("expect " + expect);
      if (const auto ms = app.ask("click " + rail, "shown"))
        times.push_back(*ms);
    }
    return median(times);
  };
  const double categories = open("rail-Categories", "screen chips");
  const double sources = open("rail-Sources", "screen chips");
  std::vector<double> chip;
  for (int run = 0; run < runs; ++run) {
    app.send("expect chip");
    if (const auto ms = app.ask("click chip " + QByteArray::number(run % 5), "shown"))
      chip.push_back(*ms);
    app.ask("click allChip", "clicked");
    QThread::msleep(500);
  }
  std::printf("%-46s %10.1f %8s\n", "click to Categories drawn", categories, "ms");
  std::printf("%-46s %10.1f %8s\n", "click to Sources drawn", sources, "ms");
  std::printf("%-46s %10.1f %8s\n", "chip click to re-listed cards (Sources)", median(chip), "ms");

  // Back to the Inbox; idle with the pointer resting on a card, then with a viewer open.
  app.send("expect screen grid");
  app.ask("click rail-Inbox", "shown");
  app.ask("move card 0", "moved");
  QThread::msleep(1500);
  report("idle, pointer resting on a card", app.idle(idleSeconds));
  app.ask("dclick card 0", "clicked");
  QThread::msleep(2000);
  report("idle, a viewer open (its file missing)", app.idle(idleSeconds));
  // Docked as the panel (the viewer stays open behind).
  app.ask("away", "moved");
  app.ask("key Alt+Left", "pressed");
  QThread::msleep(2000);
  report("idle, docked as the panel", app.idle(idleSeconds));
  app.stop();
  return 0;
}
