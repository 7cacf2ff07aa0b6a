#pragma once

#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvane::ui {

// A rounded rectangle filled with a linear gradient from its top-left to its bottom-right
// corner, painted. A Shape would do on the hardware scene graph, but the software one draws a
// Shape's node outside the clip of a scrolled view once the window repaints whole.
class RoundedGradient : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  // A list of {color, position} maps (the theme's gradients).
  Q_PROPERTY(QVariantList stops READ stops WRITE setStops NOTIFY stopsChanged)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
  explicit RoundedGradient(QQuickItem *parent = nullptr);

  QVariantList stops() const { return stops_; }
  void setStops(const QVariantList &value);
  qreal radius() const { return radius_; }
  void setRadius(qreal value);

  void paint(QPainter *painter) override;

signals:
  void stopsChanged();
  void radiusChanged();

private:
  QVariantList stops_;
  qreal radius_ = 0;
};

} // namespace quorvane::ui
