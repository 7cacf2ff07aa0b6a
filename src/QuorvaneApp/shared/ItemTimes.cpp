/*
 * Two timers drive the signals: a repeating tick announces a new present moment, and a single-shot
 * one, armed again at each firing, announces a new day first. The text methods store nothing and
 * take the moment as an argument, so a binding that passes `now` is evaluated again on nowChanged.
 */
#include "QuorvaneApp/shared/ItemTimes.h"

#include "QuorvaneApp/shared/RelativeTime.h"

#include <algorithm>

namespace quorvane {

ItemTimes::ItemTimes(QObject *parent) : QObject(parent) {
  tick_.setInterval(tickMs);
  connect(&tick_, &QTimer::timeout, this, &ItemTimes::nowChanged);
  tick_.start();
  midnight_.setSingleShot(true);
  connect(&midnight_, &QTimer::timeout, this, [this] {
    emit dayChanged();
    emit nowChanged();
    armMidnight();
  });
  armMidnight();
}

void ItemTimes::armMidnight() {
  // Aims half a second past midnight; the cap of 24 hours keeps the value within int, and an early
  // firing simply arms the next wait.
  midnight_.start(int(std::min<qint64>(grouping_.msecsToNextMidnight() + 500, 24LL * 3600 * 1000)));
}

void ItemTimes::setGrouping(TimelineGrouping grouping) {
  grouping_ = std::move(grouping);
  emit dayChanged();
  emit nowChanged();
  armMidnight();
}

QString ItemTimes::subtitle(const QVariant &sourceAppName, const QDateTime &captureDate,
                            const QDateTime &now) const {
  const QString date = RelativeTime::named(captureDate, now.isValid() ? now : grouping_.now());
  const QString app = sourceAppName.isNull() ? QString() : sourceAppName.toString();
  return app.isEmpty() ? date : app + QStringLiteral(" \u00B7 ") + date;
}

QString ItemTimes::elapsed(const QDateTime &captureDate, const QDateTime &now) const {
  return RelativeTime::elapsed(captureDate, now.isValid() ? now : grouping_.now());
}

} // namespace quorvane
