// Measures the import pipeline end to end without text recognition: generated 2880 × 1800 PNG
// screenshots are dropped (renamed) into a watched folder; the folder watcher reports them and
// each is imported (stable-file wait with the real timings, inspection, hash, verified copy,
// thumbnail, difference hash, item with its OCR job, filing into the visible folder). Prints
// files per second from the first drop to the last outcome, and the peak resident memory of the
// import (VmHWM, reset after the files were generated).
//
// Two ways of feeding the pipeline: one candidate at a time (how a watcher's consumer hands
// them over) and every candidate at once.
//
//   bench_import_pipeline [--files N] [--mode serial|parallel|both]

#include "BenchMemory.h"
#include "BenchScreenshot.h"
#include "CaptureKit/FolderWatcher.h"
#include "CaptureKit/PipelineStableWait.h"
#include "CaptureKit/StableFileDetector.h"
#include "LibraryKit/ImportPipeline.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>

#include <cstdio>
#include <deque>
#include <malloc.h>
#include <unistd.h>

using namespace quorvane;
using bench::resetPeak;
using bench::screenshot;
using bench::statusKiB;

namespace {

struct Result {
  double seconds = 0;
  qint64 startKiB = 0;
  qint64 peakKiB = 0;
  int imported = 0;
  int other = 0;
};

Result run(const QStringList &sources, const QString &folder, bool oneAtATime) {
  Result result;
  QDir().mkpath(folder + QStringLiteral("/library"));
  QDir().mkpath(folder + QStringLiteral("/drop"));
  {
    PersistenceStack stack(false, folder + QStringLiteral("/Library.store"));
    ImportPipeline pipeline(LibraryStore(folder + QStringLiteral("/library")), stack,
                            VisibleLibraryFolder(folder + QStringLiteral("/visible")),
                            capturedFileWait());
    FolderWatcher watcher(folder + QStringLiteral("/drop"), {QStringLiteral("png")}, {}, false);

    QEventLoop loop;
    std::deque<QString> queue;
    bool busy = false;
    int done = 0;
    const int total = int(sources.size());
    std::function<void(const QString &)> handle;
    const auto next = [&] {
      if (busy || queue.empty())
        return;
      const QString path = queue.front();
      queue.pop_front();
      busy = oneAtATime;
      handle(path);
    };
    handle = [&](const QString &path) {
      pipeline.process(path).then(&pipeline, [&](ImportPipeline::Outcome outcome) {
        if (outcome.kind == ImportPipeline::Outcome::Kind::imported)
          ++result.imported;
        else {
          ++result.other;
          std::fprintf(stderr, "not imported: %s\n", qUtf8Printable(outcome.reason.logText()));
        }
        busy = false;
        if (++done == total)
          loop.quit();
        next();
      });
    };
    QObject::connect(&watcher, &FolderWatcher::fileFound, &pipeline, [&](const QString &path) {
      queue.push_back(path);
      next();
    });

    watcher.start(QDateTime::fromSecsSinceEpoch(0));
    resetPeak();
    result.startKiB = statusKiB("VmRSS:");
    QElapsedTimer wall;
    wall.start();
    for (const QString &source : sources) {
      const QString dropped = folder + QStringLiteral("/drop/") + QFileInfo(source).fileName();
      // A hard link made elsewhere and renamed in: the file appears whole, as a finished save.
      const QString staged = folder + QStringLiteral("/") + QFileInfo(source).fileName();
      if (::link(QFile::encodeName(source).constData(), QFile::encodeName(staged).constData()) !=
              0 ||
          !QFile::rename(staged, dropped))
        std::fprintf(stderr, "could not drop %s\n", qUtf8Printable(source));
    }
    loop.exec();
    result.seconds = wall.nsecsElapsed() / 1e9;
    result.peakKiB = statusKiB("VmHWM:");
    watcher.stop();
  }
  return result;
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // One info line per file would dominate the output.
  QLoggingCategory::setFilterRules(QStringLiteral("com.quorvane.app.*.info=false"));
  int count = 500;
  QString mode = QStringLiteral("both");
  const QStringList arguments = app.arguments();
  for (int i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("--files"))
      count = arguments[i + 1].toInt();
    else if (arguments[i] == QLatin1String("--mode"))
      mode = arguments[i + 1];
  }

  QTemporaryDir work;
  if (!work.isValid())
    return 1;
  QDir().mkpath(work.filePath(QStringLiteral("made")));
  QElapsedTimer making;
  making.start();
  QList<int> indexes;
  for (int i = 0; i < count; ++i)
    indexes << i;
  const QStringList files = QtConcurrent::blockingMapped<QStringList>(indexes, [&](int i) {
    const QString path =
        work.filePath(QStringLiteral("made/Screenshot %1.png").arg(i, 3, 10, QLatin1Char('0')));
    return screenshot(i).save(path, "PNG") ? path : QString();
  });
  if (files.contains(QString()))
    return 1;
  qint64 bytes = 0;
  for (const QString &file : files)
    bytes += QFileInfo(file).size();
  std::printf("Generated %d PNG screenshots of 2880 x 1800 (%.1f MB) in %.1f s\n", count,
              bytes / 1e6, making.elapsed() / 1000.0);
  // The hard links renamed in are whole and older than the minimum age: the stable-file check
  // passes at its first reading.
  std::printf("Stable-file check as the app's (poll 0.3 s, minimum age 0.5 s), passed at its "
              "first reading by the whole, older files renamed in; no text recognition\n\n");

  std::printf("%-26s %8s %12s %14s %14s %9s\n", "run", "files/s", "ms per file", "RSS start (MB)",
              "peak RSS (MB)", "failures");
  int failures = 0;
  const auto report = [&](const char *label, const Result &r) {
    std::printf("%-26s %8.1f %12.1f %14.1f %14.1f %9d\n", label, count / r.seconds,
                r.seconds * 1000 / count, r.startKiB / 1024.0, r.peakKiB / 1024.0, r.other);
    failures += r.other + (count - r.imported - r.other);
  };
  if (mode != QLatin1String("parallel"))
    report("one candidate at a time", run(files, work.filePath(QStringLiteral("serial")), true));
  if (mode != QLatin1String("serial"))
    report("every candidate at once", run(files, work.filePath(QStringLiteral("parallel")), false));
  return failures == 0 ? 0 : 2;
}
