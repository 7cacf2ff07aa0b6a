/*
 * Holds the rectangle dragged over the fitted image, in the area's coordinates. The container and
 * image sizes decide where the image lies, so both must be set before a drag can meet it.
 */
#include "QuorvaneApp/viewer/CropSelection.h"

#include "QuorvaneApp/viewer/CropMath.h"

namespace quorvane {

void CropSelection::setActive(bool active) {
  active_ = active;
  rect_.reset();
  emit changed();
}

void CropSelection::setContainerSize(const QSizeF &size) {
  if (size == containerSize_)
    return;
  containerSize_ = size;
  emit changed();
}

void CropSelection::setImageSize(const QSize &size) {
  if (size == imageSize_)
    return;
  imageSize_ = size;
  emit changed();
}

QRectF CropSelection::displayRect() const {
  return CropMath::displayRect(containerSize_, imageSize_);
}

QString CropSelection::help() {
  return tr("Drag over the image to select the area to keep");
}

QString CropSelection::dragHint() {
  return tr("Drag to select the area to keep");
}

void CropSelection::dragTo(const QPointF &start, const QPointF &current) {
  if (!active_)
    return;
  // A drag that misses the image stores a null rectangle: rect_ then has a value, yet
  // hasSelection() is false.
  rect_ = CropMath::selection(start, current, displayRect());
  emit changed();
}

} // namespace quorvane
