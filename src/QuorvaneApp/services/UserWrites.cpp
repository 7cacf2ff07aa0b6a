#include "QuorvaneApp/services/UserWrites.h"

#include "QuorvaneApp/services/ActionFailure.h"

#include "PersistenceKit/PersistenceStack.h"
#include "QuorvaneCore/Log.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace quorvane {

UserWrites::UserWrites(PersistenceStack &stack, QObject *parent) : QObject(parent), stack_(stack) {
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, &UserWrites::drain);
}

UserWrites::~UserWrites() {
  retry_.stop();
  const std::chrono::milliseconds wait = stack_.currentBusyWait();
  for (Pending &pending : queue_) {
    try {
      pending.write();
    } catch (const StoreError &error) {
      ActionFailure::log("A change asked before quitting was not stored:", error);
      // One full wait for a store that stays busy, not one for each change.
      if (error.isBusy())
        stack_.setBusyWait(timing_.attemptWait);
    } catch (const std::exception &error) {
      ActionFailure::log("A change asked before quitting was not stored:", error);
    }
  }
  stack_.setBusyWait(wait);
}

void UserWrites::run(Write write, Done done) {
  const bool wasWaiting = waiting();
  Pending pending{std::move(write), std::move(done), {}};
  pending.asked.start();
  queue_.push_back(std::move(pending));
  // A write asked while others wait, or from the answer to another, goes after them.
  if (!draining_ && !retry_.isActive())
    drain();
  if (waiting() != wasWaiting)
    emit waitingChanged();
}

void UserWrites::runEach(const QList<QUuid> &ids, std::function<void(const QUuid &)> step,
                         EachDone done) {
  if (ids.isEmpty()) {
    if (done)
      done({}, std::nullopt);
    return;
  }
  struct Tally {
    QList<QUuid> changed;
    std::optional<QString> failure;
    qsizetype left = 0;
  };
  auto tally = std::make_shared<Tally>();
  tally->left = ids.size();
  for (const QUuid &id : ids)
    run([step, id] { step(id); },
        [tally, id, done](const std::optional<QString> &failure) {
          if (!failure)
            tally->changed.append(id);
          else if (!tally->failure)
            tally->failure = failure;
          if (--tally->left == 0 && done)
            done(tally->changed, tally->failure);
        });
}

UserWrites::Outcome UserWrites::attempt(Pending &pending, std::optional<QString> &failure) {
  struct Restore {
    PersistenceStack &stack;
    std::chrono::milliseconds wait;
    ~Restore() { stack.setBusyWait(wait); }
  } restore{stack_, stack_.currentBusyWait()};
  stack_.setBusyWait(timing_.attemptWait);
  try {
    pending.write();
    return Outcome::stored;
  } catch (const StoreError &error) {
    failure = error.message();
    return error.isBusy() ? Outcome::busy : Outcome::failed;
  } catch (const std::exception &error) {
    failure = ActionFailure::reason(error);
    return Outcome::failed;
  }
}

void UserWrites::drain() {
  const bool wasWaiting = waiting();
  draining_ = true;
  while (!queue_.empty()) {
    std::optional<QString> failure;
    const Outcome outcome = attempt(queue_.front(), failure);
    const bool givenUp =
        std::chrono::milliseconds(queue_.front().asked.elapsed()) >= timing_.giveUpAfter;
    if (outcome == Outcome::busy && !givenUp) {
      retryLater();
      break;
    }
    Pending finished = std::move(queue_.front());
    queue_.pop_front();
    nextRetry_ = std::chrono::milliseconds(0);
    if (finished.done)
      finished.done(outcome == Outcome::stored ? std::nullopt : failure);
    // The writes behind one that found the store busy to the end are tried on later turns,
    // so that their waits do not add up into one frozen frame.
    if (outcome == Outcome::busy && !queue_.empty()) {
      retry_.start(0);
      break;
    }
  }
  draining_ = false;
  if (waiting() != wasWaiting)
    emit waitingChanged();
}

void UserWrites::retryLater() {
  nextRetry_ =
      nextRetry_.count() == 0 ? timing_.firstRetry : std::min(nextRetry_ * 2, timing_.longestRetry);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      timing_.giveUpAfter - std::chrono::milliseconds(queue_.front().asked.elapsed()));
  retry_.start(std::clamp(left, std::chrono::milliseconds(0), nextRetry_));
}

} // namespace quorvane
