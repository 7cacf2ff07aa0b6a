#include "QuorvaneApp/shared/SingleClickTimer.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace quorvane {

SingleClickTimer::SingleClickTimer(QObject *parent) : QObject(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &SingleClickTimer::triggered);
}

void SingleClickTimer::restart() {
  timer_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void SingleClickTimer::stop() {
  timer_.stop();
}

} // namespace quorvane
