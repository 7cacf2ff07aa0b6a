#include "CaptureKit/RecordingEncoder.h"

#include "CaptureKit/RecordingFormat.h"
#include "CaptureKit/RecordingMuxer.h"
#include "CaptureKit/SystemAudioReader.h"
#include "LibraryKit/MediaLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>

#include <QCoreApplication>

namespace quorvane {

namespace {

// Frames grabbed but not yet encoded, within this much memory; a grab that finds the queue full
// is dropped, so the grab never waits for the encoder.
constexpr qint64 kFrameQueueBytes = 64LL << 20;
constexpr std::size_t kFrameQueueLeast = 6;
// How many grabbed frames may wait for the encoder: half a second of them (x264's first frames,
// its look-ahead filling, come slowly while the compositor draws on the same cores, and six were
// not enough for that on Wayland), at least six, within kFrameQueueBytes of YUV 4:2:0 frames.
std::size_t frameQueueDepth(QSize outputSize, int framesPerSecond) {
  const qint64 frameBytes =
      std::max<qint64>(1, qint64(outputSize.width()) * outputSize.height() * 3 / 2);
  const auto byTime = std::size_t(std::max(1, framesPerSecond) / 2);
  const auto byMemory = std::size_t(kFrameQueueBytes / frameBytes);
  return std::max(kFrameQueueLeast, std::min(byTime, byMemory));
}
// How often the encoding thread looks for system audio while no frame comes.
constexpr auto kAudioPollInterval = std::chrono::milliseconds(20);

using Kind = RecorderError::Kind;

} // namespace

RecordingEncoder::RecordingEncoder(const Settings &settings, RecordingMuxer &muxer,
                                   SystemAudioReader &audio)
    : s_(settings), muxer_(muxer), audio_(audio),
      queueDepth_(frameQueueDepth(settings.outputSize, settings.encoding.framesPerSecond)),
      timelineStart_(AV_NOPTS_VALUE), fifoPts_(AV_NOPTS_VALUE) {
  if (s_.audio) {
    fifo_ = ffmpeg().av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, RecordingFormat::audioChannels,
                                         RecordingFormat::audioRate);
    sound_ = ffmpeg().av_frame_alloc();
  }
}

RecordingEncoder::~RecordingEncoder() {
  stop();
  for (AVFrame *f : queued_)
    ffmpeg().av_frame_free(&f);
  for (AVFrame *f : spare_)
    ffmpeg().av_frame_free(&f);
  if (fifo_)
    ffmpeg().av_audio_fifo_free(fifo_);
  ffmpeg().av_frame_free(&sound_);
}

RecordingEncoder::FrameSlot RecordingEncoder::frameToFill(AVFrame *&frame) {
  frame = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      frame = spare_.back();
      spare_.pop_back();
    } else if (framesAllocated_ < queueDepth_) {
      ++framesAllocated_;
    } else {
      return FrameSlot::encoderBehind; // this grab is not kept
    }
  }
  if (!frame) {
    frame = ffmpeg().av_frame_alloc();
    if (frame) {
      frame->format = AV_PIX_FMT_YUV420P;
      frame->width = s_.outputSize.width();
      frame->height = s_.outputSize.height();
      if (ffmpeg().av_frame_get_buffer(frame, 0) < 0)
        ffmpeg().av_frame_free(&frame);
    }
  }
  if (!frame || ffmpeg().av_frame_make_writable(frame) < 0) {
    ffmpeg().av_frame_free(&frame);
    return FrameSlot::outOfMemory;
  }
  return FrameSlot::ready;
}

void RecordingEncoder::queueFrame(AVFrame *frame) {
  {
    std::lock_guard lock(mutex_);
    queued_.push_back(frame);
  }
  frameQueued_.notify_one();
}

void RecordingEncoder::returnFrame(AVFrame *frame) {
  std::lock_guard lock(mutex_);
  spare_.push_back(frame);
}

void RecordingEncoder::start() {
  thread_ = std::thread([this] { encodeLoop(); });
}

// The encoding thread: the only one that touches the encoders and the file once capture runs.
void RecordingEncoder::encodeLoop() {
  bool encodedAny = false;
  for (;;) {
    AVFrame *frame = nullptr;
    {
      std::unique_lock lock(mutex_);
      frameQueued_.wait_for(lock, kAudioPollInterval,
                            [this] { return !queued_.empty() || grabEnded_; });
      if (!queued_.empty()) {
        frame = queued_.front();
        queued_.pop_front();
      } else if (grabEnded_) {
        return;
      }
    }
    std::optional<RecorderError> error;
    if (frame) {
      const int ret = muxer_.writeVideo(frame);
      {
        std::lock_guard lock(mutex_);
        spare_.push_back(frame);
      }
      if (ret < 0) {
        error = RecorderError(Kind::writerFailed, RecordingFormat::avError(ret));
      } else {
        ++videoFrames_;
        encodedAny = true;
      }
    }
    // Audio is placed against the first frame's time, so it waits for that frame.
    if (!error && encodedAny && audio_.isOpen())
      error = drainAudio();
    if (error) {
      std::lock_guard lock(mutex_);
      error_ = error;
      failed_ = true;
      return;
    }
  }
}

