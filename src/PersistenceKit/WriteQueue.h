#pragma once

#include <QElapsedTimer>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

namespace quorvane {

class JournalSync;
class PersistenceStack;

// Writes kept off the store's lock while another program holds it. Each attempt waits at most
// attemptWait for the lock, so the thread the store lives on (the window's) goes on turning; a
// write refused as busy is tried again from the event loop, backing off, and fails with the
// store's error only once giveUpAfter has passed since it was asked. Writes land in the order
// they were asked: one that waits holds back those after it. Any other failure is answered at
// once.
class WriteQueue : public QObject {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds never = std::chrono::milliseconds::max();
  struct Timing {
    std::chrono::milliseconds attemptWait{25};
    std::chrono::milliseconds firstRetry{25};
    std::chrono::milliseconds longestRetry{250};
    std::chrono::milliseconds giveUpAfter{5000}; // `never`: work nobody waits on
  };
  // The write throws on failure.
  using Write = std::function<void()>;
  // Told null when the write was stored, else what it threw.
  using Done = std::function<void(std::exception_ptr failure)>;

  explicit WriteQueue(PersistenceStack &stack, QObject *parent = nullptr);
  // Writes still waiting are dropped unanswered (see finishPending).
  ~WriteQueue() override;

  void setTiming(const Timing &timing) { timing_ = timing; } // tests shorten it
  const Timing &timing() const { return timing_; }

  // Runs the write at once when none waits, and `done` before this returns, unless the store
  // is busy; else both later, after the writes asked before it.
  void run(Write write, Done done);
  // The same for a write that commits without waiting for the disk
  // (PersistenceStack::transactionSyncedLater): its journal is synced on a thread of its own,
  // and `done` is told once it reached the disk (or the sync's failure), so the window's thread
  // does not wait for the disk. Answers keep the order of the writes.
  void runSynced(Write write, Done done);
  // Whether a write waits for the store.
  bool waiting() const { return !queue_.empty(); }

  // For an owner that goes: each waiting write gets one last attempt, waiting as long as the
  // store's other writes do (once: after the store stayed busy the rest wait briefly); their
  // askers are not told, what a write threw goes to `failed`.
  void finishPending(const std::function<void(const std::exception &)> &failed);

signals:
  void waitingChanged();

private:
  struct Pending {
    Write write;
    Done done;
    bool synced = false;
    QElapsedTimer asked;
  };
  struct Answer {
    Done done;
    std::exception_ptr failure;
    QFuture<void> synced; // not valid: nothing to wait for
  };
  enum class Outcome { stored, failed, busy };
  void enqueue(Pending pending);
  Outcome attempt(Pending &pending, std::exception_ptr &failure);
  void drain();
  void retryLater();
  void answer(Answer answer);
  void deliverAnswers();

  PersistenceStack &stack_;
  Timing timing_;
  std::deque<Pending> queue_;
  QTimer retry_;
  std::chrono::milliseconds nextRetry_{0};
  bool draining_ = false;
  std::unique_ptr<JournalSync> journal_;
  std::deque<Answer> answers_; // behind a sync still under way
  QFutureWatcher<void> syncWatch_;
  bool delivering_ = false;
};

} // namespace quorvane
