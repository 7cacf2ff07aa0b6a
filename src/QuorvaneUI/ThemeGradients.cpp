#include "ThemeGradients.h"

#include "ColorHex.h"
#include "ThemePalette.h"

#include <QVariantMap>

namespace quorvane::ui {

namespace {
QVariantList stopsToVariant(const QList<GradientStop> &stops) {
  QVariantList list;
  for (const auto &stop : stops)
    list.append(QVariantMap{{QStringLiteral("color"), colorFromHex(stop.hex)},
                            {QStringLiteral("position"), stop.location}});
  return list;
}
} // namespace

QVariantList ThemeGradients::forest() {
  return stopsToVariant(ThemePalette::gradientForest());
}
QVariantList ThemeGradients::sand() {
  return stopsToVariant(ThemePalette::gradientSand());
}
QVariantList ThemeGradients::frame() {
  return stopsToVariant(ThemePalette::gradientFrame());
}

} // namespace quorvane::ui
