#include "Sqlite.h"

#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/Uuid.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

namespace quorvane {

namespace {

StoreError::Kind kindFor(int code) {
  switch (code & 0xff) {
  case SQLITE_CONSTRAINT:
    return StoreError::Kind::constraint;
  case SQLITE_NOTADB:
  case SQLITE_CANTOPEN:
    return StoreError::Kind::openFailed;
  default:
    return StoreError::Kind::queryFailed;
  }
}

} // namespace

// ---- database ----------------------------------------------------------------------------

SqliteDatabase::SqliteDatabase(const QString &path, bool create) {
  const QByteArray utf8 = path.toUtf8();
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(utf8.constData(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    const QString detail =
        db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("no memory");
    sqlite3_close(db_);
    db_ = nullptr;
    // SQLite's words are for the log; the error says why in the user's language.
    qCWarning(logPersistence).noquote() << "Couldn't open" << path << ':' << detail;
    throw StoreError(StoreError::Kind::openFailed, path + QStringLiteral(": ") + detail, rc);
  }
  sqlite3_extended_result_codes(db_, 1);
}

SqliteDatabase::~SqliteDatabase() {
  clearCache();
  if (db_)
    sqlite3_close_v2(db_);
}

SqliteDatabase::SqliteDatabase(SqliteDatabase &&other) noexcept
    : db_(std::exchange(other.db_, nullptr)), cache_(std::exchange(other.cache_, {})) {}

SqliteDatabase &SqliteDatabase::operator=(SqliteDatabase &&other) noexcept {
  if (this != &other) {
    clearCache();
    if (db_)
      sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::exchange(other.cache_, {});
  }
  return *this;
}

namespace {
constexpr qsizetype kStatementCacheSize = 128;
}

sqlite3_stmt *SqliteDatabase::takeCached(const QString &sql) {
  const auto it = cache_.find(sql);
  if (it == cache_.end())
    return nullptr;
  sqlite3_stmt *statement = it.value();
  cache_.erase(it);
  return statement;
}

void SqliteDatabase::giveBack(const QString &sql, sqlite3_stmt *statement) {
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (cache_.size() >= kStatementCacheSize)
    sqlite3_finalize(statement);
  else
    cache_.insert(sql, statement);
}

void SqliteDatabase::clearCache() {
  for (sqlite3_stmt *statement : std::as_const(cache_))
    sqlite3_finalize(statement);
  cache_.clear();
}

void SqliteDatabase::exec(const QString &sql) {
  char *message = nullptr;
  const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    const QString detail = message ? QString::fromUtf8(message) : QString();
    sqlite3_free(message);
    qCInfo(logPersistence).noquote()
        << "Statement failed:" << detail << '(' << sql.simplified().left(120) << ')';
    throw StoreError(kindFor(rc), detail, sqlite3_extended_errcode(db_));
  }
}

SqliteStatement SqliteDatabase::prepare(const QString &sql) {
  return SqliteStatement(*this, sql);
}

std::int64_t SqliteDatabase::changes() const noexcept {
  return sqlite3_changes64(db_);
}

bool SqliteDatabase::inTransaction() const noexcept {
  return sqlite3_get_autocommit(db_) == 0;
}

void SqliteDatabase::raise(int code, const QString &context) const {
  const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
  const int extended = sqlite3_extended_errcode(db_);
  // SQLite's words and the statement are for the log; the error says why in the user's
  // language.
  if (context.isEmpty())
    qCInfo(logPersistence).noquote() << "Statement failed:" << message;
  else
    qCInfo(logPersistence).noquote() << "Statement failed:" << message << '(' << context << ')';
  throw StoreError(kindFor(code), message, extended ? extended : code);
}

// ---- statement ---------------------------------------------------------------------------

SqliteStatement::SqliteStatement(SqliteDatabase &db, const QString &sql) : db_(&db), sql_(sql) {
  stmt_ = db.takeCached(sql);
  if (stmt_)
    return;
  const QByteArray utf8 = sql.toUtf8();
  const int rc = sqlite3_prepare_v2(db.handle(), utf8.constData(), static_cast<int>(utf8.size()),
                                    &stmt_, nullptr);
  if (rc != SQLITE_OK)
    db.raise(rc, sql);
}

SqliteStatement::~SqliteStatement() {
  if (stmt_)
    db_->giveBack(sql_, stmt_);
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), sql_(std::move(other.sql_)) {}

void SqliteStatement::bindNull(int index) {
  sqlite3_bind_null(stmt_, index);
}

void SqliteStatement::bindInt64(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(value));
}

void SqliteStatement::bindDouble(int index, double value) {
  sqlite3_bind_double(stmt_, index, value);
}

void SqliteStatement::bindText(int index, const QString &value) {
  const QByteArray utf8 = value.toUtf8();
  sqlite3_bind_text64(stmt_, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                      SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SqliteStatement::bindBlob(int index, const QByteArray &value) {
  // A null data pointer would bind NULL; an empty byte string must stay an empty BLOB.
  static const char empty = 0;
  const char *data = value.isEmpty() ? &empty : value.constData();
  sqlite3_bind_blob64(stmt_, index, data, static_cast<sqlite3_uint64>(value.size()),
                      SQLITE_TRANSIENT);
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW)
    return true;
  if (rc == SQLITE_DONE)
    return false;
  sqlite3_reset(stmt_);
  db_->raise(rc, sql_.simplified().left(120));
}

void SqliteStatement::run() {
  while (step()) {
  }
}

void SqliteStatement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool SqliteStatement::isNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::int64(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

double SqliteStatement::real(int column) const {
  return sqlite3_column_double(stmt_, column);
}

QString SqliteStatement::text(int column) const {
  const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  return data ? QString::fromUtf8(data, size) : QString();
}

QByteArray SqliteStatement::blob(int column) const {
  const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  return data ? QByteArray(data, size) : QByteArray();
}

// ---- conversions -------------------------------------------------------------------------

std::int64_t storedMillis(const QDateTime &value) {
  return value.toMSecsSinceEpoch();
}

QDateTime dateFromStoredMillis(std::int64_t millis) {
  // Qt::UTC, not a QTimeZone: building a time zone per value is slow in Qt 6.4.
  return QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC);
}

void SqlValue<QUuid>::bind(SqliteStatement &s, int i, const QUuid &v) {
  if (v.isNull())
    s.bindNull(i);
  else
    s.bindText(i, uuidString(v));
}

QUuid SqlValue<QUuid>::read(const SqliteStatement &s, int c) {
  return parseUuid(s.text(c)).value_or(QUuid());
}

void SqlValue<QDateTime>::bind(SqliteStatement &s, int i, const QDateTime &v) {
  if (v.isValid())
    s.bindInt64(i, storedMillis(v));
  else
    s.bindNull(i);
}

QDateTime SqlValue<QDateTime>::read(const SqliteStatement &s, int c) {
  return s.isNull(c) ? QDateTime() : dateFromStoredMillis(s.int64(c));
}

void SqlValue<QList<QString>>::bind(SqliteStatement &s, int i, const QList<QString> &v) {
  s.bindText(i, QString::fromUtf8(
                    QJsonDocument(QJsonArray::fromStringList(v)).toJson(QJsonDocument::Compact)));
}

QList<QString> SqlValue<QList<QString>>::read(const SqliteStatement &s, int c) {
  QList<QString> out;
  const QJsonDocument doc = QJsonDocument::fromJson(s.text(c).toUtf8());
  for (const QJsonValue &value : doc.array())
    out.append(value.toString());
  return out;
}

} // namespace quorvane
