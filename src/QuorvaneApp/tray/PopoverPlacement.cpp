/*
 * Computes the popover's corner in two steps: pick an anchor (icon rectangle, click point or
 * screen centre), then clamp the result to the available area.
 */
#include "QuorvaneApp/tray/PopoverPlacement.h"

#include <algorithm>

namespace quorvane::PopoverPlacement {

QPoint place(const QSize &popover, const QRect &trayGeometry,
             const std::optional<QPoint> &trayPoint, const QRect &available) {
  int x = 0;
  int y = 0;
  if (trayGeometry.isValid() && !trayGeometry.isEmpty()) {
    const QRect anchor = trayGeometry;
    x = anchor.center().x() - popover.width() / 2;
    const bool below = anchor.center().y() < available.center().y();
    y = below ? anchor.bottom() + 1 + gap : anchor.top() - gap - popover.height();
  } else if (trayPoint) {
    x = trayPoint->x() - popover.width() / 2;
    const bool below = trayPoint->y() < available.center().y();
    y = below ? trayPoint->y() + gap : trayPoint->y() - gap - popover.height();
  } else {
    // QRect's centre rounds down, hence the + 1: a 300 by 400 popover on 1920 by 1080 at 0, 0
    // lands at 810, 340.
    x = available.center().x() + 1 - popover.width() / 2;
    y = available.center().y() + 1 - popover.height() / 2;
  }
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow; a popover wider than the area sticks to its left edge.
  x = std::clamp(x, available.left(),
                 std::max(available.left(), available.right() + 1 - popover.width()));
  y = std::clamp(y, available.top(),
                 std::max(available.top(), available.bottom() + 1 - popover.height()));
  return {x, y};
}

} // namespace quorvane::PopoverPlacement
