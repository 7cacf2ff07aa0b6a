#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace quorvane::DisplaySession {

// The Qt platform plugin list to ask for before the application object exists; empty to leave
// the choice to Qt (the user set QT_QPA_PLATFORM, or no Wayland session runs). Where a Wayland
// session offers X11 through XWayland as well, X11 comes first: there the app places its own
// windows (the docked panel at the screen edge, the hover preview beside it, the tray popover
// under its icon), which a Wayland client cannot; native Wayland follows when the X server
// cannot be reached. A Wayland session without XWayland gets Wayland.
QByteArray preferredPlatform(const QProcessEnvironment &environment);

// Whether the windowing system lets the application place its own windows; false for a native
// Wayland client, whose windows the compositor places. Reads the running application's platform.
bool windowsPlaceable();
bool windowsPlaceable(const QString &platformName);

} // namespace quorvane::DisplaySession
