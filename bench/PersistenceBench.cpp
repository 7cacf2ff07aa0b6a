// Library store at library scale: imports N items (one transaction each) into a store file,
// then times the item lists, content-hash lookups, state changes, a job-queue drain and the
// retention purge and the opening of the filled store, and prints one line per operation.
//
//   bench_persistence [items]     default 20000
#include "PersistenceKit/JobRepository.h"
#include "PersistenceKit/ScreenshotRepository.h"

#include "QuorvaneCore/Uuid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace quorvane;

namespace {

// Prints one line of the table from a count and a time in nanoseconds: 2,000,000,000 ns over 20000
// calls reads 2000.0 ms and 100.0 us/op. A count of zero prints 0.0 per operation instead of
// dividing by it.
void row(const char *what, std::int64_t count, qint64 nanos) {
  const double totalMs = double(nanos) / 1e6;
  std::printf("%-36s %8lld  %10.1f ms  %9.1f us/op\n", what, static_cast<long long>(count), totalMs,
              count ? double(nanos) / 1e3 / double(count) : 0.0);
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  // Text that is not a number becomes 0, and the loops over the items then do nothing.
  const int items = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Library.store"));
  PersistenceStack stack(false, path);
  ScreenshotRepository repo(stack);
  JobRepository jobs(stack);
  QElapsedTimer timer;

  std::printf("%-36s %8s  %13s  %15s\n", "operation", "count", "total", "per op");
  QList<QUuid> ids;
  QList<QString> hashes;
  // Far enough back that a deletion date taken from it is older than the 30 days given to the
  // purge. The captures are a minute apart, so 20000 of them span about 14 days and stay in the
  // past.
  const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-400);
  timer.start();
  for (int i = 0; i < items; ++i) {
    // The index in hexadecimal, padded to 64 digits, gives each item a different hash without
    // reading a file: 255 becomes 62 zeros and ff.
    const QString hash = QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0'));
    const ScreenshotDraft draft{
        QStringLiteral("Shot %1.png").arg(i),
        QStringLiteral("/home/u/Desktop/Shot %1.png").arg(i),
        QStringLiteral("Originals/2025/01/%1.png").arg(uuidString(newUuid())),
        hash,
        400000,
        2560,
        1600,
        QStringLiteral("png"),
        base.addSecs(i * 60),
        QStringLiteral("Editor"),
        QStringLiteral("org.example.editor")};
    ids.append(repo.importScreenshot(draft).id);
    hashes.append(hash);
  }
  row("importScreenshot", items, timer.nsecsElapsed());

  timer.restart();
  // One item in seven is looked up; adding 6 before dividing rounds the count up to match, 2858
  // lookups for 20000 items.
  for (int i = 0; i < items; i += 7)
    repo.findByContentHash(hashes[i]);
  row("findByContentHash", (items + 6) / 7, timer.nsecsElapsed());

  timer.restart();
  const auto alive = repo.fetchAlive();
  row("fetchAlive (whole library)", alive.size(), timer.nsecsElapsed());

  timer.restart();
  const auto unorganized = repo.fetchUnorganized();
  row("fetchUnorganized", unorganized.size(), timer.nsecsElapsed());

  const int changes = std::min(items, 2000);
  timer.restart();
  for (int i = 0; i < changes; ++i)
    repo.setFavorite(ids[i], true);
  row("setFavorite", changes, timer.nsecsElapsed());

  timer.restart();
  for (int i = 0; i < changes; ++i)
    jobs.enqueue(ids[i], JobType::ocr);
  row("enqueue", changes, timer.nsecsElapsed());

  timer.restart();
  int drained = 0;
  // Ends when no pending job is left, so a job has to leave the pending state before the next
  // request. The count comes from what the queue hands out, not from the number enqueued.
  while (auto job = jobs.nextPending(JobType::ocr)) {
    jobs.markRunning(*job);
    jobs.markCompleted(*job);
    ++drained;
  }
  row("drain (next, running, completed)", drained, timer.nsecsElapsed());

  const int deleted = std::min(items, 2000);
  for (int i = 0; i < deleted; ++i)
    repo.update(ids[i], [&](ScreenshotItem &item) { item.deletedDate = base; });
  // Restarted after the deletion dates are written, so the figure holds the purge alone.
  timer.restart();
  const auto purge = repo.purgeExpired(30, QDateTime::currentDateTimeUtc());
  row("purgeExpired", purge.removedPaths.size(), timer.nsecsElapsed());

  // Opening checks the whole file for damage before anything writes to it.
  timer.restart();
  { PersistenceStack reopened(false, path); }
  row("open an existing store", 1, timer.nsecsElapsed());

  // The write-ahead log is added because committed rows can still be in it; a missing log counts
  // as 0.
  std::printf("store file: %.1f MiB for %d items\n",
              double(QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size()) /
                  (1024.0 * 1024.0),
              items - deleted);
  return 0;
}
