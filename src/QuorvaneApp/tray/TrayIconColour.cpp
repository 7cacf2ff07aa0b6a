/*
 * Works out which colour the mark gets on the tray's bar. read() gathers the session's hints into
 * a Bar, and choose() tries them from the most direct to the vaguest, returning at the first that
 * settles the matter. Both keep no state, so each call reflects the session at that moment.
 */
#include "QuorvaneApp/tray/TrayIconColour.h"

#include "Platform/X11Windows.h"
#include "QuorvaneUI/Appearance.h"

#include <QGuiApplication>

namespace quorvane::TrayIconColour {

namespace {

// The variable is a colon-separated list and whole entries are compared: "ubuntu:GNOME" matches
// GNOME, "GNOME-Classic" alone does not.
bool namesDesktop(const QString &desktops, const QString &name) {
  return desktops.split(QLatin1Char(':')).contains(name, Qt::CaseInsensitive);
}

QColor contrasting(const QColor &background) {
  return background.lightnessF() < 0.5 ? lightMark : darkMark;
}

} // namespace

Choice choose(const Bar &bar) {
  if (bar.trayForeground && bar.trayForeground->isValid())
    return {*bar.trayForeground, std::nullopt};
  if (bar.background && bar.background->isValid())
    return {contrasting(*bar.background), std::nullopt};
  if (namesDesktop(bar.desktop, QStringLiteral("GNOME")))
    return {lightMark, std::nullopt};
  if (bar.darkScheme == true)
    return {lightMark, std::nullopt};
  if (bar.darkScheme == false && namesDesktop(bar.desktop, QStringLiteral("KDE")))
    return {darkMark, std::nullopt};
  return {lightMark, darkMark};
}

Bar read(const ui::AppearanceSource &appearance) {
  Bar bar;
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    bar.trayForeground = X11Windows::systemTrayForeground();
  bar.desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
  // No preference leaves darkScheme empty, which equals neither true nor false in choose() and so
  // leads to the outlined mark.
  if (const auto scheme = appearance.portalColorScheme();
      scheme && *scheme != ui::PortalColorScheme::noPreference)
    bar.darkScheme = *scheme == ui::PortalColorScheme::preferDark;
  return bar;
}

} // namespace quorvane::TrayIconColour
