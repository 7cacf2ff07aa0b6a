#pragma once

#include "Sqlite.h"
#include "StoreError.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace quorvane {

class StoreFileCheck;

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
  //
  // FileCheck::Deferred: a file that needs its whole-file check opens without it (a file that is
  // not in WAL mode is checked at once, as the switch would write to it). The check runs on
  // its own thread from startFileCheck(), and a commit that changes anything waits for its
  // verdict first, running it then if nobody started it: a damaged file is never written to.
  // Once found damaged, fileDamaged() is emitted and every such commit fails.
  enum class FileCheck { AtOpen, Deferred };
  explicit PersistenceStack(bool inMemory = false,
                            const std::optional<QString> &storePath = std::nullopt,
                            QObject *parent = nullptr, FileCheck fileCheck = FileCheck::AtOpen);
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
  // A deferred check still owed (FileCheck::Deferred); starting it again does nothing.
  bool fileCheckPending() const { return fileCheck_ != nullptr; }
  void startFileCheck();
  // The reason a deferred check gave, once it found the file damaged.
  std::optional<QString> damage() const { return damage_; }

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

  // The same, but its commit does not wait for the disk: it reaches it with the next commit
  // that does (every other one), or is lost with a power cut before that. Only for a record
  // whose loss leaves nothing wrong that a later commit removes files on, such as where a file
  // was moved to. Inside another transaction it is part of that one.
  template <typename F> auto transactionSyncedLater(F &&fn) -> std::invoke_result_t<F &> {
    const bool outermost = depth_ == 0;
    if (outermost)
      setSyncedCommits(false);
    struct Restore {
      PersistenceStack &stack;
      bool outermost;
      ~Restore() {
        if (outermost)
          stack.setSyncedCommits(true);
      }
    } restore{*this, outermost};
    return transaction(std::forward<F>(fn));
  }

  bool inTransaction() const { return depth_ > 0; }

  // How long a write waits for another connection's write lock (another program holding the
  // store) before it fails as busy (StoreError::isBusy()).
  static constexpr std::chrono::milliseconds busyWait{5000};
  // Changes that wait for the writes that follow, until changed again; busyWait at open.
  void setBusyWait(std::chrono::milliseconds wait);
  std::chrono::milliseconds currentBusyWait() const { return currentBusyWait_; }

  // Goes up whenever this connection has changed rows that views of the library read: items,
  // their text, organisation, jobs. Writes to the app's own bookkeeping (watched folders'
  // scan marks, settings records such as the import queue) leave it as it is, so a view that
  // compares it does not query again after the watcher noted its scan.
  std::int64_t contentVersion();

  // The rows this connection changed, one entry per row each time, for views that follow the
  // store row by row rather than reading a whole table again: the table, what was done
  // (SQLITE_INSERT, SQLITE_UPDATE or SQLITE_DELETE) and the row's rowid.
  struct RowChange {
    QByteArray table;
    int operation = 0;
    std::int64_t rowid = 0;
  };
  // Where the record of changes stands now.
  std::int64_t changeMark();
  // The changes since the mark, in order; none when that cannot be told: the record keeps the
  // last keptChanges only, and a change the connection's hook does not see (a table emptied at
  // once, rows a trigger or a cascade changed) makes the whole record uncertain up to there.
  std::optional<QList<RowChange>> changesSince(std::int64_t mark);
  static constexpr qsizetype keptChanges = 20000;

signals:
  // Something was committed; coalesced to one emission per event-loop turn.
  void changed();
  // A deferred whole-file check found the file damaged; nothing is written to it from now on.
  void fileDamaged(const QString &reason);
  // The deferred check's verdict is in (sound or damaged): a write no longer waits for it.
  void fileCheckDone();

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

  void open(FileCheck fileCheck);
  void checkThread() const;
  // Whether a commit waits until the disk has it (the store's way) or not.
  void setSyncedCommits(bool synced) noexcept;
  void noteCommit();
  // Before a commit that changes the file: the deferred check's verdict. Throws when damaged.
  void awaitFileCheck();
  void noteFileChecked(const QString &verdict);
  std::int64_t changedRows() const;

  bool inMemory_;
  QString storePath_;
  std::unique_ptr<SqliteDatabase> db_;
  int depth_ = 0;
  std::chrono::milliseconds currentBusyWait_ = busyWait;
  bool changePending_ = false;
  bool createdAfresh_ = false;
  bool checkedAtOpen_ = false;
  std::unique_ptr<StoreFileCheck> fileCheck_;
  std::optional<QString> damage_;
  std::int64_t rowsAtBegin_ = 0; // changedRows() when the outermost transaction began
  // Counted by the connection's update hook since the last contentVersion().
  bool contentRowsChanged_ = false;
  std::int64_t bookkeepingRows_ = 0;
  std::int64_t countedBookkeepingRows_ = 0;
  std::int64_t countedTotalChanges_ = 0;
  std::int64_t contentVersion_ = 0;
  // The record of row changes: journal_ holds those after journalStart_ (a mark); nothing up
  // to unseenUpTo_ can be told row by row.
  void noteUnseenChanges();
  QList<RowChange> journal_;
  std::int64_t journalStart_ = 0;
  std::int64_t unseenUpTo_ = 0;
  std::int64_t hookRows_ = 0;
  std::int64_t journalHookRows_ = 0;
  std::int64_t journalTotalChanges_ = 0;
};

} // namespace quorvane
