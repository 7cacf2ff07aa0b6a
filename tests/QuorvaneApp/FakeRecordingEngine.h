#pragma once

#include "QuorvaneApp/services/RecordingEngine.h"

#include <QPromise>

#include <functional>

#include <memory>
#include <optional>

namespace quorvane::test {

// A recording engine under the test's control: starts and stops succeed at once unless told
// otherwise, or wait until the test finishes them; the content is whatever the test sets.
class FakeRecordingEngine : public RecordingEngine {
public:
  struct StartCall {
    Target target;
    bool systemAudio = false;
    double pixelScale = 0;
    QString folder;
  };

  bool isAvailable = true;
  QString unavailableReason = QStringLiteral("No X display to record.");
  std::optional<ShareableContent> content = ShareableContent{};
  int contentLoads = 0;

  bool holdStart = false; // start waits for finishStart()
  bool holdStop = false;  // stop waits for finishStop()
  std::optional<RecorderError> startError;
  std::optional<RecorderError> stopError;
  QString savedPath = QStringLiteral("/tmp/Screen Recording.mov");

  QList<StartCall> starts;
  std::function<void()> onStart; // runs as the engine is asked to start
  int stops = 0;

  bool available(QString *reason) const override {
    if (!isAvailable && reason)
      *reason = unavailableReason;
    return isAvailable;
  }

  // The desktop's consent (a Wayland portal's): granted unless the test says otherwise; a
  // request grants it unless permissionError is set.
  bool permission = true;
  std::optional<RecorderError> permissionError;
  int permissionRequests = 0;
  bool hasPermission() const override { return permission; }
  QFuture<void> requestPermission() override {
    ++permissionRequests;
    if (permissionError)
      return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(*permissionError));
    permission = true;
    return QtFuture::makeReadyFuture();
  }

  // What the region picker shows; a grey picture of the display's size unless set.
  std::optional<QImage> stillImage;
  std::optional<RecorderError> stillError;
  QFuture<QImage> still(const ScreenRecorder::Display &display) override {
    if (stillError)
      return QtFuture::makeExceptionalFuture<QImage>(std::make_exception_ptr(*stillError));
    if (stillImage)
      return QtFuture::makeReadyFuture(*stillImage);
    QImage grey(display.pixelFrame.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    grey.fill(Qt::gray);
    return QtFuture::makeReadyFuture(grey);
  }

  QFuture<ShareableContent> shareableContent() override {
    ++contentLoads;
    QPromise<ShareableContent> promise;
    promise.start();
    if (content)
      promise.addResult(*content);
    else
      promise.setException(
          std::make_exception_ptr(RecorderError(RecorderError::Kind::notAvailable)));
    promise.finish();
    return promise.future();
  }

  QFuture<void> start(const Target &target, bool systemAudio, double pixelScale,
                      const QString &folder) override {
    starts.append({target, systemAudio, pixelScale, folder});
    if (onStart)
      onStart();
    startPromise = std::make_shared<QPromise<void>>();
    startPromise->start();
    QFuture<void> future = startPromise->future();
    if (!holdStart)
      finishStart();
    return future;
  }

  void finishStart() {
    if (!startPromise)
      return;
    if (startError)
      startPromise->setException(std::make_exception_ptr(*startError));
    else
      started = QDateTime::currentDateTimeUtc();
    startPromise->finish();
    startPromise.reset();
  }

  QFuture<QString> stop() override {
    ++stops;
    // Like the real engine: a second stop while one is pending gets the same answer.
    if (stopPromise)
      return stopPromise->future();
    stopPromise = std::make_shared<QPromise<QString>>();
    stopPromise->start();
    QFuture<QString> future = stopPromise->future();
    if (!holdStop)
      finishStop();
    return future;
  }

  void finishStop() {
    if (!stopPromise)
      return;
    if (stopError)
      stopPromise->setException(std::make_exception_ptr(*stopError));
    else
      stopPromise->addResult(savedPath);
    stopPromise->finish();
    stopPromise.reset();
    started.reset();
  }

  // The capture ends without anyone asking.
  void endByItself(const RecorderError &error, const std::optional<QString> &saved) {
    started.reset();
    if (onEndedByItself)
      onEndedByItself(error, saved);
  }

  std::optional<QDateTime> startedAt() const override { return started; }

  std::optional<QDateTime> started;
  std::shared_ptr<QPromise<void>> startPromise;
  std::shared_ptr<QPromise<QString>> stopPromise;
};

} // namespace quorvane::test
