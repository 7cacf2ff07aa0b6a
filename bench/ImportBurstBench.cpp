// Measures what a user waits for: 2880 × 1800 PNG screenshots moved into a watched folder at
// once (a burst) until the last one is an item, and the first-run import of screenshots already
// in the folder until the last one is an item. Both run through the import coordinator as the
// application builds it: the real folder watcher, stable-file wait and import pipeline; no text
// recognition. Prints seconds, files per second and the peak resident memory of each run
// (VmHWM, reset after the files were made).
// With --ocr-files K, K of the screenshots are moved in at once again, now with the service hub
// and its real text recognition behind the coordinator (as the application wires them), until
// every item's text is stored; beside it, K × one screen's recognition CPU time (measured in the
// same run, model loaded) divided by the usable cores: the time a perfect spread would take.
//
//   bench_import_burst [--files N] [--existing M] [--ocr-files K] [--data DIR] [--alpha]
//
// The screenshots are made once into DIR (kept between runs; a temporary folder without it).
// --alpha makes them window captures with a transparent shadow margin (PNG with alpha).

#include "BenchMemory.h"
#include "BenchScreenshot.h"
#include "OCRKit/OCREngine.h"
#include "PersistenceKit/PersistenceStack.h"
#include "Platform/FrontmostApp.h"
#include "Platform/ScreenshotDestination.h"
#include "Platform/ScreenshotLocation.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/ImportCoordinator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <thread>
#include <unistd.h>

using namespace quorvane;
using bench::resetPeak;
using bench::statusKiB;

namespace {

struct NoFrontmost : FrontmostAppProvider {
  std::optional<FrontmostApplication> frontmost() override { return std::nullopt; }
};

// The screenshots 0 … count-1 in `folder`, made where missing.
QStringList screenshots(const QString &folder, int count, bool alpha) {
  QDir().mkpath(folder);
  QList<int> indexes;
  for (int i = 0; i < count; ++i)
    indexes << i;
  return QtConcurrent::blockingMapped<QStringList>(indexes, [&](int i) {
    const QString name = QStringLiteral("Screenshot %1.png").arg(i, 4, 10, QLatin1Char('0'));
    const QString path = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
      return path;
    const QString partial = folder + QStringLiteral("/.partial-") + name;
    const QImage image = alpha ? bench::windowScreenshot(i) : bench::screenshot(i);
    return image.save(partial, "PNG") && QFile::rename(partial, path) ? path : QString();
  });
}

// A hard link made beside the folder and renamed in: each file appears whole.
bool place(const QString &source, const QString &folder, const QString &staging) {
  const QString name = QFileInfo(source).fileName();
  const QString staged = staging + QLatin1Char('/') + name;
  return ::link(QFile::encodeName(source).constData(), QFile::encodeName(staged).constData()) ==
             0 &&
         QFile::rename(staged, folder + QLatin1Char('/') + name);
}

struct Result {
  double seconds = 0;
  qint64 peakKiB = 0;
  int imported = 0;
  int other = 0;
};

struct Setup {
  explicit Setup(const QString &root) : root(root) {
    QDir().mkpath(root + QStringLiteral("/store"));
    QDir().mkpath(visible());
    QDir().mkpath(root + QStringLiteral("/home/Pictures"));
    QDir().mkpath(staging());
    stack =
        std::make_unique<PersistenceStack>(false, root + QStringLiteral("/store/Library.store"));
  }
  QString visible() const { return root + QStringLiteral("/home/Desktop/Quorvane"); }
  QString staging() const { return root + QStringLiteral("/home/Desktop/staging"); }

  std::unique_ptr<ImportCoordinator> coordinator() {
    ScreenshotLocation::Environment env;
    env.home = root + QStringLiteral("/home");
    env.configHome = root + QStringLiteral("/home/.config");
    env.pictures = root + QStringLiteral("/home/Pictures");
    env.currentDesktop = QStringLiteral("XFCE");
    ImportCoordinator::Options options;
    options.libraryRoot = root + QStringLiteral("/library");
    options.visibleFolderRoot = visible();
    options.screenshotLocation = std::make_shared<ScreenshotLocation>(env);
    options.frontmostApp = std::make_shared<NoFrontmost>();
    options.destination = ScreenshotDestination(env);
    return std::make_unique<ImportCoordinator>(*stack, std::move(options));
  }

