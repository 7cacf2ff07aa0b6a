#include "QuorvaneApp/services/SectionQuery.h"

#include "PersistenceKit/RecordMapping.h"
#include "QuorvaneCore/Uuid.h"

#include <QFuture>
#include <QHashFunctions>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace quorvane::SectionQuery {

namespace {
const QString kLive = QStringLiteral("deletedDate IS NULL");
const QString kInbox = QStringLiteral("deletedDate IS NULL AND inboxStateRaw = 'inbox'");

std::int64_t scalar(PersistenceStack &stack, const QString &sql) {
  SqliteStatement statement = stack.database().prepare(sql);
  return statement.step() ? statement.int64(0) : 0;
}
} // namespace

QString whereClause(Section section) {
  switch (section) {
  case Section::inbox:
    return kInbox;
  case Section::favorites:
    return QStringLiteral("deletedDate IS NULL AND isFavorite = 1");
  case Section::unorganized:
    // Live, in the inbox, no favourite, no category, no project and no tag.
    return kInbox + QStringLiteral(" AND isFavorite = 0 AND categoryID IS NULL"
                                   " AND NOT EXISTS (SELECT 1 FROM ProjectMembership m"
                                   " WHERE m.screenshotID = ScreenshotItem.id)"
                                   " AND NOT EXISTS (SELECT 1 FROM TagAssignment a"
                                   " WHERE a.screenshotID = ScreenshotItem.id)");
  case Section::live:
    break;
  }
  return kLive;
}

QList<ScreenshotItem> fetch(PersistenceStack &stack, Section section) {
  return Records::fetch<ScreenshotItem>(stack.database(),
                                        QStringLiteral("WHERE ") + whereClause(section) +
                                            QStringLiteral(" ORDER BY captureDate DESC"));
}

namespace {
const QString kRowColumns =
    QStringLiteral("SELECT id, title, originalFilename, sourceAppName, captureDate, isFavorite,"
                   " ocrStatusRaw, categoryID, fileType, stackID, thumbnailRelPath,"
                   " managedRelPath, inboxStateRaw = 'inbox' FROM ScreenshotItem WHERE ");

QList<ItemRow> readRows(SqliteStatement &statement, std::int64_t expected) {
  // Status words and file types repeat across the library: equal values share one string.
  QString lastStatus;
  QString lastType;
  const auto shared = [](QString value, QString &last) {
    if (value == last)
      return last;
    last = value;
    return value;
  };
  QList<ItemRow> rows;
  rows.reserve(qsizetype(expected));
  while (statement.step()) {
    ItemRow &row = rows.emplace_back();
    row.id = statement.get<QUuid>(0);
    row.title = statement.get<std::optional<QString>>(1);
    row.originalFilename = statement.text(2);
    row.sourceAppName = statement.get<std::optional<QString>>(3);
    row.captureDate = statement.get<QDateTime>(4);
    row.isFavorite = statement.get<bool>(5);
    row.ocrStatusRaw = shared(statement.text(6), lastStatus);
    row.categoryID = statement.get<std::optional<QUuid>>(7);
    row.fileType = shared(statement.text(8), lastType);
    row.stackID = statement.get<std::optional<QUuid>>(9);
    row.thumbnailRelPath = statement.get<std::optional<QString>>(10);
    row.managedRelPath = statement.text(11);
    row.inInbox = statement.get<bool>(12);
  }
  return rows;
}
} // namespace

QList<ItemRow> fetchRows(PersistenceStack &stack, Section section, std::optional<int> limit) {
  // The count sizes the list once instead of growing it item by item.
  const std::int64_t expected = limit ? std::max(0, *limit) : count(stack, section);
  SqliteStatement statement = stack.database().prepare(
      kRowColumns + whereClause(section) + QStringLiteral(" ORDER BY captureDate DESC") +
      (limit ? QStringLiteral(" LIMIT %1").arg(std::max(0, *limit)) : QString()));
  return readRows(statement, expected);
}

