/*
 * Turns the distance between two moments into localized text through ICU. `named` picks a single
 * unit, or a word such as "yesterday", and tells past from future; `elapsed` gives up to two units
 * and no direction. Both walk their limits from the smallest unit up, so each test relies on the
 * earlier ones having returned. Their formatters come from a per-thread cache, and each has a
 * plainer fallback for when none could be made.
 */
#include "QuorvaneApp/shared/RelativeTime.h"
#include "QuorvaneCore/IcuText.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/reldatefmt.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace quorvane::RelativeTime {

namespace {

// Making a formatter reads the locale's data: each thread keeps the ones it made.
template <typename Formatter, typename Make> Formatter *cached(const QLocale &locale, Make make) {
  // Each instantiation has its own map, which owns the formatters: the returned pointer is good
  // only on this thread and must not be deleted.
  thread_local std::map<std::string, std::unique_ptr<Formatter>> formatters;
  const icu::Locale icu = icuLocale(locale);
  auto &slot = formatters[icu.getName()];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(make(icu, status));
    // A failed formatter is dropped, so the caller gets null and the next call for this locale
    // tries again.
    if (U_FAILURE(status))
      slot.reset();
  }
  return slot.get();
}

icu::RelativeDateTimeFormatter *relativeFormatter(const QLocale &locale) {
  return cached<icu::RelativeDateTimeFormatter>(
      locale, [](const icu::Locale &icu, UErrorCode &status) {
        return new icu::RelativeDateTimeFormatter(icu, nullptr, UDAT_STYLE_LONG,
                                                  UDISPCTX_CAPITALIZATION_NONE, status);
      });
}

icu::MeasureFormat *measureFormatter(const QLocale &locale) {
  return cached<icu::MeasureFormat>(locale, [](const icu::Locale &icu, UErrorCode &status) {
    return new icu::MeasureFormat(icu, UMEASFMT_WIDTH_SHORT, status);
  });
}

// "5 minutes ago", "in 5 minutes".
QString numeric(const icu::RelativeDateTimeFormatter &formatter, bool future, qint64 amount,
                URelativeDateTimeUnit unit) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text;
  // ICU reads the direction from the sign: -5 gives "5 minutes ago", 5 gives "in 5 minutes".
  formatter.formatNumeric(double(future ? amount : -amount), unit, text, status);
  return U_SUCCESS(status) ? fromIcu(text) : QString();
}

// "yesterday", "next week"; the number where the language has no word for it.
QString namedPhrase(const icu::RelativeDateTimeFormatter &formatter, bool future,
                    UDateAbsoluteUnit unit, URelativeDateTimeUnit numericUnit) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text;
  formatter.format(future ? UDAT_DIRECTION_NEXT : UDAT_DIRECTION_LAST, unit, text, status);
  if (U_SUCCESS(status) && !text.isEmpty())
    return fromIcu(text);
  return numeric(formatter, future, 1, numericUnit);
}

} // namespace

