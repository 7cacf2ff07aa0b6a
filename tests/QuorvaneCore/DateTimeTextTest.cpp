#include "QuorvaneCore/DateTimeText.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// A moment written in each locale's own way: no weekday, no seconds, the locale's word or mark
// between the date and the time, never an English " at " outside English.
TEST(DateTimeText, ReadsRightInEachLocale) {
  const QDateTime moment(QDate(2026, 1, 5), QTime(15, 4, 37), QTimeZone::utc());
  struct Case {
    const char *locale;
    MonthStyle month;
    const char *expected;
  };
  const Case cases[] = {
      {"en_US", MonthStyle::full, "January 5, 2026 at 3:04 PM"},
      {"en_US", MonthStyle::abbreviated, "Jan 5, 2026 at 3:04 PM"},
      {"en_GB", MonthStyle::full, "5 January 2026 at 15:04"},
      {"de_DE", MonthStyle::full, "5. Januar 2026 um 15:04"},
      {"de_DE", MonthStyle::abbreviated, "5. Jan. 2026 um 15:04"},
      {"fr_FR", MonthStyle::full, "5 janvier 2026 \u00E0 15:04"},
      {"fr_FR", MonthStyle::abbreviated, "5 janv. 2026 \u00E0 15:04"},
      {"ja_JP", MonthStyle::full, "2026\u5E741\u67085\u65E5 15:04"},
      {"ja_JP", MonthStyle::abbreviated, "2026\u5E741\u67085\u65E5 15:04"},
      {"zh_CN", MonthStyle::full, "2026\u5E741\u67085\u65E5 15:04"},
      {"ru_RU", MonthStyle::full,
       "5 \u044F\u043D\u0432\u0430\u0440\u044F 2026 \u0433. \u0432 15:04"},
      {"ar_EG", MonthStyle::full,
       "\u0665 \u064A\u0646\u0627\u064A\u0631 \u0662\u0660\u0662\u0666 \u0641\u064A "
       "\u0663:\u0660\u0664 \u0645"},
      {"hu_HU", MonthStyle::abbreviated, "2026. jan. 5. 15:04"},
      {"C", MonthStyle::full, "January 5, 2026 at 3:04 PM"},
  };
  for (const Case &c : cases) {
    const QLocale locale(QString::fromLatin1(c.locale));
    EXPECT_EQ(dateTimeText(moment, locale, c.month, QTimeZone::utc()),
              QString::fromUtf8(c.expected))
        << c.locale;
  }
}

// The time is the one of the zone it is written in.
TEST(DateTimeText, FollowsTheZone) {
  const QDateTime moment(QDate(2026, 1, 5), QTime(15, 4), QTimeZone::utc());
  EXPECT_EQ(dateTimeText(moment, QLocale(QStringLiteral("en_US")), MonthStyle::full,
                         QTimeZone("America/New_York")),
            QStringLiteral("January 5, 2026 at 10:04 AM"));
}

} // namespace
} // namespace quorvane
