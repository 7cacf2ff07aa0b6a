/*
 * Turns a section or an item filter into an SQL condition on ScreenshotItem and reads what matches
 * as whole items, lighter rows, cards or counts. Conditions come from whereClause() and
 * filterSql(); callers splice them in behind WHERE, and readRows() decodes the row lists. Matching
 * text in titles and app names works on a list held in memory instead, which titlesAndSources()
 * shares between callers for as long as storeStamp() reports an unchanged store. Functions taking
 * a PersistenceStack query through its own database, while the counts can also be given another
 * connection.
 */
#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/services/SectionQuerySql.h"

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

using namespace detail;

namespace {
// First column of the first row, or 0 when the query gives no row.
std::int64_t scalar(SqliteDatabase &db, const QString &sql) {
  SqliteStatement statement = db.prepare(sql);
  return statement.step() ? statement.int64(0) : 0;
}
} // namespace

// Gives the bare condition without the WHERE keyword. The subqueries for unorganized refer to
// ScreenshotItem by its table name, so the query around them must not give that table an alias.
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

// Decodes every mapped column of each item; fetchRows() gives the same items in the same order
// with only the columns of an ItemRow.
QList<ScreenshotItem> fetch(PersistenceStack &stack, Section section) {
  return Records::fetch<ScreenshotItem>(stack.database(),
                                        QStringLiteral("WHERE ") + whereClause(section) +
                                            QStringLiteral(" ORDER BY ") + kNewestFirst);
}

