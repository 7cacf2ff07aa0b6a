#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace quorvane {

// A top-level client window as the window manager lists it. Titles and names come from other
// processes: they are data, never markup or commands.
struct X11WindowInfo {
  quint32 windowID = 0;
  QString title;           // _NET_WM_NAME, else WM_NAME; may be empty
  QString applicationName; // the class part of WM_CLASS; may be empty
  qint64 processID = 0;    // _NET_WM_PID; 0 when the client does not say
  QRect frame;             // client area in root-window pixels
  int windowLayer = 0;     // 0 for ordinary windows, below 0 for the desktop, above for panels
  bool viewable = false;   // mapped and on screen

  bool operator==(const X11WindowInfo &) const = default;
};

// Read-only queries of the X server that screen recording needs. Each call opens its own
// connection, so they may run on any thread.
namespace X11Windows {
// The X display recording uses ($DISPLAY), empty when the session has none.
QString displayName();
// Whether that display can be reached; *reason says why not.
bool isAvailable(QString *reason = nullptr);
// The window manager's _NET_CLIENT_LIST_STACKING, bottom to top; nothing (with *error) when
// the server cannot be reached or no EWMH window manager keeps the list.
std::optional<QList<X11WindowInfo>> stackingWindows(QString *error = nullptr);
// One window by id; nothing when it does not exist (any more).
std::optional<X11WindowInfo> window(quint32 windowID);
// Whether a compositing manager runs on the display's default screen (someone owns the
// _NET_WM_CM_S<n> selection): without one, translucent windows are drawn opaque.
bool hasCompositingManager();
// The foreground colour the system tray asks its icons to draw in (the _NET_SYSTEM_TRAY_COLORS
// of the _NET_SYSTEM_TRAY_S<n> selection owner); nothing when no tray runs or it does not say.
std::optional<QColor> systemTrayForeground();
} // namespace X11Windows

} // namespace quorvane
