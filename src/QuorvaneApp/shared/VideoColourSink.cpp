#include "QuorvaneApp/shared/VideoColourSink.h"

#include "LibraryKit/MediaLibraries.h"
#include "LibraryKit/MovieFile.h"

#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace quorvane {

namespace {

// Above this many rows Qt 6.4 takes a frame that states no matrix for high definition.
constexpr int standardDefinitionRows = 576;

// Pictures' buffers kept for reuse: one being written, one waiting for the main thread, one
// waiting to be drawn and one drawn.
constexpr int keptBuffers = 4;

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

void VideoColourSink::setPictures(VideoFrameItem *pictures) {
  if (pictures_ == pictures)
    return;
  pictures_ = pictures;
  toPictures_ = pictures != nullptr;
  emit picturesChanged();
}

void VideoColourSink::setSource(const QUrl &source) {
  if (source == source_)
    return;
  source_ = source;
  // Another movie's pictures have another size, or none come: the buffers go.
  worker_.start([this] { buffers_.clear(); });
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
  if (!VideoFrameConverter::reads(format.pixelFormat()))
    return false; // RGB, or a layout only Qt reads
  QVideoFrameFormat::ColorSpace drawn = format.colorSpace();
  if (drawn == QVideoFrameFormat::ColorSpace_Undefined)
    drawn = format.frameHeight() > standardDefinitionRows ? QVideoFrameFormat::ColorSpace_BT709
                                                          : QVideoFrameFormat::ColorSpace_BT601;
  const bool drawnFull = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
  // Qt's limited-range BT.709 matrix is wrong whatever the file says.
  if (drawn == QVideoFrameFormat::ColorSpace_BT709 && !drawnFull)
    return true;
  return drawn != VideoFrameConverter::spaceOf(format, stated) ||
         drawnFull != VideoFrameConverter::fullRangeOf(format, stated);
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
    const std::optional<Stated> colours = stated();
    if (!colours)
      continue; // drawn once the file says which colours it holds
    if (toPictures_) {
      QImage shown = picture(frame, *colours);
      frame = QVideoFrame(); // the player's buffer goes back to it
      QMutexLocker lock(&pendingLock_);
      nextPicture_ = std::move(shown);
      if (!pictureQueued_) {
        pictureQueued_ = true;
        QMetaObject::invokeMethod(this, &VideoColourSink::showPicture, Qt::QueuedConnection);
      }
      continue;
    }
    QMetaObject::invokeMethod(
        this,
        [this, shown = prepared(frame, *colours)] {
          if (output_)
            output_->setVideoFrame(shown);
        },
        Qt::QueuedConnection);
  }
}

std::optional<VideoColourSink::Stated> VideoColourSink::stated() const {
  if (probe_->pending)
    return std::nullopt;
  Stated stated;
  if (const int space = probe_->space; space >= 0)
    stated.space = QVideoFrameFormat::ColorSpace(space);
  if (const int full = probe_->fullRange; full >= 0)
    stated.fullRange = full == 1;
  return stated;
}

QVideoFrame VideoColourSink::prepared(const QVideoFrame &frame, const Stated &stated) {
  if (!frame.isValid() || !drawnWrong(frame.surfaceFormat(), stated))
    return frame;
  // Written straight into the frame that is passed on.
  QVideoFrame converted(
      QVideoFrameFormat(frame.surfaceFormat().frameSize(), QVideoFrameFormat::Format_RGBX8888));
  if (!converted.map(QVideoFrame::WriteOnly))
    return frame;
  const bool done = converter_.convert(frame, stated, VideoFrameConverter::Target::Rgbx8888,
                                       converted.bits(0), converted.bytesPerLine(0));
  converted.unmap();
  if (!done)
    return frame;
  converted.setStartTime(frame.startTime());
  converted.setEndTime(frame.endTime());
  return converted;
}

QImage VideoColourSink::picture(const QVideoFrame &frame, const Stated &stated) {
  if (!frame.isValid()) {
    buffers_.clear(); // the player stopped: its pictures' buffers go with the last one shown
    return {};
  }
  const QSize size = frame.surfaceFormat().frameSize();
  // A buffer only this list holds: its last picture is no longer drawn. Taken out of the list
  // while it is written, so writing does not copy it.
  QImage buffer;
  for (qsizetype i = 0; i < buffers_.size(); ++i) {
    if (buffers_[i].size() != size) {
      buffers_.removeAt(i--); // another movie's, or the size changed
      continue;
    }
    if (buffer.isNull() && buffers_[i].isDetached()) {
      // The drawing that let the buffer go comes before its next write.
      std::atomic_thread_fence(std::memory_order_acquire);
      buffer = std::move(buffers_[i]);
      buffers_.removeAt(i--);
    }
  }
  if (buffer.isNull()) {
    buffer = QImage(size, QImage::Format_RGB32);
    if (buffer.isNull())
      return {};
    ++buffersMade_;
  }
  if (!converter_.convert(frame, stated, VideoFrameConverter::Target::Rgb32, buffer.bits(),
                          int(buffer.bytesPerLine()))) {
    // RGB from the player: the picture is its pixels in the layout the renderer draws.
    QVideoFrame mapped = frame;
    const QImage::Format format =
        QVideoFrameFormat::imageFormatFromPixelFormat(frame.surfaceFormat().pixelFormat());
    if (format == QImage::Format_Invalid || !mapped.map(QVideoFrame::ReadOnly))
      return {};
    const QImage rgb =
        QImage(mapped.bits(0), mapped.width(), mapped.height(), mapped.bytesPerLine(0), format)
            .convertToFormat(QImage::Format_RGB32);
    mapped.unmap();
    return rgb;
  }
  if (buffers_.size() < keptBuffers)
    buffers_.append(buffer);
  return buffer;
}

void VideoColourSink::showPicture() {
  QImage shown;
  {
    QMutexLocker lock(&pendingLock_);
    shown = std::move(nextPicture_);
    nextPicture_ = QImage();
    pictureQueued_ = false;
  }
  if (pictures_)
    pictures_->setPicture(shown);
}

} // namespace quorvane
