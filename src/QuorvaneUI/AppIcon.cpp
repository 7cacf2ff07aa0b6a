#include "AppIcon.h"

#include "VornMarkShape.h"

#include "QuorvaneCore/BrandConfig.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace quorvane::ui::AppIcon {

namespace {

// Proportions of a 256-unit canvas.
constexpr double canvas = 256.0;
constexpr double tileInset = 8.0;
constexpr double tileRadius = 56.0;
constexpr double markInset = 44.0;
constexpr double markStroke = 13.0;

QColor brand(std::int64_t hex) {
  return QColor::fromRgb(static_cast<QRgb>(hex));
}

QRectF markRect(double scale) {
  const double side = (canvas - 2 * markInset) * scale;
  return QRectF(markInset * scale, markInset * scale, side, side);
}

} // namespace

QImage render(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const double scale = size / canvas;
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(brand(BrandConfig::PaletteHex::forest));
  const double inset = tileInset * scale;
  painter.drawRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset),
                          tileRadius * scale, tileRadius * scale);
  // Small sizes keep at least a pixel and a quarter of stroke so the branches stay visible.
  QPen pen(brand(BrandConfig::PaletteHex::paperIvory), std::max(1.25, markStroke * scale));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(VornMarkShape::path(markRect(scale)));
  painter.end();
  return image;
}

QString svg() {
  const QString forest = brand(BrandConfig::PaletteHex::forest).name();
  const QString ivory = brand(BrandConfig::PaletteHex::paperIvory).name();
  return QStringLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
             "viewBox=\"0 0 256 256\">\n"
             "  <rect x=\"%1\" y=\"%1\" width=\"%2\" height=\"%2\" rx=\"%3\" fill=\"%4\"/>\n"
             "  <path d=\"%5\" fill=\"none\" stroke=\"%6\" stroke-width=\"%7\" "
             "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
             "</svg>\n")
      .arg(QString::number(tileInset), QString::number(canvas - 2 * tileInset),
           QString::number(tileRadius), forest, VornMarkShape::svgPathData(markRect(1.0)), ivory,
           QString::number(markStroke));
}

QIcon icon() {
  QIcon result;
  for (const int size : pngSizes)
    result.addPixmap(QPixmap::fromImage(render(size)));
  return result;
}

} // namespace quorvane::ui::AppIcon
