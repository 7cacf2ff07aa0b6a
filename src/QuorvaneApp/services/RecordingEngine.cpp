#include "QuorvaneApp/services/RecordingEngine.h"

#include "Platform/X11Windows.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quorvane {

ScreenRecorderEngine::ScreenRecorderEngine() {
  recorder_.onCaptureFailed = [this](const RecorderError &error,
                                     const std::optional<QString> &savedFile) {
    if (onEndedByItself)
      onEndedByItself(error, savedFile);
  };
}

bool ScreenRecorderEngine::available(QString *reason) const {
  QString why;
  if (X11Windows::isAvailable(&why))
    return true;
  if (reason)
    *reason = RecorderError::messageFor(RecorderError::Kind::notAvailable, why);
  return false;
}

QFuture<RecordingEngine::ShareableContent> ScreenRecorderEngine::shareableContent() {
  return ScreenRecorder::shareableContent();
}

QFuture<void> ScreenRecorderEngine::start(const Target &target, bool captureSystemAudio,
                                          double pixelScale, const QString &outputDirectory) {
  return recorder_.start(target, captureSystemAudio, pixelScale, outputDirectory);
}

QFuture<QString> ScreenRecorderEngine::stop() {
  return recorder_.stop();
}

QFuture<QStringList> ScreenRecorderEngine::recoverLeftovers(const QString &directory) {
  return QtConcurrent::run([directory] { return ScreenRecorder::recoverLeftovers(directory); });
}

std::optional<QDateTime> ScreenRecorderEngine::startedAt() const {
  if (const auto &active = recorder_.active())
    return active->startedAt;
  return std::nullopt;
}

} // namespace quorvane
