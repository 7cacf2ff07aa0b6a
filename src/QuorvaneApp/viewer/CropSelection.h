#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvane {

// The viewer's crop selection: the area the image is fitted in, where the image lies there,
// and the rectangle a drag spans over it while crop mode is on. The ViewerModel that owns it
// decides when crop mode starts and ends.
class CropSelection : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by ViewerModel")
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
  Q_PROPERTY(QRectF rect READ rectValue NOTIFY changed)
  Q_PROPERTY(QSizeF containerSize READ containerSize WRITE setContainerSize NOTIFY changed)
  Q_PROPERTY(QRectF displayRect READ displayRect NOTIFY changed)
  Q_PROPERTY(QString help READ help CONSTANT)
  Q_PROPERTY(QString dragHint READ dragHint CONSTANT)

public:
  using QObject::QObject;

  bool active() const { return active_; }
  // Crop mode on or off; either way the selection starts empty.
  void setActive(bool active);
  bool hasSelection() const { return rect_ && !rect_->isEmpty(); }
  std::optional<QRectF> rect() const { return rect_; }
  QRectF rectValue() const { return rect_.value_or(QRectF()); }
  QSizeF containerSize() const { return containerSize_; }
  void setContainerSize(const QSizeF &size);
  void setImageSize(const QSize &size);
  QRectF displayRect() const;
  static QString help();
  static QString dragHint();

  // A drag over the image area, from its start to where it is now.
  Q_INVOKABLE void dragTo(const QPointF &start, const QPointF &current);

signals:
  void changed();

private:
  bool active_ = false;
  std::optional<QRectF> rect_;
  QSizeF containerSize_;
  QSize imageSize_{0, 0}; // as a null image's
};

} // namespace quorvane
