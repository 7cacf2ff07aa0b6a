#pragma once

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppWiring.h"

#include "PersistenceKit/PersistenceStack.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

#include <optional>
#include <utility>

namespace quorvane {

// The two stat cards above the inbox grid. The rules are static so tests can check them
// alone; the object keeps the counts current from the store (SQL counts, no item fetch).
class InboxStats : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString libraryNumber READ libraryNumber NOTIFY countsChanged)
  Q_PROPERTY(QStringList libraryChips READ libraryChips NOTIFY countsChanged)
  Q_PROPERTY(QString inboxNumber READ inboxNumber NOTIFY countsChanged)
  Q_PROPERTY(QString inboxSubtitle READ inboxSubtitle NOTIFY countsChanged)
  Q_PROPERTY(QStringList inboxChips READ inboxChips NOTIFY countsChanged)

public:
  explicit InboxStats(QObject *parent = nullptr);

  // 7 calendar days before now in the zone, same clock time.
  static QDateTime thisWeekCutoff(const QDateTime &now, const QTimeZone &zone);
  // Read share in whole percent, halves away from zero; an empty list is 100.
  static int readPercent(std::int64_t read, std::int64_t total);
  static QStringList libraryChipsFor(std::int64_t thisWeek);
  static QString inboxSubtitleFor(std::int64_t pending);
  static QStringList inboxChipsFor(std::int64_t read, std::int64_t total);

  AppWiring &wiring() { return wiring_; }

  std::int64_t alive() const { return alive_; }
  std::int64_t thisWeek() const { return thisWeek_; }
  QString libraryNumber() const;
  QStringList libraryChips() const { return libraryChipsFor(thisWeek_); }
  QString inboxNumber() const;
  QString inboxSubtitle() const { return inboxSubtitleFor(pending_); }
  QStringList inboxChips() const { return inboxChipsFor(read_, inboxTotal_); }

  // Tests fix the moment and zone of the week's cut-off.
  void setClock(std::function<QDateTime()> clock, QTimeZone zone);
  Q_INVOKABLE void refresh();
  // On a change notice: the store counts again only when something was written since the last
  // count; the week's count, which also moves with the clock, always.
  void refreshIfWritten();

signals:
  void countsChanged();

private:
  void rewire();

  std::function<QDateTime()> clock_;
  QTimeZone zone_ = QTimeZone::systemTimeZone();
  std::int64_t alive_ = 0;
  std::int64_t thisWeek_ = 0;
  std::int64_t inboxTotal_ = 0;
  std::int64_t read_ = 0;
  std::int64_t pending_ = 0;
  std::optional<std::pair<std::int64_t, std::int64_t>> countedStamp_;
  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
