/*
 * Turns moments into calendar days of one time zone, and derives the groups, the labels and the
 * wait until midnight from that same conversion.
 */
#include "QuorvaneApp/shared/TimelineGrouping.h"

#include <QCoreApplication>
#include <QMap>

namespace quorvane {

TimelineGrouping::TimelineGrouping(QTimeZone zone, Clock clock, QLocale locale)
    : zone_(std::move(zone)), clock_(std::move(clock)), locale_(std::move(locale)) {
  if (!clock_)
    clock_ = [] { return QDateTime::currentDateTimeUtc(); };
}

QDateTime TimelineGrouping::now() const {
  return clock_();
}

QDate TimelineGrouping::dayOf(const QDateTime &moment) const {
  // The zone decides the day: 23:30 UTC on March 1 is already March 2 at UTC+1.
  return moment.toTimeZone(zone_).date();
}

QList<TimelineGrouping::DayGroup>
TimelineGrouping::group(const QList<QDateTime> &captureDates) const {
  QMap<QDate, QList<qsizetype>> byDay;
  for (qsizetype i = 0; i < captureDates.size(); ++i)
    byDay[dayOf(captureDates[i])].append(i);
  QList<DayGroup> groups;
  groups.reserve(byDay.size());
  // The map sorts days in ascending order, so walking back from the end puts the newest first.
  for (auto it = byDay.constEnd(); it != byDay.constBegin();) {
    --it;
    groups.append({it.key(), it.value()});
  }
  return groups;
}

QString TimelineGrouping::dayLabel(const QDate &day) const {
  const QDate current = today();
  if (day == current)
    return QCoreApplication::translate("TimelineGrouping", "Today");
  if (day == current.addDays(-1))
    return QCoreApplication::translate("TimelineGrouping", "Yesterday");
  return locale_.toString(day, QLocale::LongFormat);
}

qint64 TimelineGrouping::msecsToNextMidnight() const {
  const QDateTime current = now().toTimeZone(zone_);
  // Built from the next date rather than by adding 24 hours, since a clock change makes a day
  // shorter or longer.
  const QDateTime midnight(current.date().addDays(1), QTime(0, 0), zone_);
  return std::max<qint64>(1, current.msecsTo(midnight));
}

} // namespace quorvane
