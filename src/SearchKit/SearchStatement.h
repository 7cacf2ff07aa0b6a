#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

namespace quorvane {

// One prepared statement on the search index's connection, finalized when it goes out of
// scope. Texts are bound and read as UTF-8.
class SearchStatement {
public:
  SearchStatement() = default;
  ~SearchStatement() { sqlite3_finalize(stmt_); }
  SearchStatement(const SearchStatement &) = delete;
  SearchStatement &operator=(const SearchStatement &) = delete;

  bool prepare(sqlite3 *db, const char *sql) {
    return sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK && stmt_;
  }
  sqlite3_stmt *get() const { return stmt_; }

  void bindText(int index, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
  }
  void bindInt64(int index, qint64 value) { sqlite3_bind_int64(stmt_, index, value); }
  QString columnText(int column) const {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    if (!text)
      return QString();
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column));
  }

private:
  sqlite3_stmt *stmt_ = nullptr;
};

} // namespace quorvane
