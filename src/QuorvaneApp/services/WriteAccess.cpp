#include "QuorvaneApp/services/WriteAccess.h"

#include "QuorvaneCore/BrandConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace quorvane::WriteAccess {

namespace {

// access() answers for this process, read-only mounts included (where even root is refused).
bool writable(const QString &path) {
  return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

} // namespace

std::optional<QString> problem(const QString &storePath, const QString &libraryRoot) {
  if (!storePath.isEmpty()) {
    const QFileInfo store(storePath);
    if (store.exists() && !writable(storePath))
      return QCoreApplication::translate("WriteAccess", "the library store %1 is read-only")
          .arg(storePath);
    // Left read-only by a run against a read-only store, and not repairable at open (another
    // owner): every write would fail with "attempt to write a readonly database".
    const QString journal = storePath + QStringLiteral("-wal");
    if (QFileInfo::exists(journal) && !writable(journal))
      return QCoreApplication::translate("WriteAccess",
                                         "the library store's journal %1 is read-only; make it "
                                         "writable (do not delete it: it may hold recent changes)")
          .arg(journal);
    const QString shared = storePath + QStringLiteral("-shm");
    if (QFileInfo::exists(shared) && !writable(shared))
      return QCoreApplication::translate("WriteAccess",
                                         "the library store's shared-memory file %1 is read-only; "
                                         "quit %2, delete that file (it is made again) and start "
                                         "%2 again")
          .arg(shared, BrandConfig::productName);
    if (!writable(store.absolutePath()))
      return QCoreApplication::translate("WriteAccess",
                                         "the folder of the library store, %1, is read-only")
          .arg(store.absolutePath());
  }
  if (!libraryRoot.isEmpty() && !writable(libraryRoot))
    return QCoreApplication::translate("WriteAccess", "the library folder %1 is read-only")
        .arg(libraryRoot);
  return std::nullopt;
}

} // namespace quorvane::WriteAccess
