#pragma once

#include "Appearance.h"
#include "ThemeGradients.h"
#include "ThemePalette.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace quorvane::ui {

// Layout constants, in logical pixels (one design point is one logical pixel).
class ThemeMetrics : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(qreal cornerRadius READ cornerRadiusValue CONSTANT)
  Q_PROPERTY(qreal cardCornerRadius READ cardCornerRadiusValue CONSTANT)
  Q_PROPERTY(qreal gridSpacing READ gridSpacingValue CONSTANT)
  Q_PROPERTY(qreal padding READ paddingValue CONSTANT)
  Q_PROPERTY(qreal paddingLoose READ paddingLooseValue CONSTANT)
  Q_PROPERTY(qreal panelRadius READ panelRadiusValue CONSTANT)
  Q_PROPERTY(qreal frameInset READ frameInsetValue CONSTANT)
  Q_PROPERTY(qreal railWidth READ railWidthValue CONSTANT)
public:
  using QObject::QObject;
  qreal cornerRadiusValue() const { return cornerRadius; }
  static constexpr qreal cornerRadius = 14;
  qreal cardCornerRadiusValue() const { return cardCornerRadius; }
  static constexpr qreal cardCornerRadius = 20;
  qreal gridSpacingValue() const { return gridSpacing; }
  static constexpr qreal gridSpacing = 16;
  qreal paddingValue() const { return padding; }
  static constexpr qreal padding = 16;
  qreal paddingLooseValue() const { return paddingLoose; }
  static constexpr qreal paddingLoose = 24;
  qreal panelRadiusValue() const { return panelRadius; }
  static constexpr qreal panelRadius = 28;
  qreal frameInsetValue() const { return frameInset; }
  static constexpr qreal frameInset = 16;
  qreal railWidthValue() const { return railWidth; }
  static constexpr qreal railWidth = 84;
};

// The two shadow recipes: colour, blur radius and downward offset.
class ThemeShadow : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QColor cardColor READ cardColor CONSTANT)
  Q_PROPERTY(qreal cardRadius READ cardRadiusValue CONSTANT)
  Q_PROPERTY(qreal cardY READ cardYValue CONSTANT)
  Q_PROPERTY(QColor panelColor READ panelColor CONSTANT)
  Q_PROPERTY(qreal panelRadius READ panelRadiusValue CONSTANT)
  Q_PROPERTY(qreal panelY READ panelYValue CONSTANT)
public:
  using QObject::QObject;
  static QColor cardColor();
  static QColor panelColor();
  qreal cardRadiusValue() const { return cardRadius; }
  static constexpr qreal cardRadius = 14;
  qreal cardYValue() const { return cardY; }
  static constexpr qreal cardY = 5;
  qreal panelRadiusValue() const { return panelRadius; }
  static constexpr qreal panelRadius = 30;
  qreal panelYValue() const { return panelY; }
  static constexpr qreal panelY = 14;
};

// The colour tokens, resolved for the current appearance. One instance per process; QML
// sees it as the singleton Theme.
class Theme : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QColor paperIvory READ paperIvory NOTIFY appearanceChanged)
  Q_PROPERTY(QColor warmSand READ warmSand NOTIFY appearanceChanged)
  Q_PROPERTY(QColor ink READ ink NOTIFY appearanceChanged)
  Q_PROPERTY(QColor forest READ forest NOTIFY appearanceChanged)
  Q_PROPERTY(QColor sage READ sage NOTIFY appearanceChanged)
  Q_PROPERTY(QColor darkSlate READ darkSlate NOTIFY appearanceChanged)
  Q_PROPERTY(QColor clay READ clay NOTIFY appearanceChanged)
  Q_PROPERTY(QColor sageTint READ sageTint NOTIFY appearanceChanged)
  Q_PROPERTY(QColor clayTint READ clayTint NOTIFY appearanceChanged)
  Q_PROPERTY(QColor clayText READ clayText NOTIFY appearanceChanged)
  Q_PROPERTY(QColor frame READ frame NOTIFY appearanceChanged)
  Q_PROPERTY(QColor frameDeep READ frameDeep NOTIFY appearanceChanged)
  Q_PROPERTY(QColor railText READ railText NOTIFY appearanceChanged)
  Q_PROPERTY(QColor railMuted READ railMuted NOTIFY appearanceChanged)
  Q_PROPERTY(QColor background READ background NOTIFY appearanceChanged)
  Q_PROPERTY(QColor surfaceSecondary READ surfaceSecondary NOTIFY appearanceChanged)
  Q_PROPERTY(QColor card READ card NOTIFY appearanceChanged)
  Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY appearanceChanged)
  Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY appearanceChanged)
  Q_PROPERTY(QColor accent READ accent NOTIFY appearanceChanged)
  Q_PROPERTY(QColor accentSoft READ accentSoft NOTIFY appearanceChanged)
  Q_PROPERTY(QColor separator READ separator NOTIFY appearanceChanged)
  Q_PROPERTY(QColor destructive READ destructive NOTIFY appearanceChanged)
  Q_PROPERTY(QColor selectionFill READ selectionFill NOTIFY appearanceChanged)
  Q_PROPERTY(bool dark READ dark NOTIFY appearanceChanged)
  Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
  Q_PROPERTY(quorvane::ui::ThemeMetrics *metrics READ metrics CONSTANT)
  Q_PROPERTY(quorvane::ui::ThemeShadow *shadow READ shadow CONSTANT)
  Q_PROPERTY(quorvane::ui::ThemeGradients *gradients READ gradients CONSTANT)

