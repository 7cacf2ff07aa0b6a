#include "MenuTheme.h"

#include "ThemePalette.h"

namespace quorvane::ui {

namespace {
QColor brand(ThemeToken token) {
  return ThemePalette::resolve(token, false);
}
} // namespace

QColor MenuTheme::surfaceTop() {
  return brand(ThemeToken::darkSlate);
}
QColor MenuTheme::surfaceBottom() {
  return brand(ThemeToken::ink);
}
QColor MenuTheme::accent() {
  return brand(ThemeToken::sage);
}
QColor MenuTheme::primary() {
  return brand(ThemeToken::paperIvory);
}
QColor MenuTheme::muted() {
  QColor color = primary();
  color.setAlphaF(0.55f);
  return color;
}
QColor MenuTheme::hairline() {
  return QColor(255, 255, 255, qRound(0.08 * 255));
}

} // namespace quorvane::ui
