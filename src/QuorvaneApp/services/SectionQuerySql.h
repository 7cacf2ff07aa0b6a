#pragma once

// What SectionQuery's two files share: the conditions the store is asked with, and a statement
// read straight from SQLite's buffers. Not for use outside them.

#include "QuorvaneApp/services/SectionQuery.h"

#include "PersistenceKit/Sqlite.h"

#include <QString>
#include <QUuid>

#include <sqlite3.h>

namespace quorvane::SectionQuery::detail {

inline const QString kLive = QStringLiteral("deletedDate IS NULL");
inline const QString kInbox = QStringLiteral("deletedDate IS NULL AND inboxStateRaw = 'inbox'");
// Newest first, and of the same moment the one stored last first: the order the store's
// indexes of capture dates give, named whole so that a list followed row by row keeps it.
inline const QString kNewestFirst = QStringLiteral("captureDate DESC, rowid DESC");

// The condition of a filter, with the one `?` its value takes, and its order.
struct FilterSql {
  QString condition;
  QString orderBy;
};
FilterSql filterSql(ItemFilter::By by);

inline QUuid rawUuid(sqlite3_stmt *statement, int column) {
  const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
  const int size = sqlite3_column_bytes(statement, column);
  return text && size == 36 ? QUuid::fromString(QLatin1StringView(text, size)) : QUuid();
}

// A statement stepped on SQLite's own terms, its columns read where SQLite holds them.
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

} // namespace quorvane::SectionQuery::detail
