#include "CaptureKit/RecordingMuxer.h"

#include "CaptureKit/RecordingFormat.h"
#include "LibraryKit/MediaLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvane {

namespace {

constexpr int64_t kAudioBitRate = 192000;
// Fragment length of the movie: at most about this much is lost when the process dies.
constexpr const char *kFragmentDurationUs = "1000000";

using Kind = RecorderError::Kind;

} // namespace

RecordingMuxer::RecordingMuxer(const Settings &settings) : s_(settings) {}

RecordingMuxer::~RecordingMuxer() {
  closeFile();
  ffmpeg().avcodec_free_context(&videoEncoder_);
  ffmpeg().avcodec_free_context(&audioEncoder_);
  if (out_)
    ffmpeg().avformat_free_context(out_);
  ffmpeg().av_packet_free(&encoded_);
}

void RecordingMuxer::closeFile() {
  if (out_ && out_->pb)
    ffmpeg().avio_closep(&out_->pb);
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

void RecordingMuxer::discard() {
  closeFile();
  if (fileCreated_)
    QFile::remove(s_.outputPath);
  fileCreated_ = false;
}

void RecordingMuxer::open() {
  RecordingFormat::registerDevices();
  const QByteArray path = QFile::encodeName(s_.outputPath);
  if (ffmpeg().avformat_alloc_output_context2(&out_, nullptr, "mov", path.constData()) < 0 || !out_)
    throw RecorderError(Kind::writerFailed,
                        QCoreApplication::translate("RecorderError", "no QuickTime writer"));

  const AVCodec *h264 = ffmpeg().avcodec_find_encoder_by_name("libx264");
  if (!h264)
    throw RecorderError(Kind::writerFailed,
                        QCoreApplication::translate("RecorderError", "no H.264 encoder (libx264)"));
  videoEncoder_ = ffmpeg().avcodec_alloc_context3(h264);
  videoEncoder_->width = s_.outputSize.width();
  videoEncoder_->height = s_.outputSize.height();
  videoEncoder_->pix_fmt = AV_PIX_FMT_YUV420P;
  videoEncoder_->time_base = RecordingFormat::videoTimeBase;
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
    ffmpeg().av_opt_set(videoEncoder_->priv_data, "preset", preset.constData(), 0);
  // No reordering: decode order equals capture order, so every fragment starts on time and the
  // movie's first frame sits at zero without an edit list (which a fragmented file cannot hold).
  videoEncoder_->max_b_frames = 0;
  int ret = ffmpeg().avcodec_open2(videoEncoder_, h264, nullptr);
  if (ret < 0)
    throw RecorderError(Kind::writerFailed,
                        QCoreApplication::translate("RecorderError", "H.264 encoder: %1")
                            .arg(RecordingFormat::avError(ret)));
  videoStream_ = ffmpeg().avformat_new_stream(out_, nullptr);
  ffmpeg().avcodec_parameters_from_context(videoStream_->codecpar, videoEncoder_);
  videoStream_->time_base = videoEncoder_->time_base;

  if (s_.audio) {
    const AVCodec *aac = ffmpeg().avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac)
      throw RecorderError(Kind::writerFailed,
                          QCoreApplication::translate("RecorderError", "no AAC encoder"));
    audioEncoder_ = ffmpeg().avcodec_alloc_context3(aac);
    audioEncoder_->sample_rate = RecordingFormat::audioRate;
    ffmpeg().av_channel_layout_default(&audioEncoder_->ch_layout, RecordingFormat::audioChannels);
    audioEncoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audioEncoder_->bit_rate = kAudioBitRate;
    audioEncoder_->time_base = AVRational{1, RecordingFormat::audioRate};
    if (out_->oformat->flags & AVFMT_GLOBALHEADER)
      audioEncoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ret = ffmpeg().avcodec_open2(audioEncoder_, aac, nullptr);
    if (ret < 0)
      throw RecorderError(Kind::writerFailed,
                          QCoreApplication::translate("RecorderError", "AAC encoder: %1")
                              .arg(RecordingFormat::avError(ret)));
    audioStream_ = ffmpeg().avformat_new_stream(out_, nullptr);
    ffmpeg().avcodec_parameters_from_context(audioStream_->codecpar, audioEncoder_);
    audioStream_->time_base = audioEncoder_->time_base;
  }

  encoded_ = ffmpeg().av_packet_alloc();

  ret = ffmpeg().avio_open(&out_->pb, path.constData(), AVIO_FLAG_WRITE);
  if (ret < 0)
    throw RecorderError(Kind::writerFailed, RecordingFormat::avError(ret));
  fileCreated_ = true;
  // Marks the file as in use, so a recorder starting later leaves it alone.
  lockFd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (lockFd_ >= 0)
    flock(lockFd_, LOCK_EX | LOCK_NB);

  // Fragmented: every fragment on disk is playable, so a crash loses at most the last one.
  AVDictionary *options = nullptr;
  ffmpeg().av_dict_set(&options, "movflags", "+frag_keyframe+empty_moov+default_base_moof", 0);
  ffmpeg().av_dict_set(&options, "frag_duration", kFragmentDurationUs, 0);
  // Each fragment goes to disk when complete, not when the I/O buffer happens to fill.
  out_->flush_packets = 1;
  ret = ffmpeg().avformat_write_header(out_, &options);
  ffmpeg().av_dict_free(&options);
  if (ret < 0)
    throw RecorderError(Kind::writerFailed, RecordingFormat::avError(ret));
  ffmpeg().avio_flush(out_->pb);
  headerWritten_ = true;
}

