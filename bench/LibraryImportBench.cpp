// Measures the library work done per imported screenshot: SHA-256 of the source, the verified
// copy into the managed library, the JPEG thumbnail and the difference hash of the copy, on
// generated 2880 × 1800 PNG screenshots. Prints files per second and peak memory, once one
// file at a time and once with several files in flight.
//
//   bench_library_import [--files N] [--threads N]

#include "BenchScreenshot.h"
#include "LibraryKit/FileHasher.h"
#include "LibraryKit/LibraryStore.h"
#include "LibraryKit/PerceptualHash.h"
#include "LibraryKit/ThumbnailGenerator.h"
#include "QuorvaneCore/Uuid.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <atomic>
#include <cstdio>

using namespace quorvane;
using bench::screenshot;

namespace {

qint64 peakResidentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').first().toLongLong();
  }
  return -1;
}

// Starts a new peak-memory measurement from the current resident size.
void resetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly))
    clear.write("5");
}

struct StepTimes {
  std::atomic<qint64> hash{0}, copy{0}, thumbnail{0}, dhash{0};
};

bool importOne(const LibraryStore &store, const QString &source, StepTimes &times) {
  QElapsedTimer timer;
  timer.start();
  const QString hash = FileHasher::sha256(source);
  times.hash += timer.nsecsElapsed();

  const QUuid id = newUuid();
  const QString relative =
      store.originalDestination(id, QDateTime::currentDateTimeUtc(), QStringLiteral("png"));
  timer.restart();
  store.copyInVerified(source, relative, hash);
  times.copy += timer.nsecsElapsed();

  timer.restart();
  ThumbnailGenerator::generate(store.absoluteURL(relative),
                               store.absoluteURL(store.thumbnailDestination(id)),
                               ThumbnailGenerator::maxPixelSize);
  times.thumbnail += timer.nsecsElapsed();

  timer.restart();
  const auto dhash = PerceptualHash::dHash(store.absoluteURL(relative));
  times.dhash += timer.nsecsElapsed();
  return dhash.has_value();
}

struct Result {
  double seconds = 0;
  qint64 peakKiB = 0;
  int failures = 0;
};

Result run(const QStringList &files, const QString &root, int threads, StepTimes &times) {
  const LibraryStore store(root);
  std::atomic<int> failures{0};
  resetPeak();
  QElapsedTimer wall;
  wall.start();
  auto work = [&](const QString &file) {
    try {
      if (!importOne(store, file, times))
        ++failures;
    } catch (const std::exception &error) {
      std::fprintf(stderr, "%s\n", error.what());
      ++failures;
    }
  };
  if (threads <= 1) {
    for (const QString &file : files)
      work(file);
  } else {
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    QtConcurrent::blockingMap(&pool, files, work);
  }
  return {wall.nsecsElapsed() / 1e9, peakResidentKiB(), failures.load()};
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  int count = 100;
  int threads = 2;
  const QStringList arguments = app.arguments();
  for (int i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("--files"))
      count = arguments[i + 1].toInt();
    else if (arguments[i] == QLatin1String("--threads"))
      threads = arguments[i + 1].toInt();
  }

  QTemporaryDir work;
  if (!work.isValid())
    return 1;
  QDir().mkpath(work.filePath(QStringLiteral("incoming")));
  QElapsedTimer making;
  making.start();
  QStringList files;
  qint64 bytes = 0;
  for (int i = 0; i < count; ++i) {
    const QString path =
        work.filePath(QStringLiteral("incoming/Screenshot %1.png").arg(i, 3, 10, QLatin1Char('0')));
    if (!screenshot(i).save(path, "PNG"))
      return 1;
    bytes += QFileInfo(path).size();
    files << path;
  }
  std::printf("Generated %d PNG screenshots of 2880 x 1800 (%.1f MB) in %.1f s\n\n", count,
              bytes / 1e6, making.elapsed() / 1000.0);

  std::printf("%-34s %10s %12s %14s %9s\n", "run", "files/s", "ms per file", "peak RSS (MB)",
              "failures");
  StepTimes serialTimes;
  const Result serial = run(files, work.filePath(QStringLiteral("library-serial")), 1, serialTimes);
  std::printf("%-34s %10.1f %12.1f %14.1f %9d\n", "one file at a time", count / serial.seconds,
              serial.seconds * 1000 / count, serial.peakKiB / 1024.0, serial.failures);
  StepTimes parallelTimes;
  const Result parallel =
      run(files, work.filePath(QStringLiteral("library-parallel")), threads, parallelTimes);
  const QByteArray label = QStringLiteral("%1 files in flight").arg(threads).toUtf8();
  std::printf("%-34s %10.1f %12.1f %14.1f %9d\n", label.constData(), count / parallel.seconds,
              parallel.seconds * 1000 / count, parallel.peakKiB / 1024.0, parallel.failures);

  std::printf("\nMean time per step, one file at a time (ms):\n");
  std::printf("  %-28s %8.2f\n", "SHA-256 of the source", serialTimes.hash / 1e6 / count);
  std::printf("  %-28s %8.2f\n", "verified copy", serialTimes.copy / 1e6 / count);
  std::printf("  %-28s %8.2f\n", "thumbnail", serialTimes.thumbnail / 1e6 / count);
  std::printf("  %-28s %8.2f\n", "difference hash", serialTimes.dhash / 1e6 / count);
  return serial.failures + parallel.failures == 0 ? 0 : 2;
}
