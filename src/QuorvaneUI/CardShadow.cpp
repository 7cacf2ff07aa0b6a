#include "CardShadow.h"

#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>
#include <list>
#include <utility>
#include <vector>

namespace quorvane::ui {

namespace {
// One horizontal and one vertical box blur of the alpha channel.
void boxBlur(QImage &image, int radius) {
  if (radius < 1)
    return;
  const int w = image.width();
  const int h = image.height();
  std::vector<int> line(static_cast<std::size_t>(std::max(w, h)));
  const int window = 2 * radius + 1;
  for (int y = 0; y < h; ++y) {
    uchar *row = image.scanLine(y);
    int sum = 0;
    for (int i = -radius; i <= radius; ++i)
      sum += (i >= 0 && i < w) ? row[i] : 0;
    for (int x = 0; x < w; ++x) {
      line[static_cast<std::size_t>(x)] = sum / window;
      const int out = x - radius;
      const int in = x + radius + 1;
      sum += (in < w ? row[in] : 0) - (out >= 0 ? row[out] : 0);
    }
    for (int x = 0; x < w; ++x)
      row[x] = static_cast<uchar>(line[static_cast<std::size_t>(x)]);
  }
  // The vertical pass runs row by row over per-column sums, which keeps memory access
  // sequential; the arithmetic is the same as the horizontal pass.
  const QImage source = image.copy();
  std::vector<int> sums(static_cast<std::size_t>(w), 0);
  for (int i = 0; i <= radius && i < h; ++i) {
    const uchar *row = source.constScanLine(i);
    for (int x = 0; x < w; ++x)
      sums[static_cast<std::size_t>(x)] += row[x];
  }
  for (int y = 0; y < h; ++y) {
    uchar *target = image.scanLine(y);
    const int out = y - radius;
    const int in = y + radius + 1;
    const uchar *outRow = out >= 0 ? source.constScanLine(out) : nullptr;
    const uchar *inRow = in < h ? source.constScanLine(in) : nullptr;
    for (int x = 0; x < w; ++x) {
      int &sum = sums[static_cast<std::size_t>(x)];
      target[x] = static_cast<uchar>(sum / window);
      sum += (inRow ? inRow[x] : 0) - (outRow ? outRow[x] : 0);
    }
  }
}

struct ShadowKey {
  qreal width;
  qreal height;
  qreal cornerRadius;
  qreal blurRadius;
  quint64 color;
  int margin;
  bool operator==(const ShadowKey &) const = default;
};

// Least recently used first out; a card grid holds only a few distinct sizes.
class ShadowCache {
public:
  QImage find(const ShadowKey &key) {
    const QMutexLocker lock(&mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == key) {
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().second;
      }
    }
    return {};
  }
  void insert(const ShadowKey &key, const QImage &image) {
    const QMutexLocker lock(&mutex_);
    ++renders_;
    entries_.emplace_front(key, image);
    bytes_ += image.sizeInBytes();
    // The newest image stays even when it alone is over the byte budget.
    while (entries_.size() > 1 &&
           (entries_.size() > static_cast<std::size_t>(CardShadow::kCacheCapacity) ||
            bytes_ > CardShadow::kCacheBytes)) {
      bytes_ -= entries_.back().second.sizeInBytes();
      entries_.pop_back();
    }
  }
  quint64 renders() {
    const QMutexLocker lock(&mutex_);
    return renders_;
  }
  int size() {
    const QMutexLocker lock(&mutex_);
    return static_cast<int>(entries_.size());
  }
  void clear() {
    const QMutexLocker lock(&mutex_);
    entries_.clear();
    bytes_ = 0;
  }

private:
  QMutex mutex_;
  std::list<std::pair<ShadowKey, QImage>> entries_;
  quint64 renders_ = 0;
  qsizetype bytes_ = 0;
};

ShadowCache &shadowCache() {
  static ShadowCache cache;
  return cache;
}
} // namespace

