// The app as a user runs it, its main window drawn on the display it is given: time from
// launch to the Inbox's cards drawn, the CPU it takes once idle (at rest, with the pointer on a
// card, with a viewer open, docked as the panel), and time from a click on Categories or
// Sources, or on a filter chip, to the frame that shows the result. Run under
// tests/support/session --wm for the window on an X display with a window manager; without a
// display it draws offscreen, for the figures beside it.
//   bench_window [--items N] [--runs R] [--cores LIST] [--thumbnails] [--filled]
//                [--idle-seconds S] [--app PATH] [--probe PATH]
// The library (a category on every third item, 40 sources, 50 projects, 300 stacks) is seeded
// once in a private HOME; with --thumbnails the newest items have thumbnail files, except the
// newest one whose file is missing. With --filled the start is measured instead on that seed
// and on the same library as the app leaves it (FilledLibrary.h: originals filed, thumbnails,
// texts and a search index of real size), starts alternating between the two; on the filled
// one also the longest the main thread kept input waiting from the first frame to the end of
// the start-up work and during a rescan of the watched folders, and the start after another
// program wrote to the store. The app is the real quorvane program with the probe of
// AppProbe.cpp loaded, pinned with taskset to LIST (default 0,1). Idle CPU is the share of one
// core over S seconds (default 10), read from /proc once start-up work has settled.

#include "BenchApp.h"
#include "BenchLibrary.h"
#include "FilledLibrary.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

constexpr int thumbnailFiles = 400;

// Thumbnail paths for the newest items, with files for all but the newest.
bool addThumbnails(const AppHome &home, int newest) {
  PersistenceStack stack(false, home.storePath);
  QDir().mkpath(home.libraryRoot + QStringLiteral("/Thumbnails"));
  stack.transaction([&] {
    stack.database().exec(
        QStringLiteral("UPDATE ScreenshotItem SET thumbnailRelPath = 'Thumbnails/' || rowid "
                       "|| '.jpg' WHERE rowid > %1")
            .arg(newest - thumbnailFiles));
  });
  bool written = true;
  QImage image(512, 320, QImage::Format_RGB32);
  for (int rowid = newest - thumbnailFiles + 1; rowid < newest; ++rowid) {
    image.fill(QColor::fromHsv(rowid % 360, 60, 230));
    QPainter painter(&image);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(rowid));
    painter.end();
    written =
        written &&
        image.save(home.libraryRoot + QStringLiteral("/Thumbnails/%1.jpg").arg(rowid), "JPEG");
  }
  return written;
}

struct Setup {
  QString program = QStringLiteral(QUORVANE_APP_PATH);
  QString probe = QStringLiteral(QUORVANE_PROBE_PATH);
  QString cores;
  QString platform;
};

bool start(RealApp &app, const Setup &setup, const AppHome &home, bool stalls = false) {
  QProcessEnvironment env = home.env;
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), setup.platform);
  if (stalls)
    env.insert(QStringLiteral("QUORVANE_PROBE_STALLS"), QStringLiteral("1"));
  return app.start(setup.program, setup.probe, env, home.root + QStringLiteral("/app.err"),
                   setup.cores);
}

// The first start builds the search index; not counted.
bool firstStart(const Setup &setup, const AppHome &home) {
  RealApp first;
  if (!start(first, setup, home) || !first.waitFor("start-up-settled", 1800)) {
    std::fprintf(stderr, "the app did not start; see %s/app.err\n", qPrintable(home.root));
    return false;
  }
  return true;
}

// Share of one core over the seconds, and the frames drawn meanwhile.
std::pair<double, int> idle(RealApp &app, double seconds) {
  app.ask("frames", "frames");
  const double before = app.cpuSeconds();
  QElapsedTimer timer;
  timer.start();
  QThread::msleep(qint64(seconds * 1000));
  const double after = app.cpuSeconds();
  const std::optional<double> frames = app.ask("frames", "frames");
  return {(after - before) / secondsSince(timer), int(frames.value_or(-1))};
}

