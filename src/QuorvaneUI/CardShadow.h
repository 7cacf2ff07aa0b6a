#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quorvane::ui {

// A soft drop shadow under a rounded rectangle. Place it behind the surface, filling the
// surface's rectangle; it paints into `margin` pixels around that rectangle. The shared image
// is drawn as a texture of its own, not painted into a per-card image: a grid of cards would
// keep one more copy of its shadow for every card it shows.
class CardShadow : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shapeChanged)
  Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY shapeChanged)
  Q_PROPERTY(qreal offsetX READ offsetX WRITE setOffsetX NOTIFY shapeChanged)
  Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY shapeChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
  // How far beyond the surface the shadow reaches; the item must be this much larger.
  Q_PROPERTY(qreal margin READ margin NOTIFY shapeChanged)

public:
  explicit CardShadow(QQuickItem *parent = nullptr);

  qreal cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(qreal value);
  qreal blurRadius() const { return blurRadius_; }
  void setBlurRadius(qreal value);
  qreal offsetX() const { return offsetX_; }
  void setOffsetX(qreal value);
  qreal offsetY() const { return offsetY_; }
  void setOffsetY(qreal value);
  QColor color() const { return color_; }
  void setColor(const QColor &value);
  qreal margin() const;

  // The shadow of a `surface`-sized rounded rectangle, blurred, drawn in an image that is
  // larger by `margin` on every side. Blur radius r is a Gaussian of deviation r/2.
  // Images are shared through a small process-wide cache, so cards of one size draw once.
  static QImage render(const QSizeF &surface, qreal cornerRadius, qreal blurRadius,
                       const QColor &color, int margin);
  // The same image, always drawn afresh (the cache's reference).
  static QImage renderUncached(const QSizeF &surface, qreal cornerRadius, qreal blurRadius,
                               const QColor &color, int margin);
  // How many images the cache has drawn since the process started, and how many it holds.
  static quint64 renderCount();
  static int cachedCount();
  static void clearCache();
  static constexpr int kCacheCapacity = 64;
  static constexpr qsizetype kCacheBytes = 32 * 1024 * 1024;

signals:
  void shapeChanged();

protected:
  QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
  void changed();

  qreal cornerRadius_ = 0;
  qreal blurRadius_ = 0;
  qreal offsetX_ = 0;
  qreal offsetY_ = 0;
  QColor color_ = Qt::transparent;
  QImage cache_;
  QSizeF cacheSize_;
  bool textureStale_ = true; // the node's texture is not of cache_
};

} // namespace quorvane::ui
