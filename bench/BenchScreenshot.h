#pragma once

// The screenshot the import benchmarks feed in: 2880 x 1800, like a full Retina-class screen.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>

namespace quorvane::bench {

// A screenshot-like page: window chrome, a sidebar, text lines and a coloured picture.
inline QImage screenshot(int index) {
  QImage image(2880, 1800, QImage::Format_RGB32);
  image.fill(QColor(0xF3, 0xF1, 0xEA));
  QPainter painter(&image);
  painter.fillRect(0, 0, 2880, 56, QColor(0xEC, 0xE8, 0xDE));
  painter.fillRect(0, 56, 520, 1744, QColor(0xE2, 0xDE, 0xD2));
  QFont font(QStringLiteral("Inter"));
  font.setPixelSize(28);
  painter.setFont(font);
  painter.setPen(QColor(0x1C, 0x1D, 0x1F));
  for (int line = 0; line < 40; ++line) {
    painter.drawText(580, 120 + line * 40,
                     QStringLiteral("Capture %1 · line %2 of the page, with some words to read")
                         .arg(index)
                         .arg(line));
  }
  for (int y = 0; y < 600; y += 4)
    painter.fillRect(1900, 300 + y, 800, 4, QColor::fromHsv((index * 37 + y / 4) % 360, 120, 200));
  return image;
}

// The same page captured as a window with its shadow, as some screenshot tools save it: an alpha
// channel, opaque inside, fading out over a 48-pixel margin, transparent at the very edge.
inline QImage windowScreenshot(int index) {
  QImage image = screenshot(index).convertToFormat(QImage::Format_ARGB32);
  constexpr int margin = 48;
  for (int y = 0; y < image.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    const int dy = std::min(y, image.height() - 1 - y);
    for (int x = 0; x < image.width(); ++x) {
      const int edge = std::min({x, image.width() - 1 - x, dy});
      if (edge < margin)
        line[x] = qRgba(0, 0, 0, edge * 96 / margin);
    }
  }
  return image;
}

} // namespace quorvane::bench
