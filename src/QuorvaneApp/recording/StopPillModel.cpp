/*
 * Works out the elapsed time and the blinking dot from the clock whenever they are read, so a late
 * tick causes no drift. The timer and the controller's startedAtChanged both emit ticked, which
 * makes the bindings read again.
 */
#include "QuorvaneApp/recording/StopPillModel.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/RecordingController.h"

#include "QuorvaneCore/BrandConfig.h"

namespace quorvane {

StopPillModel::StopPillModel(RecordingController *controller, std::chrono::milliseconds interval,
                             QObject *parent)
    : QObject(parent), controller_(controller) {
  timer_.setInterval(interval);
  connect(&timer_, &QTimer::timeout, this, &StopPillModel::ticked);
  // Shows a new start time at once instead of at the next timer tick.
  if (controller)
    connect(controller, &RecordingController::startedAtChanged, this, &StopPillModel::ticked);
  timer_.start();
}

QString StopPillModel::elapsed() const {
  return elapsedText(controller_ ? controller_->startedAt() : std::nullopt,
                     QDateTime::currentDateTimeUtc());
}

QString StopPillModel::stopHelp() {
  return tr("Stop recording \u2014 it files itself into %1").arg(BrandConfig::productName);
}

QString StopPillModel::elapsedText(const std::optional<QDateTime> &startedAt,
                                   const QDateTime &now) {
  if (!startedAt || !startedAt->isValid())
    return QStringLiteral("0:00");
  return ItemActions::formatDuration(double(startedAt->msecsTo(now)) / 1000.0);
}

// At 1000 ms the count is 2, which is even and lit; at 1500 ms it is 3 and dark.
bool StopPillModel::blink(const QDateTime &now) {
  // The count of half seconds since 1970 has the same parity as the count since 2001.
  const qint64 halves = now.toMSecsSinceEpoch() / 500;
  return halves % 2 == 0;
}

void StopPillModel::stop() {
  if (controller_)
    controller_->stopRecording();
}

} // namespace quorvane
