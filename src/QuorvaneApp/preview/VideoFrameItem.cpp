/*
 * Draws the latest video frame through the scene graph. The sink's handler only stores the frame,
 * marks it new and asks for a repaint, so frames arriving between two paints replace each other
 * and only the last is converted.
 */
#include "QuorvaneApp/preview/VideoFrameItem.h"

#include <QQuickWindow>
#include <QSGImageNode>

namespace quorvane {

VideoFrameItem::VideoFrameItem(QQuickItem *parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
  connect(&sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
    frame_ = frame;
    frameChanged_ = true;
    update();
  });
}

QRectF VideoFrameItem::fitted(const QSizeF &frame, const QRectF &bounds) {
  if (frame.isEmpty() || bounds.isEmpty())
    return {};
  // A 1920 × 1080 frame in bounds of 400 × 400 at the origin becomes 400 × 225, placed at y 87.5.
  const QSizeF size = frame.scaled(bounds.size(), Qt::KeepAspectRatio);
  return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QSGNode *VideoFrameItem::updatePaintNode(QSGNode *node, UpdatePaintNodeData *) {
  auto *image = static_cast<QSGImageNode *>(node);
  if (frameChanged_) {
    frameChanged_ = false;
    // Converted here, once per frame drawn, rather than for every frame the player sends.
    const QImage picture = frame_.isValid() ? frame_.toImage() : QImage();
    if (picture.isNull()) {
      // Returning null after the delete tells the scene graph that the old node is gone.
      delete image;
      return nullptr;
    }
    if (!image) {
      image = window()->createImageNode();
      image->setOwnsTexture(true);
      image->setFiltering(QSGTexture::Linear);
    }
    image->setTexture(window()->createTextureFromImage(picture));
  }
  if (!image)
    return nullptr;
  image->setRect(fitted(image->texture()->textureSize(), boundingRect()));
  return image;
}

} // namespace quorvane
