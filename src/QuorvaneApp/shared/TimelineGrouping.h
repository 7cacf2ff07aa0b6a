#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <functional>

namespace quorvane {

// Cuts a list into local calendar days for the Timeline and names each day. The clock, time
// zone and locale are injected so tests can stand at any moment in any zone.
class TimelineGrouping {
public:
  using Clock = std::function<QDateTime()>;

  struct DayGroup {
    QDate day;
    QList<qsizetype> indices; // positions in the grouped list, in list order
    bool operator==(const DayGroup &) const = default;
  };

  explicit TimelineGrouping(QTimeZone zone = QTimeZone::systemTimeZone(), Clock clock = {},
                            QLocale locale = QLocale());

  QDateTime now() const;
  QDate dayOf(const QDateTime &moment) const;
  QDate today() const { return dayOf(now()); }

  // Groups by day, newest day first; within a day the list's own order is kept.
  QList<DayGroup> group(const QList<QDateTime> &captureDates) const;

  // "Today", "Yesterday", or the long date with the weekday ("Monday, March 2, 2026").
  QString dayLabel(const QDate &day) const;

  // Milliseconds from now to the next local midnight (at least 1), when the labels change.
  qint64 msecsToNextMidnight() const;

private:
  QTimeZone zone_;
  Clock clock_;
  QLocale locale_;
};

} // namespace quorvane
