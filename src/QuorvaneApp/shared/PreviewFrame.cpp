/*
 * Scales content to fit its placement, then positions it, and tests a pointer against a grown
 * rectangle; both are pure functions.
 */
#include "QuorvaneApp/shared/PreviewFrame.h"

#include <algorithm>

namespace quorvane::PreviewFrame {

QRectF compute(const QSizeF &content, const QRectF &visible, const QRectF &anchor,
               Placement placement) {
  const double w = content.width(), h = content.height();
  // Written as a negation so that NaN sizes return here too, before the divisions.
  if (!(w > 0 && h > 0))
    return {};
  double s = 0, x = 0;
  if (placement == Placement::centered) {
    s = std::min(0.86 * visible.height() / h, 0.82 * visible.width() / w);
    x = visible.center().x() - s * w / 2;
  } else {
    // Three margins: both screen edges and the gap to the anchor. 1000 visible and a 700 anchor
    // leave 258.
    const double room =
        std::max(visible.width() - anchor.width() - 3 * edgeMargin, besideMinimumWidth);
    s = std::min((visible.height() - 2 * edgeMargin) / h, room / w);
    const double W = s * w;
    const double wanted = placement == Placement::besideLeft ? anchor.left() - W - edgeMargin
                                                             : anchor.right() + edgeMargin;
    // The left limit is applied last, so it wins when the frame is too wide for both.
    x = std::max(visible.left() + edgeMargin, std::min(visible.right() - W - edgeMargin, wanted));
  }
  const double W = s * w, H = s * h;
  return {x, visible.center().y() - H / 2, W, H};
}

bool pointerOnCard(const QPointF &pointer, const QRectF &cardFrame) {
  if (cardFrame.isEmpty())
    return true;
  return cardFrame.adjusted(-pointerSlack, -pointerSlack, pointerSlack, pointerSlack)
      .contains(pointer);
}

} // namespace quorvane::PreviewFrame
