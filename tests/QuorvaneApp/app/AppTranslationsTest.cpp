#include "QuorvaneApp/app/AppTranslations.h"
#include "QuorvaneApp/services/CountText.h"
#include "QuorvaneApp/share/ShareButtonState.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

namespace quorvane {
namespace {

const QStringList folders{QStringLiteral(QUORVANE_TEST_TRANSLATIONS),
                          QStringLiteral(QUORVANE_BUILD_TRANSLATIONS)};

// The text a QML view shows: the badge's label, made by qsTr in its own file.
QString badgeLabel() {
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData("import Quorvane.App\nProvenanceBadge { cloud: true }", QUrl());
  std::unique_ptr<QObject> badge(component.create());
  EXPECT_TRUE(badge) << component.errorString().toStdString();
  if (!badge)
    return {};
  for (QObject *child : badge->findChildren<QObject *>())
    if (child->metaObject()->indexOfProperty("text") >= 0)
      return child->property("text").toString();
  return {};
}

struct Shown {
  QString qml;
  QString cpp;
  QString one;
  QString five;
  QString countOne;
  QString countFive;
};

Shown shown() {
  return {badgeLabel(),
          ShareButtonState::helpTextFor(0),
          ShareButtonState::helpTextFor(1),
          ShareButtonState::helpTextFor(5),
          CountText::screenshots(1),
          CountText::screenshots(5)};
}

TEST(AppTranslations, TheUsersLanguageReachesQmlCppAndPluralForms) {
  AppTranslations translations;
  ASSERT_TRUE(translations.load(QLocale(QStringLiteral("de_DE")), folders));
  EXPECT_TRUE(translations.loadedFile().endsWith(QStringLiteral("quorvane_de.qm")))
      << translations.loadedFile().toStdString();
  const Shown german = shown();
  EXPECT_EQ(german.qml, QStringLiteral("KI"));
  EXPECT_EQ(german.cpp, QStringLiteral("Bildschirmfotos zum Teilen auswählen"));
  EXPECT_EQ(german.one, QStringLiteral("1 Bildschirmfoto teilen"));
  EXPECT_EQ(german.five, QStringLiteral("5 Bildschirmfotos teilen"));
  EXPECT_EQ(german.countOne, QStringLiteral("1 Bildschirmfoto"));
  EXPECT_EQ(german.countFive, QStringLiteral("5 Bildschirmfotos"));
}

// English, and any language without a file, reads the English texts with their plural forms.
TEST(AppTranslations, EnglishWithoutATranslation) {
  for (const char *name : {"en_US", "fr_FR"}) {
    AppTranslations translations;
    translations.load(QLocale(QString::fromLatin1(name)), folders);
    const Shown english = shown();
    EXPECT_EQ(english.qml, QStringLiteral("AI")) << name;
    EXPECT_EQ(english.cpp, QStringLiteral("Select screenshots to share")) << name;
    EXPECT_EQ(english.one, QStringLiteral("Share 1 screenshot")) << name;
    EXPECT_EQ(english.five, QStringLiteral("Share 5 screenshots")) << name;
    EXPECT_EQ(english.countOne, QStringLiteral("1 screenshot")) << name;
    EXPECT_EQ(english.countFive, QStringLiteral("5 screenshots")) << name;
  }
  AppTranslations french;
  EXPECT_FALSE(french.load(QLocale(QStringLiteral("fr_FR")), folders));
  EXPECT_TRUE(french.loadedFile().isEmpty());
}

} // namespace
} // namespace quorvane
