#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <exception>
#include <functional>

namespace quorvane {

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
    QElapsedTimer asked;
  };
  enum class Outcome { stored, failed, busy };
  Outcome attempt(Pending &pending, std::exception_ptr &failure);
  void drain();
  void retryLater();

  PersistenceStack &stack_;
  Timing timing_;
  std::deque<Pending> queue_;
  QTimer retry_;
  std::chrono::milliseconds nextRetry_{0};
  bool draining_ = false;
};

} // namespace quorvane
