#include "CaptureKit/ScreenRecorderCaptureOutput.h"

#include "QuorvaneCore/BrandConfig.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane {

namespace {

// Frames grabbed but not yet encoded; a grab that finds the queue full is dropped, so the grab
// never waits for the encoder.
constexpr std::size_t kFrameQueueDepth = 6;
// How often the encoding thread looks for system audio while no frame comes.
constexpr auto kAudioPollInterval = std::chrono::milliseconds(20);
constexpr AVRational kMicroseconds{1, 1000000};
constexpr AVRational kVideoTimeBase{1, 90000};
constexpr int kAudioRate = 48000;
constexpr int kAudioChannels = 2;
constexpr int64_t kAudioBitRate = 192000;
// 20 ms of 16-bit stereo at 48 kHz: small enough to keep audio close to the picture.
constexpr const char *kAudioFragmentBytes = "3840";
// How long the grab may keep answering "try again" before the capture counts as failed.
constexpr int64_t kGrabStallUs = 2000000;
// Fragment length of the movie: at most about this much is lost when the process dies.
constexpr const char *kFragmentDurationUs = "1000000";

using Settings = ScreenRecorder::CaptureOutput::Settings;
using Kind = RecorderError::Kind;

QString avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

void registerDevices() {
  static std::once_flag once;
  std::call_once(once, [] {
    avdevice_register_all();
    // The encoders' statistics and the devices' notices are of no use to anyone here.
    if (av_log_get_level() > AV_LOG_ERROR)
      av_log_set_level(AV_LOG_ERROR);
  });
}

// Every FFmpeg object of one recording; the destructor releases whatever was opened.
class Session {
public:
  explicit Session(const Settings &settings) : s_(settings) {}
  ~Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  void openWriter();
  void openVideo();
  void openAudio();
  void startAudioReader();
  void startEncoder();
  std::optional<RecorderError> captureLoop(const std::atomic<bool> &stop);
  std::optional<RecorderError> finish();
  // A failure of the encoding thread the grab had not seen when it stopped.
  std::optional<RecorderError> encoderError();
  // Closes the file and removes it: nothing usable is in it.
  void discard();

private:
  std::optional<RecorderError> handleVideo(AVPacket *packet);
  void encodeLoop();
  void stopEncoder();
  std::optional<RecorderError> handleAudio(const AVPacket *packet);
  std::optional<RecorderError> drainAudio();
  std::optional<RecorderError> encodeAudioFromFifo(bool flush);
  int encode(AVCodecContext *encoder, AVStream *stream, AVFrame *frame);
  void stopAudioReader();
  void closeFile();

  const Settings &s_;
  AVFormatContext *out_ = nullptr;
  AVCodecContext *videoEncoder_ = nullptr;
  AVCodecContext *audioEncoder_ = nullptr;
  AVStream *videoStream_ = nullptr;
  AVStream *audioStream_ = nullptr;
  AVFormatContext *videoIn_ = nullptr;
  AVFormatContext *audioIn_ = nullptr;
  SwsContext *sws_ = nullptr;
  SwrContext *swr_ = nullptr;
  AVAudioFifo *fifo_ = nullptr;
  AVFrame *sound_ = nullptr;
  AVPacket *packet_ = nullptr;
  AVPacket *encoded_ = nullptr;
  AVPixelFormat grabFormat_ = AV_PIX_FMT_NONE;
  QSize grabSize_;
  int lockFd_ = -1;
  bool fileCreated_ = false;
  bool headerWritten_ = false;
  bool firstFrameWritten_ = false;

  int64_t firstFramePts_ = AV_NOPTS_VALUE; // device clock, microseconds
  int64_t lastVideoPts_ = -1;
  int64_t videoFrames_ = 0;
  int64_t fifoPts_ = AV_NOPTS_VALUE; // audio samples: timeline position of the FIFO's head

  std::thread audioThread_;
  std::atomic<bool> audioStop_{false};
  std::mutex audioMutex_;
  std::deque<AVPacket *> audioQueue_;
  std::optional<QString> audioError_;

