#include "PersistenceKit/JournalSync.h"

#include <QFileInfo>
#include <QPromise>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace quorvane {

namespace {

// False when there is no such file: a journal removed by the store's last close was written
// into the store file, and synced, first.
bool syncFile(const QString &path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT)
      return false;
    throw JournalSyncError(StoreError::Kind::queryFailed,
                           QString::fromLocal8Bit(std::strerror(errno)));
  }
  const int rc = ::fdatasync(fd);
  const int error = errno;
  ::close(fd);
  if (rc != 0)
    throw JournalSyncError(StoreError::Kind::queryFailed,
                           QString::fromLocal8Bit(std::strerror(error)));
  return true;
}

} // namespace

std::optional<QString> journalSyncFailure(const std::exception_ptr &failure) {
  if (!failure)
    return std::nullopt;
  try {
    std::rethrow_exception(failure);
  } catch (const JournalSyncError &error) {
    return error.message();
  } catch (...) {
  }
  return std::nullopt;
}

JournalSync::JournalSync(const QString &storePath) {
  if (!storePath.isEmpty()) {
    journalPath_ = storePath + QStringLiteral("-wal");
    folderPath_ = QFileInfo(storePath).absolutePath();
  }
  thread_.setMaxThreadCount(1); // one at a time, in order
  thread_.setExpiryTimeout(5000);
}

JournalSync::~JournalSync() {
  thread_.waitForDone();
}

QFuture<void> JournalSync::sync() {
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> future = promise->future();
  promise->start();
  if (journalPath_.isEmpty()) {
    promise->finish();
    return future;
  }
  thread_.start([this, promise] {
    try {
      // The journal's entry in its folder, once: a journal made since the store opened.
      if (syncFile(journalPath_) && !std::exchange(folderSynced_, true))
        syncFile(folderPath_);
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}

} // namespace quorvane
