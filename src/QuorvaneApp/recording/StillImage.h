#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// Draws a QImage held in memory, stretched to the item (the screen's still under the region
// picker).
class StillImage : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant image READ imageValue WRITE setImageValue NOTIFY imageChanged)

public:
  explicit StillImage(QQuickItem *parent = nullptr);

  QImage image() const { return image_; }
  void setImage(const QImage &image);
  QVariant imageValue() const { return image_; }
  void setImageValue(const QVariant &image) { setImage(image.value<QImage>()); }
  void paint(QPainter *painter) override;

signals:
  void imageChanged();

private:
  QImage image_;
};

} // namespace quorvane
