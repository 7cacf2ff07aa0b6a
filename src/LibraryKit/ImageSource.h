#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// Reading still images for the inspector, the thumbnails and the difference hash: header facts
// without decoding, scaled decoding under a fixed allocation limit, and the EXIF original date.
// HEIF files go through libheif; everything else through QImageReader.
namespace quorvane::ImageSource {

// No decoded image may need more than this; a larger (or lying) image is unreadable.
inline constexpr int allocationLimitMiB = 512;
inline constexpr qint64 allocationLimitBytes = qint64(allocationLimitMiB) * 1024 * 1024;

struct Header {
  QSize size;     // stored pixel size (before any orientation)
  QString format; // lower-case format name, e.g. "png", "jpeg", "tiff", "heic"
  bool isHeif = false;
};

// Header facts only; absent when the file is no readable image, has no positive size or
// would exceed the allocation limit.
std::optional<Header> readHeader(const QString &path) noexcept;

// The size scaled down so that its longest side is at most maxPixelSize; never enlarged.
QSize fitWithin(QSize size, int maxPixelSize) noexcept;

// Image 0 decoded and scaled to fit maxPixelSize, with the file's orientation applied or not.
// Absent when the file cannot be decoded or exceeds the allocation limit.
std::optional<QImage> decodeScaled(const QString &path, int maxPixelSize,
                                   bool applyOrientation) noexcept;

// The difference hash works on the image scaled to fit this size, orientation not applied.
inline constexpr int hashSourceSize = 64;

// The thumbnail's image (orientation applied). A PNG cannot be decoded at a reduced size, so
// its one full decode also yields the hash's small image, which is kept briefly for
// decodeForHash of the same unchanged file; the result is the same as decoding again.
std::optional<QImage> decodeForThumbnail(const QString &path, int maxPixelSize) noexcept;

// The thumbnail of an image already decoded whole (longest side at most maxPixelSize): the
// very pixels decodeForThumbnail gives for its file.
QImage thumbnailOf(QImage image, int maxPixelSize);

// The image scaled to fit hashSourceSize without orientation, from the kept copy when the
// thumbnail of this unchanged file was just made, else decoded.
std::optional<QImage> decodeForHash(const QString &path) noexcept;

// EXIF DateTimeOriginal read as local time on this device, in UTC; absent when missing or
// malformed.
std::optional<QDateTime> exifOriginalDate(const QString &path, bool isHeif) noexcept;

// "yyyy:MM:dd HH:mm:ss" in the device's time zone.
std::optional<QDateTime> parseExifDate(const QString &text) noexcept;

} // namespace quorvane::ImageSource