namespace {
// The condition of a filter, with the one `?` its value takes, and its order.
struct FilterSql {
  QString condition;
  QString orderBy;
};

FilterSql filterSql(ItemFilter::By by) {
  const QString newestFirst = QStringLiteral("captureDate DESC");
  switch (by) {
  // The category and source conditions are those of the store's partial indexes
  // (ScreenshotItem_liveCategory, ScreenshotItem_liveSource), which list the items in this
  // order; worded otherwise, SQLite reads every live item to pick them. A name is unique, so
  // "=" finds the one category as "IN" would.
  case ItemFilter::By::category:
    return {QStringLiteral("deletedDate IS NULL AND categoryID ="
                           " (SELECT id FROM Category WHERE name = ?)"),
            newestFirst};
  case ItemFilter::By::source:
    return {QStringLiteral("deletedDate IS NULL AND COALESCE(sourceAppName, 'Unknown') = ?"),
            newestFirst};
  case ItemFilter::By::project:
    return {QStringLiteral("deletedDate IS NULL AND EXISTS (SELECT 1 FROM ProjectMembership m"
                           " JOIN Project p ON p.id = m.projectID"
                           " WHERE m.screenshotID = ScreenshotItem.id AND p.name = ?)"),
            newestFirst};
  case ItemFilter::By::stack:
    // A stack lists all its members, those in Recently Deleted too, as the stack counts them.
    return {QStringLiteral("stackID = ?"), QStringLiteral("stackOrder, captureDate, rowid")};
  }
  Q_UNREACHABLE();
  return {};
}
} // namespace

ItemFilter ItemFilter::stack(const QUuid &stackID) {
  return ItemFilter{By::stack, uuidString(stackID)};
}

QList<ItemRow> fetchRowsWhere(PersistenceStack &stack, const ItemFilter &filter) {
  const FilterSql sql = filterSql(filter.by);
  SqliteStatement counted = stack.database().prepare(
      QStringLiteral("SELECT COUNT(*) FROM ScreenshotItem WHERE ") + sql.condition);
  counted.bindAll(filter.value);
  const std::int64_t expected = counted.step() ? counted.int64(0) : 0;
  SqliteStatement statement = stack.database().prepare(kRowColumns + sql.condition +
                                                       QStringLiteral(" ORDER BY ") + sql.orderBy);
  statement.bindAll(filter.value);
  return readRows(statement, expected);
}

namespace {
// Everything a card shows, hashed where it is stored; the category's name and the tag names
// are hashed in from small lookups read first.
const QString kKeyColumns = QStringLiteral(
    "SELECT id, captureDate, categoryID, title, originalFilename, sourceAppName, isFavorite,"
    " ocrStatusRaw, fileType, stackID, thumbnailRelPath, managedRelPath"
    " FROM ScreenshotItem WHERE ");
constexpr int kCategoryColumn = 2;

QUuid rawUuid(sqlite3_stmt *statement, int column) {
  const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
  const int size = sqlite3_column_bytes(statement, column);
  return text && size == 36 ? QUuid::fromString(QLatin1StringView(text, size)) : QUuid();
}

struct RawStatement {
  RawStatement(SqliteDatabase &db, const QString &sql) : db(db), text(sql) {
    const QByteArray utf8 = sql.toUtf8();
    if (const int rc =
            sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &raw, nullptr);
        rc != SQLITE_OK)
      db.raise(rc, sql);
  }
  ~RawStatement() { sqlite3_finalize(raw); }
  RawStatement(const RawStatement &) = delete;
  RawStatement &operator=(const RawStatement &) = delete;
  bool step() {
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW)
      return true;
    if (rc != SQLITE_DONE)
      db.raise(rc, text.simplified().left(120));
    return false;
  }
  SqliteDatabase &db;
  QString text;
  sqlite3_stmt *raw = nullptr;
};

size_t hashColumn(sqlite3_stmt *statement, int column, size_t hash) {
  // The type goes in too, so NULL, '' and 0 differ.
  const int type = sqlite3_column_type(statement, column);
  hash = qHashMulti(hash, type);
  if (type == SQLITE_NULL)
    return hash;
  const void *bytes = sqlite3_column_blob(statement, column);
  return qHashBits(bytes, size_t(sqlite3_column_bytes(statement, column)), hash);
}

// The keys are read straight from SQLite's buffers: a large library would otherwise make a
// dozen strings per item only to hash them.
QList<ItemKey> readKeys(SqliteDatabase &db, const QString &sql,
                        const std::optional<QString> &value) {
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
                                         " WHERE a.screenshotID IS NOT NULL"
                                         " ORDER BY a.addedDate, a.rowid"));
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
  while (statement.step()) {
    ItemKey &key = keys.emplace_back();
    key.id = rawUuid(raw, 0);
    if (sqlite3_column_type(raw, 1) != SQLITE_NULL)
      key.captureDate = dateFromStoredMillis(sqlite3_column_int64(raw, 1));
    size_t hash = hashColumn(raw, kCategoryColumn, 0);
    if (sqlite3_column_type(raw, kCategoryColumn) != SQLITE_NULL)
      hash = qHashMulti(hash, categoryNames.value(rawUuid(raw, kCategoryColumn), 1));
    for (int column = kCategoryColumn + 1; column < columns; ++column)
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
  return kKeyColumns + whereClause(section) + QStringLiteral(" ORDER BY captureDate DESC");
}

