#pragma once

#include "QuorvaneApp/services/RecordingEngine.h"

#include <QFuture>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

namespace quorvane {

// The windows of screen recording as the controller drives them: the options panel, the
// region picker and the stop pill, and the warnings it shows. The app supplies them as views;
// tests supply a recorder of calls. Main thread only.
class RecordingSurfaces {
public:
  using Picked = std::function<void(const std::optional<QRectF> &rect)>;

  virtual ~RecordingSurfaces() = default;

  // Shows the options panel, making it when there is none; its lists are read again on every
  // show, keeping the choices that still exist.
  virtual void showOptions() = 0;
  // Hides the panel and keeps it (and its choices) for the next show.
  virtual void hideOptions() = 0;
  // Closes the panel and forgets it and its choices.
  virtual void closeOptions() = 0;

  // Shows the region picker over the display's screen; `picked` gets the drawn rectangle
  // (points, origin at that screen's top-left corner) or none for Esc. False, and nothing
  // shown, when no screen shows the display.
  virtual bool showRegionPicker(quint32 displayID, Picked picked) = 0;
  virtual void closeRegionPicker() = 0;

  // Resolves once the windows hidden or closed so far are off the screen (a Wayland client's
  // hide waits for the window's last frame); ready at once when none is on its way.
  virtual QFuture<void> whenHidden() = 0;

  virtual void showStopPill() = 0;
  virtual void hideStopPill() = 0;

  // A warning with a detail text that does not block the app; resolves once dismissed.
  virtual QFuture<void> alert(const QString &text, const QString &detail) = 0;
};

} // namespace quorvane
