#include "QuorvaneApp/app/LastFrames.h"

#include "QuorvaneCore/Log.h"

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
    tracked_.insert(window);
    connect(window, &QObject::destroyed, this, [this, window] {
      waiting_.remove(window);
      tracked_.remove(window);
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
  for (QWindow *window : std::as_const(waiting_))
    qCInfo(logActions).noquote() << "The compositor did not answer the last frame of"
                                 << window->objectName() << window->title() << window;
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
    if (!window->isExposed())
      return false; // one that goes away is told so
    if (!loop_)
      return true; // the wait is over: a window exposed again would draw at once
    // A window whose frame went unanswered too long is exposed again when the answer comes, and
    // draws then, with its update request held back until that frame is answered in turn.
    if (tracked_.contains(window) && !waiting_.contains(window)) {
      waiting_.insert(window);
      window->requestUpdate();
    }
    return false;
  }
  if (waiting_.remove(window) && waiting_.isEmpty() && loop_)
    loop_->quit();
  return true;
}

} // namespace quorvane
