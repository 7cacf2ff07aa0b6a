#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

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

} // namespace quorvane
