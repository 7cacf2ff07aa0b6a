#include "ImageLikeness.h"

#include "ImageSource.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace quorvane::ImageLikeness {

namespace {
// Read a little larger than the copy, so the last step down averages whole pixels.
constexpr int readSize = 2 * std::max(copyWidth, copyHeight);

bool isCopy(const QImage &image) {
  return image.format() == QImage::Format_Grayscale8 && image.width() == copyWidth &&
         image.height() == copyHeight;
}
} // namespace

QImage greyCopy(const QImage &image) {
  if (image.isNull())
    return {};
  // Transparent areas read as black, as the difference hash reads them.
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
      .scaled(copyWidth, copyHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_Grayscale8);
}

std::optional<QImage> greyCopy(const QString &filePath) noexcept {
  try {
    const auto image = ImageSource::decodeScaled(filePath, readSize, true);
    if (!image)
      return std::nullopt;
    QImage copy = greyCopy(*image);
    if (!isCopy(copy))
      return std::nullopt;
    return copy;
  } catch (...) {
    return std::nullopt;
  }
}

namespace {

// The largest cell difference, or the first one above `stopAbove`. One band of cells at a
// time: each column's differences summed down the band, then each cell's columns added.
int largestCellDifference(const QImage &a, const QImage &b, int stopAbove) noexcept {
  static_assert(copyWidth % cellSize == 0 && copyHeight % cellSize == 0);
  if (!isCopy(a) || !isCopy(b))
    return 255;
  constexpr int cellArea = cellSize * cellSize;
  int largest = 0;
  for (int top = 0; top < copyHeight; top += cellSize) {
    std::array<int, copyWidth> columns{};
    for (int y = top; y < top + cellSize; ++y) {
      const uchar *rowA = a.constScanLine(y);
      const uchar *rowB = b.constScanLine(y);
      for (int x = 0; x < copyWidth; ++x)
        columns[x] += std::abs(int(rowA[x]) - int(rowB[x]));
    }
    for (int left = 0; left < copyWidth; left += cellSize) {
      int sum = 0;
      for (int x = left; x < left + cellSize; ++x)
        sum += columns[x];
      largest = std::max(largest, (sum + cellArea / 2) / cellArea);
    }
    if (largest > stopAbove)
      return largest;
  }
  return largest;
}

} // namespace

int difference(const QImage &a, const QImage &b) noexcept {
  return largestCellDifference(a, b, 255);
}

bool agree(const QImage &a, const QImage &b) noexcept {
  return largestCellDifference(a, b, agreementLimit) <= agreementLimit;
}

namespace {

// The longest side a picture of an original of this longest side is read at: the original's own
// size divided by the smallest whole number that brings it within workingSide.
int workingLongest(int longest) {
  const int divisor = std::max(1, (longest + workingSide - 1) / workingSide);
  return (longest + divisor - 1) / divisor;
}

QImage opaque(const QImage &image) {
  if (!image.hasAlphaChannel())
    return image.convertToFormat(QImage::Format_RGB32);
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::black);
  QPainter(&flat).drawImage(0, 0, image);
  return flat;
}

// Brightness, slightly blurred so that a stroke resampled at another phase keeps its weight, with
// for every pixel the lowest and highest value half-way to any neighbour: a shift of up to half a
// pixel stays within that range, a stroke that is not there in the other picture does not.
struct Plane {
  int width = 0, height = 0;
  std::vector<uchar> value, low, high;