  // Converted frames on their way from the grab to the encoder.
  std::thread encoderThread_;
  std::mutex frameMutex_;
  std::condition_variable frameQueued_;
  std::deque<AVFrame *> queued_;
  std::vector<AVFrame *> spare_; // encoded, to be filled again
  std::size_t framesAllocated_ = 0;
  bool grabEnded_ = false;
  std::optional<RecorderError> encoderError_;
  std::atomic<bool> encoderFailed_{false};
};

Session::~Session() {
  stopEncoder();
  for (AVFrame *f : queued_)
    av_frame_free(&f);
  for (AVFrame *f : spare_)
    av_frame_free(&f);
  stopAudioReader();
  for (AVPacket *p : audioQueue_)
    av_packet_free(&p);
  closeFile();
  avformat_close_input(&videoIn_);
  avformat_close_input(&audioIn_);
  avcodec_free_context(&videoEncoder_);
  avcodec_free_context(&audioEncoder_);
  if (out_)
    avformat_free_context(out_);
  sws_freeContext(sws_);
  swr_free(&swr_);
  if (fifo_)
    av_audio_fifo_free(fifo_);
  av_frame_free(&sound_);
  av_packet_free(&packet_);
  av_packet_free(&encoded_);
}

void Session::closeFile() {
  if (out_ && out_->pb)
    avio_closep(&out_->pb);
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

void Session::discard() {
  stopEncoder();
  stopAudioReader();
  closeFile();
  if (fileCreated_)
    QFile::remove(s_.outputPath);
  fileCreated_ = false;
}

void Session::openWriter() {
  registerDevices();
  const QByteArray path = QFile::encodeName(s_.outputPath);
  if (avformat_alloc_output_context2(&out_, nullptr, "mov", path.constData()) < 0 || !out_)
    throw RecorderError(Kind::writerFailed, QStringLiteral("no QuickTime writer"));

  const AVCodec *h264 = avcodec_find_encoder_by_name("libx264");
  if (!h264)
    throw RecorderError(Kind::writerFailed, QStringLiteral("no H.264 encoder (libx264)"));
  videoEncoder_ = avcodec_alloc_context3(h264);
  videoEncoder_->width = s_.outputSize.width();
  videoEncoder_->height = s_.outputSize.height();
  videoEncoder_->pix_fmt = AV_PIX_FMT_YUV420P;
  videoEncoder_->time_base = kVideoTimeBase;
  videoEncoder_->framerate = AVRational{s_.encoding.framesPerSecond, 1};
  // 0: libx264 takes as many threads as the cores it may run on allow.
  videoEncoder_->thread_count = s_.encoding.threads;
  // swscale converts with the BT.601 matrix into limited range; say so in the file.
  videoEncoder_->color_range = AVCOL_RANGE_MPEG;
  videoEncoder_->colorspace = AVCOL_SPC_SMPTE170M;
  videoEncoder_->color_primaries = AVCOL_PRI_SMPTE170M;
  videoEncoder_->color_trc = AVCOL_TRC_SMPTE170M;
  if (out_->oformat->flags & AVFMT_GLOBALHEADER)
    videoEncoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const QByteArray preset = s_.encoding.preset.toLatin1();
  if (!preset.isEmpty())
    av_opt_set(videoEncoder_->priv_data, "preset", preset.constData(), 0);
  // No reordering: decode order equals capture order, so every fragment starts on time and the
  // movie's first frame sits at zero without an edit list (which a fragmented file cannot hold).
  videoEncoder_->max_b_frames = 0;
  int ret = avcodec_open2(videoEncoder_, h264, nullptr);
  if (ret < 0)
    throw RecorderError(Kind::writerFailed, QStringLiteral("H.264 encoder: ") + avError(ret));
  videoStream_ = avformat_new_stream(out_, nullptr);
  avcodec_parameters_from_context(videoStream_->codecpar, videoEncoder_);
  videoStream_->time_base = videoEncoder_->time_base;

  if (s_.audio) {
    const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac)
      throw RecorderError(Kind::writerFailed, QStringLiteral("no AAC encoder"));
    audioEncoder_ = avcodec_alloc_context3(aac);
    audioEncoder_->sample_rate = kAudioRate;
    av_channel_layout_default(&audioEncoder_->ch_layout, kAudioChannels);
    audioEncoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audioEncoder_->bit_rate = kAudioBitRate;
    audioEncoder_->time_base = AVRational{1, kAudioRate};
    if (out_->oformat->flags & AVFMT_GLOBALHEADER)
      audioEncoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ret = avcodec_open2(audioEncoder_, aac, nullptr);
    if (ret < 0)
      throw RecorderError(Kind::writerFailed, QStringLiteral("AAC encoder: ") + avError(ret));
    audioStream_ = avformat_new_stream(out_, nullptr);
    avcodec_parameters_from_context(audioStream_->codecpar, audioEncoder_);
    audioStream_->time_base = audioEncoder_->time_base;
    fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, kAudioChannels, kAudioRate);
    sound_ = av_frame_alloc();
  }

