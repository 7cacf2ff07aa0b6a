#include "CaptureKit/PipeWireGrabber.h"

#include "CaptureKit/RecordingEncoder.h"
#include "CaptureKit/RecordingFormat.h"
#include "LibraryKit/MediaLibraries.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace quorvane {

namespace {

using Kind = RecorderError::Kind;
using Clock = std::chrono::steady_clock;

AVPixelFormat pixelFormatOf(PipeWireFrame::Layout layout) {
  switch (layout) {
  case PipeWireFrame::Layout::bgrx:
    return AV_PIX_FMT_BGR0;
  case PipeWireFrame::Layout::rgbx:
    return AV_PIX_FMT_RGB0;
  case PipeWireFrame::Layout::bgra:
    return AV_PIX_FMT_BGRA;
  case PipeWireFrame::Layout::rgba:
    return AV_PIX_FMT_RGBA;
  }
  return AV_PIX_FMT_BGR0;
}

// The clock FFmpeg's sound input stamps its packets with (microseconds since 1970).
int64_t wallMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

} // namespace

PipeWireGrabber::PipeWireGrabber(Settings &settings) : s_(settings) {}

PipeWireGrabber::~PipeWireGrabber() {
  stream_.reset(); // no picture arrives after this
  ffmpeg().sws_freeContext(sws_);
}

QRect PipeWireGrabber::cropFor(const QSize &frame, const std::optional<QRectF> &region,
                               const QSizeF &display) {
  const QRect whole(QPoint(0, 0), frame);
  if (!region)
    return whole;
  // The stream's pixels per point of the display.
  const double sx = display.width() > 0 ? frame.width() / display.width() : 1.0;
  const double sy = display.height() > 0 ? frame.height() / display.height() : sx;
  const QRectF r = region->normalized();
  const QRect pixels(int(std::floor(r.x() * sx)), int(std::floor(r.y() * sy)),
                     std::max(1, int(std::lround(r.width() * sx))),
                     std::max(1, int(std::lround(r.height() * sy))));
  return pixels & whole;
}

void PipeWireGrabber::received(const PipeWireFrame &frame) {
  {
    std::lock_guard lock(mutex_);
    const std::size_t rowBytes = std::size_t(frame.size.width()) * 4;
    latest_.bytes.resize(rowBytes * std::size_t(frame.size.height()));
    for (int y = 0; y < frame.size.height(); ++y)
      std::memcpy(latest_.bytes.data() + rowBytes * std::size_t(y),
                  frame.data + std::ptrdiff_t(frame.stride) * y, rowBytes);
    latest_.stride = int(rowBytes);
    latest_.size = frame.size;
    latest_.layout = frame.layout;
    fresh_ = true;
  }
  arrived_.notify_all();
}

void PipeWireGrabber::open() {
  stream_ = std::make_unique<PipeWireStream>(
      s_.pipeWire.fileDescriptor(), s_.pipeWireNode, s_.encoding.framesPerSecond,
      [this](const PipeWireFrame &frame) { received(frame); },
      [this](const QString &error) {
        {
          std::lock_guard lock(mutex_);
          if (!streamError_)
            streamError_ = error;
        }
        arrived_.notify_all();
      });
  QString error;
  if (!stream_->start(&error))
    throw RecorderError(Kind::captureFailed, error);
  QSize first;
  {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::milliseconds(firstPictureTimeoutMs),
                      [this] { return fresh_ || streamError_; });
    if (!fresh_)
      throw RecorderError(Kind::captureFailed,
                          streamError_.value_or(QCoreApplication::translate(
                              "RecorderError", "the screen cast sent no picture")));
    first = latest_.size;
  }
  crop_ = cropFor(first, s_.region, s_.displayPoints);
  if (crop_.isEmpty())
    throw RecorderError(Kind::invalidRegion);
  s_.outputSize =
      QSize(ScreenRecorder::evenPixels(crop_.width()), ScreenRecorder::evenPixels(crop_.height()));
  // A pixel more than the movie's even size is cut, not scaled.
  if (crop_.width() - s_.outputSize.width() == 1)
    crop_.setWidth(s_.outputSize.width());
  if (crop_.height() - s_.outputSize.height() == 1)
    crop_.setHeight(s_.outputSize.height());
}

