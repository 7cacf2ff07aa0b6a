#include "StoreError.h"

#include <sqlite3.h>

namespace quorvane {

namespace {

QString heading(StoreError::Kind kind) {
  using Kind = StoreError::Kind;
  switch (kind) {
  case Kind::openFailed:
    return StoreError::tr("The library store could not be opened");
  case Kind::versionMismatch:
    return StoreError::tr("The library store has an unsupported format");
  case Kind::constraint:
    return StoreError::tr("The library store refused a change");
  case Kind::notFound:
    return StoreError::tr("The record no longer exists");
  case Kind::invalidInput:
    return StoreError::tr("The value cannot be stored");
  case Kind::encoding:
    return StoreError::tr("The value could not be encoded");
  case Kind::queryFailed:
    return StoreError::tr("The library store failed");
  }
  return StoreError::tr("The library store failed");
}

// The reason of a code a user can meet; empty for the others (a fault of ours or SQLite's).
QString knownReason(int code) {
  switch (code & 0xff) {
  case SQLITE_BUSY:
  case SQLITE_LOCKED:
    return StoreError::tr("another program is using the library");
  case SQLITE_FULL:
    return StoreError::tr("the disk is full");
  case SQLITE_READONLY:
    return StoreError::tr("the library can only be read, not changed");
  case SQLITE_PERM:
  case SQLITE_AUTH:
    return StoreError::tr("permission was denied");
  case SQLITE_IOERR:
    return StoreError::tr("the disk could not be read or written");
  case SQLITE_CORRUPT:
  case SQLITE_NOTADB:
    return StoreError::tr("the library file is damaged or is not a library");
  case SQLITE_CANTOPEN:
    return StoreError::tr("the file or its folder cannot be reached");
  case SQLITE_CONSTRAINT:
    return StoreError::tr("the change would break one of the library's rules");
  case SQLITE_NOMEM:
    return StoreError::tr("there is not enough memory");
  case SQLITE_TOOBIG:
    return StoreError::tr("a value is too large to store");
  default:
    return {};
  }
}

} // namespace

QString StoreError::reasonFor(int sqliteCode) {
  const QString known = knownReason(sqliteCode);
  return known.isEmpty() ? tr("the database reported an error") : known;
}

QString StoreError::describe(Kind kind, const QString &detail, int sqliteCode) {
  const QString what = heading(kind);
  if (sqliteCode != 0) {
    const QString known = knownReason(sqliteCode);
    if (known.isEmpty() && !detail.isEmpty())
      //: %1 is what failed, %2 the database's own words (in English)
      return tr("%1. The database said: %2").arg(what, detail);
    //: %1 is what failed, %2 why
    return tr("%1: %2.").arg(what, known.isEmpty() ? reasonFor(sqliteCode) : known);
  }
  if (detail.isEmpty())
    return what + QLatin1Char('.');
  return tr("%1: %2.").arg(what, detail);
}

} // namespace quorvane
