#pragma once

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// Draws a movie's frames as pictures, fitted inside the item with their aspect kept (as
// VideoOutput.PreserveAspectFit). For Qt Quick's software renderer, which draws nothing of a
// VideoOutput: its node needs the hardware scene graph's shaders. Fed by a VideoColourSink
// (its pictures), which makes every frame a picture of QImage::Format_RGB32, the layout the
// software renderer draws without converting or copying it.
class VideoFrameItem : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT

public:
  explicit VideoFrameItem(QQuickItem *parent = nullptr);

  // The frame to draw next; a null picture leaves the item empty.
  void setPicture(const QImage &picture);

  // The part of `bounds` a frame of `frame` size is drawn in: as large as fits, centred.
  static QRectF fitted(const QSizeF &frame, const QRectF &bounds);

protected:
  QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;

private:
  QImage picture_;
  bool pictureChanged_ = false;
};

} // namespace quorvane
