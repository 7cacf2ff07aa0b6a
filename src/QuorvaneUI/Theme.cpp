#include "Theme.h"

#include "ColorHex.h"
#include "ControlColors.h"
#include "DesktopAppearance.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

namespace quorvane::ui {

namespace {
AppearanceOverride toOverride(Theme::Mode mode) {
  switch (mode) {
  case Theme::Light:
    return AppearanceOverride::light;
  case Theme::Dark:
    return AppearanceOverride::dark;
  case Theme::FollowSystem:
    break;
  }
  return AppearanceOverride::followSystem;
}
} // namespace

QColor ThemeShadow::cardColor() {
  return withOpacity(colorFromHex(0x1C1D1F), 0.10);
}
QColor ThemeShadow::panelColor() {
  return withOpacity(QColor(Qt::black), 0.34);
}

Theme::Theme(std::unique_ptr<AppearanceSource> source, QObject *parent)
    : QObject(parent), source_(std::move(source)), metrics_(new ThemeMetrics(this)),
      shadow_(new ThemeShadow(this)), gradients_(new ThemeGradients(this)) {
  if (source_)
    connect(source_.get(), &AppearanceSource::changed, this, &Theme::update);
  update();
}

Theme::~Theme() = default;

Theme *Theme::instance() {
  static QPointer<Theme> shared;
  if (!shared) {
    shared = new Theme(std::make_unique<DesktopAppearance>(), QCoreApplication::instance());
    QQmlEngine::setObjectOwnership(shared, QQmlEngine::CppOwnership);
    new ControlColorsFollower(shared);
  }
  return shared;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *) {
  return instance();
}

void Theme::setMode(Mode mode) {
  if (mode == mode_)
    return;
  mode_ = mode;
  emit modeChanged();
  update();
}

QColor Theme::colorNamed(const QString &name) const {
  const auto token = ThemePalette::tokenNamed(name);
  return token ? color(*token) : QColor();
}

QColor Theme::withOpacity(const QColor &color, qreal opacity) {
  return ui::withOpacity(color, opacity);
}

void Theme::update() {
  const auto portal = source_ ? source_->portalColorScheme() : std::nullopt;
  const auto palette = source_ ? source_->palette() : QPalette();
  const bool dark = Appearance::resolveDark(toOverride(mode_), portal, palette);
  if (dark == dark_)
    return;
  dark_ = dark;
  emit appearanceChanged();
}

} // namespace quorvane::ui
