#pragma once

#include "QuorvaneCore/Error.h"

#include <QCoreApplication>
#include <QString>

namespace quorvane {

// The one error of the library store. Every repository operation that fails throws it after
// its transaction was rolled back, so a caller never sees a half-written change.
class StoreError : public Error {
  Q_DECLARE_TR_FUNCTIONS(StoreError)

public:
  enum class Kind {
    openFailed,      // the store file or its folder could not be opened or created
    versionMismatch, // the file holds another schema version, or is not a library store
    constraint,      // a uniqueness, foreign-key, NOT NULL or CHECK rule refused the change
    notFound,        // the record an operation was asked to change does not exist
    invalidInput,    // an argument the store cannot accept (for example an empty path)
    encoding,        // a value could not be encoded for storage
    queryFailed,     // any other SQLite failure
  };

  StoreError(Kind kind, const QString &detail, int sqliteCode = 0)
      : Error(describe(kind, detail)), kind_(kind), detail_(detail), sqliteCode_(sqliteCode) {}

  Kind kind() const noexcept { return kind_; }
  const QString &detail() const noexcept { return detail_; }
  // The extended SQLite result code, 0 when the failure did not come from SQLite.
  int sqliteCode() const noexcept { return sqliteCode_; }
  // Another connection holds the store's write lock (SQLITE_BUSY and its extended codes): the
  // same change may well be taken a moment later.
  bool isBusy() const noexcept { return (sqliteCode_ & 0xff) == 5; }

private:
  static QString describe(Kind kind, const QString &detail) {
    QString head;
    switch (kind) {
    case Kind::openFailed:
      head = tr("The library store could not be opened");
      break;
    case Kind::versionMismatch:
      head = tr("The library store has an unsupported format");
      break;
    case Kind::constraint:
      head = tr("The library store refused a change");
      break;
    case Kind::notFound:
      head = tr("The record no longer exists");
      break;
    case Kind::invalidInput:
      head = tr("The value cannot be stored");
      break;
    case Kind::encoding:
      head = tr("The value could not be encoded");
      break;
    case Kind::queryFailed:
      head = tr("The library store failed");
      break;
    }
    return detail.isEmpty() ? head + QLatin1Char('.') : head + QStringLiteral(": ") + detail;
  }

  Kind kind_;
  QString detail_;
  int sqliteCode_;
};

} // namespace quorvane
