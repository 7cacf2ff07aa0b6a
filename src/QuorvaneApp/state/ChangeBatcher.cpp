#include "QuorvaneApp/state/ChangeBatcher.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <utility>

namespace quorvane {

namespace {
std::chrono::milliseconds intervalForNew = ChangeBatcher::defaultInterval;

// The user's inputs so far, and when the last one came.
std::uint64_t inputs = 0;
QElapsedTimer sinceInput;

// Counts the inputs the application delivers (to each receiver it passes through: only whether
// there was a new one matters).
class InputWatch : public QObject {
protected:
  bool eventFilter(QObject *, QEvent *event) override {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchEnd:
      ChangeBatcher::noteUserInput();
      break;
    default:
      break;
    }
    return false;
  }
};

void watchInput() {
  static QObject *watch = nullptr;
  if (watch || !QCoreApplication::instance())
    return;
  watch = new InputWatch;
  watch->moveToThread(QCoreApplication::instance()->thread());
  QCoreApplication::instance()->installEventFilter(watch);
}
} // namespace

void ChangeBatcher::noteUserInput() {
  ++inputs;
  sinceInput.start();
}

void ChangeBatcher::setIntervalForNew(std::chrono::milliseconds interval) {
  intervalForNew = interval;
}

ChangeBatcher::ChangeBatcher(std::function<void()> apply)
    : ChangeBatcher(std::move(apply), intervalForNew) {}

ChangeBatcher::ChangeBatcher(std::function<void()> apply, std::chrono::milliseconds interval)
    : apply_(std::move(apply)), interval_(interval), current_(interval), inputsApplied_(inputs) {
  watchInput();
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
  inputsApplied_ = inputs;
  apply_();
}

void ChangeBatcher::changed() {
  const bool afterInput =
      sinceInput.isValid() && std::chrono::milliseconds(sinceInput.elapsed()) < userChangeWindow;
  if (afterInput && inputs != inputsApplied_)
    return apply(); // the user's own change: not kept waiting
  const std::chrono::milliseconds since{sinceApplied_.isValid() ? sinceApplied_.elapsed()
                                                                : interval_.count()};
  const std::chrono::milliseconds wait =
      afterInput ? std::min(current_, userFollowUp) - since : current_ - since;
  if (timer_.isActive()) {
    // The batch waiting takes this change too, no later than the wait it allows.
    if (std::chrono::milliseconds(timer_.remainingTime()) > wait)
      timer_.start(std::max(wait, std::chrono::milliseconds(0)));
    return;
  }
  if (since >= current_) {
    current_ = interval_; // after a quiet interval, changes show at once again
    return apply();
  }
  if (wait <= std::chrono::milliseconds(0))
    return apply();
  timer_.start(wait);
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