void RecordingEncoder::stop() {
  {
    std::lock_guard lock(mutex_);
    grabEnded_ = true;
  }
  frameQueued_.notify_one();
  if (thread_.joinable())
    thread_.join();
}

std::optional<RecorderError> RecordingEncoder::error() {
  std::lock_guard lock(mutex_);
  return error_;
}

std::optional<RecorderError> RecordingEncoder::handleAudio(const AVPacket *packet) {
  // Sound from before the first frame is not part of the movie.
  if (timelineStart_ == AV_NOPTS_VALUE || packet->pts == AV_NOPTS_VALUE)
    return std::nullopt;
  constexpr int bytesPerSample = 2 * RecordingFormat::audioChannels;
  const uint8_t *data = packet->data;
  int64_t count = packet->size / bytesPerSample;
  if (fifoPts_ == AV_NOPTS_VALUE) {
    int64_t offset =
        ffmpeg().av_rescale(packet->pts - timelineStart_, RecordingFormat::audioRate, 1000000);
    if (offset < 0) {
      if (-offset >= count)
        return std::nullopt;
      data += -offset * bytesPerSample;
      count += offset;
      offset = 0;
    }
    fifoPts_ = offset; // later packets follow sample by sample
  }
  std::vector<float> left(size_t(count + 64)), right(size_t(count + 64));
  uint8_t *planes[2] = {reinterpret_cast<uint8_t *>(left.data()),
                        reinterpret_cast<uint8_t *>(right.data())};
  const int converted =
      ffmpeg().swr_convert(audio_.converter(), planes, int(count + 64), &data, int(count));
  if (converted < 0)
    return RecorderError(Kind::writerFailed, RecordingFormat::avError(converted));
  if (ffmpeg().av_audio_fifo_write(fifo_, reinterpret_cast<void **>(planes), converted) < converted)
    return RecorderError(Kind::writerFailed,
                         QCoreApplication::translate("RecorderError", "out of memory"));
  return encodeAudioFromFifo(false);
}

std::optional<RecorderError> RecordingEncoder::encodeAudioFromFifo(bool flush) {
  const AVCodecContext *encoder = muxer_.audioEncoder();
  const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
  while (ffmpeg().av_audio_fifo_size(fifo_) >= frameSize ||
         (flush && ffmpeg().av_audio_fifo_size(fifo_) > 0 &&
          (encoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))) {
    const int n = std::min(frameSize, ffmpeg().av_audio_fifo_size(fifo_));
    ffmpeg().av_frame_unref(sound_);
    sound_->nb_samples = n;
    sound_->format = AV_SAMPLE_FMT_FLTP;
    sound_->sample_rate = RecordingFormat::audioRate;
    ffmpeg().av_channel_layout_copy(&sound_->ch_layout, &encoder->ch_layout);
    if (ffmpeg().av_frame_get_buffer(sound_, 0) < 0)
      return RecorderError(Kind::writerFailed,
                           QCoreApplication::translate("RecorderError", "out of memory"));
    ffmpeg().av_audio_fifo_read(fifo_, reinterpret_cast<void **>(sound_->data), n);
    sound_->pts = fifoPts_;
    fifoPts_ += n;
    const int ret = muxer_.writeAudio(sound_);
    if (ret < 0)
      return RecorderError(Kind::writerFailed, RecordingFormat::avError(ret));
    if (n < frameSize)
      break;
  }
  return std::nullopt;
}

std::optional<RecorderError> RecordingEncoder::drainAudio() {
  std::deque<AVPacket *> packets;
  std::optional<QString> failure;
  audio_.take(packets, failure);
  std::optional<RecorderError> error;
  for (AVPacket *p : packets) {
    if (!error)
      error = handleAudio(p);
    ffmpeg().av_packet_free(&p);
  }
  if (!error && failure)
    error = RecorderError(
        Kind::captureFailed,
        QCoreApplication::translate("RecorderError", "system audio stopped (%1)").arg(*failure));
  return error;
}

std::optional<RecorderError> RecordingEncoder::finishAudio() {
  if (audio_.isOpen()) {
    // What arrived until the stop still belongs to the movie.
    std::deque<AVPacket *> packets;
    std::optional<QString> failure;
    audio_.take(packets, failure);
    for (AVPacket *p : packets) {
      handleAudio(p);
      ffmpeg().av_packet_free(&p);
    }
  }
  if (muxer_.audioEncoder())
    return encodeAudioFromFifo(true);
  return std::nullopt;
}

} // namespace quorvane
