#include "RoundedGradient.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantMap>

#include <algorithm>

namespace quorvane::ui {

RoundedGradient::RoundedGradient(QQuickItem *parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
  connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void RoundedGradient::setStops(const QVariantList &value) {
  if (value == stops_)
    return;
  stops_ = value;
  emit stopsChanged();
  update();
}

void RoundedGradient::setRadius(qreal value) {
  if (value == radius_)
    return;
  radius_ = value;
  emit radiusChanged();
  update();
}

void RoundedGradient::paint(QPainter *painter) {
  const QRectF rect(0, 0, width(), height());
  if (rect.isEmpty())
    return;
  QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
  for (const QVariant &stop : std::as_const(stops_)) {
    const QVariantMap map = stop.toMap();
    gradient.setColorAt(std::clamp(map.value(QStringLiteral("position")).toReal(), 0.0, 1.0),
                        map.value(QStringLiteral("color")).value<QColor>());
  }
  const qreal r = std::max<qreal>(0, std::min({radius_, rect.width() / 2, rect.height() / 2}));
  QPainterPath path;
  path.addRoundedRect(rect, r, r);
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->fillPath(path, gradient);
}

} // namespace quorvane::ui
