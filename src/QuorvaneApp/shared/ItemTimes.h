#pragma once

#include "QuorvaneApp/shared/TimelineGrouping.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// The times a list's cards show: the moment they count from, moved on while the list is up,
// the card texts made from it, and the day groups' calendar, whose titles change at midnight.
class ItemTimes : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by ItemListModel")
  Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)

public:
  // How often the live relative times are refreshed.
  static constexpr int tickMs = 30'000;

  explicit ItemTimes(QObject *parent);

  const TimelineGrouping &grouping() const { return grouping_; }
  // Tests stand at a fixed moment in a fixed zone.
  void setGrouping(TimelineGrouping grouping);
  QDateTime now() const { return grouping_.now(); }

  // Card subtitle: "App · yesterday", or the relative date alone.
  Q_INVOKABLE QString subtitle(const QVariant &sourceAppName, const QDateTime &captureDate,
                               const QDateTime &now) const;
  // The row's live elapsed time.
  Q_INVOKABLE QString elapsed(const QDateTime &captureDate, const QDateTime &now) const;

signals:
  void nowChanged();
  // The day titles changed ("Today" became "Yesterday"), or the calendar did.
  void dayChanged();

private:
  void armMidnight();

  TimelineGrouping grouping_;
  QTimer tick_;
  QTimer midnight_;
};

} // namespace quorvane
