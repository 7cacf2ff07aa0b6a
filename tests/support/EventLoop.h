#pragma once

// Waiting in tests for work that comes back through the main thread's event loop.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>

namespace quorvane::test {

// Runs the event loop until the condition holds; false when it never did.
template <typename F> bool spinUntil(F &&condition, int timeoutMs = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

template <typename T> bool spinFuture(const QFuture<T> &future, int timeoutMs = 30000) {
  return spinUntil([&] { return future.isFinished(); }, timeoutMs);
}

// Lets queued events run for a while (for "nothing happens" checks).
inline void spinFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace quorvane::test
