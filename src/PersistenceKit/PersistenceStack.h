#pragma once

#include "Sqlite.h"
#include "StoreError.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>

namespace quorvane {

// Owns the one SQLite connection of the library store. Main thread only.
//
// Writes go through transaction(): the outermost call is BEGIN IMMEDIATE ... COMMIT, a nested
// call is a SAVEPOINT inside it; any exception rolls back that level and propagates, so a
// failed operation leaves nothing half-written and nothing pending for a later write.
// After each outermost commit changed() is emitted once per event-loop turn.
class PersistenceStack : public QObject {
  Q_OBJECT
public:
  static inline const QString storeFileName = QStringLiteral("Library.store");

  // inMemory: a private in-memory store (storePath and the default location are ignored).
  // Otherwise the store at storePath, or at defaultStoreURL() when none is given.
  // Throws StoreError: openFailed (file or folder), versionMismatch (another schema version or
  // not a library store). A file that fails to open is left exactly as it was.
  explicit PersistenceStack(bool inMemory = false,
                            const std::optional<QString> &storePath = std::nullopt,
                            QObject *parent = nullptr);
  ~PersistenceStack() override;

  // GenericDataLocation/Quorvane/Library.store; creates the product folder when missing.
  // Throws StoreError(openFailed) when the folder cannot be created.
  static QString defaultStoreURL();

  bool isInMemory() const { return inMemory_; }
  QString storePath() const { return storePath_; } // empty when in memory
  // True when this open found no library in the file (missing, empty) and made a new one.
  bool createdAfresh() const { return createdAfresh_; }
  // True when this open checked the whole file; false when it was checked as it was closed
  // last and is unchanged since (or is new or in memory).
  bool checkedAtOpen() const { return checkedAtOpen_; }

  // A connection of its own to the store file at storePath, for long reads on another thread
  // (the store's journal lets it read while the main connection writes); it cannot write.
  // Throws StoreError(openFailed), also when the file is gone.
  static SqliteDatabase openReader(const QString &storePath);

  // The connection, for reads and for writes made inside transaction() (a write outside one
  // would commit on its own and announce no change).
  SqliteDatabase &database();

  // Runs fn inside a transaction and returns its result; see the class comment.
  template <typename F> auto transaction(F &&fn) -> std::invoke_result_t<F &> {
    Scope scope(*this);
    if constexpr (std::is_void_v<std::invoke_result_t<F &>>) {
      fn();
      scope.commit();
    } else {
      auto result = fn();
      scope.commit();
      return result;
    }
  }

  bool inTransaction() const { return depth_ > 0; }

  // Goes up whenever this connection has changed rows that views of the library read: items,
  // their text, organisation, jobs. Writes to the app's own bookkeeping (watched folders'
  // scan marks, settings records such as the import queue) leave it as it is, so a view that
  // compares it does not query again after the watcher noted its scan.
  std::int64_t contentVersion();

signals:
  // Something was committed; coalesced to one emission per event-loop turn.
  void changed();

private:
  class Scope {
  public:
    explicit Scope(PersistenceStack &stack);
    ~Scope();
    void commit();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

  private:
    PersistenceStack &stack_;
    int level_;
    bool done_ = false;
  };

  void open();
  void checkThread() const;
  void noteCommit();

  bool inMemory_;
  QString storePath_;
  std::unique_ptr<SqliteDatabase> db_;
  int depth_ = 0;
  bool changePending_ = false;
  bool createdAfresh_ = false;
  bool checkedAtOpen_ = false;
  // Counted by the connection's update hook since the last contentVersion().
  bool contentRowsChanged_ = false;
  std::int64_t bookkeepingRows_ = 0;
  std::int64_t countedBookkeepingRows_ = 0;
  std::int64_t countedTotalChanges_ = 0;
  std::int64_t contentVersion_ = 0;
};

} // namespace quorvane
