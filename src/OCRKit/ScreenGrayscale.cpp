#include "ScreenGrayscale.h"

#include <QColorSpace>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorvane::ScreenTextImage {

namespace {

// Qt converts to grey through a colour transform per pixel, a large share of the preparation of a
// full screen. Screens hold few distinct colours, in long runs: each distinct colour goes through
// Qt's own conversion once, so the grey image is exactly Qt's. Beyond kMostColours (a photograph
// filling the screen) the table would cost more than it saves, and Qt converts it all.
constexpr int kColourTableBits = 17;
constexpr int kMostColours = 1 << (kColourTableBits - 1);

QImage grayOfRgb32(const QImage &image) {
  const int width = image.width();
  const int height = image.height();
  constexpr std::uint32_t kCapacity = 1u << kColourTableBits;
  // Open addressing; a key is the colour with its alpha byte set, so 0 marks an empty slot.
  std::vector<std::uint32_t> keys(kCapacity, 0);
  std::vector<int> indices(kCapacity, 0);
  std::vector<QRgb> colours;
  const auto slotOf = [&](std::uint32_t key) {
    std::uint32_t at = (key * 0x9E3779B1u) >> (32 - kColourTableBits);
    while (keys[at] != 0 && keys[at] != key)
      at = (at + 1) & (kCapacity - 1);
    return at;
  };
  for (int y = 0; y < height; ++y) {
    const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    std::uint32_t last = 0;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t key = row[x] | 0xff000000u;
      if (key == last)
        continue;
      last = key;
      const std::uint32_t at = slotOf(key);
      if (keys[at] != 0)
        continue;
      if (colours.size() >= static_cast<std::size_t>(kMostColours))
        return image.convertToFormat(QImage::Format_Grayscale8);
      keys[at] = key;
      indices[at] = static_cast<int>(colours.size());
      colours.push_back(key);
    }
  }
  QImage palette(std::max<int>(1, static_cast<int>(colours.size())), 1, QImage::Format_RGB32);
  palette.setColorSpace(image.colorSpace());
  auto *paletteRow = reinterpret_cast<QRgb *>(palette.scanLine(0));
  std::copy(colours.begin(), colours.end(), paletteRow);
  const QImage levels = palette.convertToFormat(QImage::Format_Grayscale8);
  const uchar *level = levels.constScanLine(0);

  QImage gray(image.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < height; ++y) {
    const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    uchar *out = gray.scanLine(y);
    std::uint32_t last = 0;
    uchar lastLevel = 0;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t key = row[x] | 0xff000000u;
      if (key != last) {
        last = key;
        lastLevel = level[indices[slotOf(key)]];
      }
      out[x] = lastLevel;
    }
  }
  return gray;
}

} // namespace

QImage opaqueRgb32(const QImage &image) {
  if (image.isNull() || image.format() == QImage::Format_RGB32)
    return image;
  if (!image.hasAlphaChannel())
    return image.convertToFormat(QImage::Format_RGB32);
  // Transparent parts (window shadows) read as white, not as black.
  QImage canvas(image.size(), QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  painter.drawImage(0, 0, image);
  painter.end();
  return canvas;
}

QImage grayscale(const QImage &image) {
  if (image.isNull())
    return QImage();
  if (image.hasAlphaChannel())
    return grayOfRgb32(opaqueRgb32(image));
  if (image.format() == QImage::Format_RGB32)
    return grayOfRgb32(image);
  QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  gray.detach(); // inverted in place later; never write into the caller's pixels
  return gray;
}

} // namespace quorvane::ScreenTextImage
