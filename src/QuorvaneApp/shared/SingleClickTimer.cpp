#include "QuorvaneApp/shared/SingleClickTimer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QStyleHints>

#include <utility>

namespace quorvane {

namespace {

// The clicks waiting now, oldest first.
QList<QPointer<SingleClickTimer>> &waiting() {
  static QList<QPointer<SingleClickTimer>> clicks;
  return clicks;
}

// Lets the waiting clicks act before a key is handled. A key bound to a command never arrives
// as a key press (the application tries it as a shortcut first), so the shortcut's events count.
class KeyWatch : public QObject {
public:
  using QObject::QObject;
  static void install() {
    static QPointer<KeyWatch> watch;
    QCoreApplication *application = QCoreApplication::instance();
    if (watch || !application)
      return;
    watch = new KeyWatch(application);
    application->installEventFilter(watch);
  }

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
      SingleClickTimer::actOnWaitingClicks();
      break;
    default:
      break;
    }
    return false;
  }
};

} // namespace

SingleClickTimer::SingleClickTimer(QObject *parent) : QObject(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &SingleClickTimer::fire);
  KeyWatch::install();
}

SingleClickTimer::~SingleClickTimer() {
  waiting().removeAll(this);
}

void SingleClickTimer::restart() {
  timer_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  waiting().removeAll(this);
  waiting().append(this);
}

void SingleClickTimer::stop() {
  timer_.stop();
  waiting().removeAll(this);
}

void SingleClickTimer::actOnWaitingClicks() {
  if (waiting().isEmpty())
    return;
  // A click's selection can remove other cards (and their timers) or start another wait.
  const QList<QPointer<SingleClickTimer>> clicks = std::exchange(waiting(), {});
  for (const QPointer<SingleClickTimer> &click : clicks) {
    if (click && click->isWaiting())
      click->fire();
  }
}

void SingleClickTimer::fire() {
  timer_.stop();
  waiting().removeAll(this);
  emit triggered();
}

} // namespace quorvane
