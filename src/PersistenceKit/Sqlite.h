#pragma once

#include "StoreError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <QMultiHash>

#include <cstdint>
#include <optional>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace quorvane {

// Small RAII layer over the SQLite C API. Values travel in the store's one representation:
// dates as UTC integer milliseconds since the epoch, UUIDs as canonical upper-case text,
// byte strings as BLOBs (an empty byte string stays an empty BLOB, never NULL), lists of
// text as a JSON array, Booleans as 0/1, absent optionals as NULL.

class SqliteStatement;

class SqliteDatabase {
public:
  // ":memory:" opens a private in-memory database. Without `create` a missing file is not
  // made. Throws StoreError(openFailed).
  explicit SqliteDatabase(const QString &path, bool create = true);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase &) = delete;
  SqliteDatabase &operator=(const SqliteDatabase &) = delete;
  SqliteDatabase(SqliteDatabase &&other) noexcept;
  SqliteDatabase &operator=(SqliteDatabase &&other) noexcept;

  sqlite3 *handle() const noexcept { return db_; }

  // Runs one or more statements without results. Throws StoreError.
  void exec(const QString &sql);
  // Prepared statements are reused: a finished statement goes back to a small cache keyed
  // by its text, and a statement that is still in use is never handed out twice.
  SqliteStatement prepare(const QString &sql);

  // Rows changed by the last INSERT/UPDATE/DELETE.
  std::int64_t changes() const noexcept;
  bool inTransaction() const noexcept;

  // Turns the connection's last error into a StoreError of the right kind.
  [[noreturn]] void raise(int code, const QString &context) const;

private:
  friend class SqliteStatement;
  sqlite3_stmt *takeCached(const QString &sql);
  void giveBack(const QString &sql, sqlite3_stmt *statement);
  void clearCache();

  sqlite3 *db_ = nullptr;
  QMultiHash<QString, sqlite3_stmt *> cache_;
};

// Column/parameter conversion for one C++ type; specialised below for every stored type.
template <typename T> struct SqlValue;

class SqliteStatement {
public:
  SqliteStatement(SqliteDatabase &db, const QString &sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement &) = delete;
  SqliteStatement &operator=(const SqliteStatement &) = delete;
  SqliteStatement(SqliteStatement &&other) noexcept;
  SqliteStatement &operator=(SqliteStatement &&other) = delete;

  // Parameters are 1-based.
  void bindNull(int index);
  void bindInt64(int index, std::int64_t value);
  void bindDouble(int index, double value);
  void bindText(int index, const QString &value);
  void bindBlob(int index, const QByteArray &value);

  template <typename T> SqliteStatement &bind(int index, const T &value) {
    SqlValue<T>::bind(*this, index, value);
    return *this;
  }
  // Binds the arguments to parameters 1, 2, ... in order.
  template <typename... Args> SqliteStatement &bindAll(const Args &...args) {
    [[maybe_unused]] int index = 1;
    (bind(index++, args), ...);
    return *this;
  }

  // Advances one row; true while a row is available. Throws StoreError.
  bool step();
  // Runs the statement to completion (for statements without rows).
  void run();
  void reset();

  // Columns are 0-based.
  bool isNull(int column) const;
  std::int64_t int64(int column) const;
  double real(int column) const;
  QString text(int column) const;
  QByteArray blob(int column) const;
  template <typename T> T get(int column) const { return SqlValue<T>::read(*this, column); }

private:
  SqliteDatabase *db_;
  sqlite3_stmt *stmt_ = nullptr;
  QString sql_;
};

// ---- conversions -------------------------------------------------------------------------

// std::int64_t and qint64 are different types (long, long long) on 64-bit Linux.
template <> struct SqlValue<long> {
  static void bind(SqliteStatement &s, int i, long v) { s.bindInt64(i, v); }
  static long read(const SqliteStatement &s, int c) { return static_cast<long>(s.int64(c)); }
};
template <> struct SqlValue<long long> {
  static void bind(SqliteStatement &s, int i, long long v) { s.bindInt64(i, v); }
  static long long read(const SqliteStatement &s, int c) { return s.int64(c); }
};
template <> struct SqlValue<int> {
  static void bind(SqliteStatement &s, int i, int v) { s.bindInt64(i, v); }
  static int read(const SqliteStatement &s, int c) { return static_cast<int>(s.int64(c)); }
};
template <> struct SqlValue<bool> {
  static void bind(SqliteStatement &s, int i, bool v) { s.bindInt64(i, v ? 1 : 0); }
  static bool read(const SqliteStatement &s, int c) { return s.int64(c) != 0; }
};
template <> struct SqlValue<double> {
  static void bind(SqliteStatement &s, int i, double v) { s.bindDouble(i, v); }
  static double read(const SqliteStatement &s, int c) { return s.real(c); }
};
template <> struct SqlValue<QString> {
  static void bind(SqliteStatement &s, int i, const QString &v) { s.bindText(i, v); }
  static QString read(const SqliteStatement &s, int c) { return s.text(c); }
};
template <> struct SqlValue<QByteArray> {
  static void bind(SqliteStatement &s, int i, const QByteArray &v) { s.bindBlob(i, v); }
  static QByteArray read(const SqliteStatement &s, int c) { return s.blob(c); }
};
template <> struct SqlValue<QUuid> {
  static void bind(SqliteStatement &s, int i, const QUuid &v);
  static QUuid read(const SqliteStatement &s, int c);
};
template <> struct SqlValue<QDateTime> {
  // An invalid date binds NULL, which a NOT NULL column refuses.
  static void bind(SqliteStatement &s, int i, const QDateTime &v);
  static QDateTime read(const SqliteStatement &s, int c);
};
template <> struct SqlValue<QList<QString>> {
  static void bind(SqliteStatement &s, int i, const QList<QString> &v);
  static QList<QString> read(const SqliteStatement &s, int c);
};
template <std::size_t N> struct SqlValue<char[N]> {
  static void bind(SqliteStatement &s, int i, const char (&v)[N]) {
    s.bindText(i, QString::fromUtf8(v));
  }
};
template <typename T> struct SqlValue<std::optional<T>> {
  static void bind(SqliteStatement &s, int i, const std::optional<T> &v) {
    if (v)
      SqlValue<T>::bind(s, i, *v);
    else
      s.bindNull(i);
  }
  static std::optional<T> read(const SqliteStatement &s, int c) {
    if (s.isNull(c))
      return std::nullopt;
    return SqlValue<T>::read(s, c);
  }
};

// Converters used outside statements (for example in tests that inspect raw rows).
std::int64_t storedMillis(const QDateTime &value);
QDateTime dateFromStoredMillis(std::int64_t millis);

} // namespace quorvane
