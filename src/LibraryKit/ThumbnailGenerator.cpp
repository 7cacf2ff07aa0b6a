#include "ThumbnailGenerator.h"

#include "FileOperations.h"
#include "ImageSource.h"
#include "LibraryError.h"
#include "MediaLibraries.h"
#include "MovieFile.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace quorvane::ThumbnailGenerator {

namespace {

QString fileName(const QString &path) {
  return QFileInfo(path).fileName();
}

// JPEG has no alpha: transparent areas are laid on white rather than left to chance.
QImage opaque(const QImage &image) {
  if (!image.hasAlphaChannel())
    return image;
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter painter(&flat);
  painter.drawImage(0, 0, image);
  return flat;
}

// Written through a temporary file, so a failed write leaves nothing at the destination.
void writeJpeg(const QImage &image, const QString &destination) {
  FileOperations::makeFolder(QFileInfo(destination).path());
  QSaveFile file(destination);
  if (!file.open(QIODevice::WriteOnly))
    throw LibraryError::thumbnailWriteFailed(fileName(destination));
  QImageWriter writer(&file, "jpeg");
  writer.setQuality(jpegQuality);
  if (!writer.write(opaque(image))) {
    file.cancelWriting();
    throw LibraryError::thumbnailWriteFailed(fileName(destination));
  }
  if (!file.commit())
    throw LibraryError::thumbnailWriteFailed(fileName(destination));
}

struct CodecContext {
  AVCodecContext *context = nullptr;
  ~CodecContext() { ffmpeg().avcodec_free_context(&context); }
};
struct Frame {
  AVFrame *frame = ffmpeg().av_frame_alloc();
  ~Frame() { ffmpeg().av_frame_free(&frame); }
};
struct Packet {
  AVPacket *packet = ffmpeg().av_packet_alloc();
  ~Packet() { ffmpeg().av_packet_free(&packet); }
};

// The frame shown at `seconds`: the last one starting at or before it, else the first after
// it, else (a shorter movie) the last frame there is.
std::optional<QImage> frameAt(const QString &path, double seconds, int maxPixelSize) {
  const auto input = MovieFile::open(path);
  if (!input || input->videoStream < 0)
    return std::nullopt;
  AVStream *stream = input->video();
  const AVCodec *codec = ffmpeg().avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec)
    return std::nullopt;
  CodecContext decoder;
  decoder.context = ffmpeg().avcodec_alloc_context3(codec);
  if (!decoder.context ||
      ffmpeg().avcodec_parameters_to_context(decoder.context, stream->codecpar) < 0)
    return std::nullopt;
  decoder.context->max_pixels = ImageSource::allocationLimitBytes / 4;
  decoder.context->thread_count = 1;
  if (ffmpeg().avcodec_open2(decoder.context, codec, nullptr) < 0)
    return std::nullopt;

  const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  const int64_t target = start + ffmpeg().av_rescale_q(int64_t(seconds * 1000000),
                                                       AVRational{1, 1000000}, stream->time_base);
  if (target > start &&
      ffmpeg().av_seek_frame(input->format, input->videoStream, target, AVSEEK_FLAG_BACKWARD) >= 0)
    ffmpeg().avcodec_flush_buffers(decoder.context);

  Frame decoded, chosen;
  Packet packet;
  if (!decoded.frame || !chosen.frame || !packet.packet)
    return std::nullopt;
  bool haveChosen = false;
  bool done = false;

  auto drain = [&] {
    while (!done) {
      const int received = ffmpeg().avcodec_receive_frame(decoder.context, decoded.frame);
      if (received < 0)
        return;
      const int64_t time = decoded.frame->best_effort_timestamp;
      const bool after = time != AV_NOPTS_VALUE && time > target;
      if (!after || !haveChosen) {
        ffmpeg().av_frame_unref(chosen.frame);
        ffmpeg().av_frame_move_ref(chosen.frame, decoded.frame);
        haveChosen = true;
      }
      ffmpeg().av_frame_unref(decoded.frame);
      if (after || time == target)
        done = true;
    }
  };

  bool endOfFile = false;
  while (!done && !endOfFile) {
    const int read = ffmpeg().av_read_frame(input->format, packet.packet);
    if (read < 0) {
      endOfFile = true;
      ffmpeg().avcodec_send_packet(decoder.context, nullptr);
    } else if (packet.packet->stream_index == input->videoStream) {
      ffmpeg().avcodec_send_packet(decoder.context, packet.packet);
    }
    ffmpeg().av_packet_unref(packet.packet);
    drain();
  }
  if (!haveChosen || chosen.frame->width <= 0 || chosen.frame->height <= 0)
    return std::nullopt;

  const QSize size =
      ImageSource::fitWithin(QSize(chosen.frame->width, chosen.frame->height), maxPixelSize);
  SwsContext *scaler = ffmpeg().sws_getContext(
      chosen.frame->width, chosen.frame->height, AVPixelFormat(chosen.frame->format), size.width(),
      size.height(), AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr);
  if (!scaler)
    return std::nullopt;
  QImage image(size, QImage::Format_RGB888);
  uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
  int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
  const int rows = ffmpeg().sws_scale(scaler, chosen.frame->data, chosen.frame->linesize, 0,
                                      chosen.frame->height, planes, strides);
  ffmpeg().sws_freeContext(scaler);
  if (rows <= 0)
    return std::nullopt;

  const QTransform transform = MovieFile::displayTransform(stream);
  if (!transform.isIdentity())
    image = image.transformed(transform, Qt::SmoothTransformation);
  if (image.isNull())
    return std::nullopt;
  return image;
}

} // namespace

std::optional<QImage> movieFrame(const QString &path, double seconds, int maxPixelSize) noexcept {
  try {
    return frameAt(path, seconds, maxPixelSize);
  } catch (...) {
    return std::nullopt;
  }
}

void generate(const QString &source, const QString &destination, int maxPixelSize) {
  const auto image = ImageSource::decodeForThumbnail(source, maxPixelSize);
  if (!image)
    throw LibraryError::unreadableImage(fileName(source));
  writeJpeg(*image, destination);
}

void generateVideoThumbnailNow(const QString &source, const QString &destination,
                               int maxPixelSize) {
  std::optional<QImage> frame;
  try {
    frame = frameAt(source, videoFrameSeconds, maxPixelSize);
  } catch (...) {
    // No frame: thrown just below as an unreadable file, which names it.
  }
  if (!frame)
    throw LibraryError::unreadableImage(fileName(source));
  writeJpeg(*frame, destination);
}

QFuture<void> generateVideoThumbnail(const QString &source, const QString &destination,
                                     int maxPixelSize) {
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, source, destination, maxPixelSize] {
    try {
      generateVideoThumbnailNow(source, destination, maxPixelSize);
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}

} // namespace quorvane::ThumbnailGenerator
