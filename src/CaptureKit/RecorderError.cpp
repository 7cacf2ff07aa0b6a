#include "RecorderError.h"

namespace quorvane {

RecorderError::RecorderError(Kind kind, QString detail)
    : Error(messageFor(kind, detail)), kind_(kind), detail_(std::move(detail)) {}

QString RecorderError::messageFor(Kind kind, const QString &detail) {
  const auto withDetail = [&](const QString &text) {
    return detail.isEmpty() ? text + QLatin1Char('.') : text + QStringLiteral(": ") + detail;
  };
  switch (kind) {
  case Kind::notAvailable:
    return withDetail(tr("Screen recording is not available here"));
  case Kind::displayNotFound:
    return withDetail(tr("The display to record is not connected"));
  case Kind::windowNotFound:
    return withDetail(tr("The window to record is no longer on screen"));
  case Kind::invalidRegion:
    return withDetail(tr("The area to record lies outside its display"));
  case Kind::outputDirectory:
    return withDetail(tr("The folder for recordings couldn't be created"));
  case Kind::audioUnavailable:
    return withDetail(tr("System audio can't be recorded"));
  case Kind::captureFailed:
    return withDetail(tr("The screen capture failed"));
  case Kind::writerFailed:
    return withDetail(tr("The movie couldn't be written"));
  case Kind::nothingRecorded:
    return withDetail(tr("Nothing was recorded: no frame was captured"));
  case Kind::noRecording:
    return withDetail(tr("No recording is running"));
  case Kind::moveFailed:
    return withDetail(tr("The recording couldn't be saved under its final name"));
  case Kind::consentCancelled:
    return withDetail(tr("Screen recording was cancelled in the desktop's sharing dialog"));
  case Kind::consentDenied:
    return withDetail(tr("The desktop did not allow recording the screen"));
  case Kind::portalFailed:
    return withDetail(tr("The desktop's screen-sharing portal failed"));
  }
  return detail;
}

} // namespace quorvane