InboxTextCounts readInboxCounts(SqliteDatabase &db) {
  SqliteStatement statement =
      db.prepare(QStringLiteral("SELECT COUNT(*),"
                                " COALESCE(SUM(ocrStatusRaw IN ('done', 'skipped')), 0),"
                                " COALESCE(SUM(ocrStatusRaw IS NULL OR ocrStatusRaw NOT IN"
                                " ('done', 'skipped', 'failed')), 0)"
                                " FROM ScreenshotItem WHERE ") +
                 kInbox);
  InboxTextCounts counts;
  if (statement.step()) {
    counts.total = statement.int64(0);
    counts.read = statement.int64(1);
    counts.pending = statement.int64(2);
  }
  return counts;
}

// The Inbox's keys and counts, read on another thread while the window is built. Each is taken
// once, and only while the store is as it was when the read began.
struct InboxRead {
  QList<ItemKey> keys;
  InboxTextCounts counts;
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

QString placeholders(qsizetype count) {
  QString out;
  out.reserve(count * 2);
  for (qsizetype i = 0; i < count; ++i)
    out += i ? QStringLiteral(",?") : QStringLiteral("?");
  return out;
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
          InboxRead read{readKeys(db, keysSql(Section::inbox), std::nullopt), readInboxCounts(db)};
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

QHash<QUuid, ItemCard> fetchCards(PersistenceStack &stack, const QList<QUuid> &ids) {
  QHash<QUuid, ItemCard> cards;
  // SQLite takes at most 32 766 parameters; the views ask for a few hundred.
  constexpr qsizetype chunk = 500;
  for (qsizetype first = 0; first < ids.size(); first += chunk) {
    const QList<QUuid> part = ids.mid(first, chunk);
    const QString in = placeholders(part.size());
    SqliteStatement rows = stack.database().prepare(
        QStringLiteral("SELECT id, title, originalFilename, sourceAppName, captureDate, isFavorite,"
                       " ocrStatusRaw, categoryID, fileType, stackID, thumbnailRelPath,"
                       " managedRelPath, inboxStateRaw = 'inbox',"
                       " (SELECT c.name FROM Category c WHERE c.id = ScreenshotItem.categoryID)"
                       " FROM ScreenshotItem WHERE id IN (") +
        in + QStringLiteral(")"));
    for (qsizetype i = 0; i < part.size(); ++i)
      rows.bind(int(i + 1), part[i]);
    while (rows.step()) {
      ItemCard card;
      ItemRow &row = card.row;
      row.id = rows.get<QUuid>(0);
      row.title = rows.get<std::optional<QString>>(1);
      row.originalFilename = rows.text(2);
      row.sourceAppName = rows.get<std::optional<QString>>(3);
      row.captureDate = rows.get<QDateTime>(4);
      row.isFavorite = rows.get<bool>(5);
      row.ocrStatusRaw = rows.text(6);
      row.categoryID = rows.get<std::optional<QUuid>>(7);
      row.fileType = rows.text(8);
      row.stackID = rows.get<std::optional<QUuid>>(9);
      row.thumbnailRelPath = rows.get<std::optional<QString>>(10);
      row.managedRelPath = rows.text(11);
      row.inInbox = rows.get<bool>(12);
      card.categoryName = rows.get<std::optional<QString>>(13);
      cards.insert(row.id, std::move(card));
    }
    SqliteStatement tags = stack.database().prepare(
        QStringLiteral("SELECT a.screenshotID, t.name FROM TagAssignment a"
                       " JOIN Tag t ON t.id = a.tagID WHERE a.screenshotID IN (") +
        in + QStringLiteral(") ORDER BY a.addedDate, a.rowid"));
    for (qsizetype i = 0; i < part.size(); ++i)
      tags.bind(int(i + 1), part[i]);
    while (tags.step()) {
      if (const auto found = cards.find(tags.get<QUuid>(0)); found != cards.end())
        found->tags.append(tags.text(1));
    }
  }
  return cards;
}

std::shared_ptr<const QList<TitleAndSource>> titlesAndSources(PersistenceStack &stack) {
  // Every list searching at the same time shares one copy; it goes when the last one lets go.
  struct Cached {
    QPointer<PersistenceStack> stack;
    StoreStamp stamp;
    std::weak_ptr<const QList<TitleAndSource>> list;
  };
  thread_local Cached cached;
  const std::optional<StoreStamp> stamp = storeStamp(stack);
  if (stamp && cached.stack == &stack && cached.stamp == *stamp) {
    if (auto held = cached.list.lock())
      return held;
  }
  const auto column = [](sqlite3_stmt *row, int index) -> std::optional<QByteArray> {
    if (sqlite3_column_type(row, index) == SQLITE_NULL)
      return std::nullopt;
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(row, index));
    return QByteArray(bytes, sqlite3_column_bytes(row, index));
  };
  auto list = std::make_shared<QList<TitleAndSource>>();
  RawStatement statement(stack.database(),
                         QStringLiteral("SELECT id, title, sourceAppName FROM ScreenshotItem"
                                        " WHERE title IS NOT NULL OR sourceAppName IS NOT NULL"));
  while (statement.step())
    list->append(TitleAndSource{rawUuid(statement.raw, 0), column(statement.raw, 1),
                                column(statement.raw, 2)});
  if (stamp)
    cached = Cached{&stack, *stamp, list};
  return list;
}

QSet<QUuid> idsWhereTitleOrSourceContains(const QList<TitleAndSource> &items, const QString &text) {
  // Most titles and app names are ASCII: those are searched as they are stored, without a
  // string per item; any other text goes through QString's case folding.
  const bool asciiText =
      std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
  const QByteArray needle = text.toLatin1().toLower();
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
  const auto contains = [&](const std::optional<QByteArray> &value) {
    if (!value)
      return false;
    const char *bytes = value->constData();
    const char *end = bytes + value->size();
    if (asciiText &&
        std::all_of(bytes, end, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      return std::search(bytes, end, needle.cbegin(), needle.cend(),
                         [&](char a, char b) { return lower(a) == b; }) != end;
    return QString::fromUtf8(*value).contains(text, Qt::CaseInsensitive);
  };
  QSet<QUuid> out;
  for (const TitleAndSource &item : items) {
    if (contains(item.title) || contains(item.source))
      out.insert(item.id);
  }
  return out;
}

std::int64_t count(PersistenceStack &stack, Section section) {
  return scalar(stack, QStringLiteral("SELECT COUNT(*) FROM ScreenshotItem WHERE ") +
                           whereClause(section));
}

std::optional<StoreStamp> storeStamp(PersistenceStack &stack) {
  try {
    SqliteStatement version = stack.database().prepare(QStringLiteral("PRAGMA data_version"));
    if (version.step())
      return StoreStamp{stack.contentVersion(), version.int64(0)};
  } catch (const std::exception &) {
    // No stamp: the caller reads the store again rather than trust a cache.
  }
  return std::nullopt;
}

std::int64_t countCapturedSince(PersistenceStack &stack, const QDateTime &since) {
  SqliteStatement statement =
      stack.database().prepare(QStringLiteral("SELECT COUNT(*) FROM ScreenshotItem WHERE ") +
                               kLive + QStringLiteral(" AND captureDate >= ?"));
  statement.bindAll(since);
  return statement.step() ? statement.int64(0) : 0;
}

InboxTextCounts inboxTextCounts(PersistenceStack &stack) {
  // The rail, the top bar and the Inbox's stats all show these at start and after each write:
  // one pass over the Inbox answers them all until something is written.
  struct Cached {
    QPointer<PersistenceStack> stack;
    StoreStamp stamp;
    InboxTextCounts counts;
  };
  thread_local Cached cached;
  const std::optional<StoreStamp> stamp = storeStamp(stack);
  if (stamp && cached.stack == &stack && cached.stamp == *stamp)
    return cached.counts;
  InboxTextCounts counts;
  const bool prefetched =
      stamp && takePrefetched(stack, *stamp, &InboxPrefetch::countsTaken,
                              [&](const InboxRead &read) { counts = read.counts; });
  if (!prefetched)
    counts = readInboxCounts(stack.database());
  if (stamp)
    cached = Cached{&stack, *stamp, counts};
  return counts;
}

} // namespace quorvane::SectionQuery
