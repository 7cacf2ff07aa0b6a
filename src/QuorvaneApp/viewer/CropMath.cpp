/*
 * Converts between a drag in view coordinates and the pixels it covers. A selection is clipped to
 * the displayed image, turned into fractions of it, then scaled to the bitmap, so the result does
 * not depend on how large the image is drawn.
 */
#include "QuorvaneApp/viewer/CropMath.h"

#include "QuorvaneApp/shared/FittedImage.h"

#include <cmath>

namespace quorvane::CropMath {

QRectF displayRect(const QSizeF &area, const QSizeF &image) {
  return FittedImage::displayRect(area, image);
}

QRectF selection(const QPointF &start, const QPointF &current, const QRectF &display) {
  // The smaller coordinates become the origin, so a drag up or to the left works too.
  const QRectF spanned(std::min(current.x(), start.x()), std::min(current.y(), start.y()),
                       std::abs(current.x() - start.x()), std::abs(current.y() - start.y()));
  const QRectF clipped = spanned.intersected(display);
  return clipped.isEmpty() ? QRectF() : clipped;
}

bool isUsable(const std::optional<QRectF> &selection) {
  return selection && selection->width() > usableSelection && selection->height() > usableSelection;
}

std::optional<QRect> pixelRect(const QRectF &selection, const QRectF &display,
                               const QSize &bitmap) {
  // Written as a negated comparison so that NaN sizes are refused along with zero and negative
  // ones, before the divisions below.
  if (!(display.width() > 0 && display.height() > 0) || bitmap.isEmpty())
    return std::nullopt;
  const QRectF c = selection.intersected(display);
  if (!(c.width() > smallestCrop && c.height() > smallestCrop))
    return std::nullopt;
  const double fx = (c.left() - display.left()) / display.width();
  const double fy = (c.top() - display.top()) / display.height();
  const double fw = c.width() / display.width();
  const double fh = c.height() / display.height();
  // With the image drawn 300 wide from a 400-pixel bitmap, a selection from 50 to 150 starts at 66
  // (66.67) and is 133 wide (133.33).
  const QRect pixels(int(std::floor(fx * bitmap.width())), int(std::floor(fy * bitmap.height())),
                     int(std::floor(fw * bitmap.width())), int(std::floor(fh * bitmap.height())));
  const QRect inside = pixels.intersected(QRect(QPoint(0, 0), bitmap));
  if (inside.isEmpty())
    return std::nullopt;
  return inside;
}

} // namespace quorvane::CropMath
