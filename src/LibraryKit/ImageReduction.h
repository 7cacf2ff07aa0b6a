#pragma once

#include <QImage>
#include <QSize>

#include <vector>

// Smaller pictures made from a large one's pixels: the PNG reader's own area-averaged reduced
// decode, and the halving that comes before a smooth scale to a thumbnail, each giving the very
// pixels the plain way gives, in less time and, row by row, without the whole picture.
namespace quorvane::ImageReduction {

// What the reader's reduced decode of an 8-bit RGB or RGBA PNG gives, made from the rows of the
// fully decoded image as they come: each byte of an output pixel is the area-weighted mean of the
// input bytes it covers, unpremultiplied, averaged down the rows first and then across, each step
// rounding down. Every input row weighs outHeight in all, given to the output rows it covers.
// Most rows give it all to one output row: those are summed as they are and weighed once, which
// is the same sum.
class AreaAverage {
public:
  AreaAverage(QSize full, QSize target, QImage::Format format)
      : inWidth_(full.width()), inHeight_(full.height()), outWidth_(target.width()),
        outHeight_(target.height()), bytes_(4 * full.width()), out_(target, format),
        sums_(size_t(bytes_), 0), plain_(size_t(bytes_), 0), column_(size_t(bytes_), 0),
        remaining_(full.height()) {}
  bool isNull() const { return out_.isNull(); }

  void add(const uchar *row) noexcept;
  QImage take() { return std::move(out_); }

private:
  void weighPlain() noexcept;
  void emitRow() noexcept;

  int inWidth_, inHeight_, outWidth_, outHeight_, bytes_;
  QImage out_;
  std::vector<quint32> sums_;
  std::vector<quint16> plain_; // rows of full weight, not yet weighed into sums_
  int plainRows_ = 0;
  std::vector<uchar> column_;
  int remaining_; // weight the current output row still needs
  int outY_ = 0;
};

// The whole image area-averaged to the target, as AreaAverage does row by row.
QImage areaAverage(const QImage &full, QSize target);

// One output row of halved(): each 2 × 2 block of the two rows averaged into one pixel (the
// last column stands in for a missing neighbour).
void halveRow(const quint32 *top, const quint32 *bottom, quint32 *row, int inWidth) noexcept;

// Each 2 × 2 block of an opaque or premultiplied 32-bit image averaged into one pixel.
QImage halved(const QImage &image);

// Halving pays while it leaves at least twice the target.
bool worthHalving(QSize size, QSize target);

// The thumbnail of a fully decoded image: halved while that leaves at least twice the target,
// then scaled smoothly.
QImage scaledToTarget(QImage image, QSize target);

// The halved image and the hash's image of an opaque picture, made from its rows as they arrive:
// the same pixels halved() and areaAverage() give from the whole image, without ever
// holding it. The hash's image has the format a whole decode has (ARGB32 for a file with an
// alpha channel, whose pixels are all opaque here).
class StreamedReduction {
public:
  StreamedReduction(QSize full, QSize hashTarget, QImage::Format hashFormat)
      : width_(full.width()), height_(full.height()),
        half_((full.width() + 1) / 2, (full.height() + 1) / 2, QImage::Format_RGB32),
        average_(full, hashTarget, hashFormat) {}
  bool isNull() const { return half_.isNull() || average_.isNull(); }

  // Takes the next row of opaque 32-bit pixels; the one before it must still be where it was
  // (the row reader keeps it for the next row's filter).
  void addRow(const quint32 *row) noexcept;
  // An odd last row pairs with itself, as in halved().
  void finish() noexcept;
  QImage takeHalf() { return std::move(half_); }
  QImage takeHashImage() { return average_.take(); }

private:
  int width_, height_;
  int y_ = 0;
  QImage half_;
  AreaAverage average_;
  const quint32 *even_ = nullptr; // the row before, while it is kept
};

} // namespace quorvane::ImageReduction
