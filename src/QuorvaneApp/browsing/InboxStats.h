#pragma once

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppWiring.h"

#include "PersistenceKit/PersistenceStack.h"

#include <QDateTime>
#include <QFutureWatcher>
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
// alone; the object keeps the counts current from the store (SQL counts, no item fetch). The
// first count is made at once; after a write the library's count, a pass over every live item,
// is made on a connection of its own on another thread, so a busy library never waits for it.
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
  // A count after a write is still on its way.
  bool isCounting() const { return countingAside_; }

signals:
  void countsChanged();

private:
  struct Counted {
    std::int64_t alive = 0;
    std::int64_t thisWeek = 0;
  };

  void rewire();
  void countAside();
  void takeCounted();

  std::function<QDateTime()> clock_;
  QTimeZone zone_ = QTimeZone::systemTimeZone();
  std::int64_t alive_ = 0;
  std::int64_t thisWeek_ = 0;
  std::int64_t inboxTotal_ = 0;
  std::int64_t read_ = 0;
  std::int64_t pending_ = 0;
  std::optional<std::pair<std::int64_t, std::int64_t>> countedStamp_;
  // The count on its way: the stamp and the refresh it was asked after (a later refresh made at
  // once, or another store, makes it stale).
  QFutureWatcher<std::optional<Counted>> counting_;
  std::optional<std::pair<std::int64_t, std::int64_t>> countingStamp_;
  std::uint64_t refreshes_ = 0;
  std::uint64_t countingAfter_ = 0;
  bool countingAside_ = false;
  bool countAgain_ = false;
  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
