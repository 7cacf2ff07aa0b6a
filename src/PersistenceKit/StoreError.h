#pragma once

#include "QuorvaneCore/Error.h"

#include <QCoreApplication>
#include <QString>

namespace quorvane {

// The one error of the library store. Every repository operation that fails throws it after
// its transaction was rolled back, so a caller never sees a half-written change.
//
// Its message is made of translated sentences only: what failed (from the kind) and why (from
// the SQLite result code, or the sentence our code gave). SQLite's own English goes to the log
// and stays in detail(); it reaches the message only when no reason of ours says what failed.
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

  // With an SQLite result code, `detail` is SQLite's own text; without one, it is a translated
  // sentence (or a path or an id) of ours, shown after what failed.
  StoreError(Kind kind, const QString &detail, int sqliteCode = 0)
      : Error(describe(kind, detail, sqliteCode)), kind_(kind), detail_(detail),
        sqliteCode_(sqliteCode) {}

  Kind kind() const noexcept { return kind_; }
  const QString &detail() const noexcept { return detail_; }
  // The extended SQLite result code, 0 when the failure did not come from SQLite.
  int sqliteCode() const noexcept { return sqliteCode_; }
  // Another connection holds the store's write lock (SQLITE_BUSY and its extended codes): the
  // same change may well be taken a moment later.
  bool isBusy() const noexcept { return (sqliteCode_ & 0xff) == 5; }

  // Why an SQLite call failed, in the user's language: a reason for each code a user can meet
  // (busy, disk full, read-only, ...), a general one for the rest.
  static QString reasonFor(int sqliteCode);

private:
  static QString describe(Kind kind, const QString &detail, int sqliteCode);

  Kind kind_;
  QString detail_;
  int sqliteCode_;
};

} // namespace quorvane
