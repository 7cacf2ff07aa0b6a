#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/services/SectionQuerySql.h"

#include "PersistenceKit/RecordMapping.h"

#include <QFuture>
#include <QHashFunctions>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <mutex>

// The lists' keys: read whole, followed row by row, read ahead at start; and the Inbox's counts.
namespace quorvane::SectionQuery {

using namespace detail;

namespace {
// Everything a card shows, hashed where it is stored; the category's name and the tag names
// are hashed in from small lookups read first.
const QString kKeyColumns = QStringLiteral(
    "SELECT id, captureDate, categoryID, title, originalFilename, sourceAppName, isFavorite,"
    " ocrStatusRaw, fileType, stackID, thumbnailRelPath, managedRelPath, rowid"
    " FROM ScreenshotItem WHERE ");
const QString kKeyColumnsByRowid =
    QString(kKeyColumns).replace(QStringLiteral(" WHERE "), QStringLiteral(" NOT INDEXED WHERE "));
constexpr int kCategoryColumn = 2;

size_t hashColumn(sqlite3_stmt *statement, int column, size_t hash) {
  // The type goes in too, so NULL, '' and 0 differ.
  const int type = sqlite3_column_type(statement, column);
  hash = qHashMulti(hash, type);
  if (type == SQLITE_NULL)
    return hash;
  const void *bytes = sqlite3_column_blob(statement, column);
  return qHashBits(bytes, size_t(sqlite3_column_bytes(statement, column)), hash);
}

// The rowids as an SQL list; they are numbers, never text.
QString rowidList(const QSet<std::int64_t> &rowids) {
  QStringList list;
  list.reserve(rowids.size());
  for (const std::int64_t rowid : rowids)
    list << QString::number(rowid);
  return list.join(QLatin1Char(','));
}

// The keys are read straight from SQLite's buffers: a large library would otherwise make a
// dozen strings per item only to hash them. With `only`, the statement reads those items' rows
// and the tags of no others are read.
QList<ItemKey> readKeys(SqliteDatabase &db, const QString &sql, const std::optional<QString> &value,
                        const QSet<std::int64_t> *only = nullptr) {
  QHash<QUuid, size_t> categoryNames;
  {
    RawStatement categories(db, QStringLiteral("SELECT id, name FROM Category"));
    while (categories.step())
      categoryNames.insert(rawUuid(categories.raw, 0), hashColumn(categories.raw, 1, 0));
  }
  QHash<QUuid, size_t> tagNames;
  {
    RawStatement tags(db, QStringLiteral("SELECT a.screenshotID, t.name FROM TagAssignment a"
                                         " JOIN Tag t ON t.id = a.tagID"
                                         " WHERE a.screenshotID IS NOT NULL") +
                              (only ? QStringLiteral(" AND a.screenshotID IN (SELECT id FROM"
                                                     " ScreenshotItem WHERE rowid IN (%1))")
                                          .arg(rowidList(*only))
                                    : QString()) +
                              QStringLiteral(" ORDER BY a.addedDate, a.rowid"));
    while (tags.step()) {
      size_t &hash = tagNames[rawUuid(tags.raw, 0)];
      hash = hashColumn(tags.raw, 1, hash);
    }
  }
  RawStatement statement(db, sql);
  QByteArray bound;
  if (value) {
    bound = value->toUtf8();
    sqlite3_bind_text(statement.raw, 1, bound.constData(), int(bound.size()), SQLITE_STATIC);
  }
  sqlite3_stmt *raw = statement.raw;
  QList<ItemKey> keys;
  const int columns = sqlite3_column_count(raw);
  const int rowidColumn = columns - 1;
  while (statement.step()) {
    ItemKey &key = keys.emplace_back();
    key.id = rawUuid(raw, 0);
    if (sqlite3_column_type(raw, 1) != SQLITE_NULL)
      key.captureDate = dateFromStoredMillis(sqlite3_column_int64(raw, 1));
    key.rowid = sqlite3_column_int64(raw, rowidColumn);
    size_t hash = hashColumn(raw, kCategoryColumn, 0);
    if (sqlite3_column_type(raw, kCategoryColumn) != SQLITE_NULL)
      hash = qHashMulti(hash, categoryNames.value(rawUuid(raw, kCategoryColumn), 1));
    for (int column = kCategoryColumn + 1; column < rowidColumn; ++column)
      hash = hashColumn(raw, column, hash);
    if (const auto tags = tagNames.constFind(key.id); tags != tagNames.constEnd())
      hash = qHashMulti(hash, tags.value());
    key.fingerprint = hash;
  }
  // Growing left up to half again the list's size unused, for as long as the list is shown.
  keys.squeeze();
  return keys;
}

// The last few key lists read, for as long as the store has had nothing written: the
// organising screens and their "All" chip list every live item again and again.
struct CachedKeys {
  QPointer<PersistenceStack> stack;
  StoreStamp stamp;
  QString sql;
  std::optional<QString> value;
  QList<ItemKey> keys;
};
constexpr qsizetype kCachedLists = 3;

QString keysSql(Section section) {
  // The Inbox's keys (and those of the unorganised items in it) come from the index that holds
  // them (ScreenshotItem_inboxCards), sorted here: ordered by the capture date as it stands,
  // SQLite would walk the index of live capture dates and read every row, Markdown and all.
  // The same order either way.
  if (section == Section::inbox || section == Section::unorganized)
    return kKeyColumns + whereClause(section) +
           QStringLiteral(" ORDER BY +captureDate DESC, rowid DESC");
  return kKeyColumns + whereClause(section) + QStringLiteral(" ORDER BY ") + kNewestFirst;
}

// The Inbox's items by the state of their text, each item's kept by its rowid, so that the counts
// follow the rows the store's connection changes without a pass over the whole Inbox.
struct InboxTally {
  enum Kind : quint8 { read, pending, failed };
  QHash<std::int64_t, quint8> kinds;
  InboxTextCounts counts;

