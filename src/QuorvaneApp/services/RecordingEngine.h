#pragma once

#include "CaptureKit/RecorderError.h"
#include "CaptureKit/ScreenRecorder.h"

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

// What the recording controller needs of a screen recorder, so the controller's state machine
// can be driven by a scripted engine in tests. Main thread only.
class RecordingEngine {
public:
  using Target = ScreenRecorder::Target;
  using ShareableContent = ScreenRecorder::ShareableContent;

  virtual ~RecordingEngine() = default;

  // Whether recording can work here; *reason says why not.
  virtual bool available(QString *reason) const = 0;
  // Whether the desktop's consent to record is kept (always, where none is asked for).
  virtual bool hasPermission() const { return true; }
  // Asks the desktop for its consent (its dialog); fails with RecorderError.
  virtual QFuture<void> requestPermission() { return QtFuture::makeReadyFuture(); }
  virtual QFuture<ShareableContent> shareableContent() = 0;
  // A picture of the display as a recording would show it: what the region picker shows.
  virtual QFuture<QImage> still(const ScreenRecorder::Display &display) = 0;
  virtual QFuture<void> start(const Target &target, bool captureSystemAudio, double pixelScale,
                              const QString &outputDirectory) = 0;
  virtual QFuture<QString> stop() = 0;
  // The running recording's start, when one runs.
  virtual std::optional<QDateTime> startedAt() const = 0;
  // Names the movies left hidden in `directory` by recordings that never ended; their final
  // paths. Off the calling thread.
  virtual QFuture<QStringList> recoverLeftovers(const QString &directory) {
    Q_UNUSED(directory);
    return QtFuture::makeReadyFuture(QStringList());
  }

  // The engine ended the recording by itself; the movie's path when any of it was saved.
  std::function<void(const RecorderError &error, const std::optional<QString> &savedFile)>
      onEndedByItself;
};

// The real engine: ffmpeg's screen grab on the X display, or the desktop portal's screen cast on
// Wayland, whose consent it keeps in the preferences.
class ScreenRecorderEngine : public RecordingEngine {
public:
  ScreenRecorderEngine();

  bool available(QString *reason) const override;
  bool hasPermission() const override;
  QFuture<void> requestPermission() override;
  QFuture<ShareableContent> shareableContent() override;
  QFuture<QImage> still(const ScreenRecorder::Display &display) override;
  QFuture<void> start(const Target &target, bool captureSystemAudio, double pixelScale,
                      const QString &outputDirectory) override;
  QFuture<QString> stop() override;
  std::optional<QDateTime> startedAt() const override;
  QFuture<QStringList> recoverLeftovers(const QString &directory) override;

private:
  ScreenRecorder recorder_;
};

} // namespace quorvane
