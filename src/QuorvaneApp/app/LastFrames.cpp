#include "QuorvaneApp/app/LastFrames.h"

#include "Platform/WaylandFrameLock.h"
#include "QuorvaneApp/shared/FrameHold.h"
#include "QuorvaneApp/shared/QuietHides.h"
#include "QuorvaneCore/Log.h"

#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace quorvane {

LastFrames::LastFrames(QObject *parent) : QObject(parent) {}

LastFrames::~LastFrames() {
  if (engaged_ && qApp)
    qApp->removeEventFilter(this);
  qDeleteAll(std::exchange(holds_, {}));
}

bool LastFrames::settle(std::chrono::milliseconds wait) {
  if (engaged_ || QGuiApplication::platformName() != QLatin1String("wayland"))
    return true;
  engaged_ = true;
  QuietHides::leaveToQuit(this);
  // Asked before the windows' own holds: the windows not waited for draw nothing from here on.
  qApp->installEventFilter(this);
  QSet<const FrameHold *> shown; // on screen now: the compositor answers them, if late
  for (QWindow *window : QGuiApplication::topLevelWindows()) {
    if (!window->isVisible() || !window->handle())
      continue;
    auto *hold = new FrameHold(window);
    // A window exposed again draws once more and that frame is waited for: answered by the
    // expose alone, its update request would stay with the client, and the window would never
    // be asked to draw again.
    hold->setWaitAgainOnExpose(true);
    holds_.append(hold);
    if (window->isExposed())
      shown.insert(hold);
  }
  if (!allAnswered()) {
    // The windows are destroyed once the frame thread let go of each (or, where that cannot be
    // known, once the last answer is releaseWait old; see FrameHold).
    QEventLoop loop;
    loop_ = &loop;
    QTimer release;
    release.setSingleShot(true);
    release.setInterval(releaseWait_);
    connect(&release, &QTimer::timeout, &loop, [this, &loop] {
      if (allAnswered())
        loop.quit();
    });
    for (FrameHold *hold : std::as_const(holds_))
      connect(hold, &FrameHold::frameAnswered, &release, [this, &release, &loop] {
        if (!allAnswered())
          return;
        if (allLetGo())
          loop.quit();
        else
          release.start();
      });
    // A window the compositor does not show may never be answered: it is given up after
    // `wait`. One it shows is answered, later on a busy machine, and torn down unanswered it
    // would meet that answer: it is waited for longer.
    bool givenUp = false;
    QTimer::singleShot(wait + releaseWait_, &loop, [this, &loop, &shown, &givenUp] {
      if (std::none_of(holds_.cbegin(), holds_.cend(), [&shown](const FrameHold *hold) {
            return !hold->answered() && shown.contains(hold);
          })) {
        givenUp = true;
        loop.quit();
      }
    });
    QTimer::singleShot(std::max(wait, shownWait) + releaseWait_, &loop, [&loop, &givenUp] {
      givenUp = true;
      loop.quit();
    });
    // The loop handles the rest of the events at hand after it was told to stop: a window
    // exposed among them draws once more, and that frame is waited for too, or the window would
    // be torn down with it on the way.
    do
      loop.exec();
    while (!givenUp && !(allAnswered() && allLetGo()));
    loop_.clear();
  }
  const bool answered = allAnswered();
  // A window hidden just now (its hide followed its frame's answer) may still be held by the
  // frame thread, in that answer's handler; so may a shown one answered before the wait began.
  // Destroyed then, its frame lock goes under that thread: the quit waits until it let go.
  for (QWindow *window : QGuiApplication::topLevelWindows())
    if (window->handle() && (!window->isVisible() || answeredHold(window)))
      WaylandFrameLock::waitUntilLetGo(window);
  for (FrameHold *hold : std::as_const(holds_))
    if (!hold->answered() && hold->window())
      qCInfo(logActions).noquote()
          << "The compositor did not answer the last frame of" << hold->window()->objectName()
          << hold->window()->title() << hold->window();
  // From here this filter alone keeps every window from drawing. Taken out first: a hold let go
  // may tell its window of an expose, which this filter sees.
  qDeleteAll(std::exchange(holds_, {}));
  return answered;
}

bool LastFrames::allAnswered() const {
  return std::all_of(holds_.cbegin(), holds_.cend(),
                     [](const FrameHold *hold) { return hold->answered(); });
}

bool LastFrames::allLetGo() const {
  // Every one asked, so that each waits for the frame thread.
  bool all = true;
  for (const FrameHold *hold : holds_)
    if (hold->window())
      all = WaylandFrameLock::waitUntilLetGo(hold->window()) && all;
  return all;
}

bool LastFrames::answeredHold(const QObject *window) const {
  return std::any_of(holds_.cbegin(), holds_.cend(), [window](const FrameHold *hold) {
    return hold->window() == window && hold->answered();
  });
}

bool LastFrames::held(QObject *window) const {
  return std::any_of(holds_.cbegin(), holds_.cend(),
                     [window](const FrameHold *hold) { return hold->window() == window; });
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
  if (held(window))
    return false; // its hold decides
  if (type == QEvent::Expose) {
    if (!window->isExposed())
      return false; // one that goes away is told so
    // The wait is over: a window exposed again would draw at once.
    return !loop_;
  }
  return true;
}

} // namespace quorvane
