#include "ImageLikeness.h"

#include "ImageSource.h"

#include <algorithm>
#include <array>
#include <cstdlib>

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

} // namespace quorvane::ImageLikeness
