#include "QuorvaneApp/shared/FactText.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Puts the default locale back after a case that sets it.
struct DefaultLocale {
  explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
  ~DefaultLocale() { QLocale::setDefault(previous); }
  QLocale previous;
};

// The Captured and Imported facts: abbreviated date and shortened time (hours and minutes),
// also in locales whose short time carries seconds.
TEST(FactText, DatesStopAtTheMinutes) {
  const QDateTime moment(QDate(2026, 1, 5), QTime(15, 4, 37));
  for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                QLocale(QLocale::German, QLocale::Germany)}) {
    const DefaultLocale scope(locale);
    const QString text = FactText::date(moment);
    EXPECT_FALSE(text.contains(QStringLiteral("37"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("04"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2026"))) << text.toStdString();
  }
}

// Sizes in decimal units, as file managers show them, with the locale's decimal sign.
TEST(FactText, FileSizesInDecimalUnits) {
  struct Case {
    QLocale locale;
    std::int64_t bytes;
    QString text;
  };
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale german(QLocale::German, QLocale::Germany);
  for (const Case &c : {Case{english, 1234567, QStringLiteral("1.2 MB")},
                        Case{english, 1000, QStringLiteral("1.0 kB")},
                        Case{english, 999, QStringLiteral("999 bytes")},
                        Case{english, 2'500'000'000, QStringLiteral("2.5 GB")},
                        Case{german, 1234567, QStringLiteral("1,2 MB")}}) {
    const DefaultLocale scope(c.locale);
    EXPECT_EQ(FactText::fileSize(c.bytes), c.text) << c.bytes;
  }
}

} // namespace
} // namespace quorvane
