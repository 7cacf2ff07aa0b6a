#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <memory>

#include <utility>

namespace quorvane {

// Runs `done` with the future's result on the owner's thread once it finishes, unless the
// owner is gone by then. (QFuture::then with a context object asserts in Qt 6.4 when the
// context dies first.)
template <typename T, typename F>
void whenFinished(QObject *owner, const QFuture<T> &future, F done) {
  auto *watcher = new QFutureWatcher<T>(owner);
  QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                   [watcher, done = std::move(done)]() mutable {
                     watcher->deleteLater();
                     const QFuture<T> finished = watcher->future();
                     if (!finished.isCanceled() && finished.resultCount() > 0)
                       done(finished.result());
                   });
  watcher->setFuture(future);
}

// The same for a future without a result: `done()` once it finished uncancelled.
template <typename F> void whenFinished(QObject *owner, const QFuture<void> &future, F done) {
  auto *watcher = new QFutureWatcher<void>(owner);
  QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                   [watcher, done = std::move(done)]() mutable {
                     watcher->deleteLater();
                     if (!watcher->future().isCanceled())
                       done();
                   });
  watcher->setFuture(future);
}

// Runs `next` (which returns a QFuture<void>) as whenFinished does, and returns a future that
// finishes with the one `next` returned; it ends cancelled when the owner goes first or the
// first future ends without a result.
template <typename T, typename F>
QFuture<void> thenWhileAlive(QObject *owner, const QFuture<T> &future, F next) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> chained = promise->future();
  whenFinished(owner, future,
               [owner, promise, next = std::move(next)](const auto &...result) mutable {
                 // Dropping the promise unfinished (its continuation never runs) cancels it.
                 whenFinished(owner, next(result...), [promise] { promise->finish(); });
               });
  return chained;
}

} // namespace quorvane