  explicit Plane(const QImage &image) : width(image.width()), height(image.height()) {
    // Worked on with a border of one repeated pixel, so no step needs to look past an edge.
    const int w = width + 2, h = height + 2;
    std::vector<uchar> grey(size_t(w) * size_t(h));
    for (int y = 0; y < height; ++y) {
      const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
      uchar *out = grey.data() + size_t(y + 1) * w;
      for (int x = 0; x < width; ++x)
        out[x + 1] = uchar(qGray(row[x]));
      out[0] = out[1];
      out[w - 1] = out[w - 2];
    }
    std::copy_n(grey.data() + w, w, grey.data());
    std::copy_n(grey.data() + size_t(h - 2) * w, w, grey.data() + size_t(h - 1) * w);

    std::vector<quint16> across(grey.size());
    for (int y = 0; y < h; ++y) {
      const uchar *in = grey.data() + size_t(y) * w;
      quint16 *out = across.data() + size_t(y) * w;
      for (int x = 1; x < w - 1; ++x)
        out[x] = quint16(in[x - 1] + 2 * in[x] + in[x + 1]);
      out[0] = out[1];
      out[w - 1] = out[w - 2];
    }
    std::vector<uchar> blurred(grey.size());
    for (int y = 1; y < h - 1; ++y) {
      const quint16 *up = across.data() + size_t(y - 1) * w;
      const quint16 *mid = up + w;
      const quint16 *down = mid + w;
      uchar *out = blurred.data() + size_t(y) * w;
      for (int x = 0; x < w; ++x)
        out[x] = uchar((up[x] + 2 * mid[x] + down[x] + 8) / 16);
    }
    std::copy_n(blurred.data() + w, w, blurred.data());
    std::copy_n(blurred.data() + size_t(h - 2) * w, w, blurred.data() + size_t(h - 1) * w);

    // The half-way values are lowest towards the darkest neighbour and highest towards the
    // brightest: the 3 × 3 minimum and maximum, taken across and then down.
    std::vector<uchar> rowLow(blurred.size()), rowHigh(blurred.size());
    for (int y = 0; y < h; ++y) {
      const uchar *in = blurred.data() + size_t(y) * w;
      uchar *lo = rowLow.data() + size_t(y) * w;
      uchar *hi = rowHigh.data() + size_t(y) * w;
      for (int x = 1; x < w - 1; ++x) {
        lo[x] = std::min({in[x - 1], in[x], in[x + 1]});
        hi[x] = std::max({in[x - 1], in[x], in[x + 1]});
      }
    }
    const size_t size = size_t(width) * size_t(height);
    value.resize(size);
    low.resize(size);
    high.resize(size);
    for (int y = 0; y < height; ++y) {
      const size_t row = size_t(y + 1) * w;
      for (int x = 0; x < width; ++x) {
        const size_t i = row + size_t(x + 1);
        const int centre = blurred[i];
        const int darkest = std::min({rowLow[i - w], rowLow[i], rowLow[i + w]});
        const int brightest = std::max({rowHigh[i - w], rowHigh[i], rowHigh[i + w]});
        value[at(x, y)] = uchar(centre);
        low[at(x, y)] = uchar((centre + darkest + 1) / 2);
        high[at(x, y)] = uchar((centre + brightest + 1) / 2);
      }
    }
  }
  size_t at(int x, int y) const { return size_t(y) * size_t(width) + size_t(x); }
};

