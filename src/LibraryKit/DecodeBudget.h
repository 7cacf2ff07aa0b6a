#pragma once

#include <QSize>
#include <QtGlobal>

#include <condition_variable>
#include <mutex>

namespace quorvane {

// Bounds the memory that full-size image decodes hold at once, across every thread: a decode
// asks for its estimated bytes first and waits while the decodes already running would go over
// the budget. A count bound alone lets a few very large pictures (a 10000 x 6000 RGBA PNG
// decodes to 240 MB) take gigabytes at once. One request larger than the whole budget runs
// alone.
class DecodeBudget {
public:
  // The readers' own limit for one image: the largest image they accept runs alone, two
  // 10000 x 6000 pictures never run together, a handful of ordinary screenshots do.
  static constexpr qint64 defaultBytes = qint64(512) * 1024 * 1024;

  explicit DecodeBudget(qint64 bytes = defaultBytes) : capacity_(bytes) {}
  DecodeBudget(const DecodeBudget &) = delete;
  DecodeBudget &operator=(const DecodeBudget &) = delete;

  // The one budget of the process's image readers.
  static DecodeBudget &shared();

  // What decoding an image of this stored size may hold at its peak: the 32-bit pixels plus
  // the smaller copies made while scaling it down (a quarter, a sixteenth, ...).
  static qint64 estimateFor(QSize stored);

  // Holds its bytes until destroyed.
  class Lease {
  public:
    Lease() = default;
    Lease(Lease &&other) noexcept : budget_(other.budget_), bytes_(other.bytes_) {
      other.budget_ = nullptr;
    }
    Lease &operator=(Lease &&) = delete;
    Lease(const Lease &) = delete;
    ~Lease();
    qint64 bytes() const { return budget_ ? bytes_ : 0; }

  private:
    friend class DecodeBudget;
    Lease(DecodeBudget *budget, qint64 bytes) : budget_(budget), bytes_(bytes) {}
    DecodeBudget *budget_ = nullptr;
    qint64 bytes_ = 0;
  };

  // Waits until the bytes fit (or nothing else is in flight), then holds them.
  Lease acquire(qint64 bytes);

  qint64 capacity() const;
  // Changes the budget (tests make it small); waiting requests are looked at again.
  void setCapacity(qint64 bytes);
  qint64 inFlight() const;
  // The most held at once since the last reset.
  qint64 peakInFlight() const;
  void resetPeak();

private:
  void release(qint64 bytes);

  mutable std::mutex mutex_;
  std::condition_variable freed_;
  qint64 capacity_;
  qint64 inFlight_ = 0;
  qint64 peak_ = 0;
};

} // namespace quorvane
