#pragma once

#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

// The application's icon in the desktop's tray, as the menu bar controller uses it; tests give
// their own. Made shown; removed from the tray when destroyed.
class TrayIcon {
public:
  virtual ~TrayIcon() = default;
  // Where the icon is on the screen; empty when the tray does not say.
  virtual QRect geometry() const = 0;
  // Where the tray says the last click was, on the screen; none when it does not say.
  virtual std::optional<QPoint> clickPoint() const { return std::nullopt; }
  // Called when the user clicks the icon.
  std::function<void()> onActivated;
};

// The real one, in the logo mark drawn for the bar's colours: a StatusNotifierItem on the
// session bus where a tray watcher runs, or may start (always on Wayland), else an X11 (XEmbed)
// tray icon, which Qt embeds once a tray starts; a tray watcher that starts later takes the
// icon over. Null when the desktop has no tray and none can appear later.
std::unique_ptr<TrayIcon> makeSystemTrayIcon();
bool systemTrayAvailable();
// A tray is there, or one may start after the application: on X11 an XEmbed tray that takes
// the _NET_SYSTEM_TRAY_S<n> selection, anywhere with a session bus a StatusNotifierWatcher.
bool systemTrayPossible();

} // namespace quorvane
