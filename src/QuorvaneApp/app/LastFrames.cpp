#include "QuorvaneApp/app/LastFrames.h"

#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

namespace quorvane {

LastFrames::LastFrames(QObject *parent) : QObject(parent) {}

LastFrames::~LastFrames() {
  if (engaged_ && qApp)
    qApp->removeEventFilter(this);
}

bool LastFrames::settle(std::chrono::milliseconds wait) {
  if (engaged_ || QGuiApplication::platformName() != QLatin1String("wayland"))
    return true;
  engaged_ = true;
  qApp->installEventFilter(this);
  // The Wayland client hands a window its update request only once no frame of it is waiting
  // for the compositor; the request is taken here, so the window draws nothing after it.
  for (QWindow *window : QGuiApplication::topLevelWindows()) {
    if (!window->isVisible() || !window->handle())
      continue;
    waiting_.insert(window);
    connect(window, &QObject::destroyed, this, [this, window] {
      waiting_.remove(window);
      if (waiting_.isEmpty() && loop_)
        loop_->quit();
    });
    window->requestUpdate();
  }
  if (waiting_.isEmpty())
    return true;
  QEventLoop loop;
  loop_ = &loop;
  QTimer::singleShot(wait, &loop, &QEventLoop::quit);
  loop.exec();
  loop_.clear();
  const bool answered = waiting_.isEmpty();
  waiting_.clear();
  return answered;
}

bool LastFrames::eventFilter(QObject *watched, QEvent *event) {
  if (!engaged_)
    return false;
  const QEvent::Type type = event->type();
  if (type != QEvent::UpdateRequest && type != QEvent::Expose)
    return false;
  auto *window = qobject_cast<QWindow *>(watched);
  if (!window)
    return false;
  if (type == QEvent::Expose) {
    // A window exposed again would draw at once; one that goes away is told so.
    return window->isExposed();
  }
  if (waiting_.remove(window) && waiting_.isEmpty() && loop_)
    loop_->quit();
  return true;
}

} // namespace quorvane
