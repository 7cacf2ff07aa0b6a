#include "QuorvaneApp/shared/RelativeTime.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Noon, so that hours either side stay on the same local day.
const QDateTime kNow(QDate(2026, 6, 15), QTime(12, 0));
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// The card's phrase: a word where English has one, the count of the largest unit otherwise,
// the same either side of now.
TEST(RelativeTimeTest, NamedPhrases) {
  struct Case {
    qint64 seconds; // from now: negative is the past
    const char *expected;
  };
  constexpr qint64 minute = 60;
  constexpr qint64 hour = 3600;
  constexpr qint64 day = 86400;
  const Case cases[] = {
      {-30, "now"},
      {30, "now"},
      {-minute, "1 minute ago"},
      {-59 * minute, "59 minutes ago"},
      {5 * minute, "in 5 minutes"},
      {-3 * hour, "3 hours ago"},
      {3 * hour, "in 3 hours"},
      {-day, "yesterday"},
      {day, "tomorrow"},
      {-3 * day, "3 days ago"},
      {-10 * day, "last week"},
      {10 * day, "next week"},
      {-21 * day, "3 weeks ago"},
      {-40 * day, "last month"},
      {-100 * day, "3 months ago"},
      {-400 * day, "last year"},
      {400 * day, "next year"},
      {-800 * day, "2 years ago"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(RelativeTime::named(kNow.addSecs(c.seconds), kNow, kEnglish),
              QString::fromUtf8(c.expected))
        << c.seconds;
}

// The row's elapsed time: two short units, the larger first, a second unit of zero left out.
TEST(RelativeTimeTest, ElapsedUnits) {
  struct Case {
    qint64 seconds;
    const char *expected;
  };
  const Case cases[] = {
      {45, "45 sec"},
      {5 * 60 + 10, "5 min"},
      {2 * 3600, "2 hr"},
      {2 * 3600 + 5 * 60, "2 hr, 5 min"},
      {86400, "1 day"},
      {3 * 86400 + 4 * 3600, "3 days, 4 hr"},
      {16 * 86400, "2 wks, 2 days"},
      {400 * 86400, "1 yr, 5 wks"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(RelativeTime::elapsed(kNow.addSecs(-c.seconds), kNow, kEnglish),
              QString::fromUtf8(c.expected))
        << c.seconds;
    // The same in the future.
    EXPECT_EQ(RelativeTime::elapsed(kNow.addSecs(c.seconds), kNow, kEnglish),
              QString::fromUtf8(c.expected))
        << c.seconds;
  }
}

// Without a locale given, the texts are in the language the interface is shown in.
TEST(RelativeTimeTest, FollowsTheInterfaceLanguage) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QString yesterday = RelativeTime::named(kNow.addDays(-1), kNow);
  const QString hours = RelativeTime::named(kNow.addSecs(-3 * 3600), kNow);
  const QString elapsed = RelativeTime::elapsed(kNow.addSecs(-(2 * 3600 + 5 * 60)), kNow);
  QLocale::setDefault(before);
  EXPECT_EQ(yesterday, QStringLiteral("gestern"));
  EXPECT_EQ(hours, QStringLiteral("vor 3 Stunden"));
  EXPECT_EQ(elapsed, QStringLiteral("2 Std., 5 Min."));
}

} // namespace
