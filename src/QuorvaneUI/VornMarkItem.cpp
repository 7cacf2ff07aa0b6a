#include "VornMarkItem.h"

#include "VornMarkShape.h"

#include <QPainter>
#include <QPen>

namespace quorvane::ui {

VornMarkItem::VornMarkItem(QQuickItem *parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
  connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void VornMarkItem::setColor(const QColor &value) {
  if (value == color_)
    return;
  color_ = value;
  emit colorChanged();
  update();
}

void VornMarkItem::paint(QPainter *painter) {
  painter->setRenderHint(QPainter::Antialiasing, true);
  QPen pen(color_, VornMarkShape::lineWidth);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawPath(VornMarkShape::path(VornMarkShape::fittedSquare(size())));
}

} // namespace quorvane::ui
