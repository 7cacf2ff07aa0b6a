#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// What a card's single click waits for: the double-click interval on the clock, after which the
// click acts unless a double click stopped it. QML's Timer follows the animation clock instead,
// which a slow or busy window advances by one frame's time per drawn frame, so a click could act
// seconds late.
class SingleClickTimer : public QObject {
  Q_OBJECT
  QML_ELEMENT

public:
  explicit SingleClickTimer(QObject *parent = nullptr);

  // Starts the wait again, with the desktop's double-click interval.
  Q_INVOKABLE void restart();
  Q_INVOKABLE void stop();

signals:
  void triggered();

private:
  QTimer timer_;
};

} // namespace quorvane
