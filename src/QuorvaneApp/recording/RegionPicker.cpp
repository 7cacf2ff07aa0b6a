/*
 * Turns a pointer drag into a screen area and reports it through a single callback. The static
 * helpers hold the geometry and the size rules, while select and cancel both end in answer, which
 * empties the callback before calling it.
 */
#include "QuorvaneApp/recording/RegionPicker.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace quorvane {

RegionPicker::RegionPicker(QImage backdrop, Answer answer, QObject *parent)
    : QObject(parent), backdrop_(std::move(backdrop)), answer_(std::move(answer)) {}

QRectF RegionPicker::spanned(QPointF start, QPointF current) {
  return QRectF(std::min(start.x(), current.x()), std::min(start.y(), current.y()),
                std::abs(current.x() - start.x()), std::abs(current.y() - start.y()));
}

bool RegionPicker::isDrag(QPointF start, QPointF current) {
  return QLineF(start, current).length() >= minimumDrag;
}

bool RegionPicker::accepts(QRectF rect) {
  return rect.width() >= minimumSide && rect.height() >= minimumSide;
}

QString RegionPicker::sizeText(QRectF rect) {
  return QStringLiteral("%1 \u00d7 %2")
      .arg(qint64(std::trunc(rect.width())))
      .arg(qint64(std::trunc(rect.height())));
}

// A top edge at 100 puts the label at 84; one at 20 would give 4, so the limit raises it to 14.
qreal RegionPicker::labelCenterY(QRectF rect) {
  return std::max(rect.top() - labelGap, labelTopLimit);
}

// An area below the minimum side is ignored and the callback kept, so another drag can still
// answer.
void RegionPicker::select(QRectF rect) {
  if (accepts(rect))
    answer(rect);
}

void RegionPicker::cancel() {
  answer(std::nullopt);
}

void RegionPicker::answer(const std::optional<QRectF> &rect) {
  // The answer closes this picker; it may delete us, so it is taken out first.
  if (Answer answer = std::exchange(answer_, nullptr))
    answer(rect);
}

} // namespace quorvane
