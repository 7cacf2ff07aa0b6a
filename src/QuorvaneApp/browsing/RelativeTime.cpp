/*
 * Turns the distance between two moments into translated text, in two styles. The named style
 * picks one phrase and tells past from future, switching from elapsed seconds to local calendar
 * days after the first hour. The elapsed style uses seconds throughout, gives at most two units
 * and ignores the direction. In both, the tests run from the shortest span up, so each one relies
 * on the earlier ones having returned.
 */
#include "QuorvaneApp/browsing/RelativeTime.h"

#include <QCoreApplication>

#include <cstdlib>

namespace quorvane::RelativeTime {

namespace {
// The literals are only marked for translation where they are written; the lookup happens here. An
// n of -1 means the text has no number to fill in.
QString text(const char *source, qint64 n = -1) {
  return QCoreApplication::translate("RelativeTime", source, nullptr, int(n));
}
QString phrase(bool future, const QString &amount) {
  return (future ? QCoreApplication::translate("RelativeTime", "in %1")
                 : QCoreApplication::translate("RelativeTime", "%1 ago"))
      .arg(amount);
}
} // namespace

QString named(const QDateTime &date, const QDateTime &now) {
  // Positive when the date lies in the past, negative when it lies ahead.
  const qint64 secs = date.secsTo(now);
  const bool future = secs < 0;
  const qint64 s = std::llabs(secs);
  if (s < 60)
    return text(QT_TRANSLATE_NOOP("RelativeTime", "now"));
  if (s < 3600)
    return phrase(future, text(QT_TRANSLATE_N_NOOP("RelativeTime", "%n minutes"), s / 60));
  // Calendar days, not spans of 24 hours: 23:00 seen at 01:00 is two hours ago but reads
  // "yesterday". Under an hour the minutes have already won, even across midnight.
  const QDate day = date.toLocalTime().date();
  const QDate today = now.toLocalTime().date();
  const qint64 days = std::llabs(day.daysTo(today));
  if (days == 0)
    return phrase(future, text(QT_TRANSLATE_N_NOOP("RelativeTime", "%n hours"), s / 3600));
  if (days == 1)
    return future ? text(QT_TRANSLATE_NOOP("RelativeTime", "tomorrow"))
                  : text(QT_TRANSLATE_NOOP("RelativeTime", "yesterday"));
  if (days < 7)
    return phrase(future, text(QT_TRANSLATE_N_NOOP("RelativeTime", "%n days"), days));
  if (days < 14)
    return future ? text(QT_TRANSLATE_NOOP("RelativeTime", "next week"))
                  : text(QT_TRANSLATE_NOOP("RelativeTime", "last week"));
  // Reached from 14 days on, so the number is at least 2: 20 days give 2 weeks.
  if (days < 31)
    return phrase(future, text(QT_TRANSLATE_N_NOOP("RelativeTime", "%n weeks"), days / 7));
  // A month counts as 30 days: 31 to 59 days read "last month", 60 days "2 months", and 364 days
  // "12 months".
  const qint64 months = days / 30;
  if (months < 2)
    return future ? text(QT_TRANSLATE_NOOP("RelativeTime", "next month"))
                  : text(QT_TRANSLATE_NOOP("RelativeTime", "last month"));
  if (days < 365)
    return phrase(future, text(QT_TRANSLATE_N_NOOP("RelativeTime", "%n months"), months));
  const qint64 years = days / 365;
  if (years < 2)
    return future ? text(QT_TRANSLATE_NOOP("RelativeTime", "next year"))
                  : text(QT_TRANSLATE_NOOP("RelativeTime", "last year"));
  return phrase(future, text(QT_TRANSLATE_N_NOOP("RelativeTime", "%n years"), years));
}

QString elapsed(const QDateTime &date, const QDateTime &now) {
  const qint64 s = std::llabs(date.secsTo(now));
  // Two units, the larger first ("2 hr, 5 min").
  const auto pair = [](const char *ua, qint64 a, const char *ub, qint64 b) {
    const QString first = text(ua, a);
    // A second unit of zero is left out, so 7200 seconds read "2 hr".
    if (b <= 0)
      return first;
    return QCoreApplication::translate("RelativeTime", "%1, %2").arg(first, text(ub, b));
  };
  const char *sec = QT_TRANSLATE_N_NOOP("RelativeTime", "%n sec");
  const char *min = QT_TRANSLATE_N_NOOP("RelativeTime", "%n min");
  const char *hr = QT_TRANSLATE_N_NOOP("RelativeTime", "%n hr");
  const char *day = QT_TRANSLATE_N_NOOP("RelativeTime", "%n days");
  const char *wk = QT_TRANSLATE_N_NOOP("RelativeTime", "%n wk");
  const char *yr = QT_TRANSLATE_N_NOOP("RelativeTime", "%n yr");
  if (s < 60)
    return text(sec, s);
  if (s < 3600)
    return text(min, s / 60);
  if (s < 86400)
    return pair(hr, s / 3600, min, (s % 3600) / 60);
  const qint64 days = s / 86400;
  if (days < 7)
    return pair(day, days, hr, (s % 86400) / 3600);
  // Ten days give "1 wk, 3 days".
  if (days < 365)
    return pair(wk, days / 7, day, days % 7);
  // Days beyond whole weeks are dropped: 400 days leave 35 after the year, giving "1 yr, 5 wk".
  return pair(yr, days / 365, wk, (days % 365) / 7);
}

} // namespace quorvane::RelativeTime
