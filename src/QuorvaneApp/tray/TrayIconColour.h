#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace quorvane::ui {
class AppearanceSource;
}

namespace quorvane::TrayIconColour {

// What is known of the bar the tray sits in.
struct Bar {
  std::optional<QColor> trayForeground; // the colour the tray asks its icons to draw in
  std::optional<QColor> background;     // the bar's own colour
  std::optional<bool> darkScheme;       // the desktop's light or dark preference
  QString desktop;                      // XDG_CURRENT_DESKTOP
};

// The logo mark's colour, and an outline that keeps it readable on a bar of either brightness
// when nothing tells the bar's colour. Linux trays do not tint icons as template images are
// tinted elsewhere: a black mark vanishes on the dark bars most desktops have.
struct Choice {
  QColor mark;
  std::optional<QColor> outline;
  bool operator==(const Choice &) const = default;
};

inline const QColor lightMark{0xF3, 0xF1, 0xEA}; // paper ivory
inline const QColor darkMark{0x1C, 0x1D, 0x1F};  // ink

// The tray's own colour first; then the bar's brightness; then what the desktop is known for
// (GNOME Shell's top bar is dark in both schemes, a KDE panel follows the colour scheme); a dark
// scheme means a dark bar everywhere; else a light mark outlined in dark.
Choice choose(const Bar &bar);

// The bar as this session tells it: the X11 tray's colours, the desktop's colour scheme.
Bar read(const ui::AppearanceSource &appearance);

} // namespace quorvane::TrayIconColour