public:
  // followSystem tracks the desktop; light and dark pin the appearance (tests, gallery).
  enum Mode { FollowSystem, Light, Dark };
  Q_ENUM(Mode)

  explicit Theme(std::unique_ptr<AppearanceSource> source, QObject *parent = nullptr);
  ~Theme() override;

  static Theme *instance();
  static Theme *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

  bool dark() const { return dark_; }
  Mode mode() const { return mode_; }
  void setMode(Mode mode);

  QColor color(ThemeToken token) const { return ThemePalette::resolve(token, dark_); }
  // A token by name ("accent"); invalid colour for an unknown name.
  Q_INVOKABLE QColor colorNamed(const QString &name) const;

  QColor paperIvory() const { return color(ThemeToken::paperIvory); }
  QColor warmSand() const { return color(ThemeToken::warmSand); }
  QColor ink() const { return color(ThemeToken::ink); }
  QColor forest() const { return color(ThemeToken::forest); }
  QColor sage() const { return color(ThemeToken::sage); }
  QColor darkSlate() const { return color(ThemeToken::darkSlate); }
  QColor clay() const { return color(ThemeToken::clay); }
  QColor sageTint() const { return color(ThemeToken::sageTint); }
  QColor clayTint() const { return color(ThemeToken::clayTint); }
  QColor clayText() const { return color(ThemeToken::clayText); }
  QColor frame() const { return color(ThemeToken::frame); }
  QColor frameDeep() const { return color(ThemeToken::frameDeep); }
  QColor railText() const { return color(ThemeToken::railText); }
  QColor railMuted() const { return color(ThemeToken::railMuted); }
  QColor background() const { return color(ThemeToken::background); }
  QColor surfaceSecondary() const { return color(ThemeToken::surfaceSecondary); }
  QColor card() const { return color(ThemeToken::card); }
  QColor textPrimary() const { return color(ThemeToken::textPrimary); }
  QColor textSecondary() const { return color(ThemeToken::textSecondary); }
  QColor accent() const { return color(ThemeToken::accent); }
  QColor accentSoft() const { return color(ThemeToken::accentSoft); }
  QColor separator() const { return color(ThemeToken::separator); }
  QColor destructive() const { return color(ThemeToken::destructive); }
  QColor selectionFill() const { return ThemePalette::selectionFill(dark_); }

  // `color` with its alpha multiplied by `opacity`.
  Q_INVOKABLE static QColor withOpacity(const QColor &color, qreal opacity);

  ThemeMetrics *metrics() const { return metrics_; }
  ThemeShadow *shadow() const { return shadow_; }
  ThemeGradients *gradients() const { return gradients_; }

signals:
  void appearanceChanged();
  void modeChanged();

private:
  void update();

  std::unique_ptr<AppearanceSource> source_;
  Mode mode_ = FollowSystem;
  bool dark_ = false;
  ThemeMetrics *metrics_;
  ThemeShadow *shadow_;
  ThemeGradients *gradients_;
};

} // namespace quorvane::ui
