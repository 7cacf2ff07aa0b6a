#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <exception>
#include <memory>
#include <type_traits>

namespace quorvane {

// Hands a future finished by another thread over to `context`'s thread: the returned future
// ends there, with the same result, failure or cancellation, and ends cancelled if the context
// goes first.
//
// Continuations (then, onFailed, onCanceled) must be attached through it, never straight to a
// future another thread may be finishing: Qt 6.4 runs a continuation attached just as the
// future finishes, keeps it, and the finishing thread then runs it a second time, which
// crashes. A watcher, which this uses, has no such window. Nothing may block on the returned
// future on the context's thread, which must be free to run its events.
template <typename T> QFuture<T> handedOver(QObject *context, const QFuture<T> &future) {
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  QFuture<T> handed = promise->future();
  // Copies the outcome of `done`, which has finished; its own continuation is never touched.
  const auto settle = [promise](QFuture<T> done) {
    try {
      done.waitForFinished(); // rethrows what the work threw
      if (done.isCanceled())
        promise->future().cancel();
      else if constexpr (!std::is_void_v<T>) {
        if (done.resultCount() > 0)
          promise->addResult(done.result());
      }
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  };
  // What has finished already is handed over at once, as a caller of a ready future expects.
  if (future.isFinished()) {
    settle(future);
    return handed;
  }
  auto *watcher = new QFutureWatcher<T>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, settle] {
    watcher->deleteLater();
    settle(watcher->future());
  });
  watcher->setFuture(future);
  return handed;
}

} // namespace quorvane
