#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace quorvane {

// How the month of a written moment reads: "January" or "Jan".
enum class MonthStyle { full, abbreviated };

// A moment as a sentence or a detail row shows it: the locale's long date without its weekday,
// its short time without seconds, joined the way the locale joins a date and a time
// ("January 5, 2026 at 3:04 PM", "5. Januar 2026 um 15:04", "2026年1月5日 15:04").
QString dateTimeText(const QDateTime &moment, const QLocale &locale, MonthStyle month,
                     const QTimeZone &zone);
// The same in the system's time zone.
QString dateTimeText(const QDateTime &moment, const QLocale &locale, MonthStyle month);

} // namespace quorvane
