#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvane::ui {

// The logo mark drawn with an antialiasing painter at the window's pixel density: a Shape
// draws its strokes without antialiasing on the hardware scene graph unless it is given a
// multisampled layer, which the software scene graph cannot draw at a scale above 1.
class VornMarkItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
  explicit VornMarkItem(QQuickItem *parent = nullptr);

  QColor color() const { return color_; }
  void setColor(const QColor &value);

  void paint(QPainter *painter) override;

signals:
  void colorChanged();

private:
  QColor color_ = Qt::black;
};

} // namespace quorvane::ui
