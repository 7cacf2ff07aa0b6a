/*
 * Keeps the value as given for the property's reader and a QImage converted from it for painting;
 * setting one schedules the repaint that scales it into the fitted rectangle.
 */
#include "QuorvaneApp/shared/FittedImage.h"

#include <QPainter>

#include <algorithm>

namespace quorvane {

FittedImage::FittedImage(QQuickItem *parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
}

void FittedImage::setImage(const QVariant &value) {
  imageValue_ = value;
  image_ = value.canConvert<QImage>() ? value.value<QImage>() : QImage();
  emit imageChanged();
  update();
}

QRectF FittedImage::displayRect(const QSizeF &area, const QSizeF &image) {
  const double W = area.width(), H = area.height(), w = image.width(), h = image.height();
  if (!(w > 0 && h > 0 && W > 0 && H > 0))
    return {};
  // The smaller ratio keeps both sides inside: a 200 by 100 image in a 400 by 400 area doubles and
  // starts at (0, 100).
  const double s = std::min(W / w, H / h);
  return {(W - w * s) * 0.5, (H - h * s) * 0.5, w * s, h * s};
}

void FittedImage::paint(QPainter *painter) {
  if (image_.isNull())
    return;
  const QRectF target = displayRect(size(), image_.size());
  if (target.isEmpty())
    return;
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(target, image_);
}

} // namespace quorvane