namespace {
// readRows() takes these columns by position, 0 to 12, so a column added or moved here has to
// change there too. The last one is a comparison, read as a bool. The text ends in WHERE, so a
// condition has to follow.
const QString kRowColumns =
    QStringLiteral("SELECT id, title, originalFilename, sourceAppName, captureDate, isFavorite,"
                   " ocrStatusRaw, categoryID, fileType, stackID, thumbnailRelPath,"
                   " managedRelPath, inboxStateRaw = 'inbox' FROM ScreenshotItem WHERE ");

// `expected` only reserves memory: the loop runs until the statement ends, so a count that differs
// from the rows found does no harm.
QList<ItemRow> readRows(SqliteStatement &statement, std::int64_t expected) {
  // Status words and file types repeat across the library: equal values share one string.
  QString lastStatus;
  QString lastType;
  // Returning `last` hands out another reference to the same QString buffer. Only the previous
  // value is remembered, so a run such as png, png, jpg, png keeps three buffers, not four.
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

// A limit below zero is raised to 0 because SQLite takes a negative LIMIT as no limit: -1 becomes
// LIMIT 0 and gives an empty list. With a limit the COUNT query is skipped and the limit itself
// sizes the list.
QList<ItemRow> fetchRows(PersistenceStack &stack, Section section, std::optional<int> limit) {
  // The count sizes the list once instead of growing it item by item.
  const std::int64_t expected = limit ? std::max(0, *limit) : count(stack, section);
  SqliteStatement statement = stack.database().prepare(
      kRowColumns + whereClause(section) + QStringLiteral(" ORDER BY ") + kNewestFirst +
      (limit ? QStringLiteral(" LIMIT %1").arg(std::max(0, *limit)) : QString()));
  return readRows(statement, expected);
}

namespace detail {

// Each condition holds exactly one placeholder, since fetchRowsWhere() binds the filter's single
// value to it.
FilterSql filterSql(ItemFilter::By by) {
  switch (by) {
  // The category and source conditions are those of the store's partial indexes
  // (ScreenshotItem_liveCategory, ScreenshotItem_liveSource), which list the items in this
  // order; worded otherwise, SQLite reads every live item to pick them. A name is unique, so
  // "=" finds the one category as "IN" would.
  case ItemFilter::By::category:
    // A name that no category has makes the subquery NULL, and comparing with NULL matches no row,
    // so the list is empty.
    return {QStringLiteral("deletedDate IS NULL AND categoryID ="
                           " (SELECT id FROM Category WHERE name = ?)"),
            kNewestFirst};
  case ItemFilter::By::source:
    // Items without an app name are found under the value 'Unknown'.
    return {QStringLiteral("deletedDate IS NULL AND COALESCE(sourceAppName, 'Unknown') = ?"),
            kNewestFirst};
  case ItemFilter::By::project:
    // EXISTS lists an item once, even if several memberships match; a plain join would repeat it.
    return {QStringLiteral("deletedDate IS NULL AND EXISTS (SELECT 1 FROM ProjectMembership m"
                           " JOIN Project p ON p.id = m.projectID"
                           " WHERE m.screenshotID = ScreenshotItem.id AND p.name = ?)"),
            kNewestFirst};
  case ItemFilter::By::stack:
    // A stack lists all its members, those in Recently Deleted too, as the stack counts them.
    return {QStringLiteral("stackID = ?"), QStringLiteral("stackOrder, captureDate, rowid")};
  }
  Q_UNREACHABLE();
  return {};
}

} // namespace detail

// A filter's value is text, so the id is passed in the spelling uuidString() gives and is compared
// with stackID as such.
ItemFilter ItemFilter::stack(const QUuid &stackID) {
  return ItemFilter{By::stack, uuidString(stackID)};
}

// The condition is used twice, first to count and then to read, and the value has to be bound to
// each statement separately.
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
// For 3 gives "?,?,?". Zero would give an empty list, which fetchCards() never asks for, as its
// loop ends before an empty part.
QString placeholders(qsizetype count) {
  QString out;
  out.reserve(count * 2);
  for (qsizetype i = 0; i < count; ++i)
    out += i ? QStringLiteral(",?") : QStringLiteral("?");
  return out;
}
} // namespace

// The result has no order, and an id without an item is simply absent from it. Items in Recently
// Deleted are included, as nothing here tests deletedDate.
QHash<QUuid, ItemCard> fetchCards(PersistenceStack &stack, const QList<QUuid> &ids) {
  QHash<QUuid, ItemCard> cards;
  // SQLite takes at most 32 766 parameters; the views ask for a few hundred.
  constexpr qsizetype chunk = 500;
  // With 1200 ids the parts hold 500, 500 and 200. An id repeated in a later part gets a fresh
  // card before its tags are read, so its tags are not doubled.
  for (qsizetype first = 0; first < ids.size(); first += chunk) {
    const QList<QUuid> part = ids.mid(first, chunk);
    const QString in = placeholders(part.size());
    // Columns 0 to 12 are in the order of kRowColumns; column 13 adds the category's name, which
    // is NULL for an item without a category.
    SqliteStatement rows = stack.database().prepare(
        QStringLiteral("SELECT id, title, originalFilename, sourceAppName, captureDate, isFavorite,"
                       " ocrStatusRaw, categoryID, fileType, stackID, thumbnailRelPath,"
                       " managedRelPath, inboxStateRaw = 'inbox',"
                       " (SELECT c.name FROM Category c WHERE c.id = ScreenshotItem.categoryID)"
                       " FROM ScreenshotItem WHERE id IN (") +
        in + QStringLiteral(")"));
    // SQLite numbers parameters from 1, the list from 0.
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
    // Tags come from a second query because joining them above would repeat the item's row for
    // each tag. The order by date added is kept, since names are appended as they arrive.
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

// Lists items in Recently Deleted as well, so a caller that wants live ones has to narrow the
// matches itself. Items with neither a title nor an app name are left out, having nothing to
// match.
std::shared_ptr<const QList<TitleAndSource>> titlesAndSources(PersistenceStack &stack) {
  // Every list searching at the same time shares one copy; it goes when the last one lets go.
  struct Cached {
    // Becomes null when the stack is destroyed, so a new stack at the same address is not taken
    // for the old one.
    QPointer<PersistenceStack> stack;
    StoreStamp stamp;
    std::weak_ptr<const QList<TitleAndSource>> list;
  };
  // One cache per thread, so no lock is needed; threads do not share their copies.
  thread_local Cached cached;
  // Taken before the rows are read: a write that lands in between leaves the list under the older
  // stamp, and the next call reads again.
  const std::optional<StoreStamp> stamp = storeStamp(stack);
  if (stamp && cached.stack == &stack && cached.stamp == *stamp) {
    if (auto held = cached.list.lock())
      return held;
  }
  const auto column = [](sqlite3_stmt *row, int index) -> std::optional<QByteArray> {
    if (sqlite3_column_type(row, index) == SQLITE_NULL)
      return std::nullopt;
    // The text is asked for before its length, so that the length is that of the UTF-8 form. The
    // bytes belong to SQLite and last only until the next step, hence the copy.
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

// Matches regardless of case, anywhere in the title or the app name.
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
    // Both sides must be ASCII for the byte search. The needle is already in lower case, so only
    // the stored side is lowered: "Fire" finds "Firefox" through "fire".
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
  return count(stack.database(), section);
}

std::int64_t count(SqliteDatabase &db, Section section) {
  return scalar(db, QStringLiteral("SELECT COUNT(*) FROM ScreenshotItem WHERE ") +
                        whereClause(section));
}

// SQLite's data_version changes when another connection commits, but not for commits made on this
// one, so it is paired with the stack's own contentVersion(). Stamps are comparable only on the
// same connection.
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
  return countCapturedSince(stack.database(), since);
}

// Counts live items only, and one captured exactly at `since` is included.
std::int64_t countCapturedSince(SqliteDatabase &db, const QDateTime &since) {
  SqliteStatement statement =
      db.prepare(QStringLiteral("SELECT COUNT(*) FROM ScreenshotItem WHERE ") + kLive +
                 QStringLiteral(" AND captureDate >= ?"));
  statement.bindAll(since);
  return statement.step() ? statement.int64(0) : 0;
}

} // namespace quorvane::SectionQuery