  QString root;
  std::unique_ptr<PersistenceStack> stack;
};

// Every file moved into the watched folder at once; done when each one's handling ended.
Result burst(const QStringList &files, const QString &root) {
  Result result;
  Setup setup(root);
  auto coordinator = setup.coordinator();
  QEventLoop loop;
  QObject::connect(coordinator.get(), &ImportCoordinator::candidateHandled, &loop,
                   [&](const QString &, const ImportPipeline::Outcome &outcome) {
                     if (outcome.kind == ImportPipeline::Outcome::Kind::imported)
                       ++result.imported;
                     else {
                       ++result.other;
                       std::fprintf(stderr, "not imported: %s\n",
                                    qUtf8Printable(outcome.reason.logText()));
                     }
                     if (result.imported + result.other == files.size())
                       loop.quit();
                   });
  resetPeak();
  QElapsedTimer wall;
  wall.start();
  for (const QString &file : files)
    if (!place(file, setup.visible(), setup.staging()))
      std::fprintf(stderr, "could not drop %s\n", qUtf8Printable(file));
  loop.exec();
  result.seconds = wall.nsecsElapsed() / 1e9;
  result.peakKiB = statusKiB("VmHWM:");
  return result;
}

// The files are in the folder before the first start; the first-run import takes them all.
Result firstRun(const QStringList &files, const QString &root) {
  Result result;
  Setup setup(root);
  for (const QString &file : files)
    if (!place(file, setup.visible(), setup.staging()))
      std::fprintf(stderr, "could not place %s\n", qUtf8Printable(file));
  auto coordinator = setup.coordinator();
  resetPeak();
  QElapsedTimer wall;
  wall.start();
  QFuture<void> done = coordinator->importExistingScreenshots(int(files.size()));
  QEventLoop loop;
  done.then(&loop, [&] { loop.quit(); });
  loop.exec();
  result.seconds = wall.nsecsElapsed() / 1e9;
  result.peakKiB = statusKiB("VmHWM:");
  result.imported = int(coordinator->sessionImportCount());
  result.other = int(files.size()) - result.imported;
  return result;
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + now.tv_nsec / 1e9;
}

// One screen's recognition CPU time: the mean over a few screens read one after another on a
// thread whose recogniser is already loaded. The thread ends after, and its recogniser with it.
double oneScreenCpuSeconds(const QStringList &files) {
  constexpr int screens = 3;
  double seconds = 0;
  std::thread reader([&] {
    const QStringList languages{QStringLiteral("en")};
    OCREngine::recognize(files.first(), languages); // loads the model
    const double start = threadCpuSeconds();
    for (int i = 0; i < screens; ++i)
      OCREngine::recognize(files[i % files.size()], languages);
    seconds = (threadCpuSeconds() - start) / screens;
  });
  reader.join();
  return seconds;
}

// A burst into the watched folder with the hub behind the coordinator: done when every item's
// text was stored.
Result burstWithText(const QStringList &files, const QString &root, int &workers,
                     double &importSeconds) {
  Result result;
  Setup setup(root);
  auto coordinator = setup.coordinator();
  AppServices::Options options;
  options.libraryRoot = root + QStringLiteral("/library");
  options.cachesRoot = root + QStringLiteral("/caches");
  AppServices hub(*setup.stack, std::move(options));
  QElapsedTimer wall;
  workers = hub.ocr().workers();
  QEventLoop loop;
  int read = 0;
  coordinator->onImported = [&](const QUuid &id) {
    // What the application does with each new item.
    const QList<ScreenshotItem> found = hub.items({id});
    if (!found.isEmpty())
      hub.searchUpkeep().reindexSoon(found.first());
    hub.ocr().kick(false);
  };
  QObject::connect(coordinator.get(), &ImportCoordinator::candidateHandled, &loop,
                   [&](const QString &, const ImportPipeline::Outcome &outcome) {
                     if (outcome.kind == ImportPipeline::Outcome::Kind::imported)
                       ++result.imported;
                     else {
                       ++result.other;
                       std::fprintf(stderr, "not imported: %s\n",
                                    qUtf8Printable(outcome.reason.logText()));
                     }
                     if (result.imported + result.other == files.size())
                       importSeconds = wall.nsecsElapsed() / 1e9;
                   });
  const auto stored = hub.ocr().onProcessed;
  hub.ocr().onProcessed = [&](const ScreenshotItem &item) {
    if (++read + result.other == files.size())
      result.seconds = wall.nsecsElapsed() / 1e9;
    return stored(item);
  };
  hub.ocr().onDrainComplete = [&, drained = hub.ocr().onDrainComplete] {
    drained();
    if (read + result.other == files.size())
      loop.quit();
  };
  resetPeak();
  wall.start();
  for (const QString &file : files)
    if (!place(file, setup.visible(), setup.staging()))
      std::fprintf(stderr, "could not drop %s\n", qUtf8Printable(file));
  loop.exec();
  result.peakKiB = statusKiB("VmHWM:");
  result.other += result.imported - read; // imported but without text
  return result;
}

} // namespace

