#include "QuorvaneCore/HandOver.h"

#include "EventLoop.h"

#include <QThread>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace quorvane;
using quorvane::test::spinFuture;
using quorvane::test::spinUntil;

namespace {

// A future finished the way a worker thread finishes it, in its two steps, with the caller free
// to act between them: first the state says finished, then its continuation runs.
class TwoStepFinish : public QFutureInterface<int> {
public:
  TwoStepFinish() { reportStarted(); }
  void markFinished() { QFutureInterfaceBase::reportFinished(); }
  void runItsContinuation() { runContinuation(); }
};

} // namespace

TEST(HandOver, AContinuationAttachedAsAnotherThreadFinishesRunsOnceWithTheResult) {
  TwoStepFinish work;
  work.reportResult(42);
  work.markFinished();
  QObject context;
  auto runs = std::make_shared<int>(0);
  auto seen = std::make_shared<int>(0);
  // Attached straight to work.future() here, the continuation would run now and once more in
  // runItsContinuation(), with its promise already spent.
  const QFuture<void> after = handedOver(&context, work.future()).then([runs, seen](int value) {
    ++*runs;
    *seen = value;
  });
  work.runItsContinuation();
  ASSERT_TRUE(spinFuture(after));
  EXPECT_EQ(*runs, 1);
  EXPECT_EQ(*seen, 42);
}

TEST(HandOver, ResultFailureAndCancellationArriveOnTheContextsThread) {
  QObject context;
  QThreadPool pool;
  std::atomic<Qt::HANDLE> finishedOn{};

  QFuture<int> value = handedOver(&context, QtConcurrent::run(&pool, [] { return 7; }));
  value.then([&finishedOn](int) { finishedOn = QThread::currentThreadId(); });
  ASSERT_TRUE(spinFuture(value));
  EXPECT_FALSE(value.isCanceled());
  EXPECT_EQ(value.result(), 7);
  ASSERT_TRUE(spinUntil([&] { return finishedOn.load() != nullptr; }));
  EXPECT_EQ(finishedOn.load(), QThread::currentThreadId());

  auto failing = std::make_shared<QPromise<int>>();
  failing->start();
  QFuture<int> failed = handedOver(&context, failing->future());
  pool.start([failing] {
    failing->setException(std::make_exception_ptr(std::runtime_error("disk gone")));
    failing->finish();
  });
  ASSERT_TRUE(spinFuture(failed));
  EXPECT_THROW(failed.waitForFinished(), std::runtime_error);
  const QFuture<int> recovered = failed.onFailed([](const std::runtime_error &) { return -1; });
  ASSERT_TRUE(spinFuture(recovered));
  EXPECT_EQ(recovered.result(), -1);

  QFutureInterface<void> dropped;
  dropped.reportStarted();
  const QFuture<void> cancelled = handedOver(&context, dropped.future());
  dropped.reportCanceled();
  dropped.reportFinished();
  ASSERT_TRUE(spinFuture(cancelled));
  EXPECT_TRUE(cancelled.isCanceled());
}

TEST(HandOver, EndsCancelledWhenTheContextGoesFirst) {
  QFutureInterface<int> pending;
  pending.reportStarted();
  QFuture<int> handed;
  {
    QObject context;
    handed = handedOver(&context, pending.future());
  }
  EXPECT_TRUE(handed.isFinished());
  EXPECT_TRUE(handed.isCanceled());
  pending.reportResult(1);
  pending.reportFinished(); // nothing is left to hear it
}
