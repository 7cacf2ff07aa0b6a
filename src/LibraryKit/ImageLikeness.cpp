#include "ImageLikeness.h"

#include "ImageSource.h"

#include <algorithm>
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

// The largest cell difference, or the first one above `stopAbove`.
int largestCellDifference(const QImage &a, const QImage &b, int stopAbove) noexcept {
  if (!isCopy(a) || !isCopy(b))
    return 255;
  int largest = 0;
  for (int top = 0; top < copyHeight; top += cellSize) {
    for (int left = 0; left < copyWidth; left += cellSize) {
      int sum = 0;
      int count = 0;
      for (int y = top; y < std::min(top + cellSize, copyHeight); ++y) {
        const uchar *rowA = a.constScanLine(y);
        const uchar *rowB = b.constScanLine(y);
        for (int x = left; x < std::min(left + cellSize, copyWidth); ++x, ++count)
          sum += std::abs(int(rowA[x]) - int(rowB[x]));
      }
      largest = std::max(largest, (sum + count / 2) / count);
      if (largest > stopAbove)
        return largest;
    }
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
