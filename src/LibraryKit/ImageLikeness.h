#pragma once

#include <QImage>
#include <QString>

#include <optional>

// A second look at two images whose difference hashes are near. A 64-bit hash of brightness
// steps says nothing about a flat, a gradient or a near-empty screen (they all hash alike), and
// little about the text on screens of one layout; a small grey copy compared cell by cell does:
// a true copy (re-encoded, resized by a pixel) differs a little everywhere, another screen
// differs a lot somewhere.
namespace quorvane::ImageLikeness {

// Grey copies are this size whatever the image's proportions, so any two compare.
inline constexpr int copyWidth = 128;
inline constexpr int copyHeight = 96;
// Side of the square cells whose mean differences are compared.
inline constexpr int cellSize = 4;
// Largest mean difference (grey levels, 0 to 255) a cell may show for two images to agree.
// Measured on rendered reader pages through their thumbnails: true copies (resized by a pixel,
// re-encoded as JPEG down to quality 60, a few pixels painted over) reach 6, pages of one layout
// with other text never fall below 24, a flat and a gradient screen differ by about 200.
inline constexpr int agreementLimit = 12;

// The image in grey at copyWidth × copyHeight; null for a null image.
QImage greyCopy(const QImage &image);

// The grey copy of an image file (a thumbnail, read at a reduced size where its format allows,
// orientation applied); absent when the file cannot be read.
std::optional<QImage> greyCopy(const QString &filePath) noexcept;

// The largest mean absolute difference of any cell between two grey copies, 0 to 255; 255
// when either is not a grey copy.
int difference(const QImage &a, const QImage &b) noexcept;

// The two grey copies show the same picture.
bool agree(const QImage &a, const QImage &b) noexcept;

} // namespace quorvane::ImageLikeness
