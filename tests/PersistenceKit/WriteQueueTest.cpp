#include "PersistenceKit/WriteQueue.h"
#include "PersistenceKit/JournalSync.h"
#include "PersistenceKit/PersistenceStack.h"

#include "EventLoop.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

class WriteQueueTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    QDir().mkpath(temp.path(QStringLiteral("store")));
    stack = std::make_unique<PersistenceStack>(false, storePath());
    stack->transaction([&] { stack->database().exec(QStringLiteral("CREATE TABLE noted (n)")); });
    queue = std::make_unique<WriteQueue>(*stack);
  }
  QString storePath() const { return temp.path(QStringLiteral("store/Library.store")); }

  // A write of `n` that commits without waiting for the disk, as the imports' writes do.
  WriteQueue::Write note(int n) {
    return [this, n] {
      stack->transactionSyncedLater(
          [&] { stack->database().exec(QStringLiteral("INSERT INTO noted VALUES (%1)").arg(n)); });
    };
  }
  std::int64_t noted() {
    auto count = stack->database().prepare(QStringLiteral("SELECT COUNT(*) FROM noted"));
    count.step();
    return count.int64(0);
  }

  std::unique_ptr<PersistenceStack> stack;
  std::unique_ptr<WriteQueue> queue;
};

// The journal's sync runs elsewhere: the commits are there at once, and the answers, synced or
// not, come in the order the writes were asked.
TEST_F(WriteQueueTest, SyncedAndPlainWritesAreAnsweredInTheOrderAsked) {
  QList<int> answered;
  const auto answer = [&](int n) {
    return [&answered, n](std::exception_ptr failure) {
      EXPECT_FALSE(failure);
      answered << n;
    };
  };
  for (int n = 0; n < 12; ++n) {
    if (n % 3 == 2)
      queue->run(note(n), answer(n));
    else
      queue->runSynced(note(n), answer(n));
  }
  EXPECT_EQ(noted(), 12);

  ASSERT_TRUE(test::spinUntil([&] { return answered.size() == 12; }));
  EXPECT_EQ(answered, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// A journal the system cannot sync (here a name that cannot be opened) is told as such, after the
// commit that stays in the store; the writes after it are answered as usual.
TEST_F(WriteQueueTest, AJournalThatCannotBeSyncedIsToldAndTheWritesAfterGoOn) {
  queue->runSynced(note(1), {});
  const QString journal = storePath() + QStringLiteral("-wal");
  ASSERT_TRUE(QFile::exists(journal));
  // The store keeps writing to the file it has open; the name now loops.
  ASSERT_TRUE(QFile::rename(journal, journal + QStringLiteral(".moved")));
  ASSERT_TRUE(QFile::link(journal, journal));

  std::exception_ptr told;
  bool answered = false;
  bool nextAnswered = false;
  queue->runSynced(note(2), [&](std::exception_ptr failure) {
    told = failure;
    answered = true;
  });
  queue->run(note(3), [&](std::exception_ptr failure) {
    EXPECT_TRUE(answered);
    EXPECT_FALSE(failure);
    nextAnswered = true;
  });
  EXPECT_EQ(noted(), 3);
  ASSERT_TRUE(test::spinUntil([&] { return nextAnswered; }));
  ASSERT_TRUE(told);
  EXPECT_THROW(std::rethrow_exception(told), JournalSyncError);

  QFile::remove(journal);
  ASSERT_TRUE(QFile::rename(journal + QStringLiteral(".moved"), journal));
}

} // namespace
