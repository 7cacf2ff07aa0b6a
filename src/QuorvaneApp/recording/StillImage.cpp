/*
 * Keeps one image in memory and paints it scaled to the item's bounds; setting it schedules a
 * repaint, and a null image paints nothing.
 */
#include "QuorvaneApp/recording/StillImage.h"

#include <QPainter>

namespace quorvane {

StillImage::StillImage(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void StillImage::setImage(const QImage &image) {
  image_ = image;
  emit imageChanged();
  update();
}

void StillImage::paint(QPainter *painter) {
  if (image_.isNull())
    return;
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(boundingRect(), image_);
}

} // namespace quorvane
