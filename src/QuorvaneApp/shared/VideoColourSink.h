#pragma once

#include <QImage>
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
// blue and red orange.
class VideoColourSink : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // What the player writes into (its videoOutput).
  Q_PROPERTY(QVideoSink *input READ input CONSTANT)
  // Where the frames go: a VideoOutput's videoSink.
  Q_PROPERTY(QVideoSink *output READ output WRITE setOutput NOTIFY outputChanged)
  // The movie the player plays: its stated colours are read from the file.
  Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
  // Every frame made RGB before it is passed on, for an output that draws pictures (a
  // VideoFrameItem) rather than video: done here, off the main thread.
  Q_PROPERTY(bool rgbFrames READ rgbFrames WRITE setRgbFrames NOTIFY rgbFramesChanged)

public:
  // The colours a file states; a member is absent when the file does not say.
  struct Stated {
    std::optional<QVideoFrameFormat::ColorSpace> space;
    std::optional<bool> fullRange;
  };

  explicit VideoColourSink(QObject *parent = nullptr);
  ~VideoColourSink() override;

  QVideoSink *input() { return &input_; }
  QVideoSink *output() const { return output_; }
  void setOutput(QVideoSink *output);
  QUrl source() const { return source_; }
  void setSource(const QUrl &source);
  bool rgbFrames() const { return rgbFrames_; }
  void setRgbFrames(bool rgb);

  // What a movie file states about its colours (FFmpeg reads it); none when it cannot be read.
  static std::optional<Stated> statedColours(const QString &path);
  // Whether Qt's shader draws a frame of this format in other colours than the file states.
  static bool drawnWrong(const QVideoFrameFormat &format, const Stated &stated);
  // The frame as RGB in the colours the file states; none for a frame that cannot be read here
  // (not in memory, or a pixel layout this does not know).
  static std::optional<QImage> toRgb(const QVideoFrame &frame, const Stated &stated);

signals:
  void outputChanged();
  void sourceChanged();
  void rgbFramesChanged();

private:
  // Written by the reading of the file on another thread, read on the player's.
  struct Probe {
    std::atomic<quint64> generation{0};
    std::atomic<bool> pending{false}; // frames wait until the file has been read
    std::atomic<int> space{-1};       // a QVideoFrameFormat::ColorSpace; -1: not stated
    std::atomic<int> fullRange{-1};   // 0 or 1; -1: not stated
  };

  void forward(const QVideoFrame &frame);
  // On the worker: the frames waiting, made ready and sent to the output in turn.
  void drain();
  // The frame as the output is to get it; none while the file's colours are still being read.
  std::optional<QVideoFrame> prepared(const QVideoFrame &frame) const;

  QVideoSink input_;
  QPointer<QVideoSink> output_; // main thread only
  QUrl source_;
  std::shared_ptr<Probe> probe_ = std::make_shared<Probe>();
  std::atomic<bool> rgbFrames_{false}; // read on the worker
  QMutex pendingLock_;
  std::optional<QVideoFrame> pending_; // the newest frame not yet taken by the worker
  bool draining_ = false;              // a run of drain() is queued or running
  // One thread, declared last so it has finished before the members it uses go.
  QThreadPool worker_;
};

} // namespace quorvane
