/*
 * Checks that concurrent work stays within a byte budget: a lease is acquired before the work,
 * counted in flight while it lives, and remembered in a peak. One test uses a private budget and
 * plain sleeps, the other runs real thumbnails and a full decode against the process-wide one,
 * which a scoped guard resizes and restores.
 */
#include "LibraryKit/DecodeBudget.h"
#include "LibraryKit/ImageSource.h"
#include "LibraryKit/ThumbnailGenerator.h"

#include "TempHome.h"

#include <QImage>
#include <QThreadPool>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <atomic>

using namespace quorvane;

namespace {

// Sets the shared budget for one test and puts it back.
struct SharedBudget {
  // The old capacity is saved before it is replaced. The peak is reset because earlier use of the
  // shared budget would otherwise show in it.
  explicit SharedBudget(qint64 bytes) : saved(DecodeBudget::shared().capacity()) {
    DecodeBudget::shared().setCapacity(bytes);
    DecodeBudget::shared().resetPeak();
  }
  ~SharedBudget() { DecodeBudget::shared().setCapacity(saved); }
  qint64 saved;
};

} // namespace

TEST(DecodeBudget, HoldersNeverExceedTheBudgetAndAnOversizedRequestRunsAlone) {
  DecodeBudget budget(100);
  std::atomic<qint64> over{0};
  std::atomic<int> alone{0};
  QThreadPool pool;
  pool.setMaxThreadCount(8);
  const QList<qint64> sizes = {10, 60, 30, 90, 150, 45, 5, 70, 100, 20, 150, 33};
  QList<QFuture<void>> runs;
  for (int round = 0; round < 4; ++round)
    for (const qint64 size : sizes)
      runs.append(QtConcurrent::run(&pool, [&, size] {
        const DecodeBudget::Lease lease = budget.acquire(size);
        // Read while the lease is held, so the sum includes this job's own size: a 150 request
        // running alone sees exactly 150.
        const qint64 now = budget.inFlight();
        if (size > 100 && now != size)
          ++alone; // counts failures: an oversized request shared the budget
        if (size <= 100 && now > 100)
          ++over;
        // Holding the lease a moment makes the eight threads compete for the budget.
        QThread::usleep(200);
      }));
  for (QFuture<void> &run : runs)
    run.waitForFinished();
  EXPECT_EQ(over.load(), 0);
  EXPECT_EQ(alone.load(), 0);
  EXPECT_EQ(budget.inFlight(), 0);
  // The oversized request counts in full, not cut down to the capacity of 100.
  EXPECT_EQ(budget.peakInFlight(), 150);
  EXPECT_EQ(DecodeBudget::estimateFor(QSize(10000, 6000)), qint64(320'000'000));
}

TEST(DecodeBudget, LargePicturesAreThumbnailedOneBudgetAtATime) {
  test::TempHome temp;
  // Two large RGBA pictures; a budget that holds one of them, not two.
  QStringList files;
  for (int i = 0; i < 2; ++i) {
    QImage image(3000, 2000, QImage::Format_ARGB32);
    image.fill(QColor(20 + 100 * i, 80, 160, 200));
    const QString path = temp.path(QStringLiteral("large-%1.png").arg(i));
    ASSERT_TRUE(image.save(path));
    files << path;
  }
  const qint64 one = DecodeBudget::estimateFor(QSize(3000, 2000));
  SharedBudget budget(one + one / 2);

  QThreadPool pool;
  pool.setMaxThreadCount(6);
  QList<QFuture<bool>> runs;
  for (int i = 0; i < 6; ++i) {
    const QString source = files[i % 2];
    const QString target = temp.path(QStringLiteral("thumb-%1.jpg").arg(i));
    runs.append(QtConcurrent::run(&pool, [source, target] {
      try {
        ThumbnailGenerator::generate(source, target, 512);
        // The longer side becomes 512, and 2000 * 512 / 3000 gives 341.
        return QImage(target).size() == QSize(512, 341);
      } catch (...) {
        return false;
      }
    }));
  }
  for (QFuture<bool> &run : runs)
    EXPECT_TRUE(run.result());
  // Without this lower bound, a generator that bypassed the budget would pass with a peak of 0.
  EXPECT_GE(DecodeBudget::shared().peakInFlight(), one);
  EXPECT_LE(DecodeBudget::shared().peakInFlight(), DecodeBudget::shared().capacity());
  EXPECT_EQ(DecodeBudget::shared().inFlight(), 0);

  // The text reader's full decode goes through the same budget.
  DecodeBudget::shared().resetPeak();
  const auto full = ImageSource::decodeScaled(files[0], 0, false);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->size(), QSize(3000, 2000));
  EXPECT_EQ(DecodeBudget::shared().peakInFlight(), one);
}