  packet_ = av_packet_alloc();
  encoded_ = av_packet_alloc();

  ret = avio_open(&out_->pb, path.constData(), AVIO_FLAG_WRITE);
  if (ret < 0)
    throw RecorderError(Kind::writerFailed, avError(ret));
  fileCreated_ = true;
  // Marks the file as in use, so a recorder starting later leaves it alone.
  lockFd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (lockFd_ >= 0)
    flock(lockFd_, LOCK_EX | LOCK_NB);

  // Fragmented: every fragment on disk is playable, so a crash loses at most the last one.
  AVDictionary *options = nullptr;
  av_dict_set(&options, "movflags", "+frag_keyframe+empty_moov+default_base_moof", 0);
  av_dict_set(&options, "frag_duration", kFragmentDurationUs, 0);
  // Each fragment goes to disk when complete, not when the I/O buffer happens to fill.
  out_->flush_packets = 1;
  ret = avformat_write_header(out_, &options);
  av_dict_free(&options);
  if (ret < 0)
    throw RecorderError(Kind::writerFailed, avError(ret));
  avio_flush(out_->pb);
  headerWritten_ = true;
}

void Session::openVideo() {
  registerDevices();
  const AVInputFormat *x11grab = av_find_input_format("x11grab");
  if (!x11grab)
    throw RecorderError(Kind::captureFailed, QStringLiteral("FFmpeg has no x11grab device"));
  AVDictionary *options = nullptr;
  av_dict_set_int(&options, "framerate", s_.encoding.framesPerSecond, 0);
  av_dict_set_int(&options, "draw_mouse", 1, 0);
  av_dict_set(&options, "video_size",
              QStringLiteral("%1x%2")
                  .arg(s_.grabRect.width())
                  .arg(s_.grabRect.height())
                  .toLatin1()
                  .constData(),
              0);
  av_dict_set_int(&options, "grab_x", s_.grabRect.x(), 0);
  av_dict_set_int(&options, "grab_y", s_.grabRect.y(), 0);
  if (s_.windowID != 0)
    av_dict_set_int(&options, "window_id", s_.windowID, 0);
  const QByteArray display = s_.x11Display.toLocal8Bit();
  const int ret = avformat_open_input(&videoIn_, display.constData(), x11grab, &options);
  av_dict_free(&options);
  if (ret < 0)
    throw RecorderError(Kind::captureFailed,
                        QStringLiteral("the screen grab could not start (%1)").arg(avError(ret)));
  const AVCodecParameters *par = videoIn_->streams[0]->codecpar;
  grabFormat_ = AVPixelFormat(par->format);
  grabSize_ = QSize(par->width, par->height);
  sws_ = sws_getContext(par->width, par->height, grabFormat_, s_.outputSize.width(),
                        s_.outputSize.height(), AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                        nullptr);
  if (!sws_)
    throw RecorderError(Kind::captureFailed, QStringLiteral("unsupported screen pixel format"));
}

