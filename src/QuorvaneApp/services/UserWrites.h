#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace quorvane {

class PersistenceStack;

// The writes the user asks for (a tag, a note, a delete, an edit), kept off the store's lock
// while another program holds it. Each attempt waits at most attemptWait for the lock, so the
// window goes on drawing; a write refused as busy is tried again from the event loop, backing
// off, and fails with the store's reason only once giveUpAfter has passed since it was asked.
// Writes land in the order they were asked: one that waits holds back those after it.
class UserWrites : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)

public:
  struct Timing {
    std::chrono::milliseconds attemptWait{25};
    std::chrono::milliseconds firstRetry{25};
    std::chrono::milliseconds longestRetry{250};
    std::chrono::milliseconds giveUpAfter{5000};
  };
  // The write throws on failure; `done` is told nothing on success, else the reason as the
  // user reads it.
  using Write = std::function<void()>;
  using Done = std::function<void(const std::optional<QString> &failure)>;

  explicit UserWrites(PersistenceStack &stack, QObject *parent = nullptr);
  // Pending writes get one last attempt, waiting as long as the store's other writes do (once:
  // after the store stayed busy the rest wait briefly); nobody is told how they went (their
  // askers are going too), failures are logged.
  ~UserWrites() override;

  void setTiming(const Timing &timing) { timing_ = timing; } // tests shorten it
  const Timing &timing() const { return timing_; }

  // Runs the write at once when none waits, and `done` before this returns, unless the store
  // is busy; else both later, after the writes asked before it.
  void run(Write write, Done done);
  // The step for every id, each a write of its own; `done` gets, once every one has its answer,
  // the ids that were changed and the first failure's reason.
  using EachDone =
      std::function<void(const QList<QUuid> &changed, const std::optional<QString> &failure)>;
  void runEach(const QList<QUuid> &ids, std::function<void(const QUuid &)> step, EachDone done);
  // Whether a write waits for the store.
  bool waiting() const { return !queue_.empty(); }

signals:
  void waitingChanged();

private:
  struct Pending {
    Write write;
    Done done;
    QElapsedTimer asked;
  };
  enum class Outcome { stored, failed, busy };
  Outcome attempt(Pending &pending, std::optional<QString> &failure);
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
