/*
 * Keeps the library and inbox counts and turns them into the cards' numbers and texts. refresh()
 * counts everything on the calling thread, while countAside() sends the slower counts to a worker
 * and takeCounted() publishes them together with the inbox counts. A store stamp tells whether the
 * counts still match the store. A running number of refreshes shows whether a worker's result has
 * been overtaken.
 */
#include "QuorvaneApp/browsing/InboxStats.h"

#include "QuorvaneApp/services/SectionQuery.h"

#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace quorvane {

InboxStats::InboxStats(QObject *parent)
    : QObject(parent), clock_([] { return QDateTime::currentDateTimeUtc(); }) {
  connect(&counting_, &QFutureWatcher<std::optional<Counted>>::finished, this,
          &InboxStats::takeCounted);
  wiring_.start();
}

QDateTime InboxStats::thisWeekCutoff(const QDateTime &now, const QTimeZone &zone) {
  // Calendar days, not 168 hours: across a clock change, 15:00 still gives 15:00 a week earlier. A
  // conversion that fails falls back to now.
  const QDateTime cutoff = now.toTimeZone(zone).addDays(-7);
  return cutoff.isValid() ? cutoff : now;
}

int InboxStats::readPercent(std::int64_t read, std::int64_t total) {
  if (total <= 0)
    return 100;
  // 1 of 8 is 12.5 and gives 13; 199 of 200 is 99.5 and gives 100 with one item still unread.
  return static_cast<int>(
      std::lround(static_cast<double>(read) / static_cast<double>(total) * 100.0));
}

QStringList InboxStats::libraryChipsFor(std::int64_t thisWeek) {
  QStringList chips;
  if (thisWeek >= 1)
    chips << tr("\u25B2 %1 this week").arg(thisWeek);
  chips << tr("Auto-filed");
  return chips;
}

QString InboxStats::inboxSubtitleFor(std::int64_t pending) {
  if (pending >= 1)
    return tr("%n still being read on-device.", nullptr, int(pending));
  return tr("All read and ready \u2014 nothing waiting on you.");
}

QStringList InboxStats::inboxChipsFor(std::int64_t read, std::int64_t total) {
  if (total <= 0)
    return {};
  return {tr("%1% text-read").arg(readPercent(read, total))};
}

void InboxStats::rewire() {
  wiring_.trackStoreChanges(wiring_.store(), [this] { refreshIfWritten(); });
  refresh();
}

QString InboxStats::libraryNumber() const {
  return QLocale().toString(qint64(alive_));
}
QString InboxStats::inboxNumber() const {
  return QLocale().toString(qint64(inboxTotal_));
}

void InboxStats::setClock(std::function<QDateTime()> clock, QTimeZone zone) {
  clock_ = std::move(clock);
  zone_ = std::move(zone);
  refresh();
}

void InboxStats::refreshIfWritten() {
  PersistenceStack *store = wiring_.store();
  // A missing or different stamp means the counts may be out of date. With an equal stamp just the
  // week's count is redone, since its cut-off has moved on.
  if (!store || !countedStamp_ || SectionQuery::storeStamp(*store) != countedStamp_) {
    countAside();
    return;
  }
  try {
    thisWeek_ = SectionQuery::countCapturedSince(*store, thisWeekCutoff(clock_(), zone_));
  } catch (const std::exception &) {
    thisWeek_ = 0;
  }
  emit countsChanged();
}

void InboxStats::countAside() {
  PersistenceStack *store = wiring_.store();
  // An in-memory store has no file that a second connection could open, so it is counted here.
  if (!store || store->isInMemory()) {
    refresh();
    return;
  }
  // One count runs at a time. However many changes arrive meanwhile, they leave a single flag and
  // lead to one more count.
  if (countingAside_) {
    countAgain_ = true;
    return;
  }
  countingAside_ = true;
  countAgain_ = false;
  countingAfter_ = refreshes_;
  // Taken before the read: a write in between leaves the stamp behind, and is counted again.
  countingStamp_ = SectionQuery::storeStamp(*store);
  const QDateTime cutoff = thisWeekCutoff(clock_(), zone_);
  // The worker gets the path and cut-off by value and touches nothing of this object.
  counting_.setFuture(
      QtConcurrent::run([path = store->storePath(), cutoff]() -> std::optional<Counted> {
        try {
          SqliteDatabase db = PersistenceStack::openReader(path);
          // One read transaction, so both counts see the same state of the store.
          db.exec(QStringLiteral("BEGIN"));
          const Counted counted{SectionQuery::count(db, SectionQuery::Section::live),
                                SectionQuery::countCapturedSince(db, cutoff)};
          db.exec(QStringLiteral("COMMIT"));
          return counted;
        } catch (const std::exception &) {
          return std::nullopt; // counted here instead
        }
      }));
}

void InboxStats::takeCounted() {
  countingAside_ = false;
  const std::optional<Counted> counted = counting_.result();
  PersistenceStack *store = wiring_.store();
  // If the count was asked for after refresh 4 and another refresh has made it 5, the result is
  // dropped.
  if (countingAfter_ != refreshes_ || !store) {
    // A count made since, or for another store: this one is stale.
    if (countAgain_)
      countAside();
    return;
  }
  if (!counted || !countingStamp_) {
    // The full count that follows also covers the changes that were waiting.
    countAgain_ = false;
    refresh();
    return;
  }
  try {
    // Read before any member is assigned, so a failure here can't leave old and new counts mixed.
    const auto text = SectionQuery::inboxTextCounts(*store);
    alive_ = counted->alive;
    thisWeek_ = counted->thisWeek;
    inboxTotal_ = text.total;
    read_ = text.read;
    pending_ = text.pending;
    countedStamp_ = countingStamp_;
  } catch (const std::exception &) {
    countAgain_ = false;
    refresh();
    return;
  }
  emit countsChanged();
  if (countAgain_)
    countAside();
}

void InboxStats::refresh() {
  // Makes a worker count that is still running stale.
  ++refreshes_;
  alive_ = thisWeek_ = inboxTotal_ = read_ = pending_ = 0;
  countedStamp_.reset();
  if (PersistenceStack *store = wiring_.store()) {
    // Taken before counting and kept only on success; after a failure the empty stamp makes the
    // next change notice count in full.
    const auto stamp = SectionQuery::storeStamp(*store);
    try {
      alive_ = SectionQuery::count(*store, SectionQuery::Section::live);
      thisWeek_ = SectionQuery::countCapturedSince(*store, thisWeekCutoff(clock_(), zone_));
      const auto text = SectionQuery::inboxTextCounts(*store);
      inboxTotal_ = text.total;
      read_ = text.read;
      pending_ = text.pending;
      countedStamp_ = stamp;
    } catch (const std::exception &) {
      // A failed count shows zeros; the next change tries again.
    }
  }
  emit countsChanged();
}

} // namespace quorvane
