#pragma once

#include "PersistenceKit/StoreError.h"

#include <QFuture>
#include <QString>
#include <QThreadPool>

#include <exception>
#include <optional>

namespace quorvane {

// The journal could not be synced: what was committed is in the store, but may not survive a
// power cut.
class JournalSyncError : public StoreError {
public:
  using StoreError::StoreError;
};

// What a write's answer tells when its commit was made but not synced; nothing for any other.
std::optional<QString> journalSyncFailure(const std::exception_ptr &failure);

// Brings the store's commits to the disk off the thread that made them. A commit made without
// waiting for the disk (PersistenceStack::transactionSyncedLater) is in the store's journal
// file once it returns; a sync of that file makes it as durable as a commit that waited, and the
// window's thread need not sit through it (a sync under load takes up to a tenth of a second).
class JournalSync {
public:
  // The store at `storePath`; empty for a store in memory, which has nothing to sync.
  explicit JournalSync(const QString &storePath);
  // Waits for a sync under way.
  ~JournalSync();
  JournalSync(const JournalSync &) = delete;
  JournalSync &operator=(const JournalSync &) = delete;

  // Finishes once everything committed before the call is on the disk; throws JournalSyncError
  // when the system could not sync it. Syncs finish in the order they were asked.
  QFuture<void> sync();

private:
  QString journalPath_;
  QString folderPath_;
  bool folderSynced_ = false; // only ever read and written on the sync's thread
  QThreadPool thread_;
};

} // namespace quorvane
