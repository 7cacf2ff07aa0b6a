#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// A decoded image drawn fitted and centred in the item, enlarged without limit (the viewer and
// the hover preview hold the decoded QImage themselves, so no second decode through a URL).
class FittedImage : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  // A QImage; anything else means no image.
  Q_PROPERTY(QVariant image READ image WRITE setImage NOTIFY imageChanged)
  Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)

public:
  explicit FittedImage(QQuickItem *parent = nullptr);

  QVariant image() const { return imageValue_; }
  void setImage(const QVariant &value);
  bool hasImage() const { return !image_.isNull(); }

  void paint(QPainter *painter) override;

  // The rectangle an image of `image` size occupies when fitted, centred, into `area`; enlarged
  // without limit. Zero when either size is empty.
  static QRectF displayRect(const QSizeF &area, const QSizeF &image);

signals:
  void imageChanged();

private:
  QVariant imageValue_;
  QImage image_;
};

} // namespace quorvane