bool PipeWireGrabber::convert(const Picture &picture, AVFrame *frame) {
  if (picture.size != swsSize_ || picture.layout != swsLayout_ || !sws_) {
    // A resized window or monitor: the same part where it still fits, scaled to the movie.
    if (!swsSize_.isEmpty() && picture.size != swsSize_)
      crop_ = cropFor(picture.size, s_.region, s_.displayPoints);
    if (crop_.isEmpty())
      return false;
    ffmpeg().sws_freeContext(sws_);
    sws_ = ffmpeg().sws_getContext(crop_.width(), crop_.height(), pixelFormatOf(picture.layout),
                                   s_.outputSize.width(), s_.outputSize.height(),
                                   AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    swsSize_ = picture.size;
    swsLayout_ = picture.layout;
    if (!sws_)
      return false;
  }
  const uint8_t *src[4] = {picture.bytes.data() + std::ptrdiff_t(crop_.y()) * picture.stride +
                               std::ptrdiff_t(crop_.x()) * 4,
                           nullptr, nullptr, nullptr};
  const int srcLines[4] = {picture.stride, 0, 0, 0};
  ffmpeg().sws_scale(sws_, src, srcLines, 0, crop_.height(), frame->data, frame->linesize);
  return true;
}

std::optional<RecorderError> PipeWireGrabber::captureLoop(const std::atomic<bool> &stop,
                                                          RecordingEncoder &encoder,
                                                          const std::function<void()> &firstFrame) {
  const auto interval =
      std::chrono::microseconds(1000000 / std::max(1, s_.encoding.framesPerSecond));
  auto next = Clock::now();
  int64_t timelineStart = -1;
  Clock::time_point startedAt;
  int64_t lastPts = -1;
  while (!stop.load()) {
    {
      std::unique_lock lock(mutex_);
      // Woken early only by a failing stream; pictures are taken on the beat.
      arrived_.wait_until(lock, next, [this] { return streamError_.has_value(); });
      if (streamError_)
        return RecorderError(Kind::captureFailed, *streamError_);
      if (fresh_) {
        std::swap(latest_, reading_);
        fresh_ = false;
      }
    }
    if (Clock::now() < next)
      continue;
    next += interval;
    if (Clock::now() > next + interval)
      next = Clock::now(); // the beats missed are frames not taken
    if (reading_.bytes.empty())
      continue;

    AVFrame *frame = nullptr;
    switch (encoder.frameToFill(frame)) {
    case RecordingEncoder::FrameSlot::encoderBehind:
      continue;
    case RecordingEncoder::FrameSlot::outOfMemory:
      return RecorderError(Kind::writerFailed,
                           QCoreApplication::translate("RecorderError", "out of memory"));
    case RecordingEncoder::FrameSlot::ready:
      break;
    }
    // The timeline starts on the sound input's wall clock; the frames after the first are placed
    // by the monotonic clock, which no time sync steps during a recording.
    const Clock::time_point now = Clock::now();
    if (timelineStart < 0) {
      timelineStart = wallMicroseconds(); // the movie's timeline starts here
      startedAt = now;
      encoder.setTimelineStart(timelineStart);
    }
    const int64_t pts = ffmpeg().av_rescale_q(
        std::chrono::duration_cast<std::chrono::microseconds>(now - startedAt).count(),
        RecordingFormat::microseconds, RecordingFormat::videoTimeBase);
    if (pts <= lastPts || !convert(reading_, frame)) {
      encoder.returnFrame(frame);
      continue;
    }
    frame->pts = pts;
    const bool first = lastPts < 0;
    lastPts = pts;
    encoder.queueFrame(frame);
    if (first && firstFrame)
      firstFrame();
    if (encoder.failed())
      return encoder.error();
  }
  return std::nullopt;
}

} // namespace quorvane
