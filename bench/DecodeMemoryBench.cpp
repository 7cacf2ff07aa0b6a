// Memory of thumbnailing very large pictures at once, as a burst of imports does: N RGBA PNGs
// (default eight of 10000 x 6000) are thumbnailed on a pool of threads (default eight, the
// import's background steps). Prints the peak resident memory above the start (VmHWM, reset
// after the pictures were written), the most the decode budget let in at once, and the
// resident memory when the work is done, before and after handing freed heap back.
//
//   bench_decode_memory [--files N] [--width W] [--height H] [--threads T] [--budget MiB]
//
// --budget sets the decode budget (a very large one shows the work without a bound).
//
// One Release run on the shared 8-core machine (eight 10000 x 6000 pictures, eight threads):
// with the default 512 MiB budget the peak was 274 MiB resident (+235 over the start, one
// picture at a time) in 60 s; with no bound (--budget 100000) 1794 MiB (+1755) in 37 s. Both
// were back at 43-47 MiB when done, before and after malloc_trim.

#include "BenchMemory.h"
#include "LibraryKit/DecodeBudget.h"
#include "LibraryKit/ThumbnailGenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>

#include <cstdio>

using namespace quorvane;
using bench::resetPeak;
using bench::statusKiB;

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  int files = 8, width = 10000, height = 6000, threads = 8;
  qint64 budgetMiB = DecodeBudget::defaultBytes / (1024 * 1024);
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    const QString key = args[i];
    const qint64 value = args[i + 1].toLongLong();
    if (key == "--files")
      files = int(value);
    else if (key == "--width")
      width = int(value);
    else if (key == "--height")
      height = int(value);
    else if (key == "--threads")
      threads = int(value);
    else if (key == "--budget")
      budgetMiB = value;
  }
  DecodeBudget::shared().setCapacity(budgetMiB * 1024 * 1024);

  QTemporaryDir folder;
  QStringList sources;
  for (int i = 0; i < files; ++i) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(10 + (i * 29) % 230, 90, 200 - (i * 13) % 180, 220));
    const QString path = folder.filePath(QStringLiteral("large-%1.png").arg(i));
    if (!image.save(path)) {
      std::fprintf(stderr, "could not write %s\n", qPrintable(path));
      return 1;
    }
  }
  for (int i = 0; i < files; ++i)
    sources << folder.filePath(QStringLiteral("large-%1.png").arg(i));

  resetPeak();
  DecodeBudget::shared().resetPeak();
  const qint64 startKiB = statusKiB("VmRSS:");
  QThreadPool pool;
  pool.setMaxThreadCount(threads);
  QElapsedTimer timer;
  timer.start();
  QList<QFuture<void>> runs;
  for (int i = 0; i < files; ++i)
    runs.append(QtConcurrent::run(&pool, [&, i] {
      ThumbnailGenerator::generate(sources[i], folder.filePath(QStringLiteral("t%1.jpg").arg(i)),
                                   512);
    }));
  for (QFuture<void> &run : runs)
    run.waitForFinished();
  const double seconds = timer.elapsed() / 1000.0;
  const qint64 peakKiB = statusKiB("VmHWM:");
  const qint64 doneKiB = statusKiB("VmRSS:");
  malloc_trim(0);
  const qint64 trimmedKiB = statusKiB("VmRSS:");

  std::printf("%d pictures of %d x %d on %d threads, decode budget %lld MiB: %.1f s\n", files,
              width, height, threads, budgetMiB, seconds);
  std::printf("  resident at start        %8lld MiB\n", startKiB / 1024);
  std::printf("  peak resident            %8lld MiB (+%lld)\n", peakKiB / 1024,
              (peakKiB - startKiB) / 1024);
  std::printf("  most let in at once      %8lld MiB (estimated)\n",
              DecodeBudget::shared().peakInFlight() / (1024 * 1024));
  std::printf("  resident when done       %8lld MiB\n", doneKiB / 1024);
  std::printf("  after malloc_trim        %8lld MiB\n", trimmedKiB / 1024);
  return 0;
}