int main(int argc, char **argv) {
  QTemporaryDir work;
  if (!work.isValid())
    return 1;
  // The coordinator keeps a scan marker in the user's settings: a private home for this run.
  qputenv("HOME", QFile::encodeName(work.filePath(QStringLiteral("home"))));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.filePath(QStringLiteral("config"))));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("QuorvaneBench"));
  // One info line per file would dominate the output.
  QLoggingCategory::setFilterRules(QStringLiteral("com.quorvane.*.info=false"));
  int burstCount = 100;
  int existingCount = 1000;
  int ocrCount = 0;
  QString data = work.filePath(QStringLiteral("made"));
  const QStringList arguments = app.arguments();
  const bool alpha = arguments.contains(QStringLiteral("--alpha"));
  for (int i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("--files"))
      burstCount = arguments[i + 1].toInt();
    else if (arguments[i] == QLatin1String("--existing"))
      existingCount = arguments[i + 1].toInt();
    else if (arguments[i] == QLatin1String("--ocr-files"))
      ocrCount = arguments[i + 1].toInt();
    else if (arguments[i] == QLatin1String("--data"))
      data = arguments[i + 1];
  }

  QElapsedTimer making;
  making.start();
  const QStringList files =
      screenshots(data, std::max({burstCount, existingCount, ocrCount}), alpha);
  if (files.contains(QString()))
    return 1;
  std::printf("%lld PNG screenshots of 2880 x 1800%s ready in %.1f s (%s)\n",
              qlonglong(files.size()), alpha ? " with alpha" : "", making.elapsed() / 1000.0,
              qUtf8Printable(data));
  std::printf(
      "Real watcher, stable-file wait and pipeline; text recognition only in the run that reads "
      "the text; %d CPUs usable\n\n",
      QThread::idealThreadCount());
  std::printf("%-34s %6s %9s %10s %14s %9s\n", "run", "files", "seconds", "files/s",
              "peak RSS (MB)", "failures");
  int failures = 0;
  const auto report = [&](const char *label, int count, const Result &r) {
    std::printf("%-34s %6d %9.2f %10.1f %14.1f %9d\n", label, count, r.seconds, count / r.seconds,
                r.peakKiB / 1024.0, r.other);
    std::fflush(stdout);
    failures += r.other + (count - r.imported - r.other);
  };
  if (burstCount > 0)
    report("burst into a watched folder", burstCount,
           burst(files.mid(0, burstCount), work.filePath(QStringLiteral("burst"))));
  if (existingCount > 0)
    report("first-run import", existingCount,
           firstRun(files.mid(0, existingCount), work.filePath(QStringLiteral("first-run"))));
  if (ocrCount > 0) {
    const QStringList burstFiles = files.mid(0, ocrCount);
    const double cpu = oneScreenCpuSeconds(burstFiles);
    int workers = 0;
    double importSeconds = 0;
    report("burst with text read, all items", ocrCount,
           burstWithText(burstFiles, work.filePath(QStringLiteral("burst-ocr")), workers,
                         importSeconds));
    const int cores = QThread::idealThreadCount();
    std::printf("\none screen's text recognition CPU time %.3f s; %d x that / %d cores = %.2f s; "
                "%d recognition workers; every item in after %.2f s of it\n",
                cpu, ocrCount, cores, ocrCount * cpu / cores, workers, importSeconds);
  }
  return failures == 0 ? 0 : 2;
}
