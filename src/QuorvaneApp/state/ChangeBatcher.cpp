#include "QuorvaneApp/state/ChangeBatcher.h"

#include <algorithm>
#include <utility>

namespace quorvane {

namespace {
std::chrono::milliseconds intervalForNew = ChangeBatcher::defaultInterval;
} // namespace

void ChangeBatcher::setIntervalForNew(std::chrono::milliseconds interval) {
  intervalForNew = interval;
}

ChangeBatcher::ChangeBatcher(std::function<void()> apply)
    : ChangeBatcher(std::move(apply), intervalForNew) {}

ChangeBatcher::ChangeBatcher(std::function<void()> apply, std::chrono::milliseconds interval)
    : apply_(std::move(apply)), interval_(interval) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { this->apply(); });
}

void ChangeBatcher::apply() {
  timer_.stop();
  sinceApplied_.start();
  apply_();
}

void ChangeBatcher::changed() {
  if (timer_.isActive())
    return; // the batch waiting takes this change too
  const std::chrono::milliseconds since{sinceApplied_.isValid() ? sinceApplied_.elapsed()
                                                                : interval_.count()};
  if (since >= interval_)
    return apply();
  timer_.start(interval_ - since);
}

void ChangeBatcher::setInterval(std::chrono::milliseconds interval) {
  interval_ = interval;
  if (!timer_.isActive())
    return;
  const std::chrono::milliseconds since{sinceApplied_.elapsed()};
  timer_.start(std::max(std::chrono::milliseconds(0), interval_ - since));
}

} // namespace quorvane
