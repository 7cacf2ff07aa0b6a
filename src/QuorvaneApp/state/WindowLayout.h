#pragma once

#include <QRectF>
#include <QString>

#include <optional>

namespace quorvane {

enum class WindowLayout { full, panelLeft, panelRight };

QString toString(WindowLayout layout);
// Exact stored names; anything else is no layout.
std::optional<WindowLayout> windowLayoutFromString(const QString &text);
inline bool isDocked(WindowLayout layout) {
  return layout != WindowLayout::full;
}

namespace WindowFrames {
inline constexpr double panelWidth = 320.0;
inline constexpr double fullWidth = 1240.0;
inline constexpr double fullHeight = 780.0;

// The main window's frame for a layout inside a screen's available area (top-left origin).
// A full window that has to shrink to fit stays centred in the area.
QRectF target(WindowLayout layout, const QRectF &available);
} // namespace WindowFrames

} // namespace quorvane
