// A burst as users meet it: the real quorvane program (with the probe of AppProbe.cpp loaded)
// watches its screenshot folder in a large library it filled itself (FilledLibrary.h), with its
// main window open on an X display (a private Xvfb with openbox), and the same offscreen
// beside it. The pages are real-looking 2880x1800 screens (RealScreen.h), as most screenshot
// tools save them (8-bit RGB) and as Qt-based tools do (8-bit RGBA, every pixel opaque). Per
// kind and platform:
// - N pages moved into the folder at once, once the app is idle: time to the last item in the
//   store; the app's resident memory as the pages arrive and its peak (its high-water mark,
//   reset before) to the last item, and a second later, once reading their texts has begun; the
//   app's CPU time meanwhile, split between the window (the main thread,
//   Qt Quick's render thread, the X connection) and the rest (import and recognition pools);
//   that CPU time beside a plain libpng decode of the same files in this process on one of the
//   app's cores (PlainDecode.h); and the longest time the main thread kept input waiting
//   (StallMonitor.h);
// - then, with the window, memory after a large burst, in a library of its own: M distinct
//   1600x1000 pages moved in at once; the peak during it, the resident memory once the app is
//   idle with every text read, and that of a fresh start on the same library once idle.
//   bench_burst_app [--app PATH] [--probe PATH] [--files N] [--items N] [--kinds rgb,rgba]
//                   [--cores LIST] [--data DIR] [--home DIR] [--memory-files M]
//                   [--memory-cores LIST] [--skip-window] [--skip-offscreen] [--smaps DIR]
// --items sizes the library (100 000). --cores / --memory-cores pin the app with taskset
// (default 0,1). --data keeps the pages between runs; --home keeps the library (made only when
// DIR holds none), so a profiler can run the app on it afterwards. --smaps keeps the app's memory
// map before and after each burst (rgb-window-before.smaps, ...), and once idle after the large
// burst and after the fresh start (burst-idle.smaps, fresh.smaps).
// Without Xvfb or openbox the window's rows say so and are left out.

#include "BenchApp.h"
#include "BurstPages.h"
#include "FilledLibrary.h"
#include "PlainDecode.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

constexpr const char *burstPattern = "Screenshot burst %";

struct Setup {
  QString program = QStringLiteral(QUORVANE_APP_PATH);
  QString probe = QStringLiteral(QUORVANE_PROBE_PATH);
  QString cores;
};

struct BurstResult {
  double seconds = -1;
  double startMB = -1;       // resident when the pages were moved in
  double peakMB = -1;        // to the last item
  double peakReadingMB = -1; // a second later, the burst's texts being read
  CpuSplit cpu;
  double stallMs = -1;
  int stalls = 0;
  int read = 0;    // texts read meanwhile (reading waits for a burst)
  int reading = 0; // the most texts being read at once meanwhile
  double readingFrom = -1;
};

void keepMap(const RealApp &app, const QString &folder, const QString &name);

// The app started on `display` (offscreen without one) and idle after a warm-up page.
bool startIdle(RealApp &app, StoreReader &store, const Setup &setup, const AppHome &home,
               const std::optional<QString> &display, const QString &warmUpPage) {
  if (!app.start(setup.program, setup.probe, home.on(display), home.root + "/app.err",
                 setup.cores) ||
      !app.waitFor("start-up-settled", 900) || !store.openWhenReady(home, app) ||
      !warmUp(home, store, app, warmUpPage)) {
    std::fprintf(stderr, "the app did not settle; see %s/app.err\n", qUtf8Printable(home.root));
    return false;
  }
  return true;
}

