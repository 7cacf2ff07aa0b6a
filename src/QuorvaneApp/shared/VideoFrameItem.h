#pragma once

#include <QQuickItem>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// Draws the frames given to its sink as pictures, fitted inside the item with their aspect kept
// (as VideoOutput.PreserveAspectFit). For Qt Quick's software renderer, which draws nothing of
// a VideoOutput: its node needs the hardware scene graph's shaders. Fed through a
// VideoColourSink with rgbFrames set, so frames arrive as RGB.
class VideoFrameItem : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // Where the frames are written (a player's videoOutput, or a VideoColourSink's output).
  Q_PROPERTY(QVideoSink *videoSink READ videoSink CONSTANT)

public:
  explicit VideoFrameItem(QQuickItem *parent = nullptr);

  QVideoSink *videoSink() { return &sink_; }

  // The part of `bounds` a frame of `frame` size is drawn in: as large as fits, centred.
  static QRectF fitted(const QSizeF &frame, const QRectF &bounds);
  // A frame in an RGB layout as a picture; null for any other layout (a VideoColourSink with
  // rgbFrames set sends only RGB).
  static QImage pictureOf(const QVideoFrame &frame);

protected:
  QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;

private:
  QVideoSink sink_;
  QVideoFrame frame_;
  bool frameChanged_ = false;
};

} // namespace quorvane
