#pragma once

#include <QString>

namespace quorvane {

// An exclusive hold on one library store for the life of the object: an flock on the file
// "Library.store.lock" beside the store. The kernel drops it when the process ends, however it
// ends, so a crashed run never leaves the library locked. The holder writes into the file where
// a later start can reach it, so that start can hand over instead of opening the store again.
class LibraryLock {
public:
  static inline const QString fileSuffix = QStringLiteral(".lock");

  // Tries once and never waits.
  explicit LibraryLock(const QString &storePath);
  ~LibraryLock();
  LibraryLock(const LibraryLock &) = delete;
  LibraryLock &operator=(const LibraryLock &) = delete;

  // This object holds the library.
  bool isHeld() const { return held_; }
  // Another process holds it.
  bool isBusy() const { return busy_; }
  // The lock file could not be opened (a read-only folder): neither held nor busy.
  QString problem() const { return problem_; }

  QString lockPath() const { return path_; }
  // Where the holder can be reached; empty when it did not say (or nobody holds the library).
  QString holderAddress() const;
  // Records this holder's address (a local socket name) and process id; holder only.
  void setAddress(const QString &address);

private:
  QString path_;
  int fd_ = -1;
  bool held_ = false;
  bool busy_ = false;
  QString problem_;
};

} // namespace quorvane
