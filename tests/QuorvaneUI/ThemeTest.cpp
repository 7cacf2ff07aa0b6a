#include "QuorvaneUI/Theme.h"
#include "QuorvaneUI/Appearance.h"
#include "QuorvaneUI/ColorHex.h"
#include "QuorvaneUI/MenuTheme.h"
#include "QuorvaneUI/ThemePalette.h"

#include <QDBusVariant>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quorvane::ui;

namespace {

QPalette paletteWith(const QColor &window, const QColor &text) {
  QPalette palette;
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  return palette;
}

const QPalette lightPalette = paletteWith(QColor("#f0f0f0"), QColor("#111111"));
const QPalette darkPalette = paletteWith(QColor("#202020"), QColor("#eeeeee"));

class FakeAppearance : public AppearanceSource {
public:
  std::optional<PortalColorScheme> portal;
  QPalette current = lightPalette;
  std::optional<PortalColorScheme> portalColorScheme() const override { return portal; }
  QPalette palette() const override { return current; }
  void set(std::optional<PortalColorScheme> scheme, const QPalette &palette) {
    portal = scheme;
    current = palette;
    emit changed();
  }
};

} // namespace

TEST(ColorHexTest, ConvertsComponentsAndIgnoresHighBits) {
  EXPECT_EQ(colorFromHex(0xFFFFFF), QColor::fromRgbF(1, 1, 1, 1));
  EXPECT_EQ(colorFromHex(0x000000), QColor::fromRgbF(0, 0, 0, 1));
  const QColor forest = colorFromHex(0x3D4A3E);
  EXPECT_EQ(forest.red(), 0x3D);
  EXPECT_EQ(forest.green(), 0x4A);
  EXPECT_EQ(forest.blue(), 0x3E);
  EXPECT_EQ(forest.alpha(), 255);
  EXPECT_EQ(forest.spec(), QColor::Rgb);
  EXPECT_EQ(colorFromHex(0x7F0000003D4A3ELL), forest);
  EXPECT_EQ(colorFromHex(-1), colorFromHex(0xFFFFFF));
}

