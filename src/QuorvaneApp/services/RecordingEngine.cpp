/*
 * Adapts the screen recorder to the interface the recording controller drives, mostly by passing
 * each call straight on. The constructor does the wiring first: it gives the consent code a token
 * store in the application's settings and forwards the recorder's failure callback to
 * onEndedByItself. Recovering leftovers is the one call that is moved to a pool thread here.
 */
#include "QuorvaneApp/services/RecordingEngine.h"

#include "CaptureKit/ScreenCastSession.h"
#include "QuorvaneApp/services/PreferenceKeys.h"

#include <QSettings>

#include <QtConcurrent/QtConcurrentRun>

namespace quorvane {

ScreenRecorderEngine::ScreenRecorderEngine() {
  using Source = ScreenCastConsent::Source;
  // Reading, saving and removing a token all go through this one choice of key, so they agree on
  // where it is kept.
  const auto key = [](Source source) {
    return source == Source::window ? PreferenceKeys::recordingWindowConsent
                                    : PreferenceKeys::recordingScreenConsent;
  };
  // The store is set through a static call, and its lambdas capture only `key`, by value, so they
  // don't depend on this engine staying alive.
  ScreenCastConsent::setStore(
      {[key](Source source) { return QSettings().value(key(source)).toString(); },
       [key](Source source, const QString &token) {
         QSettings settings;
         if (token.isEmpty())
           settings.remove(key(source));
         else
           settings.setValue(key(source), token);
       }});
  recorder_.onCaptureFailed = [this](const RecorderError &error,
                                     const std::optional<QString> &savedFile) {
    // The handler is looked up when the failure arrives, so it may be set or replaced after
    // construction.
    if (onEndedByItself)
      onEndedByItself(error, savedFile);
  };
}

bool ScreenRecorderEngine::available(QString *reason) const {
  QString why;
  if (ScreenRecorder::isAvailable(&why))
    return true;
  // `reason` may be null, and it is left untouched when recording is available.
  if (reason)
    *reason = RecorderError::messageFor(RecorderError::Kind::notAvailable, why);
  return false;
}

bool ScreenRecorderEngine::hasPermission() const {
  return ScreenRecorder::hasPermission();
}

QFuture<void> ScreenRecorderEngine::requestPermission() {
  return ScreenRecorder::requestConsent();
}

QFuture<RecordingEngine::ShareableContent> ScreenRecorderEngine::shareableContent() {
  return ScreenRecorder::shareableContent();
}

QFuture<QImage> ScreenRecorderEngine::still(const ScreenRecorder::Display &display) {
  return ScreenRecorder::still(display);
}

QFuture<void> ScreenRecorderEngine::start(const Target &target, bool captureSystemAudio,
                                          double pixelScale, const QString &outputDirectory) {
  return recorder_.start(target, captureSystemAudio, pixelScale, outputDirectory);
}

QFuture<QString> ScreenRecorderEngine::stop() {
  return recorder_.stop();
}

QFuture<QStringList> ScreenRecorderEngine::recoverLeftovers(const QString &directory) {
  // The task owns a copy of the path and calls a static function, so it uses nothing of this
  // engine.
  return QtConcurrent::run([directory] { return ScreenRecorder::recoverLeftovers(directory); });
}

std::optional<QDateTime> ScreenRecorderEngine::startedAt() const {
  if (const auto &active = recorder_.active())
    return active->startedAt;
  return std::nullopt;
}

} // namespace quorvane
