#pragma once

#include "PersistenceKit/PersistenceStack.h"

#include <chrono>

namespace quorvane {

// While it lives the store's writes wait at most `wait` for another connection's lock (a write
// that must not hold up the thread, tried again later when it finds the store busy); the wait
// before it comes back.
class BusyWaitScope {
public:
  BusyWaitScope(PersistenceStack &stack, std::chrono::milliseconds wait)
      : stack_(stack), before_(stack.currentBusyWait()) {
    stack_.setBusyWait(wait);
  }
  ~BusyWaitScope() { stack_.setBusyWait(before_); }
  BusyWaitScope(const BusyWaitScope &) = delete;
  BusyWaitScope &operator=(const BusyWaitScope &) = delete;

private:
  PersistenceStack &stack_;
  std::chrono::milliseconds before_;
};

} // namespace quorvane