// Another program's write to the store: the next start cannot trust the check made at close.
bool writeFromOutside(const QString &storePath) {
  sqlite3 *db = nullptr;
  bool done = sqlite3_open(storePath.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db,
                           "UPDATE ScreenshotItem SET viewCount = viewCount + 1 "
                           "WHERE rowid = (SELECT max(rowid) FROM ScreenshotItem)",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return done;
}

struct FilledStart {
  double inbox = -1;
  double settled = -1;
  double cpu = -1;     // CPU seconds from launch to the end of the start-up work
  double stallMs = -1; // from the first frame to the end of the start-up work
};

FilledStart measuredStart(const Setup &setup, const AppHome &home, RealApp &app) {
  FilledStart result;
  if (!start(app, setup, home, true))
    return result;
  if (const auto at = app.waitFor("inbox-drawn", 120))
    result.inbox = *at;
  if (const auto at = app.waitFor("start-up-settled", 300)) {
    result.settled = *at;
    result.cpu = app.cpuSeconds();
  }
  if (const auto stalls = app.askLine("stalls", "stalls"))
    result.stallMs = stalls->split(' ').value(0).toDouble();
  return result;
}

// Bare seed against the library as the app leaves it, starts alternating.
int compareFilled(const Setup &setup, const QString &root, int items, int runs) {
  const AppHome bare = AppHome::make(root + QStringLiteral("/bare"));
  const AppHome filled = AppHome::make(root + QStringLiteral("/filled"));
  QElapsedTimer seeding;
  seeding.start();
  if (!makeLibrary(bare, items, false, QString()) ||
      !makeLibrary(filled, items, true, root + QStringLiteral("/pages"))) {
    std::fprintf(stderr, "could not make the libraries\n");
    return 1;
  }
  std::printf("Seeded %d items twice in %.0f s: bare, and filled as the app leaves it\n", items,
              secondsSince(seeding));
  QElapsedTimer building;
  building.start();
  if (!firstStart(setup, bare) || !firstStart(setup, filled))
    return 1;
  std::printf("first starts (search indexes built) took %.0f s\n", secondsSince(building));
  std::vector<double> bareInbox, filledInbox, bareCpu, filledCpu, filledStall, filledSettled;
  for (int run = 0; run < runs; ++run) {
    for (const bool isFilled : {false, true}) {
      RealApp app;
      const FilledStart s = measuredStart(setup, isFilled ? filled : bare, app);
      if (s.inbox < 0)
        continue;
      (isFilled ? filledInbox : bareInbox).push_back(s.inbox);
      (isFilled ? filledCpu : bareCpu).push_back(s.cpu);
      if (isFilled) {
        filledStall.push_back(s.stallMs);
        filledSettled.push_back(s.settled);
      }
    }
  }
  std::printf("%-58s %10s %8s\n", "figure (median)", "value", "unit");
  std::printf("%-58s %10.3f %8s\n", "start to Inbox cards drawn, bare seed", median(bareInbox),
              "s");
  std::printf("%-58s %10.3f %8s\n", "start to Inbox cards drawn, filled library",
              median(filledInbox), "s");
  std::printf("%-58s %10.2f %8s\n", "filled over bare", median(filledInbox) / median(bareInbox),
              "x");
  std::printf("%-58s %10.2f %8s\n", "CPU to the end of the start-up work, bare", median(bareCpu),
              "s");
  std::printf("%-58s %10.2f %8s\n", "CPU to the end of the start-up work, filled",
              median(filledCpu), "s");
  std::printf("%-58s %10.2f %8s\n", "start-up work done, filled", median(filledSettled), "s");
  std::printf("%-58s %10.1f %8s\n", "longest main-thread wait, first frame to work done, filled",
              median(filledStall), "ms");

  // A rescan of the watched folders on the filled library, the app idle before it.
  {
    RealApp app;
    if (start(app, setup, filled, true) && app.waitFor("start-up-settled", 300)) {
      app.settle(1.0, 0.05, 30);
      app.askLine("stalls", "stalls");
      app.ask("menu rescanWatchedFolders", "triggered");
      QThread::msleep(500);
      app.settle(1.0, 0.05, 60);
      const auto stalls = app.askLine("stalls", "stalls");
      std::printf("%-58s %10.1f %8s\n", "longest main-thread wait in a rescan, filled",
                  stalls ? stalls->split(' ').value(0).toDouble() : -1.0, "ms");
    }
  }
  // Another program wrote to the store since the app last closed it.
  if (writeFromOutside(filled.storePath)) {
    RealApp app;
    const FilledStart s = measuredStart(setup, filled, app);
    std::printf("%-58s %10.3f %8s\n", "start to cards after another program wrote, filled", s.inbox,
                "s");
  }
  return filledInbox.empty() || bareInbox.empty() ? 2 : 0;
}

} // namespace