  static Kind kindOf(sqlite3_stmt *row, int column) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(row, column));
    const QLatin1StringView status(text ? text : "", text ? sqlite3_column_bytes(row, column) : 0);
    if (status == QLatin1StringView("done") || status == QLatin1StringView("skipped"))
      return read;
    // A missing or unknown status reads as pending.
    return status == QLatin1StringView("failed") ? failed : pending;
  }
  void count(quint8 kind, int sign) {
    counts.total += sign;
    if (kind == read)
      counts.read += sign;
    else if (kind == pending)
      counts.pending += sign;
  }
  void forget(std::int64_t rowid) {
    if (const auto found = kinds.constFind(rowid); found != kinds.constEnd()) {
      count(found.value(), -1);
      kinds.erase(found);
    }
  }
  // Reads the Inbox's items, or with `only` those of them, into the tally.
  void readFrom(SqliteDatabase &db, const QSet<std::int64_t> *only = nullptr) {
    // With `only`, the rows are looked up by rowid: left to choose, SQLite walks the Inbox's
    // index for its condition and tests every item's rowid against the list.
    RawStatement statement(
        db, QStringLiteral("SELECT rowid, ocrStatusRaw FROM ScreenshotItem") +
                (only ? QStringLiteral(" NOT INDEXED WHERE ") : QStringLiteral(" WHERE ")) +
                kInbox +
                (only ? QStringLiteral(" AND rowid IN (%1)").arg(rowidList(*only)) : QString()));
    while (statement.step()) {
      const std::int64_t rowid = sqlite3_column_int64(statement.raw, 0);
      const Kind kind = kindOf(statement.raw, 1);
      kinds.insert(rowid, kind);
      count(kind, 1);
    }
  }
};

// The Inbox's keys and counts, read on another thread while the window is built. Each is taken
// once, and only while the store is as it was when the read began.
struct InboxRead {
  QList<ItemKey> keys;
  InboxTally tally;
};
struct InboxPrefetch {
  QPointer<PersistenceStack> stack;
  StoreStamp stamp;
  QFuture<std::optional<InboxRead>> read;
  bool keysTaken = false;
  bool countsTaken = false;
};
std::mutex prefetchLock;
InboxPrefetch prefetch;

template <typename Take>
bool takePrefetched(PersistenceStack &stack, const StoreStamp &stamp, bool InboxPrefetch::*taken,
                    const Take &take) {
  const std::lock_guard lock(prefetchLock);
  if (!prefetch.read.isValid() || prefetch.stack != &stack)
    return false;
  if (prefetch.stamp != stamp || prefetch.*taken) {
    prefetch = {}; // written since: the read is of no use any more
    return false;
  }
  prefetch.*taken = true;
  // The read began before the window was built; what is left of it is waited for here.
  const std::optional<InboxRead> read = prefetch.read.result();
  if (prefetch.keysTaken && prefetch.countsTaken)
    prefetch = {};
  if (!read)
    return false;
  take(*read);
  return true;
}

