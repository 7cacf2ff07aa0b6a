#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace quorvane {

class RecordingController;

// What the stop pill shows: the time since the recording started and a dot that blinks with
// the wall clock's half seconds, both refreshed on every tick.
class StopPillModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the recording windows")
  Q_PROPERTY(QString elapsed READ elapsed NOTIFY ticked)
  Q_PROPERTY(bool dotLit READ dotLit NOTIFY ticked)
  Q_PROPERTY(QString stopHelp READ stopHelp CONSTANT)

public:
  static constexpr std::chrono::milliseconds tickInterval{500};

  explicit StopPillModel(RecordingController *controller,
                         std::chrono::milliseconds interval = tickInterval,
                         QObject *parent = nullptr);

  QString elapsed() const;
  bool dotLit() const { return blink(QDateTime::currentDateTimeUtc()); }
  static QString stopHelp();

  // "0:00" before the start, otherwise minutes and seconds to the nearest second.
  static QString elapsedText(const std::optional<QDateTime> &startedAt, const QDateTime &now);
  // True during the even half seconds of the wall clock.
  static bool blink(const QDateTime &now);

  Q_INVOKABLE void stop();

signals:
  void ticked();

private:
  QPointer<RecordingController> controller_;
  QTimer timer_;
};

} // namespace quorvane
