#pragma once

#include <QRect>

#include <functional>
#include <memory>

namespace quorvane {

// The application's icon in the desktop's tray, as the menu bar controller uses it; tests give
// their own. Made shown; removed from the tray when destroyed.
class TrayIcon {
public:
  virtual ~TrayIcon() = default;
  // Where the icon is on the screen; empty when the tray does not say.
  virtual QRect geometry() const = 0;
  // Called when the user clicks the icon.
  std::function<void()> onActivated;
};

// The real one, on QSystemTrayIcon with the logo mark; null when the desktop has no tray and
// none can appear later.
std::unique_ptr<TrayIcon> makeSystemTrayIcon();
bool systemTrayAvailable();
// A tray is there, or one may start after the application (on X11, where an XEmbed tray that
// takes the _NET_SYSTEM_TRAY_S<n> selection announces itself and Qt embeds the icon then).
bool systemTrayPossible();

} // namespace quorvane
