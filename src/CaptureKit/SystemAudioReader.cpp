/*
 * Records audio from a PulseAudio source through FFmpeg and passes it on as undecoded packets.
 * Opening sets up the input and a sample converter; starting launches a helper thread that appends
 * each packet to a queue, which the consumer empties by swapping. A mutex guards the queue and the
 * error text, and an atomic flag ends the thread. Open has to succeed before start, and the thread
 * has to be joined before the input is closed.
 */
#include "CaptureKit/SystemAudioReader.h"

#include "CaptureKit/RecorderError.h"
#include "CaptureKit/RecordingFormat.h"
#include "LibraryKit/MediaLibraries.h"
#include "QuorvaneCore/BrandConfig.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>

#include <QCoreApplication>
}

namespace quorvane {

namespace {

// 20 ms of 16-bit stereo at 48 kHz: small enough to keep audio close to the picture.
constexpr const char *kAudioFragmentBytes = "3840";

using Kind = RecorderError::Kind;

} // namespace

SystemAudioReader::~SystemAudioReader() {
  // Joined first because the thread reads from input_ and appends to queue_, both released below.
  stop();
  for (AVPacket *p : queue_)
    ffmpeg().av_packet_free(&p);
  ffmpeg().avformat_close_input(&input_);
  ffmpeg().swr_free(&swr_);
}

void SystemAudioReader::open(const QString &source, const AVChannelLayout &layout) {
  RecordingFormat::registerDevices();
  const AVInputFormat *pulse = ffmpeg().av_find_input_format("pulse");
  if (!pulse)
    throw RecorderError(
        Kind::audioUnavailable,
        QCoreApplication::translate("RecorderError", "FFmpeg has no PulseAudio input"));
  AVDictionary *options = nullptr;
  ffmpeg().av_dict_set_int(&options, "sample_rate", RecordingFormat::audioRate, 0);
  ffmpeg().av_dict_set_int(&options, "channels", RecordingFormat::audioChannels, 0);
  ffmpeg().av_dict_set(&options, "fragment_size", kAudioFragmentBytes, 0);
  ffmpeg().av_dict_set(&options, "name", BrandConfig::productName.toUtf8().constData(), 0);
  ffmpeg().av_dict_set(&options, "stream_name", "Screen recording", 0);
  const QByteArray sourceName = source.toUtf8();
  const int ret = ffmpeg().avformat_open_input(&input_, sourceName.constData(), pulse, &options);
  // Freed before the check on ret, so the throw below leaks no options.
  ffmpeg().av_dict_free(&options);
  if (ret < 0)
    throw RecorderError(
        Kind::audioUnavailable,
        QCoreApplication::translate("RecorderError", "the source %1 could not be opened (%2)")
            .arg(source, RecordingFormat::avError(ret)));
  const AVCodecParameters *par = input_->streams[0]->codecpar;
  if (par->codec_id != AV_CODEC_ID_PCM_S16LE || par->sample_rate != RecordingFormat::audioRate ||
      par->ch_layout.nb_channels != RecordingFormat::audioChannels)
    throw RecorderError(Kind::audioUnavailable,
                        QCoreApplication::translate("RecorderError", "unexpected sample format"));
  // Rate is the same on both sides, so the converter only turns interleaved 16-bit samples into
  // planar float in the caller's layout.
  AVChannelLayout stereo;
  ffmpeg().av_channel_layout_default(&stereo, RecordingFormat::audioChannels);
  // FFmpeg 5.1 takes the layouts as non-const; it only reads them.
  if (ffmpeg().swr_alloc_set_opts2(&swr_, const_cast<AVChannelLayout *>(&layout),
                                   AV_SAMPLE_FMT_FLTP, RecordingFormat::audioRate, &stereo,
                                   AV_SAMPLE_FMT_S16, RecordingFormat::audioRate, 0, nullptr) < 0 ||
      ffmpeg().swr_init(swr_) < 0)
    throw RecorderError(Kind::audioUnavailable,
                        QCoreApplication::translate("RecorderError", "no sample converter"));
}

void SystemAudioReader::start() {
  if (!input_)
    return;
  // The PulseAudio input blocks until a fragment is there, so it is read on a helper thread
  // and handed over through a queue.
  thread_ = std::thread([this] {
    AVPacket *packet = ffmpeg().av_packet_alloc();
    while (!stop_.load()) {
      const int ret = ffmpeg().av_read_frame(input_, packet);
      if (ret == AVERROR(EAGAIN)) {
        ffmpeg().av_usleep(2000);
        continue;
      }
      // Locked only after the read returns, so take() never waits out a blocking read.
      std::lock_guard lock(mutex_);
      // A read error ends the thread, but packets queued earlier stay available to take().
      if (ret < 0) {
        error_ = RecordingFormat::avError(ret);
        break;
      }
      // The clone holds its own reference to the data, so the unref below can ready the packet for
      // the next read.
      queue_.push_back(ffmpeg().av_packet_clone(packet));
      ffmpeg().av_packet_unref(packet);
    }
    ffmpeg().av_packet_free(&packet);
  });
}

// The flag is seen only between reads, so this may wait for the current one to return. Calling it
// again is harmless: a joined thread is no longer joinable.
void SystemAudioReader::stop() {
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
}

void SystemAudioReader::take(std::deque<AVPacket *> &packets, std::optional<QString> &failure) {
  std::lock_guard lock(mutex_);
  // Pass an empty deque, since its contents would land in queue_. The caller then owns the packets
  // received and must free them.
  packets.swap(queue_);
  // The error is not cleared, so later calls report it again.
  failure = error_;
}

} // namespace quorvane
