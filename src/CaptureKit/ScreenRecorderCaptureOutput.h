#pragma once

#include "CaptureKit/RecorderError.h"
#include "CaptureKit/ScreenRecorder.h"

#include <QDBusUnixFileDescriptor>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace quorvane {

// How a recording's capture thread ended.
struct ScreenRecorder::Ended {
  // Set when no usable movie exists (nothing captured, or the writer failed); the file is
  // then worthless and the engine deletes it.
  std::optional<RecorderError> finishError;
  // Set when the capture stopped on its own (device failure, window gone, disk full).
  std::optional<RecorderError> captureError;
};

// The sink of one recording: opens the X11 grab and the audio monitor, encodes H.264 and AAC
// and writes a fragmented QuickTime movie. The grab runs on a thread of its own and hands
// frames to an encoding thread through a short queue, so a slow frame to encode never delays
// the next grab. Constructed and destroyed on the main thread; the two handlers are called on
// the capture thread.
class ScreenRecorder::CaptureOutput {
public:
  struct Settings {
    QString x11Display;   // ":0"
    quint32 windowID = 0; // 0: the root window
    QRect grabRect;       // pixels in the grabbed window
    QSize outputSize;     // even pixels
    bool audio = false;
    QString audioSource; // a PulseAudio source name
    QString outputPath;  // the hidden temporary movie
    QString directory;   // where leftovers of earlier runs are looked for
    VideoEncoding encoding;
    // On Wayland the pictures come from the portal's PipeWire stream instead of the X server;
    // the movie's size then follows the stream's first picture.
    QDBusUnixFileDescriptor pipeWire;
    quint32 pipeWireNode = 0;
    std::optional<QRectF> region; // a part of the stream, in points of the display
    QSizeF displayPoints;         // the display's size in points, to place the region
  };
  using StartedHandler = std::function<void(std::exception_ptr error)>;
  using EndedHandler = std::function<void(const Ended &ended)>;

  CaptureOutput(Settings settings, StartedHandler onStarted, EndedHandler onEnded);
  // Stops the capture and waits for the thread; an unfinished movie keeps its hidden name.
  ~CaptureOutput();
  CaptureOutput(const CaptureOutput &) = delete;
  CaptureOutput &operator=(const CaptureOutput &) = delete;

  // Asks the capture to end; the movie is completed and EndedHandler reports it.
  void requestStop();

  // Hidden movies of recordings that never ended (a crash, a kill): playable ones get their
  // final name, the rest are removed. Files another recorder still writes are left alone.
  // Returns the final paths given.
  static QStringList recoverLeftovers(const QString &directory, const QString &exceptPath);
  // Whether FFmpeg can read at least one video frame from the file.
  static bool isPlayable(const QString &path);

private:
  void run();

  Settings settings_;
  StartedHandler onStarted_;
  EndedHandler onEnded_;
  std::atomic<bool> stopRequested_{false};
  std::unique_ptr<QThread> thread_;
};

} // namespace quorvane
