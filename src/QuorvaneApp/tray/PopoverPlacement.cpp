#include "QuorvaneApp/tray/PopoverPlacement.h"

#include <algorithm>

namespace quorvane::PopoverPlacement {

QPoint place(const QSize &popover, const QRect &trayGeometry, const QPoint &pointer,
             const QRect &available) {
  const QRect anchor = trayGeometry.isValid() && !trayGeometry.isEmpty()
                           ? trayGeometry
                           : QRect(pointer, QSize(1, 1));
  int x = anchor.center().x() - popover.width() / 2;
  const bool below = anchor.center().y() < available.center().y();
  int y = below ? anchor.bottom() + 1 + gap : anchor.top() - gap - popover.height();
  x = std::clamp(x, available.left(),
                 std::max(available.left(), available.right() + 1 - popover.width()));
  y = std::clamp(y, available.top(),
                 std::max(available.top(), available.bottom() + 1 - popover.height()));
  return {x, y};
}

} // namespace quorvane::PopoverPlacement