int RecordingMuxer::encode(AVCodecContext *encoder, AVStream *stream, AVFrame *frame) {
  int ret = ffmpeg().avcodec_send_frame(encoder, frame);
  if (ret < 0 && ret != AVERROR_EOF)
    return ret;
  for (;;) {
    ret = ffmpeg().avcodec_receive_packet(encoder, encoded_);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
      return 0;
    if (ret < 0)
      return ret;
    const bool video = stream == videoStream_;
    // A frame lasts until the next one; a fragment written before the next frame is there
    // takes this length instead.
    if (video && encoded_->duration <= 0)
      encoded_->duration =
          ffmpeg().av_rescale_q(1, AVRational{1, s_.encoding.framesPerSecond}, encoder->time_base);
    ffmpeg().av_packet_rescale_ts(encoded_, encoder->time_base, stream->time_base);
    encoded_->stream_index = stream->index;
    ret = ffmpeg().av_interleaved_write_frame(out_, encoded_);
    if (ret < 0)
      return ret;
    // The first fragment goes to disk with the first frame, not a fragment's length later: the
    // movie shows a picture as soon as the recording has one.
    if (video && !firstFrameWritten_) {
      firstFrameWritten_ = true;
      ret = ffmpeg().av_write_frame(out_, nullptr);
      if (ret < 0)
        return ret;
    }
  }
}

int RecordingMuxer::writeVideo(AVFrame *frame) {
  return encode(videoEncoder_, videoStream_, frame);
}

int RecordingMuxer::writeAudio(AVFrame *frame) {
  return encode(audioEncoder_, audioStream_, frame);
}

int RecordingMuxer::finish() {
  int ret = 0;
  if (audioEncoder_)
    ret = encode(audioEncoder_, audioStream_, nullptr);
  if (ret >= 0)
    ret = encode(videoEncoder_, videoStream_, nullptr);
  if (ret >= 0)
    ret = ffmpeg().av_write_trailer(out_);
  if (ret >= 0 && out_->pb && out_->pb->error < 0)
    ret = out_->pb->error;
  const int closed = out_->pb ? ffmpeg().avio_closep(&out_->pb) : 0;
  if (ret >= 0 && closed < 0)
    ret = closed;
  return ret;
}

} // namespace quorvane
