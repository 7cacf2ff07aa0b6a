#pragma once

#include "QuorvaneApp/shared/VideoFrameConverter.h"
#include "QuorvaneApp/shared/VideoFrameItem.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>
#include <optional>

namespace quorvane {

// Between a movie player and its video output: passes on the frames Qt draws in the colours
// the file states, and makes the others RGB first with that matrix and range (BT.601, limited
// range, when it states none, as FFmpeg decodes it). Qt 6.4's video shader, fed by a player
// that guesses BT.709 for a high-definition movie stating nothing, draws those with BT.709, and
// its limited-range BT.709 matrix has the two chroma weights of green swapped: cyan came out sky
// blue and red orange. For Qt Quick's software renderer, which draws nothing of a video output,
// it makes every frame a picture for a VideoFrameItem instead.
class VideoColourSink : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // What the player writes into (its videoOutput).
  Q_PROPERTY(QVideoSink *input READ input CONSTANT)
  // Where the frames go: a VideoOutput's videoSink.
  Q_PROPERTY(QVideoSink *output READ output WRITE setOutput NOTIFY outputChanged)
  // Where the frames go as pictures instead, for Qt Quick's software renderer: every frame is
  // made RGB here, off the main thread, in the layout that renderer draws as it is.
  Q_PROPERTY(
      quorvane::VideoFrameItem *pictures READ pictures WRITE setPictures NOTIFY picturesChanged)
  // The movie the player plays: its stated colours are read from the file.
  Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)

public:
  using Stated = VideoFrameConverter::Stated;

  explicit VideoColourSink(QObject *parent = nullptr);
  ~VideoColourSink() override;

  QVideoSink *input() { return &input_; }
  QVideoSink *output() const { return output_; }
  void setOutput(QVideoSink *output);
  VideoFrameItem *pictures() const { return pictures_; }
  void setPictures(VideoFrameItem *pictures);
  QUrl source() const { return source_; }
  void setSource(const QUrl &source);

  // What a movie file states about its colours (FFmpeg reads it); none when it cannot be read.
  static std::optional<Stated> statedColours(const QString &path);
  // Whether Qt's shader draws a frame of this format in other colours than the file states.
  static bool drawnWrong(const QVideoFrameFormat &format, const Stated &stated);

  // How many pictures' buffers have been made so far.
  int buffersMade() const { return buffersMade_; }

signals:
  void outputChanged();
  void picturesChanged();
  void sourceChanged();

private:
  // Written by the reading of the file on another thread, read on the player's.
  struct Probe {
    std::atomic<quint64> generation{0};
    std::atomic<bool> pending{false}; // frames wait until the file has been read
    std::atomic<int> space{-1};       // a QVideoFrameFormat::ColorSpace; -1: not stated
    std::atomic<int> fullRange{-1};   // 0 or 1; -1: not stated
  };

  void forward(const QVideoFrame &frame);
  // On the worker: the frames waiting, made ready and sent on in turn.
  void drain();
  // The file's colours as read so far; none while they are still being read.
  std::optional<Stated> stated() const;
  // On the worker: the frame as the output is to get it.
  QVideoFrame prepared(const QVideoFrame &frame, const Stated &stated);
  // On the worker: the frame as a picture, in a buffer no one else holds any more.
  QImage picture(const QVideoFrame &frame, const Stated &stated);
  // On the main thread: hands the newest picture to the item.
  void showPicture();

  QVideoSink input_;
  QPointer<QVideoSink> output_;         // main thread only
  QPointer<VideoFrameItem> pictures_;   // main thread only
  std::atomic<bool> toPictures_{false}; // read on the worker
  QUrl source_;
  std::shared_ptr<Probe> probe_ = std::make_shared<Probe>();
  QMutex pendingLock_;
  std::optional<QVideoFrame> pending_; // the newest frame not yet taken by the worker
  bool draining_ = false;              // a run of drain() is queued or running
  QImage nextPicture_;                 // the newest picture not yet shown (pendingLock_)
  bool pictureQueued_ = false;         // showPicture() is queued (pendingLock_)
  // Worker only: the converter, and the pictures' buffers, each written again once only this
  // list holds it (the item and its texture have let it go), so a movie reuses a few buffers
  // rather than taking a new one every frame.
  VideoFrameConverter converter_;
  QList<QImage> buffers_;
  std::atomic<int> buffersMade_{0};
  // One thread, declared last so it has finished before the members it uses go.
  QThreadPool worker_;
};

} // namespace quorvane
