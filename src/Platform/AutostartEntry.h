#pragma once

#include <QString>

namespace quorvane {

// Launch at login through the desktop's autostart folder (XDG Autostart): one desktop entry,
// whose presence (and not being hidden) is the only record of the choice.
namespace AutostartEntry {

inline const QString fileName = QStringLiteral("com.quorvane.app.desktop");

struct Outcome {
  bool ok = false;
  QString message; // why it failed, for the user; empty on success

  explicit operator bool() const { return ok; }
};

// <XDG_CONFIG_HOME>/autostart/com.quorvane.app.desktop
QString defaultPath();

// The program as one Exec= argument: always double-quoted, with the characters the Desktop
// Entry format reserves inside quotes escaped, '%' doubled and the string escapes applied.
QString execArgument(const QString &program);

// Present, not marked Hidden=true and not switched off by X-GNOME-Autostart-enabled=false.
bool isEnabled(const QString &path = defaultPath());

// Writes the entry that starts `program`, replacing the old one atomically.
Outcome enable(const QString &appName, const QString &program, const QString &path = defaultPath());

// Removes the entry; a missing entry is success.
Outcome disable(const QString &path = defaultPath());

} // namespace AutostartEntry

} // namespace quorvane