CardShadow::CardShadow(QQuickItem *parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
  connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
  connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void CardShadow::changed() {
  cache_ = QImage();
  textureStale_ = true;
  emit shapeChanged();
  update();
}

void CardShadow::setCornerRadius(qreal value) {
  if (value != cornerRadius_) {
    cornerRadius_ = value;
    changed();
  }
}
void CardShadow::setBlurRadius(qreal value) {
  if (value != blurRadius_) {
    blurRadius_ = value;
    changed();
  }
}
void CardShadow::setOffsetX(qreal value) {
  if (value != offsetX_) {
    offsetX_ = value;
    changed();
  }
}
void CardShadow::setOffsetY(qreal value) {
  if (value != offsetY_) {
    offsetY_ = value;
    changed();
  }
}
void CardShadow::setColor(const QColor &value) {
  if (value != color_) {
    color_ = value;
    changed();
  }
}

qreal CardShadow::margin() const {
  return std::ceil(1.5 * blurRadius_) + std::max(std::abs(offsetX_), std::abs(offsetY_)) + 1;
}

QImage CardShadow::render(const QSizeF &surface, qreal cornerRadius, qreal blurRadius,
                          const QColor &color, int margin) {
  const ShadowKey key{surface.width(), surface.height(),        cornerRadius,
                      blurRadius,      quint64(color.rgba64()), margin};
  ShadowCache &cache = shadowCache();
  QImage image = cache.find(key);
  if (image.isNull()) {
    image = renderUncached(surface, cornerRadius, blurRadius, color, margin);
    if (!image.isNull())
      cache.insert(key, image);
  }
  return image;
}

quint64 CardShadow::renderCount() {
  return shadowCache().renders();
}
int CardShadow::cachedCount() {
  return shadowCache().size();
}
void CardShadow::clearCache() {
  shadowCache().clear();
}

QImage CardShadow::renderUncached(const QSizeF &surface, qreal cornerRadius, qreal blurRadius,
                                  const QColor &color, int margin) {
  const QSize size(static_cast<int>(std::ceil(surface.width())) + 2 * margin,
                   static_cast<int>(std::ceil(surface.height())) + 2 * margin);
  if (size.isEmpty())
    return {};
  QImage mask(size, QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(QPointF(margin, margin), surface), cornerRadius, cornerRadius);
  }
  // Three box blurs approximate a Gaussian of deviation sigma.
  const double sigma = blurRadius / 2.0;
  const int box = static_cast<int>(std::round((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0));
  for (int pass = 0; pass < 3; ++pass)
    boxBlur(mask, box);
  QImage result(size, QImage::Format_ARGB32_Premultiplied);
  result.fill(Qt::transparent);
  QPainter painter(&result);
  painter.drawImage(0, 0, mask);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(result.rect(), color);
  return result;
}

QSGNode *CardShadow::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
  auto *node = static_cast<QSGImageNode *>(old);
  const qreal m = margin();
  const QSizeF surface(width() - 2 * m, height() - 2 * m);
  if (surface.width() <= 0 || surface.height() <= 0 || color_.alpha() == 0 || !window()) {
    delete node;
    return nullptr;
  }
  const int pad = static_cast<int>(std::ceil(m));
  if (cache_.isNull() || cacheSize_ != surface) {
    cache_ = render(surface, cornerRadius_, blurRadius_, color_, pad);
    cacheSize_ = surface;
    textureStale_ = true;
  }
  if (cache_.isNull()) {
    delete node;
    return nullptr;
  }
  if (node && textureStale_) {
    delete node; // and its texture with it
    node = nullptr;
  }
  if (!node) {
    node = window()->createImageNode();
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
    node->setTexture(window()->createTextureFromImage(cache_));
    textureStale_ = false;
  }
  node->setRect(QRectF(QPointF(m - pad + offsetX_, m - pad + offsetY_), cache_.size()));
  return node;
}

} // namespace quorvane::ui
