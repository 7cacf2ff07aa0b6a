#include "QuorvaneApp/shared/VideoColourSink.h"

#include "LibraryKit/MediaLibraries.h"
#include "LibraryKit/MovieFile.h"

#include <QtConcurrent>

#include <algorithm>
#include <cstring>

namespace quorvane {

namespace {

// Above this many rows Qt 6.4 takes a frame that states no matrix for high definition.
constexpr int standardDefinitionRows = 576;

struct Layout {
  AVPixelFormat format = AV_PIX_FMT_NONE;
  bool swapChroma = false; // YV12: V before U
};

Layout layoutOf(QVideoFrameFormat::PixelFormat format) {
  switch (format) {
  case QVideoFrameFormat::Format_YUV420P:
    return {AV_PIX_FMT_YUV420P};
  case QVideoFrameFormat::Format_YV12:
    return {AV_PIX_FMT_YUV420P, true};
  case QVideoFrameFormat::Format_YUV422P:
    return {AV_PIX_FMT_YUV422P};
  case QVideoFrameFormat::Format_NV12:
    return {AV_PIX_FMT_NV12};
  case QVideoFrameFormat::Format_NV21:
    return {AV_PIX_FMT_NV21};
  case QVideoFrameFormat::Format_UYVY:
    return {AV_PIX_FMT_UYVY422};
  case QVideoFrameFormat::Format_YUYV:
    return {AV_PIX_FMT_YUYV422};
  case QVideoFrameFormat::Format_P010:
    return {AV_PIX_FMT_P010LE};
  case QVideoFrameFormat::Format_P016:
    return {AV_PIX_FMT_P016LE};
  case QVideoFrameFormat::Format_YUV420P10:
    return {AV_PIX_FMT_YUV420P10LE};
  default:
    return {};
  }
}

// The matrix and range the frame is to be read with: the file's word, else the frame's, and
// BT.601 limited range where neither says.
struct Truth {
  QVideoFrameFormat::ColorSpace space;
  bool fullRange;
};

Truth truthOf(const QVideoFrameFormat &format, const VideoColourSink::Stated &stated) {
  QVideoFrameFormat::ColorSpace space = QVideoFrameFormat::ColorSpace_BT601;
  if (stated.space)
    space = *stated.space;
  else if (format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709 ||
           format.colorSpace() == QVideoFrameFormat::ColorSpace_BT2020)
    space = format.colorSpace();
  const bool full = stated.fullRange ? *stated.fullRange
                                     : format.colorRange() == QVideoFrameFormat::ColorRange_Full;
  return {space, full};
}

int swsColourSpace(QVideoFrameFormat::ColorSpace space) {
  switch (space) {
  case QVideoFrameFormat::ColorSpace_BT709:
    return SWS_CS_ITU709;
  case QVideoFrameFormat::ColorSpace_BT2020:
    return SWS_CS_BT2020;
  default:
    return SWS_CS_ITU601;
  }
}

} // namespace

VideoColourSink::VideoColourSink(QObject *parent) : QObject(parent) {
  worker_.setMaxThreadCount(1);
  connect(&input_, &QVideoSink::videoFrameChanged, this, &VideoColourSink::forward,
          Qt::DirectConnection);
}

VideoColourSink::~VideoColourSink() {
  disconnect(&input_, nullptr, this, nullptr);
  {
    QMutexLocker lock(&pendingLock_);
    pending_.reset();
  }
  worker_.waitForDone();
}

void VideoColourSink::setOutput(QVideoSink *output) {
  if (output_ == output)
    return;
  output_ = output;
  emit outputChanged();
}

void VideoColourSink::setRgbFrames(bool rgb) {
  if (rgbFrames_ == rgb)
    return;
  rgbFrames_ = rgb;
  emit rgbFramesChanged();
}

void VideoColourSink::setSource(const QUrl &source) {
  if (source == source_)
    return;
  source_ = source;
  const quint64 generation = ++probe_->generation;
  probe_->space = -1;
  probe_->fullRange = -1;
  probe_->pending = source.isLocalFile();
  if (source.isLocalFile()) {
    // Read off the main thread; the player's first frames wait for it.
    QThreadPool::globalInstance()->start([probe = probe_, generation, path = source.toLocalFile()] {
      const std::optional<Stated> stated = statedColours(path);
      if (probe->generation != generation)
        return;
      probe->space = stated && stated->space ? int(*stated->space) : -1;
      probe->fullRange = stated && stated->fullRange ? int(*stated->fullRange) : -1;
      probe->pending = false;
    });
  }
  emit sourceChanged();
}

std::optional<VideoColourSink::Stated> VideoColourSink::statedColours(const QString &path) {
  const auto input = MovieFile::open(path);
  if (!input || input->videoStream < 0)
    return std::nullopt;
  const AVCodecParameters *codec = input->video()->codecpar;
  Stated stated;
  switch (codec->color_space) {
  case AVCOL_SPC_BT709:
    stated.space = QVideoFrameFormat::ColorSpace_BT709;
    break;
  case AVCOL_SPC_BT470BG:
  case AVCOL_SPC_SMPTE170M:
    stated.space = QVideoFrameFormat::ColorSpace_BT601;
    break;
  case AVCOL_SPC_BT2020_NCL:
  case AVCOL_SPC_BT2020_CL:
    stated.space = QVideoFrameFormat::ColorSpace_BT2020;
    break;
  default:
    break; // not stated: FFmpeg reads it as BT.601
  }
  if (codec->color_range == AVCOL_RANGE_JPEG)
    stated.fullRange = true;
  else if (codec->color_range == AVCOL_RANGE_MPEG)
    stated.fullRange = false;
  // A file that states no matrix is read with BT.601 whatever the player guesses.
  if (!stated.space)
    stated.space = QVideoFrameFormat::ColorSpace_BT601;
  return stated;
}

bool VideoColourSink::drawnWrong(const QVideoFrameFormat &format, const Stated &stated) {
  if (layoutOf(format.pixelFormat()).format == AV_PIX_FMT_NONE)
    return false; // RGB, or a layout only Qt reads
  QVideoFrameFormat::ColorSpace drawn = format.colorSpace();
  if (drawn == QVideoFrameFormat::ColorSpace_Undefined)
    drawn = format.frameHeight() > standardDefinitionRows ? QVideoFrameFormat::ColorSpace_BT709
                                                          : QVideoFrameFormat::ColorSpace_BT601;
  const bool drawnFull = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
  // Qt's limited-range BT.709 matrix is wrong whatever the file says.
  if (drawn == QVideoFrameFormat::ColorSpace_BT709 && !drawnFull)
    return true;
  const Truth truth = truthOf(format, stated);
  return drawn != truth.space || drawnFull != truth.fullRange;
}

std::optional<QImage> VideoColourSink::toRgb(const QVideoFrame &source, const Stated &stated) {
  const QVideoFrameFormat format = source.surfaceFormat();
  const Layout layout = layoutOf(format.pixelFormat());
  const QSize size = format.frameSize();
  if (layout.format == AV_PIX_FMT_NONE || size.isEmpty())
    return std::nullopt;
  QVideoFrame frame = source;
  if (!frame.map(QVideoFrame::ReadOnly))
    return std::nullopt;
  const uint8_t *planes[4] = {nullptr, nullptr, nullptr, nullptr};
  int strides[4] = {0, 0, 0, 0};
  for (int i = 0; i < std::min(frame.planeCount(), 4); ++i) {
    planes[i] = frame.bits(i);
    strides[i] = frame.bytesPerLine(i);
  }
  if (layout.swapChroma) {
    std::swap(planes[1], planes[2]);
    std::swap(strides[1], strides[2]);
  }
  QImage image(size, QImage::Format_RGBX8888);
  SwsContext *scaler = image.isNull()
                           ? nullptr
                           : ffmpeg().sws_getContext(size.width(), size.height(), layout.format,
                                                     size.width(), size.height(), AV_PIX_FMT_RGB0,
                                                     SWS_POINT, nullptr, nullptr, nullptr);
  if (!scaler) {
    frame.unmap();
    return std::nullopt;
  }
  const Truth truth = truthOf(format, stated);
  ffmpeg().sws_setColorspaceDetails(
      scaler, ffmpeg().sws_getCoefficients(swsColourSpace(truth.space)), truth.fullRange ? 1 : 0,
      ffmpeg().sws_getCoefficients(SWS_CS_ITU601), 1, 0, 1 << 16, 1 << 16);
  uint8_t *out[4] = {image.bits(), nullptr, nullptr, nullptr};
  int outStrides[4] = {int(image.bytesPerLine()), 0, 0, 0};
  const int rows = ffmpeg().sws_scale(scaler, planes, strides, 0, size.height(), out, outStrides);
  ffmpeg().sws_freeContext(scaler);
  frame.unmap();
  if (rows <= 0)
    return std::nullopt;
  return image;
}

void VideoColourSink::forward(const QVideoFrame &frame) {
  // Qt's GStreamer player hands each frame over on the main thread and waits there: making a
  // large frame RGB in that call held the main thread and the player both, and a movie of
  // 1080 lines could stay on its first frame. The work goes to this sink's own thread, and a
  // newer frame replaces one still waiting.
  QMutexLocker lock(&pendingLock_);
  pending_ = frame;
  if (draining_)
    return;
  draining_ = true;
  worker_.start([this] { drain(); });
}

void VideoColourSink::drain() {
  for (;;) {
    QVideoFrame frame;
    {
      QMutexLocker lock(&pendingLock_);
      if (!pending_) {
        draining_ = false;
        return;
      }
      frame = *pending_;
      pending_.reset();
    }
    const std::optional<QVideoFrame> shown = prepared(frame);
    if (!shown)
      continue;
    QMetaObject::invokeMethod(
        this,
        [this, shown = *shown] {
          if (output_)
            output_->setVideoFrame(shown);
        },
        Qt::QueuedConnection);
  }
}

std::optional<QVideoFrame> VideoColourSink::prepared(const QVideoFrame &frame) const {
  if (probe_->pending)
    return std::nullopt; // drawn once the file says which colours it holds
  Stated stated;
  if (const int space = probe_->space; space >= 0)
    stated.space = QVideoFrameFormat::ColorSpace(space);
  if (const int full = probe_->fullRange; full >= 0)
    stated.fullRange = full == 1;
  if (!frame.isValid() || !(rgbFrames_ || drawnWrong(frame.surfaceFormat(), stated)))
    return frame;
  const std::optional<QImage> rgb = toRgb(frame, stated);
  if (!rgb)
    return frame;
  QVideoFrame converted(QVideoFrameFormat(rgb->size(), QVideoFrameFormat::Format_RGBX8888));
  if (!converted.map(QVideoFrame::WriteOnly))
    return frame;
  const int rowBytes = std::min<int>(int(rgb->bytesPerLine()), converted.bytesPerLine(0));
  for (int y = 0; y < rgb->height(); ++y)
    std::memcpy(converted.bits(0) + qsizetype(y) * converted.bytesPerLine(0), rgb->constScanLine(y),
                size_t(rowBytes));
  converted.unmap();
  converted.setStartTime(frame.startTime());
  converted.setEndTime(frame.endTime());
  return converted;
}

} // namespace quorvane