void Session::openAudio() {
  registerDevices();
  const AVInputFormat *pulse = av_find_input_format("pulse");
  if (!pulse)
    throw RecorderError(Kind::audioUnavailable, QStringLiteral("FFmpeg has no PulseAudio input"));
  AVDictionary *options = nullptr;
  av_dict_set_int(&options, "sample_rate", kAudioRate, 0);
  av_dict_set_int(&options, "channels", kAudioChannels, 0);
  av_dict_set(&options, "fragment_size", kAudioFragmentBytes, 0);
  av_dict_set(&options, "name", BrandConfig::productName.toUtf8().constData(), 0);
  av_dict_set(&options, "stream_name", "Screen recording", 0);
  const QByteArray source = s_.audioSource.toUtf8();
  const int ret = avformat_open_input(&audioIn_, source.constData(), pulse, &options);
  av_dict_free(&options);
  if (ret < 0)
    throw RecorderError(
        Kind::audioUnavailable,
        QStringLiteral("the source %1 could not be opened (%2)").arg(s_.audioSource, avError(ret)));
  const AVCodecParameters *par = audioIn_->streams[0]->codecpar;
  if (par->codec_id != AV_CODEC_ID_PCM_S16LE || par->sample_rate != kAudioRate ||
      par->ch_layout.nb_channels != kAudioChannels)
    throw RecorderError(Kind::audioUnavailable, QStringLiteral("unexpected sample format"));
  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, kAudioChannels);
  if (swr_alloc_set_opts2(&swr_, &audioEncoder_->ch_layout, AV_SAMPLE_FMT_FLTP, kAudioRate, &stereo,
                          AV_SAMPLE_FMT_S16, kAudioRate, 0, nullptr) < 0 ||
      swr_init(swr_) < 0)
    throw RecorderError(Kind::audioUnavailable, QStringLiteral("no sample converter"));
}