QString named(const QDateTime &date, const QDateTime &now, const QLocale &locale) {
  icu::RelativeDateTimeFormatter *formatter = relativeFormatter(locale);
  if (!formatter)
    return locale.toString(date, QLocale::ShortFormat);
  // Positive when the date lies in the past. An invalid date or now gives 0 and so reads as the
  // present moment.
  const qint64 secs = date.secsTo(now);
  const bool future = secs < 0;
  const qint64 s = std::llabs(secs);
  if (s < 60) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    formatter->format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, text, status);
    return fromIcu(text);
  }
  if (s < 3600)
    return numeric(*formatter, future, s / 60, UDAT_REL_UNIT_MINUTE);
  // From an hour on, local calendar days decide, not spans of 24 hours: 23:00 seen at 01:00 is two
  // hours back yet reads "yesterday", while 23:30 seen at 00:10 was already returned above as 40
  // minutes.
  const QDate day = date.toLocalTime().date();
  const QDate today = now.toLocalTime().date();
  const qint64 days = std::llabs(day.daysTo(today));
  if (days == 0)
    return numeric(*formatter, future, s / 3600, UDAT_REL_UNIT_HOUR);
  if (days == 1)
    return namedPhrase(*formatter, future, UDAT_ABSOLUTE_DAY, UDAT_REL_UNIT_DAY);
  if (days < 7)
    return numeric(*formatter, future, days, UDAT_REL_UNIT_DAY);
  // Days 7 to 13 get the week's word; from 14 the count is rounded down, so 30 days are 4 weeks.
  if (days < 14)
    return namedPhrase(*formatter, future, UDAT_ABSOLUTE_WEEK, UDAT_REL_UNIT_WEEK);
  if (days < 31)
    return numeric(*formatter, future, days / 7, UDAT_REL_UNIT_WEEK);
  // Months are counted as 30 days: 31 to 59 days give the month's word, 60 give 2 months, and 364
  // give 12.
  const qint64 months = days / 30;
  if (months < 2)
    return namedPhrase(*formatter, future, UDAT_ABSOLUTE_MONTH, UDAT_REL_UNIT_MONTH);
  if (days < 365)
    return numeric(*formatter, future, months, UDAT_REL_UNIT_MONTH);
  // Years are counted as 365 days, so the year's word covers 365 to 729 days.
  const qint64 years = days / 365;
  if (years < 2)
    return namedPhrase(*formatter, future, UDAT_ABSOLUTE_YEAR, UDAT_REL_UNIT_YEAR);
  return numeric(*formatter, future, years, UDAT_REL_UNIT_YEAR);
}

QString elapsed(const QDateTime &date, const QDateTime &now, const QLocale &locale) {
  // The sign is dropped, so a date ahead reads like one equally far back.
  const qint64 s = std::llabs(date.secsTo(now));
  icu::MeasureFormat *formatter = measureFormatter(locale);
  // Two units, the larger first ("2 hr, 5 min"); a second unit of zero is left out.
  const auto pair = [formatter](icu::MeasureUnit first, qint64 a, icu::MeasureUnit second,
                                qint64 b) -> QString {
    UErrorCode status = U_ZERO_ERROR;
    // A Measure takes ownership of its unit, hence the clones.
    const icu::Measure measures[] = {icu::Measure(double(a), first.clone(), status),
                                     icu::Measure(double(b), second.clone(), status)};
    icu::UnicodeString text;
    icu::FieldPosition position;
    // With b at 0 only the first measure is passed, so the second unit given then does not matter.
    if (U_SUCCESS(status))
      formatter->formatMeasures(measures, b > 0 ? 2 : 1, text, position, status);
    return U_SUCCESS(status) ? fromIcu(text) : QString();
  };
  if (!formatter)
    return QString::number(s);
  if (s < 60)
    return pair(icu::MeasureUnit::getSecond(), s, icu::MeasureUnit::getSecond(), 0);
  if (s < 3600)
    return pair(icu::MeasureUnit::getMinute(), s / 60, icu::MeasureUnit::getSecond(), 0);
  // 7500 seconds give 2 hours and 300 / 60 = 5 minutes.
  if (s < 86400)
    return pair(icu::MeasureUnit::getHour(), s / 3600, icu::MeasureUnit::getMinute(),
                (s % 3600) / 60);
  // Full spans of 86400 seconds here, unlike the calendar days in `named`.
  const qint64 days = s / 86400;
  if (days < 7)
    return pair(icu::MeasureUnit::getDay(), days, icu::MeasureUnit::getHour(), (s % 86400) / 3600);
  if (days < 365)
    return pair(icu::MeasureUnit::getWeek(), days / 7, icu::MeasureUnit::getDay(), days % 7);
  // 400 days give 1 year and 35 / 7 = 5 weeks; days left over beyond full weeks are dropped.
  return pair(icu::MeasureUnit::getYear(), days / 365, icu::MeasureUnit::getWeek(),
              (days % 365) / 7);
}

} // namespace quorvane::RelativeTime
