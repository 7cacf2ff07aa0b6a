#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// What a card's single click waits for: the double-click interval on the clock, after which the
// click acts unless a double click stopped it. QML's Timer follows the animation clock instead,
// which a slow or busy window advances by one frame's time per drawn frame, so a click could act
// seconds late. A key pressed while a click waits acts after it: the user who clicks a card and
// presses Ctrl+Del at once deletes that card, not the one chosen before.
class SingleClickTimer : public QObject {
  Q_OBJECT
  QML_ELEMENT

public:
  explicit SingleClickTimer(QObject *parent = nullptr);
  ~SingleClickTimer() override;

  // Starts the wait again, with the desktop's double-click interval.
  Q_INVOKABLE void restart();
  Q_INVOKABLE void stop();
  // Whether a click waits.
  bool isWaiting() const { return timer_.isActive(); }
  // A key arrived: every waiting click acts now, oldest first. The application's keys are
  // watched once a timer exists.
  static void actOnWaitingClicks();

signals:
  void triggered();

private:
  void fire();

  QTimer timer_;
};

} // namespace quorvane
