#pragma once

#include "QuorvaneCore/Error.h"

#include <QCoreApplication>

#include <atomic>

namespace quorvane {

// A read nobody waits for any more (the app quits) ends between lines rather than after the
// whole image: while a ReadStop lives, the reads on its thread watch its flag, and one that sees
// it set throws ReadStopped. The lines read on helper threads watch the flag of the thread that
// asked for the read.
class ReadStop {
public:
  explicit ReadStop(const std::atomic<bool> &stop);
  ~ReadStop();
  ReadStop(const ReadStop &) = delete;
  ReadStop &operator=(const ReadStop &) = delete;

  // The flag the calling thread's reads watch, or null.
  static const std::atomic<bool> *current();
  static bool requested(const std::atomic<bool> *stop) {
    return stop && stop->load(std::memory_order_relaxed);
  }

private:
  const std::atomic<bool> *previous_;
};

// A read ended by its ReadStop: no fault of the image, it is read again later.
class ReadStopped : public Error {
  Q_DECLARE_TR_FUNCTIONS(ReadStopped)

public:
  ReadStopped() : Error(tr("Text recognition was stopped.")) {}
};

} // namespace quorvane