int main(int argc, char **argv) {
  prepareViewBench();
  const bool onDisplay = qgetenv("QT_QPA_PLATFORM") != "offscreen";
  QGuiApplication bench(argc, argv);
  const auto [items, runs] = viewBenchArgs(bench.arguments());
  Setup setup;
  setup.cores = QThread::idealThreadCount() >= 2 ? QStringLiteral("0,1") : QString();
  setup.platform = QGuiApplication::platformName();
  bool thumbnails = false, filled = false;
  double idleSeconds = 10;
  const QStringList arguments = bench.arguments();
  for (int i = 1; i < arguments.size(); ++i) {
    const QString next = i + 1 < arguments.size() ? arguments[i + 1] : QString();
    if (arguments[i] == QLatin1String("--cores"))
      setup.cores = next, ++i;
    else if (arguments[i] == QLatin1String("--thumbnails"))
      thumbnails = true;
    else if (arguments[i] == QLatin1String("--filled"))
      filled = true;
    else if (arguments[i] == QLatin1String("--idle-seconds"))
      idleSeconds = next.toDouble(), ++i;
    else if (arguments[i] == QLatin1String("--app"))
      setup.program = next, ++i;
    else if (arguments[i] == QLatin1String("--probe"))
      setup.probe = next, ++i;
  }
  std::printf("the app: %s with %s loaded; %s platform%s; on cores %s; median of %d\n",
              qPrintable(setup.program), qPrintable(QFileInfo(setup.probe).fileName()),
              qPrintable(setup.platform), onDisplay ? " (the window on the display)" : "",
              setup.cores.isEmpty() ? "all" : qPrintable(setup.cores), runs);

  QTemporaryDir root;
  if (filled)
    return compareFilled(setup, root.path(), items, runs);

  const AppHome home = AppHome::make(root.path());
  QElapsedTimer seeding;
  seeding.start();
  if (!makeLibrary(home, items, false, QString()) || (thumbnails && !addThumbnails(home, items))) {
    std::fprintf(stderr, "could not seed the library\n");
    return 1;
  }
  std::printf("Seeded %d items in %.1f s (%s)\n", items, seeding.elapsed() / 1000.0,
              thumbnails ? "newest with thumbnail files, the newest one's missing"
                         : "no thumbnail files");
  if (!firstStart(setup, home)) {
    root.setAutoRemove(false);
    return 1;
  }
  std::vector<double> inbox;
  std::unique_ptr<RealApp> running;
  for (int run = 0; run < runs; ++run) {
    running = std::make_unique<RealApp>();
    if (!start(*running, setup, home))
      return 1;
    if (const auto at = running->waitFor("inbox-drawn"))
      inbox.push_back(*at);
    running->waitFor("start-up-settled", 300);
  }
  RealApp &app = *running;
  std::printf("%-46s %10s %8s\n", "figure (median)", "value", "unit");
  std::printf("%-46s %10.3f %8s\n", "start to Inbox cards drawn", median(inbox), "s");

  // The last start stays: idle once its start-up work is done.
  QThread::msleep(3000);
  const auto report = [](const char *what, std::pair<double, int> idle) {
    std::printf("%-46s %10.3f %8s (%d frames)\n", what, idle.first, "cores", idle.second);
  };
  report("idle, Inbox at rest", idle(app, idleSeconds));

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
  report("idle, pointer resting on a card", idle(app, idleSeconds));
  app.ask("dclick card 0", "clicked");
  QThread::msleep(2000);
  report("idle, a viewer open (its file missing)", idle(app, idleSeconds));
  // Docked as the panel (the viewer stays open behind).
  app.ask("away", "moved");
  app.ask("key Alt+Left", "pressed");
  QThread::msleep(2000);
  report("idle, docked as the panel", idle(app, idleSeconds));
  app.stop();
  return 0;
}
