#pragma once

#include "CaptureKit/FrameSource.h"
#include "CaptureKit/ScreenRecorderCaptureOutput.h"
#include "Platform/PipeWireStream.h"

#include <QRect>
#include <QSize>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace quorvane {

// The pictures of a screen-cast stream (the desktop portal's, on Wayland) for one recording.
// The compositor sends a picture when the screen changes; the newest one is kept, and the
// capture thread hands it to the encoder at the recording's frame rate (a still screen still
// makes a movie of its length), cut to the region and converted to the movie's size.
class PipeWireGrabber : public FrameSource {
public:
  using Settings = ScreenRecorder::CaptureOutput::Settings;

  // How long the first picture may take once the stream is joined.
  static constexpr int firstPictureTimeoutMs = 5000;

  explicit PipeWireGrabber(Settings &settings);
  ~PipeWireGrabber() override;
  PipeWireGrabber(const PipeWireGrabber &) = delete;
  PipeWireGrabber &operator=(const PipeWireGrabber &) = delete;

  // Joins the stream and waits for its first picture, which settles the movie's size.
  void open() override;
  std::optional<RecorderError> captureLoop(const std::atomic<bool> &stop, RecordingEncoder &encoder,
                                           const std::function<void()> &firstFrame) override;

  // The part of a picture of `frame` pixels that shows `region` of a display of `display`
  // points; the whole picture without a region. Empty when the region lies outside.
  static QRect cropFor(const QSize &frame, const std::optional<QRectF> &region,
                       const QSizeF &display);

private:
  struct Picture {
    std::vector<uint8_t> bytes;
    int stride = 0;
    QSize size;
    PipeWireFrame::Layout layout = PipeWireFrame::Layout::bgrx;
  };
  void received(const PipeWireFrame &frame);
  bool convert(const Picture &picture, AVFrame *frame);

  Settings &s_;
  std::unique_ptr<PipeWireStream> stream_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  Picture latest_; // the stream's newest, under the mutex
  bool fresh_ = false;
  std::optional<QString> streamError_;
  Picture reading_; // what the capture thread converts
  SwsContext *sws_ = nullptr;
  QSize swsSize_;
  PipeWireFrame::Layout swsLayout_ = PipeWireFrame::Layout::bgrx;
  QRect crop_;
};

} // namespace quorvane
