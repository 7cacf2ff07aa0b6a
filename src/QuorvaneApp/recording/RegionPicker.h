#pragma once

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quorvane {

// The region picker's side in C++: the still image of the screen shown under the dimming (so
// the screen stays visible without a compositing manager), the drag rules and the answer.
class RegionPicker : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the recording windows")
  Q_PROPERTY(QVariant backdrop READ backdropValue NOTIFY backdropChanged)
  Q_PROPERTY(qreal minimumDrag MEMBER minimumDrag CONSTANT)

public:
  static constexpr qreal minimumDrag = 4;  // points before a press becomes a drag
  static constexpr qreal minimumSide = 48; // smallest width and height of an area
  static constexpr qreal labelGap = 16;    // size label centre above the area
  static constexpr qreal labelTopLimit = 14;

  using Answer = std::function<void(const std::optional<QRectF> &rect)>;

  RegionPicker(QImage backdrop, Answer answer, QObject *parent = nullptr);

  QImage backdrop() const { return backdrop_; }
  QVariant backdropValue() const { return backdrop_; }
  void setBackdrop(const QImage &image) {
    backdrop_ = image;
    emit backdropChanged();
  }

  // The area spanned by the drag's start and the pointer, in any direction.
  Q_INVOKABLE static QRectF spanned(QPointF start, QPointF current);
  // Whether the drag has moved far enough to draw.
  Q_INVOKABLE static bool isDrag(QPointF start, QPointF current);
  Q_INVOKABLE static bool accepts(QRectF rect);
  // "640 × 360": width and height cut to whole points.
  Q_INVOKABLE static QString sizeText(QRectF rect);
  // The size label's centre: above the area, never closer than 14 to the top.
  Q_INVOKABLE static qreal labelCenterY(QRectF rect);

  // The drawn area ends the picking; answered at most once.
  Q_INVOKABLE void select(QRectF rect);
  Q_INVOKABLE void cancel();

signals:
  void backdropChanged();

private:
  void answer(const std::optional<QRectF> &rect);

  QImage backdrop_;
  Answer answer_;
};

} // namespace quorvane
