#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace quorvane::PopoverPlacement {

// Gap between the tray icon (or the point the tray clicked at) and the popover.
inline constexpr int gap = 4;

// The popover's top-left corner: under the tray icon when the tray tells where it is (its
// geometry, else the point it says it was clicked at); below the anchor in the top half of the
// screen, above it in the bottom half; centred on the screen when the tray tells nothing (the
// pointer's last position in one of our windows says nothing of where the tray is). Always
// inside the available area.
QPoint place(const QSize &popover, const QRect &trayGeometry,
             const std::optional<QPoint> &trayPoint, const QRect &available);

} // namespace quorvane::PopoverPlacement
