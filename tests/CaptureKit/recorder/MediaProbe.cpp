/*
 * Reads a media file with FFmpeg and turns it into facts that tests can compare, or into a list of
 * decoded images. Both entry points open the file, pick the best stream, feed its packets to a
 * Decoder and drain the frames after each packet. A null packet at the end flushes the frames a
 * decoder still holds back. A file that cannot be opened gives default facts or an empty list, not
 * an error.
 */
#include "MediaProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <cmath>
#include <vector>

namespace quorvane::test {

namespace {

// Owns the codec context and frees it on every way out; avcodec_free_context accepts a context
// that is still null.
struct Decoder {
  AVCodecContext *ctx = nullptr;
  ~Decoder() { avcodec_free_context(&ctx); }
  bool open(const AVStream *stream) {
    // Without a decoder for the codec, ctx stays null, which is what probeMedia tests before it
    // feeds packets.
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
      return false;
    ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, stream->codecpar);
    return avcodec_open2(ctx, codec, nullptr) >= 0;
  }
};

// Converts the frame to packed RGB at its own size, so that one loop serves whatever pixel format
// the decoder delivers, and averages the middle of it.
QColor averageCentre(const AVFrame *frame) {
  const int w = frame->width, h = frame->height;
  SwsContext *sws = sws_getContext(w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_RGB24,
                                   SWS_POINT, nullptr, nullptr, nullptr);
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  uint8_t *dst[4] = {rgb.data()};
  // Rows follow each other without padding, which the index (y * w + x) * 3 below relies on.
  int lines[4] = {w * 3};
  sws_scale(sws, frame->data, frame->linesize, 0, h, dst, lines);
  sws_freeContext(sws);
  double r = 0, g = 0, b = 0;
  int n = 0;
  // Covers the middle half in each direction: in an 8 by 8 frame rows and columns 2 to 5, 16
  // pixels.
  for (int y = h / 4; y < 3 * h / 4; ++y) {
    for (int x = w / 4; x < 3 * w / 4; ++x) {
      const uint8_t *p = &rgb[(size_t(y) * w + x) * 3];
      r += p[0];
      g += p[1];
      b += p[2];
      ++n;
    }
  }
  // Happens when a side is a single pixel, as the range from 1 / 4 to 3 / 4 is then empty; the
  // colour returned is invalid.
  if (n == 0)
    return {};
  return QColor(int(r / n), int(g / n), int(b / n));
}

} // namespace

