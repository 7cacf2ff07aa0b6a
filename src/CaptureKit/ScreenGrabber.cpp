/*
 * Grabs the X11 screen through FFmpeg and feeds the pictures to the encoder as YUV 4:2:0 frames of
 * the movie's size. open() must succeed first, since it sets up the input, the converter and the
 * packet that captureLoop() reuses for each read. The loop reads a packet, passes it to
 * handleVideo() and releases it, until it is told to stop or something fails. handleVideo() gives
 * the picture its place on the movie's timeline, converts it into a frame borrowed from the
 * encoder and queues that frame.
 */
#include "CaptureKit/ScreenGrabber.h"

#include "CaptureKit/RecordingEncoder.h"
#include "CaptureKit/RecordingFormat.h"
#include "LibraryKit/MediaLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/time.h>
#include <libswscale/swscale.h>

#include <QCoreApplication>
}

namespace quorvane {

namespace {

// How long the grab may keep answering "try again" before the capture counts as failed.
constexpr int64_t kGrabStallUs = 2000000;

using Kind = RecorderError::Kind;

} // namespace

// AV_NOPTS_VALUE means that the timeline has not started; handleVideo() replaces it with the stamp
// of the first usable grab.
ScreenGrabber::ScreenGrabber(const Settings &settings)
    : s_(settings), firstFramePts_(AV_NOPTS_VALUE) {}

// Each of these calls accepts a null pointer, so this also works when open() threw halfway or
// never ran.
ScreenGrabber::~ScreenGrabber() {
  ffmpeg().avformat_close_input(&input_);
  ffmpeg().sws_freeContext(sws_);
  ffmpeg().av_packet_free(&packet_);
}

void ScreenGrabber::open() {
  RecordingFormat::registerDevices();
  const AVInputFormat *x11grab = ffmpeg().av_find_input_format("x11grab");
  if (!x11grab)
    throw RecorderError(Kind::captureFailed, QCoreApplication::translate(
                                                 "RecorderError", "FFmpeg has no x11grab device"));
  AVDictionary *options = nullptr;
  ffmpeg().av_dict_set_int(&options, "framerate", s_.encoding.framesPerSecond, 0);
  ffmpeg().av_dict_set_int(&options, "draw_mouse", 1, 0);
  ffmpeg().av_dict_set(&options, "video_size",
                       QStringLiteral("%1x%2")
                           .arg(s_.grabRect.width())
                           .arg(s_.grabRect.height())
                           .toLatin1()
                           .constData(),
                       0);
  ffmpeg().av_dict_set_int(&options, "grab_x", s_.grabRect.x(), 0);
  ffmpeg().av_dict_set_int(&options, "grab_y", s_.grabRect.y(), 0);
  // With a window set, grab_x and grab_y count from that window's corner instead of the root
  // window's.
  if (s_.windowID != 0)
    ffmpeg().av_dict_set_int(&options, "window_id", s_.windowID, 0);
  const QByteArray display = s_.x11Display.toLocal8Bit();
  const int ret = ffmpeg().avformat_open_input(&input_, display.constData(), x11grab, &options);
  // FFmpeg leaves the options it did not use in the dictionary, so it is freed before the result
  // is checked, on success and failure alike.
  ffmpeg().av_dict_free(&options);
  if (ret < 0)
    throw RecorderError(
        Kind::captureFailed,
        QCoreApplication::translate("RecorderError", "the screen grab could not start (%1)")
            .arg(RecordingFormat::avError(ret)));
  // Format and size come from the opened stream, not from the settings, because they must describe
  // the packets that really arrive.
  const AVCodecParameters *par = input_->streams[0]->codecpar;
  grabFormat_ = AVPixelFormat(par->format);
  grabSize_ = QSize(par->width, par->height);
  sws_ = ffmpeg().sws_getContext(par->width, par->height, grabFormat_, s_.outputSize.width(),
                                 s_.outputSize.height(), AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                 nullptr, nullptr);
  if (!sws_)
    throw RecorderError(
        Kind::captureFailed,
        QCoreApplication::translate("RecorderError", "unsupported screen pixel format"));
  packet_ = ffmpeg().av_packet_alloc();
}

// Returns nothing both for a queued frame and for a grab that is skipped; only a returned error
// ends the capture.
std::optional<RecorderError> ScreenGrabber::handleVideo(AVPacket *packet, RecordingEncoder &encoder,
                                                        const std::function<void()> &firstFrame) {
  if (packet->pts == AV_NOPTS_VALUE)
    return std::nullopt;
  // Size of one picture with unpadded rows: 1920x1080 at 4 bytes a pixel needs 8294400 bytes. A
  // shorter packet is skipped, as the conversion would read past its end.
  const int needed =
      ffmpeg().av_image_get_buffer_size(grabFormat_, grabSize_.width(), grabSize_.height(), 1);
  if (packet->size < needed)
    return std::nullopt;
  // The grab stamps frames with the wall clock, as the sound input does: the timeline starts at
  // the first frame's stamp, so the sound lines up, and the frames after it are placed by the
  // monotonic clock, since the wall clock may be stepped during a recording (a time sync), which
  // left seconds without a frame in the movie.
  const int64_t now = ffmpeg().av_gettime_relative();
  // Done before a frame is requested, so the timeline starts at this grab even when the encoder is
  // behind and the picture is dropped.
  if (firstFramePts_ == AV_NOPTS_VALUE) {
    firstFramePts_ = packet->pts; // the movie's timeline starts here
    firstFrameAt_ = now;
    encoder.setTimelineStart(firstFramePts_);
  }
  // The first grab gives 0; one taken 33333 µs later gives 33333 * 90000 / 1000000, rounded to
  // 3000.
  const int64_t pts = ffmpeg().av_rescale_q(now - firstFrameAt_, RecordingFormat::microseconds,
                                            RecordingFormat::videoTimeBase);
  // Timestamps must strictly increase. Grabs 5 µs apart can round to the same tick, and the later
  // one is then dropped; lastVideoPts_ starts at -1 so that 0 passes.
  if (pts <= lastVideoPts_)
    return std::nullopt;

  AVFrame *frame = nullptr;
  // A slot is requested before the costly conversion. When none is free, lastVideoPts_ stays as it
  // was and the movie simply has a gap there.
  switch (encoder.frameToFill(frame)) {
  case RecordingEncoder::FrameSlot::encoderBehind:
    return std::nullopt; // this grab is not kept
  case RecordingEncoder::FrameSlot::outOfMemory:
    return RecorderError(Kind::writerFailed,
                         QCoreApplication::translate("RecorderError", "out of memory"));
  case RecordingEncoder::FrameSlot::ready:
    break;
  }

  // These pointers lead into the packet's own data without a copy, so the packet must stay
  // referenced until sws_scale() returns; captureLoop() releases it only afterwards.
  uint8_t *src[4] = {};
  int srcLines[4] = {};
  ffmpeg().av_image_fill_arrays(src, srcLines, packet->data, grabFormat_, grabSize_.width(),
                                grabSize_.height(), 1);
  ffmpeg().sws_scale(sws_, src, srcLines, 0, grabSize_.height(), frame->data, frame->linesize);
  frame->pts = pts;
  // Read before lastVideoPts_ changes: it is true for the first frame queued, which need not be
  // the first one grabbed.
  const bool first = lastVideoPts_ < 0;
  lastVideoPts_ = pts;
  encoder.queueFrame(frame);
  if (first && firstFrame)
    firstFrame();
  return std::nullopt;
}

std::optional<RecorderError> ScreenGrabber::captureLoop(const std::atomic<bool> &stop,
                                                        RecordingEncoder &encoder,
                                                        const std::function<void()> &firstFrame) {
  // Time of the first "try again" in an unbroken run, or -1 while packets arrive.
  int64_t stalledSince = -1;
  while (!stop.load()) {
    const int ret = ffmpeg().av_read_frame(input_, packet_);
    if (ret == AVERROR(EAGAIN)) {
      const int64_t now = ffmpeg().av_gettime_relative();
      if (stalledSince < 0)
        stalledSince = now;
      else if (now - stalledSince > kGrabStallUs)
        return RecorderError(
            Kind::captureFailed,
            QCoreApplication::translate("RecorderError", "the screen stopped delivering frames"));
      // Waits 5 ms between tries instead of spinning, which makes at most about 400 tries before
      // the 2 s limit.
      ffmpeg().av_usleep(5000);
      continue;
    }
    if (ret < 0)
      return RecorderError(Kind::captureFailed, QCoreApplication::translate(
                                                    "RecorderError", "the screen grab stopped (%1)")
                                                    .arg(RecordingFormat::avError(ret)));
    // A packet that arrives ends the stall, even if handleVideo() then skips it.
    stalledSince = -1;
    std::optional<RecorderError> error = handleVideo(packet_, encoder, firstFrame);
    // Released before the error checks, so that no way out of the loop leaves the packet holding
    // data.
    ffmpeg().av_packet_unref(packet_);
    // The encoder's failure is looked up after each packet, but an error from handleVideo() takes
    // precedence.
    if (!error && encoder.failed())
      error = encoder.error();
    if (error)
      return error;
  }
  // Reached only through the stop flag, which is tested between reads; a requested stop is not a
  // failure.
  return std::nullopt;
}

} // namespace quorvane
