#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quorvane::PopoverPlacement {

// Gap between the tray icon (or the pointer) and the popover.
inline constexpr int gap = 4;

// The popover's top-left corner: under the tray icon when its geometry is known, else under the
// pointer (trays that hide their geometry); below the anchor in the top half of the screen,
// above it in the bottom half; always inside the available area.
QPoint place(const QSize &popover, const QRect &trayGeometry, const QPoint &pointer,
             const QRect &available);

} // namespace quorvane::PopoverPlacement
