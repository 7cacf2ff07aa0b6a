/*
 * Turns YUV video frames into 32-bit RGB with FFmpeg's swscale, in a buffer the caller supplies or
 * in a new QImage. A conversion translates Qt's pixel layout to FFmpeg's, settles the matrix and
 * range, takes the kept context or makes another, then maps the frame and scales it one to one.
 * The context, its key and the count of contexts made are shared by successive calls without a
 * lock, so calls on one object must not overlap.
 */
#include "QuorvaneApp/shared/VideoFrameConverter.h"

#include "LibraryKit/MediaLibraries.h"

#include <QSysInfo>

#include <algorithm>
#include <utility>

namespace quorvane {

namespace {

// How FFmpeg names a Qt layout. A default Layout, with AV_PIX_FMT_NONE, is the answer for
// unreadable formats, and both reads() and convert() test for it.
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

AVPixelFormat targetFormat(VideoFrameConverter::Target target) {
  // RGB0 is defined by byte order in memory (R, G, B, unused), so unlike Rgb32 it is the same on
  // every CPU.
  if (target == VideoFrameConverter::Target::Rgbx8888)
    return AV_PIX_FMT_RGB0;
  // QImage's RGB32 is one 0xffRRGGBB word a pixel: B, G, R, X in memory on a little-endian CPU.
  return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_0RGB;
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

VideoFrameConverter::~VideoFrameConverter() {
  if (context_)
    ffmpeg().sws_freeContext(context_);
}

bool VideoFrameConverter::reads(QVideoFrameFormat::PixelFormat format) {
  return layoutOf(format).format != AV_PIX_FMT_NONE;
}

QVideoFrameFormat::ColorSpace VideoFrameConverter::spaceOf(const QVideoFrameFormat &format,
                                                           const Stated &stated) {
  if (stated.space)
    return *stated.space;
  if (format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709 ||
      format.colorSpace() == QVideoFrameFormat::ColorSpace_BT2020)
    return format.colorSpace();
  return QVideoFrameFormat::ColorSpace_BT601;
}

// A stated `false` is an answer too: it makes a frame marked full range be read as limited. Only
// an absent value falls back to the frame.
bool VideoFrameConverter::fullRangeOf(const QVideoFrameFormat &format, const Stated &stated) {
  return stated.fullRange ? *stated.fullRange
                          : format.colorRange() == QVideoFrameFormat::ColorRange_Full;
}

SwsContext *VideoFrameConverter::converterFor(const Key &key) {
  // A failed sws_getContext leaves key_ set but context_ null, so testing context_ as well makes
  // the next call with that key try again.
  if (context_ && key == key_)
    return context_;
  if (context_)
    ffmpeg().sws_freeContext(context_);
  key_ = key;
  // Same size in and out: the nearest pixel is exact, and the cheapest to set up.
  context_ = ffmpeg().sws_getContext(key.size.width(), key.size.height(), AVPixelFormat(key.source),
                                     key.size.width(), key.size.height(), AVPixelFormat(key.target),
                                     SWS_POINT, nullptr, nullptr, nullptr);
  if (!context_)
    return nullptr;
  ++made_;
  // The source's matrix and range are fixed here once for each context, which is why both belong
  // to the key. Output is full range, 0 to 255. Brightness 0, and contrast and saturation of 1 <<
  // 16 (1.0 in 16.16 fixed point), leave the picture unadjusted.
  ffmpeg().sws_setColorspaceDetails(
      context_,
      ffmpeg().sws_getCoefficients(swsColourSpace(QVideoFrameFormat::ColorSpace(key.space))),
      key.fullRange ? 1 : 0, ffmpeg().sws_getCoefficients(SWS_CS_ITU601), 1, 0, 1 << 16, 1 << 16);
  return context_;
}

bool VideoFrameConverter::convert(const QVideoFrame &source, const Stated &stated, Target target,
                                  uchar *out, int stride) {
  const QVideoFrameFormat format = source.surfaceFormat();
  const Layout layout = layoutOf(format.pixelFormat());
  const QSize size = format.frameSize();
  if (layout.format == AV_PIX_FMT_NONE || size.isEmpty() || !out)
    return false;
  SwsContext *converter = converterFor({int(layout.format), size, int(targetFormat(target)),
                                        int(spaceOf(format, stated)), fullRangeOf(format, stated)});
  if (!converter)
    return false;
  // Mapping needs a non-const QVideoFrame; this copy is a second handle to the same buffer, not a
  // copy of the pixels.
  QVideoFrame frame = source;
  if (!frame.map(QVideoFrame::ReadOnly))
    return false;
  const uint8_t *planes[4] = {nullptr, nullptr, nullptr, nullptr};
  int strides[4] = {0, 0, 0, 0};
  // swscale takes up to four planes; those the frame lacks stay null with stride 0. NV12, for
  // instance, fills two.
  for (int i = 0; i < std::min(frame.planeCount(), 4); ++i) {
    planes[i] = frame.bits(i);
    strides[i] = frame.bytesPerLine(i);
  }
  // YV12 goes to FFmpeg as YUV420P, which expects U in plane 1 and V in plane 2. Without the swap
  // red and blue tints would change places; the strides must move with their planes.
  if (layout.swapChroma) {
    std::swap(planes[1], planes[2]);
    std::swap(strides[1], strides[2]);
  }
  uint8_t *outPlanes[4] = {out, nullptr, nullptr, nullptr};
  int outStrides[4] = {stride, 0, 0, 0};
  const int rows =
      ffmpeg().sws_scale(converter, planes, strides, 0, size.height(), outPlanes, outStrides);
  // The plane pointers hold only while the frame is mapped, so this comes after the scaling.
  frame.unmap();
  return rows > 0;
}

// The image is null when the frame has no size or memory runs out, and that is tested before
// bits() is used.
std::optional<QImage> VideoFrameConverter::toImage(const QVideoFrame &frame, const Stated &stated) {
  QImage image(frame.surfaceFormat().frameSize(), QImage::Format_RGB32);
  if (image.isNull() ||
      !convert(frame, stated, Target::Rgb32, image.bits(), int(image.bytesPerLine())))
    return std::nullopt;
  return image;
}

} // namespace quorvane
