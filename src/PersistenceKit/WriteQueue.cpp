#include "PersistenceKit/WriteQueue.h"

#include "PersistenceKit/BusyWaitScope.h"
#include "PersistenceKit/JournalSync.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/StoreError.h"

#include <algorithm>
#include <utility>

namespace quorvane {

WriteQueue::WriteQueue(PersistenceStack &stack, QObject *parent)
    : QObject(parent), stack_(stack),
      journal_(std::make_unique<JournalSync>(stack.isInMemory() ? QString() : stack.storePath())) {
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, &WriteQueue::drain);
  connect(&syncWatch_, &QFutureWatcher<void>::finished, this, &WriteQueue::deliverAnswers);
}

WriteQueue::~WriteQueue() = default;

void WriteQueue::finishPending(const std::function<void(const std::exception &)> &failed) {
  retry_.stop();
  const std::chrono::milliseconds wait = stack_.currentBusyWait();
  answers_.clear(); // their askers are not told either
  std::deque<Pending> pending = std::exchange(queue_, {});
  for (Pending &write : pending) {
    try {
      write.write();
    } catch (const StoreError &error) {
      if (failed)
        failed(error);
      // One full wait for a store that stays busy, not one for each write.
      if (error.isBusy())
        stack_.setBusyWait(timing_.attemptWait);
    } catch (const std::exception &error) {
      if (failed)
        failed(error);
    }
  }
  stack_.setBusyWait(wait);
}

void WriteQueue::run(Write write, Done done) {
  enqueue({std::move(write), std::move(done), false, {}});
}

void WriteQueue::runSynced(Write write, Done done) {
  enqueue({std::move(write), std::move(done), true, {}});
}

void WriteQueue::enqueue(Pending pending) {
  const bool wasWaiting = waiting();
  pending.asked.start();
  queue_.push_back(std::move(pending));
  // A write asked while others wait, or from the answer to another, goes after them.
  if (!draining_ && !retry_.isActive())
    drain();
  if (waiting() != wasWaiting)
    emit waitingChanged();
}

WriteQueue::Outcome WriteQueue::attempt(Pending &pending, std::exception_ptr &failure) {
  const BusyWaitScope brief(stack_, timing_.attemptWait);
  try {
    pending.write();
    return Outcome::stored;
  } catch (const StoreError &error) {
    failure = std::current_exception();
    return error.isBusy() ? Outcome::busy : Outcome::failed;
  } catch (const std::exception &) {
    failure = std::current_exception();
    return Outcome::failed;
  }
}

void WriteQueue::drain() {
  const bool wasWaiting = waiting();
  draining_ = true;
  while (!queue_.empty()) {
    std::exception_ptr failure;
    const Outcome outcome = attempt(queue_.front(), failure);
    const bool givenUp =
        timing_.giveUpAfter != never &&
        std::chrono::milliseconds(queue_.front().asked.elapsed()) >= timing_.giveUpAfter;
    if (outcome == Outcome::busy && !givenUp) {
      retryLater();
      break;
    }
    Pending finished = std::move(queue_.front());
    queue_.pop_front();
    nextRetry_ = std::chrono::milliseconds(0);
    const bool stored = outcome == Outcome::stored;
    answer({std::move(finished.done), stored ? nullptr : failure,
            stored && finished.synced ? journal_->sync() : QFuture<void>()});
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

void WriteQueue::answer(Answer answer) {
  if (!answer.done && !answer.synced.isValid())
    return;
  answers_.push_back(std::move(answer));
  deliverAnswers();
}

void WriteQueue::deliverAnswers() {
  // An answer that writes again lands here from inside the loop below: the loop goes on.
  if (delivering_)
    return;
  delivering_ = true;
  while (!answers_.empty()) {
    Answer &next = answers_.front();
    if (next.synced.isValid() && !next.synced.isFinished()) {
      syncWatch_.setFuture(next.synced); // told as soon as it finishes, even if it just did
      break;
    }
    Answer ready = std::move(next);
    answers_.pop_front();
    if (ready.synced.isValid() && !ready.failure) {
      try {
        ready.synced.waitForFinished(); // finished: throws what the sync threw
      } catch (...) {
        ready.failure = std::current_exception();
      }
    }
    if (ready.done)
      ready.done(ready.failure);
  }
  delivering_ = false;
}

void WriteQueue::retryLater() {
  nextRetry_ =
      nextRetry_.count() == 0 ? timing_.firstRetry : std::min(nextRetry_ * 2, timing_.longestRetry);
  std::chrono::milliseconds delay = nextRetry_;
  if (timing_.giveUpAfter != never) {
    const auto left =
        timing_.giveUpAfter - std::chrono::milliseconds(queue_.front().asked.elapsed());
    delay = std::clamp(left, std::chrono::milliseconds(0), nextRetry_);
  }
  retry_.start(delay);
}

} // namespace quorvane
