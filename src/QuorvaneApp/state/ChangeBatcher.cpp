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
    : apply_(std::move(apply)), interval_(interval), current_(interval) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // A batch that had to wait: the changes go on, and the next batch waits longer.
    current_ = std::clamp(current_ * 2, interval_, std::max(interval_, longest_));
    this->apply();
  });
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
  if (since >= current_) {
    current_ = interval_; // after a quiet interval, changes show at once again
    return apply();
  }
  timer_.start(current_ - since);
}

void ChangeBatcher::setInterval(std::chrono::milliseconds interval) {
  interval_ = interval;
  current_ = interval;
  if (!timer_.isActive())
    return;
  const std::chrono::milliseconds since{sinceApplied_.elapsed()};
  timer_.start(std::max(std::chrono::milliseconds(0), current_ - since));
}

} // namespace quorvane
