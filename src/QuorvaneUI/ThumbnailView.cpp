#include "ThumbnailView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quorvane::ui {

namespace {
QPainterPath framePath(const QRectF &r, qreal top, qreal bottom) {
  const qreal limit = std::min(r.width(), r.height()) / 2.0;
  top = std::clamp(top, 0.0, limit);
  bottom = std::clamp(bottom, 0.0, limit);
  QPainterPath path;
  path.moveTo(r.left(), r.top() + top);
  if (top > 0)
    path.arcTo(QRectF(r.left(), r.top(), 2 * top, 2 * top), 180, -90);
  path.lineTo(r.right() - top, r.top());
  if (top > 0)
    path.arcTo(QRectF(r.right() - 2 * top, r.top(), 2 * top, 2 * top), 90, -90);
  path.lineTo(r.right(), r.bottom() - bottom);
  if (bottom > 0)
    path.arcTo(QRectF(r.right() - 2 * bottom, r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0,
               -90);
  path.lineTo(r.left() + bottom, r.bottom());
  if (bottom > 0)
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
  path.closeSubpath();
  return path;
}
} // namespace

ThumbnailView::ThumbnailView(QQuickItem *parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
  connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void ThumbnailView::setImage(const QVariant &value) {
  const QImage image =
      value.metaType() == QMetaType::fromType<QImage>() ? value.value<QImage>() : QImage();
  // A card's row told again (its text read, say) hands over the same picture: painting it
  // again in software costs the window a frame.
  if (image.cacheKey() == image_.cacheKey() && value.isNull() == imageValue_.isNull())
    return;
  imageValue_ = value;
  image_ = image;
  emit imageChanged();
  update();
}

bool ThumbnailView::fills() const {
  return CardRules::thumbnailContentMode(image_.deviceIndependentSize()) ==
         ThumbnailContentMode::fill;
}

void ThumbnailView::setBackdrop(const QColor &value) {
  if (value != backdrop_) {
    backdrop_ = value;
    emit lookChanged();
    update();
  }
}

void ThumbnailView::setTopRadius(qreal value) {
  if (value != topRadius_) {
    topRadius_ = value;
    emit lookChanged();
    update();
  }
}

void ThumbnailView::setBottomRadius(qreal value) {
  if (value != bottomRadius_) {
    bottomRadius_ = value;
    emit lookChanged();
    update();
  }
}

QRectF ThumbnailView::placement(const QSizeF &imageSize, const QRectF &frame,
                                ThumbnailContentMode mode) {
  if (imageSize.isEmpty() || frame.isEmpty())
    return frame;
  const qreal sx = frame.width() / imageSize.width();
  const qreal sy = frame.height() / imageSize.height();
  const qreal scale = mode == ThumbnailContentMode::fill ? std::max(sx, sy) : std::min(sx, sy);
  const QSizeF drawn = imageSize * scale;
  return QRectF(frame.center().x() - drawn.width() / 2.0, frame.center().y() - drawn.height() / 2.0,
                drawn.width(), drawn.height());
}

void ThumbnailView::paint(QPainter *painter) {
  const QRectF frame(0, 0, width(), height());
  if (frame.isEmpty())
    return;
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  const QPainterPath path = framePath(frame, topRadius_, bottomRadius_);
  painter->fillPath(path, backdrop_);
  if (image_.isNull())
    return;
  painter->setClipPath(path);
  const auto mode = CardRules::thumbnailContentMode(image_.deviceIndependentSize());
  painter->drawImage(placement(image_.deviceIndependentSize(), frame, mode), image_);
}

} // namespace quorvane::ui
