#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The geometry of cropping in the viewer: where the fitted image lies in its area, what a drag
// selects, and which pixels a selection covers.
namespace quorvane::CropMath {

// A selection must be wider and taller than this (points) before it can be applied.
inline constexpr double usableSelection = 24;
// After clipping to the image, a crop must be wider and taller than this (points).
inline constexpr double smallestCrop = 8;
// A drag shorter than this does not change the selection.
inline constexpr double dragThreshold = 4;

// Where the viewer's FittedImage draws an image of `image` size in `area`.
QRectF displayRect(const QSizeF &area, const QSizeF &image);

// The rectangle spanned by a drag, clipped to the fitted image; a null rectangle when the drag
// never met the image.
QRectF selection(const QPointF &start, const QPointF &current, const QRectF &display);

// Whether a selection may be applied (strictly more than usableSelection both ways).
bool isUsable(const std::optional<QRectF> &selection);

// The bitmap's pixels under a selection of the fitted image; none when the selection clipped
// to the image is too small. Each value is floored on its own.
std::optional<QRect> pixelRect(const QRectF &selection, const QRectF &display, const QSize &bitmap);

} // namespace quorvane::CropMath
