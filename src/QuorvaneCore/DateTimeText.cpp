#include "QuorvaneCore/DateTimeText.h"
#include "QuorvaneCore/IcuText.h"

#include <unicode/dtptngen.h>
#include <unicode/simpleformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace quorvane {
namespace {

// The locale's long date without a weekday and its time in hours and minutes, in the locale's
// hour cycle, joined the way its long style joins a date and a time ("{1} 'at' {0}").
std::unique_ptr<icu::SimpleDateFormat> makeFormat(const icu::Locale &locale, MonthStyle month) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status))
    return nullptr;
  const icu::UnicodeString date =
      generator->getBestPattern(month == MonthStyle::full ? u"yMMMMd" : u"yMMMd", status);
  const icu::UnicodeString time = generator->getBestPattern(u"jmm", status);
  const icu::SimpleFormatter joiner(generator->getDateTimeFormat(UDAT_LONG, status), 2, 2, status);
  icu::UnicodeString pattern;
  joiner.format(time, date, pattern, status);
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
  if (U_FAILURE(status))
    return nullptr;
  // The moment is handed over as its wall-clock time in the zone it is written in.
  format->adoptTimeZone(icu::TimeZone::getGMT()->clone());
  return format;
}

// Making a format reads the locale's data: each thread keeps the ones it made.
icu::SimpleDateFormat *format(const QLocale &locale, MonthStyle month) {
  thread_local std::map<std::pair<std::string, MonthStyle>, std::unique_ptr<icu::SimpleDateFormat>>
      formats;
  const icu::Locale icu = icuLocale(locale);
  auto &slot = formats[{icu.getName(), month}];
  if (!slot)
    slot = makeFormat(icu, month);
  return slot.get();
}

} // namespace

QString dateTimeText(const QDateTime &moment, const QLocale &locale, MonthStyle month,
                     const QTimeZone &zone) {
  const QDateTime local = moment.toTimeZone(zone);
  icu::SimpleDateFormat *formatter = format(locale, month);
  if (!formatter)
    return locale.toString(local, QLocale::LongFormat);
  const QDateTime wallClock(local.date(), local.time(), QTimeZone::utc());
  icu::UnicodeString text;
  formatter->format(UDate(wallClock.toMSecsSinceEpoch()), text);
  // The narrow no-break space some locales put before "AM"/"PM" or a unit reads as a space.
  return fromIcu(text).replace(QChar(0x202F), QLatin1Char(' '));
}

QString dateTimeText(const QDateTime &moment, const QLocale &locale, MonthStyle month) {
  return dateTimeText(moment, locale, month, QTimeZone::systemTimeZone());
}

} // namespace quorvane
