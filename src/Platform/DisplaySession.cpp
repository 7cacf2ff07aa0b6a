/*
 * Chooses the Qt platform plugins from the session's environment variables and tells, by platform
 * name, whether the application can place its own windows.
 */
#include "DisplaySession.h"

#include <QGuiApplication>

namespace quorvane::DisplaySession {

QByteArray preferredPlatform(const QProcessEnvironment &environment) {
  if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
    return {};
  if (environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
    return {};
  if (!environment.value(QStringLiteral("DISPLAY")).isEmpty())
    return QByteArrayLiteral("xcb;wayland");
  return QByteArrayLiteral("wayland;xcb");
}

// Only the prefix counts, so "wayland-egl" is treated as Wayland too.
bool windowsPlaceable(const QString &platformName) {
  return !platformName.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

bool windowsPlaceable() {
  return windowsPlaceable(QGuiApplication::platformName());
}

} // namespace quorvane::DisplaySession