BurstResult runBurst(const Setup &setup, const AppHome &home, const QStringList &made,
                     const QString &warmUpPage, const std::optional<QString> &display,
                     const QString &maps, const QString &label) {
  BurstResult result;
  RealApp app;
  StoreReader store;
  if (!startIdle(app, store, setup, home, display, warmUpPage))
    return result;
  const qint64 newestBefore = store.newestRow();
  const int readBefore = store.count(burstPattern, true);
  stagePages(home, made);
  keepMap(app, maps, label + QStringLiteral("-before.smaps"));
  if (!maps.isEmpty())
    std::printf("allocator before: %s\n", app.askLine("heap", "heap").value_or("-").constData());
  const bool reset = app.resetPeak();
  app.ask("stalls start", "started");
  const CpuSplit cpuBefore = app.cpuSplit();
  double sampledPeak = app.residentMB();
  result.startMB = sampledPeak;
  QElapsedTimer since;
  since.start();
  movePagesIn(home, made);
  while (secondsSince(since) < 180 && app.running()) {
    sampledPeak = std::max(sampledPeak, app.residentMB());
    if (const int now = store.reading(); now > 0) {
      result.reading = std::max(result.reading, now);
      if (result.readingFrom < 0)
        result.readingFrom = secondsSince(since);
    }
    if (store.countAfter(newestBefore, burstPattern) >= made.size()) {
      result.seconds = secondsSince(since);
      break;
    }
    QThread::msleep(2);
  }
  // Text reading begins as the last item is in: the burst's figures are taken at once.
  const CpuSplit cpuAfter = app.cpuSplit();
  sampledPeak = std::max(sampledPeak, app.residentMB());
  result.peakMB = reset ? std::max(app.peakMB(), sampledPeak) : sampledPeak;
  result.read = store.count(burstPattern, true) - readBefore;
  keepMap(app, maps, label + QStringLiteral("-after.smaps"));
  if (!maps.isEmpty())
    std::printf("allocator after: %s\n", app.askLine("heap", "heap").value_or("-").constData());
  if (const auto stalls = app.askLine("stalls", "stalls")) {
    const QList<QByteArray> fields = stalls->split(' ');
    result.stallMs = fields.value(0).toDouble();
    result.stalls = fields.value(1).toInt();
  }
  if (result.seconds < 0)
    std::fprintf(stderr, "%d of %lld items after 180 s; see %s\n",
                 store.countAfter(newestBefore, burstPattern), qlonglong(made.size()),
                 qUtf8Printable(home.root));
  while (result.seconds >= 0 && secondsSince(since) < result.seconds + 1.0)
    QThread::msleep(10);
  result.peakReadingMB = reset ? app.peakMB() : -1;
  result.cpu.window = cpuAfter.window - cpuBefore.window;
  result.cpu.total = cpuAfter.total - cpuBefore.total;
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
double idleResident(const RealApp &app) {
  app.settle(2.0, 0.04, 120);
  double resident = -1;
  for (int i = 0; i < idleWaitSeconds; ++i) {
    QThread::msleep(1000);
    resident = app.residentMB();
  }
  return resident;
}

// A copy of the app's memory map in `folder` (when given) under `name`.
void keepMap(const RealApp &app, const QString &folder, const QString &name) {
  if (folder.isEmpty())
    return;
  QDir().mkpath(folder);
  QFile out(folder + QLatin1Char('/') + name);
  if (out.open(QIODevice::WriteOnly))
    out.write(readWhole(QStringLiteral("/proc/%1/smaps").arg(app.pid())));
}

MemoryResult runMemory(const Setup &setup, const QStringList &made, const QString &warmUpPage,
                       const std::optional<QString> &display, const QString &maps) {
  MemoryResult result;
  QTemporaryDir root;
  const AppHome home = AppHome::make(root.path());
  {
    RealApp app;
    StoreReader store;
    if (!startIdle(app, store, setup, home, display, warmUpPage)) {
      root.setAutoRemove(false);
      return result;
    }
    stagePages(home, made);
    const bool reset = app.resetPeak();
    double sampledPeak = app.residentMB();
    QElapsedTimer since;
    since.start();
    movePagesIn(home, made);
    const int total = int(made.size());
    while (secondsSince(since) < 3600 && app.running()) {
      sampledPeak = std::max(sampledPeak, app.residentMB());
      if (result.burstSeconds < 0 && store.count(burstPattern, false) >= total)
        result.burstSeconds = secondsSince(since);
      if (store.count(burstPattern, true) >= total) {
        result.readSeconds = secondsSince(since);
        break;
      }
      QThread::msleep(50);
    }
    result.peakMB = reset ? std::max(app.peakMB(), sampledPeak) : sampledPeak;
    result.idleMB = idleResident(app);
    keepMap(app, maps, QStringLiteral("burst-idle.smaps"));
    app.stop();
  }
  RealApp fresh;
  StoreReader store;
  if (fresh.start(setup.program, setup.probe, home.on(display), home.root + "/app.err",
                  setup.cores) &&
      fresh.waitFor("start-up-settled", 300)) {
    result.freshMB = idleResident(fresh);
    keepMap(fresh, maps, QStringLiteral("fresh.smaps"));
  }
  return result;
}

int firstCore(const QString &cores) {
  bool ok = false;
  const int core = cores.section(QLatin1Char(','), 0, 0).section(QLatin1Char('-'), 0, 0).toInt(&ok);
  return ok ? core : -1;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QGuiApplication bench(argc, argv); // fonts for the pages
  Setup setup;
  int files = 100;
  int items = 100000;
  int memoryFiles = 0;
  QStringList kinds{QStringLiteral("rgb"), QStringLiteral("rgba")};
  setup.cores = QThread::idealThreadCount() >= 2 ? QStringLiteral("0,1") : QString();
  QString memoryCores = setup.cores;
  QString data;
  QString keptHome;
  QString maps;
  bool window = true, offscreen = true;
  const QStringList arguments = bench.arguments();
  for (int i = 1; i < arguments.size(); ++i) {
    const QString next = i + 1 < arguments.size() ? arguments[i + 1] : QString();
    if (arguments[i] == QLatin1String("--app"))
      setup.program = next, ++i;
    else if (arguments[i] == QLatin1String("--probe"))
      setup.probe = next, ++i;
    else if (arguments[i] == QLatin1String("--files"))
      files = next.toInt(), ++i;
    else if (arguments[i] == QLatin1String("--items"))
      items = next.toInt(), ++i;
    else if (arguments[i] == QLatin1String("--kinds"))
      kinds = next.split(QLatin1Char(','), Qt::SkipEmptyParts), ++i;
    else if (arguments[i] == QLatin1String("--cores"))
      setup.cores = next, ++i;
    else if (arguments[i] == QLatin1String("--memory-files"))
      memoryFiles = next.toInt(), ++i;
    else if (arguments[i] == QLatin1String("--memory-cores"))
      memoryCores = next, ++i;
    else if (arguments[i] == QLatin1String("--data"))
      data = next, ++i;
    else if (arguments[i] == QLatin1String("--home"))
      keptHome = QDir(next).absolutePath(), ++i;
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
  std::printf("the app: %s with %s loaded, on cores %s; load average %.1f at the start\n",
              qUtf8Printable(setup.program), qUtf8Printable(QFileInfo(setup.probe).fileName()),
              setup.cores.isEmpty() ? "all" : qUtf8Printable(setup.cores), loadAverage());

  // One library for every burst, filled as the app leaves it; its first start builds the search
  // index.
  QTemporaryDir root;
  const AppHome home =
      AppHome::make(keptHome.isEmpty() ? root.filePath(QStringLiteral("library")) : keptHome);
  if (QFileInfo::exists(home.storePath)) {
    std::printf("the library kept in %s\n", qUtf8Printable(home.root));
  } else {
    QElapsedTimer seeding;
    seeding.start();
    if (!makeLibrary(home, items, true, data + QStringLiteral("/library"))) {
      std::fprintf(stderr, "could not make the library\n");
      return 1;
    }
    std::printf("library of %d items filled as the app leaves it in %.0f s", items,
                secondsSince(seeding));
    RealApp first;
    if (!first.start(setup.program, setup.probe, home.on(std::nullopt), home.root + "/app.err",
                     QString()) ||
        !first.waitFor("start-up-settled", 1800)) {
      std::fprintf(stderr, "\nthe app's first start did not settle; see %s/app.err\n",
                   qUtf8Printable(home.root));
      root.setAutoRemove(false);
      return 1;
    }
    std::printf("; its first start (search index built) settled after %.0f s\n", first.elapsed());
  }

  std::printf("%-34s %7s %8s %8s %7s %7s %7s %6s %8s %7s %8s %5s\n", "burst", "s", "start MB",
              "peak MB", "CPU s", "window", "rest", "share", "libpng s", "ratio", "stall ms",
              "read");
  int result = 0;
  // Pages new to the library each time, also to one kept from an earlier run.
  int offset = 0;
  {
    StoreReader earlier;
    if (earlier.open(home.storePath))
      offset = earlier.count(burstPattern, false) * 2;
  }
  for (const QString &kindName : std::as_const(kinds)) {
    const PageKind kind =
        kindName == QLatin1String("rgba") ? PageKind::screenRgba : PageKind::screenRgb;
    for (const bool withWindow : {true, false}) {
      if ((withWindow && !window) || (!withWindow && !offscreen))
        continue;
      // Pages new to the library each time: one more for the warm-up.
      QStringList paths = burstPages(data + QLatin1Char('/') + kindName, kind, files + 1, offset);
      offset += files + 1;
      if (paths.contains(QString()))
        return 1;
      const QString warmUpPage = paths.takeLast();
      const double libpng = libpngDecodeSeconds(paths, firstCore(setup.cores));
      const BurstResult burst = runBurst(
          setup, home, paths, warmUpPage, withWindow ? std::optional(display.name()) : std::nullopt,
          maps, kindName + (withWindow ? QStringLiteral("-window") : QStringLiteral("-offscreen")));
      const QString label =
          QStringLiteral("%1 %2 (%3 KB), %4")
              .arg(files)
              .arg(kindName.toUpper())
              .arg(totalBytes(paths) / qMax(1, files) / 1024)
              .arg(withWindow ? QStringLiteral("window") : QStringLiteral("offscreen"));
      std::printf("%-34s %7.2f %8.1f %8.1f %7.2f %7.2f %7.2f %5.0f%% %8.2f %6.2fx %8.1f %5d\n",
                  qUtf8Printable(label), burst.seconds, burst.startMB, burst.peakMB,
                  burst.cpu.total, burst.cpu.window, burst.cpu.rest(),
                  burst.cpu.rest() > 0 ? 100.0 * burst.cpu.window / burst.cpu.rest() : -1.0, libpng,
                  libpng > 0 ? burst.cpu.total / libpng : -1.0, burst.stallMs, burst.read);
      if (burst.reading > 0)
        std::printf("  (texts were being read during it: up to %d at once, from %.2f s on)\n",
                    burst.reading, burst.readingFrom);
      std::printf("  (peak a second after the last item, its texts being read: %.1f MB)\n",
                  burst.peakReadingMB);
      if (burst.seconds < 0)
        result = 2;
    }
  }
  std::printf("(share: the window's CPU as a part of the rest's; ratio: the app's CPU over the "
              "libpng decode's; stall: the longest the main thread kept input waiting; read: "
              "texts of the burst read before its last item; load average %.1f at the end)\n",
              loadAverage());

  if (memoryFiles > 0) {
    QStringList paths =
        burstPages(data + QStringLiteral("/small"), PageKind::small, memoryFiles + 1);
    if (paths.contains(QString()))
      return 1;
    const QString warmUpPage = paths.takeLast();
    const std::optional<QString> where = window ? std::optional(display.name()) : std::nullopt;
    Setup memorySetup = setup;
    memorySetup.cores = memoryCores;
    const MemoryResult memory = runMemory(memorySetup, paths, warmUpPage, where, maps);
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
