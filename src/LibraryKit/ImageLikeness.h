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

// The closer look, on the originals. Grey copies of thumbnails cannot tell two screens apart that
// differ in one word, one digit or a shade of colour; a true copy (re-encoded, re-saved, resized,
// a few pixels cropped) still matches its original at the original's own scale window by window.

// Originals larger than this are read at a whole fraction of their size (a half, a third) so
// that two of the same capture keep the same scale and text stays legible.
inline constexpr int workingSide = 1280;
// Side of the windows whose brightness must match, and the largest mean difference (grey levels,
// after a slight blur and allowing half a pixel of shift) one may show. Measured on rendered
// terminals, invoices, dashboards, chats and editors: true copies reach 8, one changed character
// or digit in any window never falls below 15.
inline constexpr int windowSize = 6;
inline constexpr double windowLimit = 11.0;
// Side of the regions whose mean colour must match, and the largest difference of their mean
// brightness and of their colour (grey levels). Measured: true copies reach 3 in brightness
// and 6 in colour; a screen a shade lighter (white and #F4F4F4, #1E1E1E and #252526) differs by 7
// and more, a red and a grey screen of one brightness by 100 in colour.
inline constexpr int regionSize = 32;
inline constexpr double brightnessLimit = 5.0;
inline constexpr double colourLimit = 12.0;
// A crop is looked for up to this many working pixels cut off in all from either side.
inline constexpr int largestCropShift = 4;

struct Picture {
  QImage pixels;    // opaque RGB32, transparency read as black
  double scale = 0; // pixels' longest side over the original's
};

// The original at working size (orientation applied); absent when it cannot be read.
std::optional<Picture> picture(const QString &filePath) noexcept;
// The same from an image already decoded whole.
Picture picture(const QImage &image);

// How far apart two pictures are: the larger of the worst window, region brightness and region
// colour difference, each over its limit, at the best of their alignments (one resized to the
// other, or one a crop of the other). At most 1 when they show the same capture.
double mismatch(const Picture &a, const Picture &b) noexcept;

bool samePicture(const Picture &a, const Picture &b) noexcept;

} // namespace quorvane::ImageLikeness
