/*
 * Sends the user's writes through one queue and turns each outcome into either nothing or a
 * readable reason. A batch is made of single writes that share one tally.
 */
#include "QuorvaneApp/services/UserWrites.h"

#include "QuorvaneApp/services/ActionFailure.h"

#include "PersistenceKit/StoreError.h"

#include <memory>

namespace quorvane {

UserWrites::UserWrites(PersistenceStack &stack, QObject *parent) : QObject(parent), queue_(stack) {
  connect(&queue_, &WriteQueue::waitingChanged, this, &UserWrites::waitingChanged);
}

UserWrites::~UserWrites() {
  queue_.finishPending([](const std::exception &error) {
    ActionFailure::log("A change asked before quitting was not stored:", error);
  });
}

void UserWrites::run(Write write, Done done) {
  queue_.run(std::move(write), [done = std::move(done)](std::exception_ptr failure) {
    if (!done)
      return;
    if (!failure)
      return done(std::nullopt);
    // Rethrowing is how the stored exception gets its type back, which decides where the text
    // comes from.
    try {
      std::rethrow_exception(failure);
    } catch (const StoreError &error) {
      done(error.message());
    } catch (const std::exception &error) {
      done(ActionFailure::reason(error));
    }
  });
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
  // Shared because answers may arrive after this call has returned.
  auto tally = std::make_shared<Tally>();
  // Set in full before the first write, which may be answered at once; counting up in the loop
  // would report the batch as finished after one id. If the second of three ids fails, the other
  // two are listed with its reason.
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

} // namespace quorvane