MediaFacts probeMedia(const QString &path) {
  MediaFacts facts;
  AVFormatContext *in = nullptr;
  const QByteArray name = QFile::encodeName(path);
  if (avformat_open_input(&in, name.constData(), nullptr, nullptr) < 0)
    return facts;
  if (avformat_find_stream_info(in, nullptr) < 0) {
    avformat_close_input(&in);
    return facts;
  }
  facts.opened = true;
  facts.container = QString::fromUtf8(in->iformat->name);
  // FFmpeg counts in units of 1 / AV_TIME_BASE seconds, so 2500000 becomes 2.5. An unknown
  // duration is a negative marker and becomes 0.
  facts.duration = in->duration > 0 ? double(in->duration) / AV_TIME_BASE : 0;

  // A negative index means there is no such stream; it then matches no packet in the loop below.
  const int video = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audio = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  Decoder videoDecoder, audioDecoder;
  if (video >= 0) {
    const AVCodecParameters *par = in->streams[video]->codecpar;
    facts.videoCodec = QString::fromUtf8(avcodec_get_name(par->codec_id));
    facts.videoSize = QSize(par->width, par->height);
    videoDecoder.open(in->streams[video]);
  }
  if (audio >= 0) {
    const AVCodecParameters *par = in->streams[audio]->codecpar;
    facts.hasAudio = true;
    facts.audioCodec = QString::fromUtf8(avcodec_get_name(par->codec_id));
    facts.sampleRate = par->sample_rate;
    facts.channels = par->ch_layout.nb_channels;
    audioDecoder.open(in->streams[audio]);
  }

  AVPacket *packet = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  double sumSquares = 0;
  long long samples = 0;
  // Takes frames until the decoder wants more input or has reached its end, as one packet may
  // yield none or several.
  const auto drainVideo = [&] {
    while (avcodec_receive_frame(videoDecoder.ctx, frame) >= 0) {
      if (facts.videoFrames == 0 && frame->best_effort_timestamp != AV_NOPTS_VALUE)
        facts.firstVideoTime = frame->best_effort_timestamp * av_q2d(in->streams[video]->time_base);
      ++facts.videoFrames;
      // The first frame supplies a colour, so a short video has one too, and the twentieth
      // replaces it.
      if (facts.videoFrames == 20 || !facts.centreColour)
        facts.centreColour = averageCentre(frame);
      av_frame_unref(frame);
    }
  };
  const auto drainAudio = [&] {
    while (avcodec_receive_frame(audioDecoder.ctx, frame) >= 0) {
      if (samples == 0 && frame->best_effort_timestamp != AV_NOPTS_VALUE)
        facts.firstAudioTime = frame->best_effort_timestamp * av_q2d(in->streams[audio]->time_base);
      // Planar float keeps each channel in its own plane. Other formats add nothing to the sum.
      if (frame->format == AV_SAMPLE_FMT_FLTP) {
        for (int c = 0; c < frame->ch_layout.nb_channels; ++c) {
          const auto *data = reinterpret_cast<const float *>(frame->extended_data[c]);
          for (int i = 0; i < frame->nb_samples; ++i)
            sumSquares += double(data[i]) * data[i];
          // Counted per channel: a stereo frame of 1024 samples adds 2048, matching the squares
          // summed.
          samples += frame->nb_samples;
        }
      }
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(in, packet) >= 0) {
    if (packet->stream_index == video && videoDecoder.ctx) {
      // Packets come in the order stored, so with reordered frames these times need not rise
      // steadily.
      if (packet->pts != AV_NOPTS_VALUE)
        facts.videoTimes.append(double(packet->pts) * av_q2d(in->streams[video]->time_base));
      avcodec_send_packet(videoDecoder.ctx, packet);
      drainVideo();
    } else if (packet->stream_index == audio && audioDecoder.ctx) {
      avcodec_send_packet(audioDecoder.ctx, packet);
      drainAudio();
    }
    // Needed for packets of other streams too, since av_read_frame hands over a new reference each
    // time.
    av_packet_unref(packet);
  }
  if (videoDecoder.ctx) {
    avcodec_send_packet(videoDecoder.ctx, nullptr);
    drainVideo();
  }
  if (audioDecoder.ctx) {
    avcodec_send_packet(audioDecoder.ctx, nullptr);
    drainAudio();
  }
  // Root mean square: a steady level of 0.5 gives 0.5, however many channels there are.
  facts.audioRms = samples > 0 ? std::sqrt(sumSquares / double(samples)) : 0;
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&in);
  return facts;
}

// Returns at most limit images, in the order the decoder delivers them.
QList<QImage> decodeFrames(const QString &path, int limit) {
  QList<QImage> frames;
  AVFormatContext *in = nullptr;
  if (avformat_open_input(&in, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
    return frames;
  avformat_find_stream_info(in, nullptr);
  const int video = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  Decoder decoder;
  if (video < 0 || !decoder.open(in->streams[video])) {
    avformat_close_input(&in);
    return frames;
  }
  AVPacket *packet = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  const auto drain = [&] {
    // avcodec_receive_frame releases the frame's earlier content itself, so the loop needs no
    // unref.
    while (avcodec_receive_frame(decoder.ctx, frame) >= 0 && frames.size() < limit) {
      QImage image(frame->width, frame->height, QImage::Format_RGB32);
      // BGRA is how Format_RGB32 lies in memory on a little-endian machine.
      SwsContext *sws =
          sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                         frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
      uint8_t *dst[4] = {image.bits()};
      // The image's own row length, which may include padding.
      int lines[4] = {int(image.bytesPerLine())};
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, lines);
      sws_freeContext(sws);
      frames.append(image);
    }
  };
  while (av_read_frame(in, packet) >= 0 && frames.size() < limit) {
    if (packet->stream_index == video && avcodec_send_packet(decoder.ctx, packet) >= 0)
      drain();
    av_packet_unref(packet);
  }
  // Once the limit is reached this adds nothing, as drain checks the count before it appends.
  avcodec_send_packet(decoder.ctx, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&in);
  return frames;
}

} // namespace quorvane::test