QList<ItemKey> cachedKeys(PersistenceStack &stack, const QString &sql,
                          const std::optional<QString> &value) {
  thread_local QList<CachedKeys> cache;
  const std::optional<StoreStamp> stamp = storeStamp(stack);
  for (qsizetype i = 0; stamp && i < cache.size(); ++i) {
    const CachedKeys &entry = cache[i];
    if (entry.stack == &stack && entry.stamp == *stamp && entry.sql == sql &&
        entry.value == value) {
      cache.move(i, 0);
      return cache.first().keys;
    }
  }
  QList<ItemKey> keys;
  const bool prefetched = stamp && !value && sql == keysSql(Section::inbox) &&
                          takePrefetched(stack, *stamp, &InboxPrefetch::keysTaken,
                                         [&](const InboxRead &read) { keys = read.keys; });
  if (!prefetched)
    keys = readKeys(stack.database(), sql, value);
  if (stamp) {
    // Lists of a store that has moved on are dropped with it.
    cache.removeIf([&](const CachedKeys &entry) {
      return !entry.stack || (entry.stack == &stack && entry.stamp != *stamp);
    });
    cache.prepend(CachedKeys{&stack, *stamp, sql, value, keys});
    if (cache.size() > kCachedLists)
      cache.resize(kCachedLists);
  }
  return keys;
}

} // namespace

void prefetchInbox(PersistenceStack &stack) {
  const std::optional<StoreStamp> stamp = storeStamp(stack);
  if (!stamp || stack.isInMemory())
    return;
  QFuture<std::optional<InboxRead>> read =
      QtConcurrent::run([path = stack.storePath()]() -> std::optional<InboxRead> {
        try {
          SqliteDatabase db = PersistenceStack::openReader(path);
          // One snapshot for both, as the main connection would see them.
          db.exec(QStringLiteral("BEGIN"));
          InboxRead read{readKeys(db, keysSql(Section::inbox), std::nullopt), {}};
          read.tally.readFrom(db);
          db.exec(QStringLiteral("COMMIT"));
          return read;
        } catch (const std::exception &) {
          return std::nullopt; // read on the main thread when asked
        }
      });
  const std::lock_guard lock(prefetchLock);
  prefetch = InboxPrefetch{&stack, *stamp, read};
}

void dropPrefetch() {
  const std::lock_guard lock(prefetchLock);
  prefetch = {};
}

QList<ItemKey> fetchKeys(PersistenceStack &stack, Section section) {
  return cachedKeys(stack, keysSql(section), std::nullopt);
}

QList<ItemKey> fetchKeysWhere(PersistenceStack &stack, const ItemFilter &filter) {
  const FilterSql sql = filterSql(filter.by);
  return cachedKeys(stack, kKeyColumns + sql.condition + QStringLiteral(" ORDER BY ") + sql.orderBy,
                    filter.value);
}

