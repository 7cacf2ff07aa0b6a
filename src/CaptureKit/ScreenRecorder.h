#pragma once

#include "CaptureKit/RecorderError.h"
#include "Platform/DisplayList.h"
#include "Platform/X11Windows.h"

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QPromise>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace quorvane {

class ScreenCastSession;

// Records one display, one window or a region of a display, optionally with what the machine
// plays, into a QuickTime movie in a given folder. Lives on the main thread: every member is
// called there. Capture and encoding run on threads of the recording's own.
class ScreenRecorder {
public:
  using Display = DisplayInfo;

  // A window that can be recorded; frame in points of the display it is on.
  struct Window {
    quint32 windowID = 0;
    QString title;
    QString applicationName;
    qint64 processID = 0;
    QRectF frame;
    int windowLayer = 0;

    bool operator==(const Window &) const = default;
  };

  struct ShareableContent {
    QList<Display> displays;
    QList<Window> windows; // on screen, back to front, without this process's windows
    // The desktop lists its windows itself when a recording of one starts (Wayland's portal):
    // `windows` is empty and a window target needs no window.
    bool windowsChosenByDesktop = false;
  };

  // What to record.
  struct Target {
    enum class Kind { display, window, region };
    Kind kind = Kind::display;
    Display display; // display and region
    Window window;   // window
    QRectF rect;     // region: points, origin at the display's top-left corner

    static Target forDisplay(const Display &display) { return {Kind::display, display, {}, {}}; }
    static Target forWindow(const Window &window) { return {Kind::window, {}, window, {}}; }
    static Target forRegion(const Display &display, const QRectF &rect) {
      return {Kind::region, display, {}, rect};
    }
  };

  struct ActiveRecording {
    QDateTime startedAt;
  };

  // How a recording's video is encoded.
  struct VideoEncoding {
    int framesPerSecond = 60; // the grab's rate
    QString preset;           // libx264's speed preset
    int threads = 0;          // libx264's threads; 0: as many as the cores allow

    bool operator==(const VideoEncoding &) const = default;
  };

  // How the screen is read: the X server's (x11grab), or on a Wayland session the desktop
  // portal's screen cast, whose pictures come through PipeWire (XWayland's screen is black).
  enum class Backend { x11, screenCastPortal };

  ScreenRecorder();
  ~ScreenRecorder();
  ScreenRecorder(const ScreenRecorder &) = delete;
  ScreenRecorder &operator=(const ScreenRecorder &) = delete;

  static Backend backend();
  // Whether the screen can be read here at all; *reason says why not.
  static bool isAvailable(QString *reason = nullptr);
  // X11 has no permission step: granted whenever an X display can be captured. With the portal,
  // granted once the desktop's consent to share a screen is kept (ScreenCastConsent).
  static bool hasPermission();
  static bool requestPermission();
  // Asks the desktop to share a screen (its dialog, once) and keeps the consent; resolves at
  // once on X11. Fails with RecorderError (consentCancelled, consentDenied, portalFailed).
  static QFuture<void> requestConsent();
  // Throws RecorderError(notAvailable) through the future when the screen cannot be read.
  static QFuture<ShareableContent> shareableContent();
  // A picture of the display as a recording of it would show it (the region picker's still).
  static QFuture<QImage> still(const Display &display);

  // The encoding for a capture of this many pixels with this many cores to run on: 60 frames per
  // second with the smallest files when the cores keep up, else 30 with the slowest (smallest
  // file) libx264 preset that keeps up.
  static VideoEncoding videoEncodingFor(const QSize &pixels, int cores);
  // The cores this process may run on.
  static int availableCores();

  static QString availableDestination(const QString &directory, const QDateTime &startedAt);
  static int evenPixels(double value);
  // Gives the finished file its final name; never replaces an existing file (throws moveFailed).
  static void moveIntoPlace(const QString &from, const QString &to);
  // The hidden movies in `directory` of recordings that never got their final name (a kill, a
  // quit in the middle of a stop): the playable ones get it, the rest are removed; one that a
  // recorder still writes is left alone. Returns the final paths. Blocks while it reads them.
  static QStringList recoverLeftovers(const QString &directory);

  bool isRecording() const { return active_.has_value(); }
  const std::optional<ActiveRecording> &active() const { return active_; }

  // Resolves once capturing runs, that is once the first frame is grabbed; fails with
  // RecorderError. While a recording runs (or starts), returns at once and changes nothing.
  QFuture<void> start(const Target &target, bool captureSystemAudio, double pixelScale,
                      const QString &outputDirectory);
  // Ends the recording and resolves with the finished movie's path.
  QFuture<QString> stop();

  // Recordings started from now on use this encoding instead of the automatic one (measurements).
  void setVideoEncoding(const std::optional<VideoEncoding> &encoding) {
    encodingOverride_ = encoding;
  }

  // The capture failed while recording: the movie was finished at once (its path, when any
  // frame made it in) and the engine is idle again.
  std::function<void(const RecorderError &error, const std::optional<QString> &savedFile)>
      onCaptureFailed;

  class CaptureOutput;

private:
  struct Ended;
  QFuture<void> startWithPortal(const Target &target, bool captureSystemAudio,
                                const QString &outputDirectory);
  struct Launch; // the capture's settings and the start's promise
  void launch(Launch &launch);
  void handleEnded(const Ended &ended);
  // Moves a finished movie to the first free final name, counting on when a name was taken
  // between looking and moving. Returns the final path; throws moveFailed.
  static QString saveUnderFreeName(const QString &from, const QString &directory,
                                   const QDateTime &startedAt);

  std::unique_ptr<QObject> context_;          // main-thread target of the capture thread's reports
  std::unique_ptr<ScreenCastSession> portal_; // the screen cast a Wayland recording reads
  std::unique_ptr<CaptureOutput> output_;
  QString outputDirectory_;
  QString temporaryPath_;
  std::optional<ActiveRecording> active_;
  std::optional<VideoEncoding> encodingOverride_;
  bool starting_ = false;
  std::shared_ptr<QPromise<QString>> stopPromise_;
};

} // namespace quorvane
