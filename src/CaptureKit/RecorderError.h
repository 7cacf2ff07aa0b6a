#pragma once

#include "QuorvaneCore/Error.h"

#include <QCoreApplication>
#include <QString>

namespace quorvane {

// Why a screen recording could not start, run or be saved.
class RecorderError : public Error {
  Q_DECLARE_TR_FUNCTIONS(RecorderError)

public:
  enum class Kind {
    notAvailable,     // nothing here can read the screen (no X display; Wayland without a portal)
    displayNotFound,  // the display is not connected (any more)
    windowNotFound,   // the window is gone or not on screen
    invalidRegion,    // the region lies outside its display
    outputDirectory,  // the folder for recordings cannot be created
    audioUnavailable, // no sound server or no monitor of the default output
    captureFailed,    // the screen or audio capture could not start, or stopped
    writerFailed,     // the movie could not be written or completed
    nothingRecorded,  // stopped before a single frame was captured
    noRecording,      // stop without a running recording
    moveFailed,       // the finished movie could not be given its final name
    consentCancelled, // the desktop's screen-sharing dialog was closed without a choice
    consentDenied,    // the desktop (or its user) refused to share the screen
    portalFailed,     // the desktop's screen-cast portal failed
  };

  explicit RecorderError(Kind kind, QString detail = {});

  Kind kind() const noexcept { return kind_; }
  const QString &detail() const noexcept { return detail_; }

  static QString messageFor(Kind kind, const QString &detail);

private:
  Kind kind_;
  QString detail_;
};

} // namespace quorvane