namespace {

// What a list of items newest first must read again after the changes: the changed items'
// rowids; none when a change cannot be followed row by row. `memberships` says whether the
// list depends on the items' projects.
std::optional<QSet<std::int64_t>> changedItems(PersistenceStack &stack,
                                               const QList<PersistenceStack::RowChange> &changes,
                                               bool memberships) {
  // Rows no card shows and no list's condition reads.
  static const QSet<QByteArray> unseen = {"ProcessingJob", "OCRResult", "TextRevision",
                                          "Note",          "Project",   "ScreenshotStack",
                                          "SavedSearch"};
  QSet<std::int64_t> items;
  for (const PersistenceStack::RowChange &change : changes) {
    if (change.table == "ScreenshotItem") {
      items.insert(change.rowid);
    } else if (change.table == "TagAssignment" && change.operation != SQLITE_DELETE) {
      // The tagged item: its card's tags changed.
      SqliteStatement tagged = stack.database().prepare(
          QStringLiteral("SELECT i.rowid FROM TagAssignment a JOIN ScreenshotItem i"
                         " ON i.id = a.screenshotID WHERE a.rowid = ?"));
      tagged.bindAll(qint64(change.rowid));
      if (tagged.step())
        items.insert(tagged.int64(0));
      // An assignment gone since, or of no item: it named no listed item.
    } else if (change.table == "Category" && change.operation == SQLITE_INSERT) {
      // A new name no item carries yet.
    } else if (change.table == "Tag" && change.operation != SQLITE_DELETE) {
      // A new tag, or a tag's count of uses: a tag's name is never changed in place (another
      // name is another tag), and its assignments are followed above.
    } else if (change.table == "ProjectMembership" && !memberships) {
    } else if (!unseen.contains(change.table)) {
      return std::nullopt;
    }
    if (items.size() > mostItemsUpdated)
      return std::nullopt;
  }
  return items;
}

// Whether a comes before b in a list newest first (kNewestFirst).
bool newerThan(const ItemKey &a, const ItemKey &b) {
  return a.captureDate != b.captureDate ? a.captureDate > b.captureDate : a.rowid > b.rowid;
}

// The keys without the changed items, and the changed items' keys as read, merged newest first.
QList<ItemKey> merged(const QList<ItemKey> &keys, const QSet<std::int64_t> &changed,
                      const QList<ItemKey> &read) {
  QList<ItemKey> out;
  out.reserve(keys.size() + read.size());
  auto next = read.cbegin();
  for (const ItemKey &key : keys) {
    if (changed.contains(key.rowid))
      continue;
    for (; next != read.cend() && newerThan(*next, key); ++next)
      out.append(*next);
    out.append(key);
  }
  out.append(QList<ItemKey>(next, read.cend()));
  return out;
}

std::optional<QList<ItemKey>> updatedKeysOf(PersistenceStack &stack, const QString &condition,
                                            const std::optional<QString> &value,
                                            const QList<ItemKey> &keys,
                                            const QList<PersistenceStack::RowChange> &changes,
                                            bool memberships) {
  const std::optional<QSet<std::int64_t>> changed = changedItems(stack, changes, memberships);
  if (!changed)
    return std::nullopt;
  if (changed->isEmpty())
    return keys;
  // The changed rows by their rowids (NOT INDEXED: SQLite would rather walk an index of the
  // list's condition or order, a pass over the whole list).
  const QList<ItemKey> read = readKeys(
      stack.database(),
      kKeyColumnsByRowid + QLatin1Char('(') + condition +
          QStringLiteral(") AND rowid IN (%1) ORDER BY ").arg(rowidList(*changed)) + kNewestFirst,
      value, &*changed);
  return merged(keys, *changed, read);
}

} // namespace

std::optional<QList<ItemKey>> updatedKeys(PersistenceStack &stack, Section section,
                                          const QList<ItemKey> &keys,
                                          const QList<PersistenceStack::RowChange> &changes) {
  return updatedKeysOf(stack, whereClause(section), std::nullopt, keys, changes,
                       section == Section::unorganized);
}

std::optional<QList<ItemKey>> updatedKeysWhere(PersistenceStack &stack, const ItemFilter &filter,
                                               const QList<ItemKey> &keys,
                                               const QList<PersistenceStack::RowChange> &changes) {
  // A stack lists its members in its own order, not newest first.
  if (filter.by == ItemFilter::By::stack)
    return std::nullopt;
  return updatedKeysOf(stack, filterSql(filter.by).condition, filter.value, keys, changes,
                       filter.by == ItemFilter::By::project);
}

InboxTextCounts inboxTextCounts(PersistenceStack &stack) {
  // The rail, the top bar and the Inbox's stats all show these at start and after each write:
  // one tally answers them all, and follows what the store's connection writes row by row.
  struct Kept {
    QPointer<PersistenceStack> stack;
    StoreStamp stamp;
    std::int64_t mark = 0;
    InboxTally tally;
  };
  thread_local Kept kept;
  const std::optional<StoreStamp> stamp = storeStamp(stack);
  if (stamp && kept.stack == &stack && kept.stamp == *stamp)
    return kept.tally.counts;
  // Only this connection wrote since: the items it changed are counted again.
  if (stamp && kept.stack == &stack && kept.stamp.second == stamp->second) {
    if (const auto changes = stack.changesSince(kept.mark)) {
      QSet<std::int64_t> items;
      for (const PersistenceStack::RowChange &change : *changes) {
        if (change.table == "ScreenshotItem")
          items.insert(change.rowid);
      }
      if (items.size() <= mostItemsUpdated) {
        for (const std::int64_t rowid : std::as_const(items))
          kept.tally.forget(rowid);
        if (!items.isEmpty())
          kept.tally.readFrom(stack.database(), &items);
        kept.stamp = *stamp;
        kept.mark = stack.changeMark();
        return kept.tally.counts;
      }
    }
  }
  kept = {};
  const bool prefetched =
      stamp && takePrefetched(stack, *stamp, &InboxPrefetch::countsTaken,
                              [&](const InboxRead &read) { kept.tally = read.tally; });
  if (!prefetched)
    kept.tally.readFrom(stack.database());
  if (stamp) {
    kept.stack = &stack;
    kept.stamp = *stamp;
    kept.mark = stack.changeMark();
  }
  return kept.tally.counts;
}

} // namespace quorvane::SectionQuery
