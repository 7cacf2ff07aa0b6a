#include "QuorvaneApp/shared/VideoFrameItem.h"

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
  const QSizeF size = frame.scaled(bounds.size(), Qt::KeepAspectRatio);
  return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QImage VideoFrameItem::pictureOf(const QVideoFrame &source) {
  // QVideoFrame::toImage() would convert through an OpenGL context of its own, which is what
  // the software renderer avoids: the frames come here as RGB and are only copied.
  const QImage::Format format =
      QVideoFrameFormat::imageFormatFromPixelFormat(source.surfaceFormat().pixelFormat());
  if (!source.isValid() || format == QImage::Format_Invalid)
    return {};
  QVideoFrame frame = source;
  if (!frame.map(QVideoFrame::ReadOnly))
    return {};
  QImage picture =
      QImage(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), format).copy();
  frame.unmap();
  return picture;
}

QSGNode *VideoFrameItem::updatePaintNode(QSGNode *node, UpdatePaintNodeData *) {
  auto *image = static_cast<QSGImageNode *>(node);
  if (frameChanged_) {
    frameChanged_ = false;
    // Converted here, once per frame drawn, rather than for every frame the player sends.
    const QImage picture = pictureOf(frame_);
    frame_ = QVideoFrame(); // the player's buffer goes back to it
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
