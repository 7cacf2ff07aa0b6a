#pragma once

#include "CaptureKit/FrameSource.h"
#include "CaptureKit/RecorderError.h"
#include "CaptureKit/ScreenRecorderCaptureOutput.h"

#include <QSize>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

struct AVPacket;
struct AVFormatContext;
struct SwsContext;

namespace quorvane {

class RecordingEncoder;

// The screen grab of one recording: FFmpeg's x11grab of a window (or the root window) at the
// recording's frame rate, each picture converted to the movie's size and pixel format into a
// frame the encoder hands out. Runs on the capture thread.
class ScreenGrabber : public FrameSource {
public:
  using Settings = ScreenRecorder::CaptureOutput::Settings;

  explicit ScreenGrabber(const Settings &settings);
  ~ScreenGrabber() override;
  ScreenGrabber(const ScreenGrabber &) = delete;
  ScreenGrabber &operator=(const ScreenGrabber &) = delete;

  // Opens the grab and the converter. Throws RecorderError (captureFailed).
  void open() override;
  // Grabs until stop is set, the grab fails or stalls, or the encoder failed; the failure is
  // returned. `firstFrame` is called once, when the first frame was handed to the encoder.
  std::optional<RecorderError> captureLoop(const std::atomic<bool> &stop, RecordingEncoder &encoder,
                                           const std::function<void()> &firstFrame) override;

private:
  std::optional<RecorderError> handleVideo(AVPacket *packet, RecordingEncoder &encoder,
                                           const std::function<void()> &firstFrame);

  const Settings &s_;
  AVFormatContext *input_ = nullptr;
  SwsContext *sws_ = nullptr;
  AVPacket *packet_ = nullptr;
  AVPixelFormat grabFormat_ = AV_PIX_FMT_NONE;
  QSize grabSize_;
  int64_t firstFramePts_;    // device clock (the wall clock), microseconds
  int64_t firstFrameAt_ = 0; // monotonic clock, microseconds
  int64_t lastVideoPts_ = -1;
};

} // namespace quorvane
