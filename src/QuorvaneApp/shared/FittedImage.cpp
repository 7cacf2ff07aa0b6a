#include "QuorvaneApp/shared/FittedImage.h"

#include "QuorvaneApp/viewer/CropMath.h"

#include <QPainter>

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

void FittedImage::paint(QPainter *painter) {
  if (image_.isNull())
    return;
  const QRectF target = CropMath::displayRect(size(), image_.size());
  if (target.isEmpty())
    return;
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(target, image_);
}

} // namespace quorvane
