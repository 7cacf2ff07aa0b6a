#include "QuorvaneApp/shared/FrameHold.h"

#include "Platform/WaylandFrameLock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QTimer>

namespace quorvane {

FrameHold::FrameHold(QWindow *window, QObject *parent) : QObject(parent), window_(window) {
  if (!window || !window->handle()) {
    answered_ = true;
    return;
  }
  connect(window, &QObject::destroyed, this, &FrameHold::answer);
  unexposed_ = !window->isExposed();
  window->installEventFilter(this);
  ask();
  // The client hands the update request over only to a window it deems exposed, and an answer
  // that came late leaves one it does not: where its frame lock can be taken, the hold asks it
  // now and then about such a window.
  if (WaylandFrameLock::available(window)) {
    auto *poll = new QTimer(this);
    poll->setInterval(lockPoll);
    connect(poll, &QTimer::timeout, this, [this] {
      // Only a window left unexposed: asked about an exposed one with its frame on the way, the
      // client would take the answer as late and leave it so.
      if (!answered_ && window_ && !window_->isExposed() &&
          WaylandFrameLock::frameOnTheWay(window_) == false)
        answer();
    });
    poll->start();
  }
}

FrameHold::~FrameHold() {
  if (!window_)
    return;
  window_->removeEventFilter(this);
  // Still shown (its hide called off): Qt Quick learns of the expose it was kept from.
  if (exposeTaken_ && window_->isVisible() && window_->isExposed()) {
    QExposeEvent expose(QRegion(QRect(QPoint(), window_->size())));
    QCoreApplication::sendEvent(window_, &expose);
  }
}

void FrameHold::ask() {
  answered_ = false;
  drewMeanwhile_ = false;
  // The Wayland client hands a window its update request only once no frame of it is waiting
  // for the compositor; the request is taken here, so the window draws nothing for it.
  window_->requestUpdate();
}

void FrameHold::answer() {
  if (answered_)
    return;
  answered_ = true;
  emit frameAnswered();
}

bool FrameHold::eventFilter(QObject *watched, QEvent *event) {
  if (watched != window_)
    return false;
  if (event->type() == QEvent::UpdateRequest) {
    if (answered_)
      return true;
    // A frame drawn on an expose after the request may have come before the answer that
    // delivered it: that frame is waited for too.
    if (drewMeanwhile_)
      ask();
    else
      answer();
    return true;
  }
  if (event->type() != QEvent::Expose)
    return false;
  if (!window_->isExposed()) {
    unexposed_ = true; // one that goes away is told so
    return false;
  }
  if (!answered_) {
    // The client takes a window whose frame went unanswered too long for one not shown, and
    // shows it again once the answer was handled (a window never shown had no frame to answer):
    // that is the answer, and the update request would not come for it.
    if (unexposed_ && !waitAgain_) {
      // The compositor configuring the window meanwhile exposes it the same way: the client's
      // frame lock tells whether the answer came. Not yet, the window stays not exposed.
      if (WaylandFrameLock::frameOnTheWay(window_).value_or(false))
        return true;
      unexposed_ = false;
      exposeTaken_ = true;
      answer();
      return true;
    }
    // Another expose draws, and the answer to that frame brings the request.
    drewMeanwhile_ = true;
    return false;
  }
  if (!waitAgain_)
    return true;
  ask();
  drewMeanwhile_ = true;
  return false;
}

} // namespace quorvane
