#include "QuorvaneApp/shared/VideoFrameItem.h"

#include <QQuickWindow>
#include <QSGImageNode>

namespace quorvane {

VideoFrameItem::VideoFrameItem(QQuickItem *parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
}

void VideoFrameItem::setPicture(const QImage &picture) {
  picture_ = picture;
  pictureChanged_ = true;
  update();
}

QRectF VideoFrameItem::fitted(const QSizeF &frame, const QRectF &bounds) {
  if (frame.isEmpty() || bounds.isEmpty())
    return {};
  const QSizeF size = frame.scaled(bounds.size(), Qt::KeepAspectRatio);
  return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QSGNode *VideoFrameItem::updatePaintNode(QSGNode *node, UpdatePaintNodeData *) {
  auto *image = static_cast<QSGImageNode *>(node);
  if (pictureChanged_) {
    pictureChanged_ = false;
    // The texture shares the picture's pixels (an opaque RGB32 picture is the software
    // renderer's own layout): nothing is copied here, and the sink writes the buffer again once
    // the texture that follows has let it go.
    const QImage picture = std::move(picture_);
    picture_ = QImage();
    if (picture.isNull()) {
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
