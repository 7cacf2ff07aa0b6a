#include "QuorvaneApp/shared/QuietHides.h"

#include "Platform/WaylandFrameLock.h"
#include "QuorvaneApp/shared/FrameHold.h"
#include "QuorvaneCore/Log.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTimer>

#include <utility>

namespace quorvane {

QPointer<QuietHides> QuietHides::instance_;

QuietHides &QuietHides::instance() {
  if (!instance_)
    instance_ = new QuietHides(qApp);
  return *instance_;
}

void QuietHides::leaveToQuit(QObject *quit) {
  if (!instance_)
    return;
  instance_->quit_ = quit;
  instance_->dropAll();
}

QuietHides::QuietHides(QObject *parent)
    : QObject(parent), wayland_(QGuiApplication::platformName() == QLatin1String("wayland")),
      wait_(FrameHold::answerWait), releaseWait_(FrameHold::releaseWait) {
  if (wayland_)
    qApp->installEventFilter(this);
}

QuietHides::~QuietHides() {
  dropAll();
}

void QuietHides::dropAll() {
  // Swapped out first: a hold's window may answer as it is let go.
  std::unordered_map<const QWindow *, Pending> dropped;
  dropped.swap(pending_);
  dropped.clear();
  tellIfNoneWaits();
}

void QuietHides::tellIfNoneWaits() {
  if (pending_.empty())
    emit allHidden();
}

void QuietHides::hide(QWindow *window, After after) {
  if (!window)
    return;
  begin(window, false, after);
}

void QuietHides::callOff(QWindow *window) {
  if (auto found = pending_.find(window); window && found != pending_.end()) {
    pending_.erase(found);
    // What it was kept from drawing meanwhile.
    window->requestUpdate();
    tellIfNoneWaits();
  }
}

void QuietHides::show(QWindow *window) {
  if (!window)
    return;
  callOff(window);
  window->show();
}

void QuietHides::begin(QWindow *window, bool close, After after) {
  // One left by a window deleted meanwhile is not this window's.
  if (auto found = pending_.find(window);
      found != pending_.end() && found->second.hold->window() != window)
    pending_.erase(found);
  if (auto found = pending_.find(window); found != pending_.end()) {
    found->second.close = found->second.close || close;
    found->second.remove = found->second.remove || after == After::Delete;
    return;
  }
  if (!guarded() || !window->isVisible() || !window->handle()) {
    if (close)
      window->close();
    else
      window->hide();
    if (after == After::Delete)
      window->deleteLater();
    return;
  }
  auto hold = std::make_unique<FrameHold>(window);
  FrameHold *held = hold.get();
  // Later, not inside the window's own event: the hold keeps it from drawing meanwhile.
  connect(
      held, &FrameHold::frameAnswered, held, [this, window, held] { finish(window, held); },
      Qt::QueuedConnection);
  // A compositor that answers late (a busy one) must not find the window gone, and one that does
  // not answer at all shows the window nowhere (minimised, on another workspace): either way the
  // hide keeps waiting, and the window keeps drawing nothing. It asks again now and then, in
  // case the answer came without the update request the hold took for it.
  auto *again = new QTimer(held);
  again->setInterval(wait_);
  connect(again, &QTimer::timeout, held,
          [window = QPointer<QWindow>(window), told = false]() mutable {
            if (!window)
              return;
            if (!std::exchange(told, true))
              qCInfo(logActions).noquote()
                  << "The compositor has not answered the last frame of" << window->objectName()
                  << window->title() << window.data() << "yet; its hide waits for the answer";
            window->requestUpdate();
          });
  again->start();
  pending_.emplace(window, Pending{std::move(hold), close, after == After::Delete});
}

void QuietHides::finish(const QWindow *key, const FrameHold *hold) {
  auto found = pending_.find(key);
  if (found == pending_.end() || found->second.hold.get() != hold)
    return;
  // The client's frame thread still holds a window just answered, and a close destroys it: the
  // close waits until the thread let go (its frame lock says so; failing that, a while).
  if (Pending &waiting = found->second; waiting.close && waiting.hold->answered() &&
                                        !waiting.released &&
                                        !WaylandFrameLock::waitUntilLetGo(waiting.hold->window())) {
    if (!waiting.releasing) {
      waiting.releasing = true;
      QTimer::singleShot(releaseWait_, waiting.hold.get(),
                         [this, key, hold] { release(key, hold); });
    }
    return;
  }
  // The client resets every pop-up it shows (its surface, and a frame of it on the way) as a
  // window that is not one hides: those are hidden quietly first, and this one waits for them.
  if (QWindow *window = found->second.hold->window(); window && popupsShownBesides(window)) {
    QTimer::singleShot(popupRetry, found->second.hold.get(),
                       [this, key, hold] { finish(key, hold); });
    return;
  }
  Pending entry = std::move(found->second);
  pending_.erase(found);
  const auto tell = qScopeGuard([this] { tellIfNoneWaits(); });
  const QPointer<QWindow> window = entry.hold->window();
  if (!window)
    return;
  if (entry.close) {
    const QWindow *closing = window; // the handlers of the close may delete it
    closing_.insert(closing);
    window->close();
    closing_.remove(closing);
  } else {
    window->hide();
  }
  entry.hold.reset();
  if (!window)
    return;
  if (window->isVisible())
    window->requestUpdate(); // it refused to close: it draws again
  // Hidden, it lives on safely; deleted, once the frame thread let go of it.
  if (entry.remove) {
    if (WaylandFrameLock::waitUntilLetGo(window))
      window->deleteLater();
    else
      QTimer::singleShot(releaseWait_, window.data(), &QObject::deleteLater);
  }
}

bool QuietHides::popupsShownBesides(const QWindow *window) {
  const auto popup = [](const QWindow *shown) {
    return shown->type() == Qt::Popup || shown->type() == Qt::ToolTip;
  };
  if (!guarded() || popup(window))
    return false;
  bool shown = false;
  for (QWindow *other : QGuiApplication::topLevelWindows()) {
    if (other == window || !popup(other) || !other->isVisible() || !other->handle())
      continue;
    shown = true;
    if (!pending(other))
      begin(other, false, After::Keep);
  }
  return shown;
}

void QuietHides::release(const QWindow *key, const FrameHold *hold) {
  auto found = pending_.find(key);
  if (found == pending_.end() || found->second.hold.get() != hold)
    return;
  found->second.released = true;
  finish(key, hold);
}

bool QuietHides::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::Close || !guarded())
    return false;
  auto *window = qobject_cast<QWindow *>(watched);
  if (!window || closing_.contains(window) || !window->isTopLevel() || !window->isVisible() ||
      !window->handle())
    return false;
  begin(window, true, After::Keep);
  return true;
}

} // namespace quorvane