// How far `small` is from the window of `large` at (dx, dy), over the limits; stops as soon as
// it passes `stopAbove`.
double alignedMismatch(const QImage &small, const Plane &s, const QImage &large, const Plane &l,
                       int dx, int dy, double stopAbove) {
  const int width = s.width, height = s.height;
  double worst = 0;
  // Windows, inside a one-pixel margin where the blur saw the picture's edge.
  for (int top = 1; top + 1 < height; top += windowSize) {
    for (int left = 1; left + 1 < width; left += windowSize) {
      long sum = 0;
      int count = 0;
      for (int y = top; y < std::min(height - 1, top + windowSize); ++y)
        for (int x = left; x < std::min(width - 1, left + windowSize); ++x) {
          const size_t i = s.at(x, y), j = l.at(x + dx, y + dy);
          const int a = s.value[i], b = l.value[j];
          sum += std::max(
              {0, a - int(l.high[j]), int(l.low[j]) - a, b - int(s.high[i]), int(s.low[i]) - b});
          ++count;
        }
      worst = std::max(worst, double(sum) / count / windowLimit);
    }
    if (worst > stopAbove)
      return worst;
  }
  // Regions: mean brightness and mean colour.
  for (int top = 0; top < height; top += regionSize) {
    for (int left = 0; left < width; left += regionSize) {
      std::array<long, 3> sums{};
      int count = 0;
      for (int y = top; y < std::min(height, top + regionSize); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(small.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(large.constScanLine(y + dy)) + dx;
        for (int x = left; x < std::min(width, left + regionSize); ++x) {
          sums[0] += qRed(a[x]) - qRed(b[x]);
          sums[1] += qGreen(a[x]) - qGreen(b[x]);
          sums[2] += qBlue(a[x]) - qBlue(b[x]);
          ++count;
        }
      }
      const double red = double(sums[0]) / count, green = double(sums[1]) / count,
                   blue = double(sums[2]) / count;
      const double brightness = (11 * red + 16 * green + 5 * blue) / 32;
      const double colour = std::max(
          {std::abs(red - brightness), std::abs(green - brightness), std::abs(blue - brightness)});
      worst = std::max({worst, std::abs(brightness) / brightnessLimit, colour / colourLimit});
    }
    if (worst > stopAbove)
      return worst;
  }
  return worst;
}

// The best alignment's mismatch; unless `exact`, only whether it is at most 1 is sure: each
// alignment is given up once it passes 1, and the first within 1 ends the search.
double bestMismatch(const Picture &a, const Picture &b, bool exact) {
  const double stop = exact ? std::numeric_limits<double>::infinity() : 1.0;
  if (a.pixels.isNull() || b.pixels.isNull() || a.scale <= 0 || b.scale <= 0)
    return std::numeric_limits<double>::infinity();
  const bool aSmaller =
      qint64(a.pixels.width()) * a.pixels.height() <= qint64(b.pixels.width()) * b.pixels.height();
  const Picture &small = aSmaller ? a : b;
  const Picture &large = aSmaller ? b : a;
  const Plane s(small.pixels);
  double best = std::numeric_limits<double>::infinity();

  // A resized copy: the larger brought to the smaller's size lines up everywhere.
  {
    const QImage resized = large.pixels.size() == small.pixels.size()
                               ? large.pixels
                               : large.pixels.scaled(small.pixels.size(), Qt::IgnoreAspectRatio,
                                                     Qt::SmoothTransformation);
    best = alignedMismatch(small.pixels, s, resized, Plane(resized), 0, 0, stop);
    if (!exact && best <= 1.0)
      return best;
  }

  // A cropped copy: at the same scale, the smaller lines up with a window of the larger.
  const double ratio = small.scale / large.scale;
  const QSize sameScale(qRound(large.pixels.width() * ratio),
                        qRound(large.pixels.height() * ratio));
  const int spareWidth = sameScale.width() - small.pixels.width();
  const int spareHeight = sameScale.height() - small.pixels.height();
  if (spareWidth < 0 || spareHeight < 0 || spareWidth > largestCropShift ||
      spareHeight > largestCropShift || (spareWidth == 0 && spareHeight == 0))
    return best;
  const QImage scaled =
      sameScale == large.pixels.size()
          ? large.pixels
          : large.pixels.scaled(sameScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const Plane l(scaled);
  for (int dy = 0; dy <= spareHeight; ++dy)
    for (int dx = 0; dx <= spareWidth; ++dx) {
      // Most wrong alignments are given up within the first rows.
      best =
          std::min(best, alignedMismatch(small.pixels, s, scaled, l, dx, dy, exact ? best : stop));
      if (!exact && best <= 1.0)
        return best;
    }
  return best;
}

} // namespace

Picture picture(const QImage &image) {
  if (image.isNull())
    return {};
  const int longest = std::max(image.width(), image.height());
  const QSize target = ImageSource::fitWithin(image.size(), workingLongest(longest));
  const QImage reduced = target == image.size() ? image
                                                : image.scaled(target, Qt::IgnoreAspectRatio,
                                                               Qt::SmoothTransformation);
  return {opaque(reduced), double(std::max(target.width(), target.height())) / longest};
}

std::optional<Picture> picture(const QString &filePath) noexcept {
  try {
    const auto header = ImageSource::readHeader(filePath);
    if (!header)
      return std::nullopt;
    const int longest = std::max(header->size.width(), header->size.height());
    const auto image = ImageSource::decodeScaled(filePath, workingLongest(longest), true);
    if (!image || image->isNull())
      return std::nullopt;
    const int read = std::max(image->width(), image->height());
    return Picture{opaque(*image), double(read) / longest};
  } catch (...) {
    return std::nullopt;
  }
}

double mismatch(const Picture &a, const Picture &b) noexcept {
  try {
    return bestMismatch(a, b, true);
  } catch (...) {
    return std::numeric_limits<double>::infinity();
  }
}

bool samePicture(const Picture &a, const Picture &b) noexcept {
  try {
    return bestMismatch(a, b, false) <= 1.0;
  } catch (...) {
    return false;
  }
}

} // namespace quorvane::ImageLikeness
