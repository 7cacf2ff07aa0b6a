#pragma once

#include <QImage>
#include <QSize>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <optional>

struct SwsContext;

namespace quorvane {

// Makes a movie's frames RGB with FFmpeg's converter, in the matrix and range the file states.
// One converter is kept for the frames' layout, size and colours and made again only when these
// change (making one costs about as much as converting a frame). One thread at a time.
class VideoFrameConverter {
public:
  // The colours a file states; a member is absent when the file does not say.
  struct Stated {
    std::optional<QVideoFrameFormat::ColorSpace> space;
    std::optional<bool> fullRange;
  };
  // The RGB layouts written: QImage's 32-bit RGB (what Qt Quick's software renderer draws
  // without converting), or the RGBX bytes a VideoOutput takes.
  enum class Target { Rgb32, Rgbx8888 };

  VideoFrameConverter() = default;
  ~VideoFrameConverter();
  VideoFrameConverter(const VideoFrameConverter &) = delete;
  VideoFrameConverter &operator=(const VideoFrameConverter &) = delete;

  // Whether frames of this pixel layout can be read here (YUV layouts; not RGB, which Qt draws
  // itself, nor a layout only Qt reads).
  static bool reads(QVideoFrameFormat::PixelFormat format);
  // The matrix and range a frame is read with: the file's word, else the frame's, and BT.601
  // limited range where neither says.
  static QVideoFrameFormat::ColorSpace spaceOf(const QVideoFrameFormat &format,
                                               const Stated &stated);
  static bool fullRangeOf(const QVideoFrameFormat &format, const Stated &stated);

  // Writes the frame as RGB of `target` layout into `out` (the frame's size, `stride` bytes a
  // row); false when the frame cannot be read here (not in memory, or a layout this does not
  // know) or FFmpeg refuses.
  bool convert(const QVideoFrame &frame, const Stated &stated, Target target, uchar *out,
               int stride);
  // The frame as a new picture of QImage::Format_RGB32; none as above.
  std::optional<QImage> toImage(const QVideoFrame &frame, const Stated &stated);

  // How many converters have been made so far.
  int convertersMade() const { return made_; }

private:
  struct Key {
    int source = -1; // AVPixelFormat
    QSize size;
    int target = -1; // AVPixelFormat
    int space = -1;
    bool fullRange = false;
    bool operator==(const Key &) const = default;
  };
  SwsContext *converterFor(const Key &key);

  SwsContext *context_ = nullptr;
  Key key_;
  int made_ = 0;
};

} // namespace quorvane
