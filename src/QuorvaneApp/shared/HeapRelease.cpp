/*
 * Gathers heap-trim requests on one timer of the main thread, then trims on a pool thread.
 */
#include "QuorvaneApp/shared/HeapRelease.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quorvane::HeapRelease {

void soon(std::chrono::milliseconds after) {
  static QPointer<QTimer> timer;
  if (!timer) {
    timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [] { QThreadPool::globalInstance()->start(&now); });
  }
  // Starting a running timer restarts it, so another request pushes the shared release back.
  timer->start(after);
}

void now() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

} // namespace quorvane::HeapRelease