void Session::startAudioReader() {
  if (!audioIn_)
    return;
  // The PulseAudio input blocks until a fragment is there, so it is read on a helper thread
  // and handed over through a queue.
  audioThread_ = std::thread([this] {
    AVPacket *packet = av_packet_alloc();
    while (!audioStop_.load()) {
      const int ret = av_read_frame(audioIn_, packet);
      if (ret == AVERROR(EAGAIN)) {
        av_usleep(2000);
        continue;
      }
      std::lock_guard lock(audioMutex_);
      if (ret < 0) {
        audioError_ = avError(ret);
        break;
      }
      audioQueue_.push_back(av_packet_clone(packet));
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  });
}

void Session::stopAudioReader() {
  audioStop_ = true;
  if (audioThread_.joinable())
    audioThread_.join();
}

int Session::encode(AVCodecContext *encoder, AVStream *stream, AVFrame *frame) {
  int ret = avcodec_send_frame(encoder, frame);
  if (ret < 0 && ret != AVERROR_EOF)
    return ret;
  for (;;) {
    ret = avcodec_receive_packet(encoder, encoded_);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
      return 0;
    if (ret < 0)
      return ret;
    const bool video = stream == videoStream_;
    // A frame lasts until the next one; a fragment written before the next frame is there
    // takes this length instead.
    if (video && encoded_->duration <= 0)
      encoded_->duration =
          av_rescale_q(1, AVRational{1, s_.encoding.framesPerSecond}, encoder->time_base);
    av_packet_rescale_ts(encoded_, encoder->time_base, stream->time_base);
    encoded_->stream_index = stream->index;
    ret = av_interleaved_write_frame(out_, encoded_);
    if (ret < 0)
      return ret;
    // The first fragment goes to disk with the first frame, not a fragment's length later: the
    // movie shows a picture as soon as the recording has one.
    if (video && !firstFrameWritten_) {
      firstFrameWritten_ = true;
      ret = av_write_frame(out_, nullptr);
      if (ret < 0)
        return ret;
    }
  }
}

std::optional<RecorderError> Session::handleVideo(AVPacket *packet) {
  if (packet->pts == AV_NOPTS_VALUE)
    return std::nullopt;
  const int needed =
      av_image_get_buffer_size(grabFormat_, grabSize_.width(), grabSize_.height(), 1);
  if (packet->size < needed)
    return std::nullopt;
  if (firstFramePts_ == AV_NOPTS_VALUE)
    firstFramePts_ = packet->pts; // the movie's timeline starts here
  const int64_t pts = av_rescale_q(packet->pts - firstFramePts_, kMicroseconds, kVideoTimeBase);
  if (pts <= lastVideoPts_)
    return std::nullopt;

  AVFrame *frame = nullptr;
  {
    std::lock_guard lock(frameMutex_);
    if (!spare_.empty()) {
      frame = spare_.back();
      spare_.pop_back();
    } else if (framesAllocated_ < kFrameQueueDepth) {
      ++framesAllocated_;
    } else {
      return std::nullopt; // the encoder is behind: this grab is not kept
    }
  }
  if (!frame) {
    frame = av_frame_alloc();
    if (frame) {
      frame->format = AV_PIX_FMT_YUV420P;
      frame->width = s_.outputSize.width();
      frame->height = s_.outputSize.height();
      if (av_frame_get_buffer(frame, 0) < 0)
        av_frame_free(&frame);
    }
  }
  if (!frame || av_frame_make_writable(frame) < 0) {
    av_frame_free(&frame);
    return RecorderError(Kind::writerFailed, QStringLiteral("out of memory"));
  }

  uint8_t *src[4] = {};
  int srcLines[4] = {};
  av_image_fill_arrays(src, srcLines, packet->data, grabFormat_, grabSize_.width(),
                       grabSize_.height(), 1);
  sws_scale(sws_, src, srcLines, 0, grabSize_.height(), frame->data, frame->linesize);
  frame->pts = pts;
  lastVideoPts_ = pts;
  {
    std::lock_guard lock(frameMutex_);
    queued_.push_back(frame);
  }
  frameQueued_.notify_one();
  return std::nullopt;
}

void Session::startEncoder() {
  encoderThread_ = std::thread([this] { encodeLoop(); });
}

// The encoding thread: the only one that touches the encoders and the file once capture runs.
void Session::encodeLoop() {
  bool encodedAny = false;
  for (;;) {
    AVFrame *frame = nullptr;
    {
      std::unique_lock lock(frameMutex_);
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
      const int ret = encode(videoEncoder_, videoStream_, frame);
      {
        std::lock_guard lock(frameMutex_);
        spare_.push_back(frame);
      }
      if (ret < 0) {
        error = RecorderError(Kind::writerFailed, avError(ret));
      } else {
        ++videoFrames_;
        encodedAny = true;
      }
    }
    // Audio is placed against the first frame's time, so it waits for that frame.
    if (!error && encodedAny && audioIn_)
      error = drainAudio();
    if (error) {
      std::lock_guard lock(frameMutex_);
      encoderError_ = error;
      encoderFailed_ = true;
      return;
    }
  }
}

void Session::stopEncoder() {
  {
    std::lock_guard lock(frameMutex_);
    grabEnded_ = true;
  }
  frameQueued_.notify_one();
  if (encoderThread_.joinable())
    encoderThread_.join();
}

std::optional<RecorderError> Session::encoderError() {
  std::lock_guard lock(frameMutex_);
  return encoderError_;
}

std::optional<RecorderError> Session::handleAudio(const AVPacket *packet) {
  // Sound from before the first frame is not part of the movie.
  if (firstFramePts_ == AV_NOPTS_VALUE || packet->pts == AV_NOPTS_VALUE)
    return std::nullopt;
  constexpr int bytesPerSample = 2 * kAudioChannels;
  const uint8_t *data = packet->data;
  int64_t count = packet->size / bytesPerSample;
  if (fifoPts_ == AV_NOPTS_VALUE) {
    int64_t offset = av_rescale(packet->pts - firstFramePts_, kAudioRate, 1000000);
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
  const int converted = swr_convert(swr_, planes, int(count + 64), &data, int(count));
  if (converted < 0)
    return RecorderError(Kind::writerFailed, avError(converted));
  if (av_audio_fifo_write(fifo_, reinterpret_cast<void **>(planes), converted) < converted)
    return RecorderError(Kind::writerFailed, QStringLiteral("out of memory"));
  return encodeAudioFromFifo(false);
}

std::optional<RecorderError> Session::encodeAudioFromFifo(bool flush) {
  const int frameSize = audioEncoder_->frame_size > 0 ? audioEncoder_->frame_size : 1024;
  while (av_audio_fifo_size(fifo_) >= frameSize ||
         (flush && av_audio_fifo_size(fifo_) > 0 &&
          (audioEncoder_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))) {
    const int n = std::min(frameSize, av_audio_fifo_size(fifo_));
    av_frame_unref(sound_);
    sound_->nb_samples = n;
    sound_->format = AV_SAMPLE_FMT_FLTP;
    sound_->sample_rate = kAudioRate;
    av_channel_layout_copy(&sound_->ch_layout, &audioEncoder_->ch_layout);
    if (av_frame_get_buffer(sound_, 0) < 0)
      return RecorderError(Kind::writerFailed, QStringLiteral("out of memory"));
    av_audio_fifo_read(fifo_, reinterpret_cast<void **>(sound_->data), n);
    sound_->pts = fifoPts_;
    fifoPts_ += n;
    const int ret = encode(audioEncoder_, audioStream_, sound_);
    if (ret < 0)
      return RecorderError(Kind::writerFailed, avError(ret));
    if (n < frameSize)
      break;
  }
  return std::nullopt;
}

std::optional<RecorderError> Session::drainAudio() {
  std::deque<AVPacket *> packets;
  std::optional<QString> failure;
  {
    std::lock_guard lock(audioMutex_);
    packets.swap(audioQueue_);
    failure = audioError_;
  }
  std::optional<RecorderError> error;
  for (AVPacket *p : packets) {
    if (!error)
      error = handleAudio(p);
    av_packet_free(&p);
  }
  if (!error && failure)
    error = RecorderError(Kind::captureFailed,
                          QStringLiteral("system audio stopped (%1)").arg(*failure));
  return error;
}

std::optional<RecorderError> Session::captureLoop(const std::atomic<bool> &stop) {
  int64_t stalledSince = -1;
  while (!stop.load()) {
    const int ret = av_read_frame(videoIn_, packet_);
    if (ret == AVERROR(EAGAIN)) {
      const int64_t now = av_gettime_relative();
      if (stalledSince < 0)
        stalledSince = now;
      else if (now - stalledSince > kGrabStallUs)
        return RecorderError(Kind::captureFailed,
                             QStringLiteral("the screen stopped delivering frames"));
      av_usleep(5000);
      continue;
    }
    if (ret < 0)
      return RecorderError(Kind::captureFailed,
                           QStringLiteral("the screen grab stopped (%1)").arg(avError(ret)));
    stalledSince = -1;
    std::optional<RecorderError> error = handleVideo(packet_);
    av_packet_unref(packet_);
    if (!error && encoderFailed_.load())
      error = encoderError();
    if (error)
      return error;
  }
  return std::nullopt;
}

std::optional<RecorderError> Session::finish() {
  stopAudioReader();
  stopEncoder(); // encodes what was grabbed before the stop
  if (!headerWritten_ || videoFrames_ == 0)
    return RecorderError(Kind::nothingRecorded);
  if (audioIn_) {
    // What arrived until the stop still belongs to the movie.
    std::lock_guard lock(audioMutex_);
    for (AVPacket *p : audioQueue_) {
      handleAudio(p);
      av_packet_free(&p);
    }
    audioQueue_.clear();
  }
  int ret = 0;
  if (audioEncoder_) {
    if (auto error = encodeAudioFromFifo(true))
      return error;
    ret = encode(audioEncoder_, audioStream_, nullptr);
  }
  if (ret >= 0)
    ret = encode(videoEncoder_, videoStream_, nullptr);
  if (ret >= 0)
    ret = av_write_trailer(out_);
  if (ret >= 0 && out_->pb && out_->pb->error < 0)
    ret = out_->pb->error;
  const int closed = out_->pb ? avio_closep(&out_->pb) : 0;
  if (ret >= 0 && closed < 0)
    ret = closed;
  if (ret < 0)
    return RecorderError(Kind::writerFailed, avError(ret));
  return std::nullopt;
}

} // namespace

ScreenRecorder::CaptureOutput::CaptureOutput(Settings settings, StartedHandler onStarted,
                                             EndedHandler onEnded)
    : settings_(std::move(settings)), onStarted_(std::move(onStarted)),
      onEnded_(std::move(onEnded)) {
  thread_.reset(QThread::create([this] { run(); }));
  thread_->setObjectName(BrandConfig::bundleIdentifier + QStringLiteral(".recorder"));
  thread_->start();
}

ScreenRecorder::CaptureOutput::~CaptureOutput() {
  requestStop();
  thread_->wait();
}

void ScreenRecorder::CaptureOutput::requestStop() {
  stopRequested_ = true;
}

void ScreenRecorder::CaptureOutput::run() {
  recoverLeftovers(settings_.directory, settings_.outputPath);
  Ended ended;
  {
    Session session(settings_);
    try {
      session.openWriter();
      session.openVideo();
      if (settings_.audio)
        session.openAudio();
    } catch (const RecorderError &error) {
      session.discard(); // a failed start leaves no file behind
      onStarted_(std::make_exception_ptr(error));
      return;
    }
    session.startAudioReader();
    session.startEncoder();
    onStarted_(nullptr);
    ended.captureError = session.captureLoop(stopRequested_);
    ended.finishError = session.finish();
    if (!ended.captureError)
      ended.captureError = session.encoderError();
    if (ended.finishError) {
      if (ended.finishError->kind() == Kind::nothingRecorded && ended.captureError)
        ended.finishError = ended.captureError;
      session.discard();
    }
  }
  onEnded_(ended);
}

bool ScreenRecorder::CaptureOutput::isPlayable(const QString &path) {
  AVFormatContext *in = nullptr;
  const QByteArray name = QFile::encodeName(path);
  if (avformat_open_input(&in, name.constData(), nullptr, nullptr) < 0)
    return false;
  bool playable = false;
  if (avformat_find_stream_info(in, nullptr) >= 0) {
    const int video = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket *packet = av_packet_alloc();
    for (int i = 0; video >= 0 && i < 256 && av_read_frame(in, packet) >= 0; ++i) {
      playable = packet->stream_index == video && packet->size > 0;
      av_packet_unref(packet);
      if (playable)
        break;
    }
    av_packet_free(&packet);
  }
  avformat_close_input(&in);
  return playable;
}

void ScreenRecorder::CaptureOutput::recoverLeftovers(const QString &directory,
                                                     const QString &exceptPath) {
  const QString except = QFileInfo(exceptPath).absoluteFilePath();
  const QFileInfoList leftovers = QDir(directory).entryInfoList(
      {QStringLiteral(".recording-*.mov")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
  for (const QFileInfo &file : leftovers) {
    const QString path = file.absoluteFilePath();
    if (path == except)
      continue;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
      continue;
    // A recorder that is still writing holds the lock: not a leftover.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    if (isPlayable(path)) {
      const QDateTime startedAt =
          file.birthTime().isValid() ? file.birthTime() : file.lastModified();
      try {
        saveUnderFreeName(path, directory, startedAt);
      } catch (const RecorderError &) {
        // stays hidden; the next start tries again
      }
    } else {
      QFile::remove(path);
    }
    ::close(fd);
  }
}

} // namespace quorvane
