/*
 * Counts the estimated bytes of running decodes under one mutex: acquire() blocks until a request
 * fits, and destroying its Lease returns the bytes and wakes the waiters.
 */
#include "DecodeBudget.h"

namespace quorvane {

DecodeBudget &DecodeBudget::shared() {
  static DecodeBudget budget;
  return budget;
}

qint64 DecodeBudget::estimateFor(QSize stored) {
  if (!stored.isValid())
    return 0;
  // Widened before multiplying, since int could overflow. 10000 x 6000 gives 240,000,000 +
  // 80,000,000 bytes, so two exceed the default budget of 536,870,912.
  const qint64 pixels = qint64(stored.width()) * qint64(stored.height());
  return pixels * 4 + pixels * 4 / 3;
}

DecodeBudget::Lease::~Lease() {
  if (budget_)
    budget_->release(bytes_);
}

DecodeBudget::Lease DecodeBudget::acquire(qint64 bytes) {
  bytes = std::max<qint64>(bytes, 0);
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return inFlight_ == 0 || inFlight_ + bytes <= capacity_; });
  inFlight_ += bytes;
  peak_ = std::max(peak_, inFlight_);
  return Lease(this, bytes);
}

void DecodeBudget::release(qint64 bytes) {
  {
    std::lock_guard lock(mutex_);
    inFlight_ -= bytes;
  }
  // Waiters ask for different amounts, so all are woken and each tests again whether its own fits.
  freed_.notify_all();
}

qint64 DecodeBudget::capacity() const {
  std::lock_guard lock(mutex_);
  return capacity_;
}

void DecodeBudget::setCapacity(qint64 bytes) {
  {
    std::lock_guard lock(mutex_);
    capacity_ = bytes;
  }
  freed_.notify_all();
}

qint64 DecodeBudget::inFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

qint64 DecodeBudget::peakInFlight() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

void DecodeBudget::resetPeak() {
  std::lock_guard lock(mutex_);
  peak_ = inFlight_;
}

} // namespace quorvane
