#include "QuorvaneApp/services/SectionQuery.h"

#include "PersistenceKit/RecordMapping.h"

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

QList<ItemRow> fetchRowsWhere(PersistenceStack &stack, const QString &condition,
                              const QString &value, const QString &orderBy) {
  SqliteStatement counted = stack.database().prepare(
      QStringLiteral("SELECT COUNT(*) FROM ScreenshotItem WHERE ") + condition);
  counted.bindAll(value);
  const std::int64_t expected = counted.step() ? counted.int64(0) : 0;
  SqliteStatement statement =
      stack.database().prepare(kRowColumns + condition + QStringLiteral(" ORDER BY ") + orderBy);
  statement.bindAll(value);
  return readRows(statement, expected);
}

std::int64_t count(PersistenceStack &stack, Section section) {
  return scalar(stack, QStringLiteral("SELECT COUNT(*) FROM ScreenshotItem WHERE ") +
                           whereClause(section));
}

std::optional<StoreStamp> storeStamp(PersistenceStack &stack) {
  try {
    SqliteStatement changes = stack.database().prepare(QStringLiteral("SELECT total_changes()"));
    SqliteStatement version = stack.database().prepare(QStringLiteral("PRAGMA data_version"));
    if (changes.step() && version.step())
      return StoreStamp{changes.int64(0), version.int64(0)};
  } catch (const std::exception &) {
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
  SqliteStatement statement = stack.database().prepare(
      QStringLiteral("SELECT COUNT(*),"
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

} // namespace quorvane::SectionQuery