TEST(ThemePaletteTest, ResolvesEachAppearance) {
  struct Case {
    ThemeToken token;
    const char *light;
    const char *dark;
  };
  const Case cases[] = {
      {ThemeToken::background, "#f3f1ea", "#232427"},
      {ThemeToken::textPrimary, "#1c1d1f", "#f3f1ea"},
      {ThemeToken::accent, "#3d4a3e", "#9daa9d"},
      {ThemeToken::card, "#ffffff", "#34353a"},
      {ThemeToken::frameDeep, "#242724", "#161719"},
      {ThemeToken::clayText, "#83694c", "#d9c3a5"},
      {ThemeToken::forest, "#3d4a3e", "#3d4a3e"}, // fixed palette
      {ThemeToken::railMuted, "#7f857a", "#7f857a"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(ThemePalette::valueOf(c.token).name);
    EXPECT_EQ(ThemePalette::resolve(c.token, false).name(), QLatin1String(c.light));
    EXPECT_EQ(ThemePalette::resolve(c.token, true).name(), QLatin1String(c.dark));
  }
  // The table is in declaration order and every name resolves back to its token.
  for (qsizetype i = 0; i < ThemePalette::tokens().size(); ++i) {
    const auto &value = ThemePalette::tokens().at(i);
    EXPECT_EQ(static_cast<qsizetype>(value.token), i);
    EXPECT_EQ(ThemePalette::tokenNamed(QString::fromLatin1(value.name)), value.token);
  }
  EXPECT_FALSE(ThemePalette::tokenNamed("Accent"));
}

TEST(ThemePaletteTest, SelectionFillFollowsAccentAndGradientsAreFixed) {
  const QColor light = ThemePalette::selectionFill(false);
  const QColor dark = ThemePalette::selectionFill(true);
  EXPECT_EQ(light.name(), "#3d4a3e");
  EXPECT_EQ(dark.name(), "#9daa9d");
  EXPECT_NEAR(light.alphaF(), 0.14, 0.005);
  EXPECT_NEAR(dark.alphaF(), 0.14, 0.005);

  const auto forest = ThemeGradients::forest();
  ASSERT_EQ(forest.size(), 3);
  EXPECT_EQ(forest[1].toMap()["color"].value<QColor>().name(), "#4c5d4b");
  EXPECT_DOUBLE_EQ(forest[1].toMap()["position"].toDouble(), 0.45);
  EXPECT_EQ(ThemePalette::gradientSand().at(2).hex, 0xD2B896);
  EXPECT_DOUBLE_EQ(ThemePalette::gradientSand().at(1).location, 0.55);
  EXPECT_EQ(ThemePalette::gradientFrame().at(0).hex, 0x3A3E3A);
}

TEST(AppearanceTest, ResolvesOverridePortalAndPalette) {
  using P = PortalColorScheme;
  using O = AppearanceOverride;
  struct Case {
    O override;
    std::optional<P> portal;
    bool darkPalette;
    bool expectDark;
  };
  const Case cases[] = {
      {O::followSystem, std::nullopt, false, false},
      {O::followSystem, std::nullopt, true, true},
      {O::followSystem, P::noPreference, true, true}, // no preference: the palette decides
      {O::followSystem, P::noPreference, false, false},
      {O::followSystem, P::preferDark, false, true}, // the portal beats the palette
      {O::followSystem, P::preferLight, true, false},
      {O::light, P::preferDark, true, false}, // the override beats both
      {O::dark, P::preferLight, false, true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(
        Appearance::resolveDark(c.override, c.portal, c.darkPalette ? darkPalette : lightPalette),
        c.expectDark)
        << static_cast<int>(c.override) << " " << (c.portal ? static_cast<int>(*c.portal) : -1)
        << " " << c.darkPalette;
  }
}

TEST(AppearanceTest, ParsesPortalReplies) {
  using P = PortalColorScheme;
  EXPECT_EQ(Appearance::parsePortalColorScheme(QVariant(1u)), P::preferDark);
  EXPECT_EQ(Appearance::parsePortalColorScheme(QVariant(2u)), P::preferLight);
  EXPECT_EQ(Appearance::parsePortalColorScheme(QVariant(0u)), P::noPreference);
  // Settings.Read nests the value in two variants.
  const QVariant once = QVariant::fromValue(QDBusVariant(QVariant(1u)));
  EXPECT_EQ(Appearance::parsePortalColorScheme(once), P::preferDark);
  const QVariant twice = QVariant::fromValue(QDBusVariant(once));
  EXPECT_EQ(Appearance::parsePortalColorScheme(twice), P::preferDark);
  EXPECT_FALSE(Appearance::parsePortalColorScheme(QVariant(3u)));
  EXPECT_FALSE(Appearance::parsePortalColorScheme(QVariant(-1)));
  EXPECT_FALSE(Appearance::parsePortalColorScheme(QVariant(QStringLiteral("1"))));
  EXPECT_FALSE(Appearance::parsePortalColorScheme(QVariant()));
}

TEST(ThemeTest, FollowsTheDesktopUntilOverridden) {
  auto source = std::make_unique<FakeAppearance>();
  auto *fake = source.get();
  Theme theme(std::move(source));
  QSignalSpy spy(&theme, &Theme::appearanceChanged);
  EXPECT_FALSE(theme.dark());
  EXPECT_EQ(theme.background().name(), "#f3f1ea");

  fake->set(std::nullopt, darkPalette);
  EXPECT_TRUE(theme.dark());
  EXPECT_EQ(theme.background().name(), "#232427");
  EXPECT_EQ(theme.textPrimary().name(), "#f3f1ea");
  EXPECT_EQ(spy.count(), 1);

  fake->set(PortalColorScheme::preferLight, darkPalette);
  EXPECT_FALSE(theme.dark());
  EXPECT_EQ(theme.textPrimary().name(), "#1c1d1f");

  theme.setMode(Theme::Dark);
  EXPECT_TRUE(theme.dark());
  fake->set(PortalColorScheme::preferLight, lightPalette); // ignored while pinned
  EXPECT_TRUE(theme.dark());
  theme.setMode(Theme::FollowSystem);
  EXPECT_FALSE(theme.dark());

  EXPECT_EQ(theme.colorNamed("accent"), theme.accent());
  EXPECT_FALSE(theme.colorNamed("nope").isValid());
  EXPECT_EQ(theme.paperIvory(), colorFromHex(0xF3F1EA));
}

TEST(ThemeTest, MetricsAndShadows) {
  EXPECT_EQ(ThemeMetrics::cornerRadius, 14);
  EXPECT_EQ(ThemeMetrics::cardCornerRadius, 20);
  EXPECT_EQ(ThemeMetrics::railWidth, 84);
  EXPECT_EQ(ThemeShadow::cardColor().name(), "#1c1d1f");
  EXPECT_NEAR(ThemeShadow::cardColor().alphaF(), 0.10, 0.005);
  EXPECT_EQ(ThemeShadow::panelColor().name(), "#000000");
  EXPECT_NEAR(ThemeShadow::panelColor().alphaF(), 0.34, 0.005);
  EXPECT_EQ(ThemeShadow::panelRadius, 30);
}

namespace quorvane::ui {
namespace {

TEST(MenuThemeTest, FixedBrandColoursInEveryAppearance) {
  EXPECT_EQ(MenuTheme::surfaceTop(), QColor("#34353A"));
  EXPECT_EQ(MenuTheme::surfaceBottom(), QColor("#1C1D1F"));
  EXPECT_EQ(MenuTheme::accent(), QColor("#8A978A"));
  EXPECT_EQ(MenuTheme::primary(), QColor("#F3F1EA"));
  EXPECT_EQ(MenuTheme::muted().rgb(), QColor("#F3F1EA").rgb());
  EXPECT_NEAR(MenuTheme::muted().alphaF(), 0.55, 0.01);
  EXPECT_EQ(MenuTheme::hairline().rgb(), QColor(Qt::white).rgb());
  EXPECT_NEAR(MenuTheme::hairline().alphaF(), 0.08, 0.01);
}

} // namespace
} // namespace quorvane::ui
