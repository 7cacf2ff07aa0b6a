#include "QuorvaneApp/browsing/RelativeTime.h"

#include <cstdlib>

namespace quorvane::RelativeTime {

namespace {
QString count(qint64 n, const char *unit) {
  return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? "" : "s");
}
QString phrase(bool future, const QString &amount) {
  return future ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
}
} // namespace

QString named(const QDateTime &date, const QDateTime &now) {
  const qint64 secs = date.secsTo(now);
  const bool future = secs < 0;
  const qint64 s = std::llabs(secs);
  if (s < 60)
    return QStringLiteral("now");
  if (s < 3600)
    return phrase(future, count(s / 60, "minute"));
  const QDate day = date.toLocalTime().date();
  const QDate today = now.toLocalTime().date();
  const qint64 days = std::llabs(day.daysTo(today));
  if (days == 0)
    return phrase(future, count(s / 3600, "hour"));
  if (days == 1)
    return future ? QStringLiteral("tomorrow") : QStringLiteral("yesterday");
  if (days < 7)
    return phrase(future, count(days, "day"));
  if (days < 14)
    return future ? QStringLiteral("next week") : QStringLiteral("last week");
  if (days < 31)
    return phrase(future, count(days / 7, "week"));
  const qint64 months = days / 30;
  if (months < 2)
    return future ? QStringLiteral("next month") : QStringLiteral("last month");
  if (days < 365)
    return phrase(future, count(months, "month"));
  const qint64 years = days / 365;
  if (years < 2)
    return future ? QStringLiteral("next year") : QStringLiteral("last year");
  return phrase(future, count(years, "year"));
}

QString elapsed(const QDateTime &date, const QDateTime &now) {
  const qint64 s = std::llabs(date.secsTo(now));
  const auto pair = [](qint64 a, const char *ua, qint64 b, const char *ub) {
    QString text = QStringLiteral("%1 %2").arg(a).arg(QLatin1String(ua));
    if (b > 0)
      text += QStringLiteral(", %1 %2").arg(b).arg(QLatin1String(ub));
    return text;
  };
  if (s < 60)
    return QStringLiteral("%1 sec").arg(s);
  if (s < 3600)
    return QStringLiteral("%1 min").arg(s / 60);
  if (s < 86400)
    return pair(s / 3600, "hr", (s % 3600) / 60, "min");
  const qint64 days = s / 86400;
  if (days < 7)
    return pair(days, days == 1 ? "day" : "days", (s % 86400) / 3600, "hr");
  if (days < 365)
    return pair(days / 7, days / 7 == 1 ? "wk" : "wk", days % 7, days % 7 == 1 ? "day" : "days");
  return pair(days / 365, days / 365 == 1 ? "yr" : "yr", (days % 365) / 7, "wk");
}

} // namespace quorvane::RelativeTime
