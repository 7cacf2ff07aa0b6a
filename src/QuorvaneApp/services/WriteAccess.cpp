#include "QuorvaneApp/services/WriteAccess.h"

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
      return QStringLiteral("the library store %1 is read-only").arg(storePath);
    if (!writable(store.absolutePath()))
      return QStringLiteral("the folder of the library store, %1, is read-only")
          .arg(store.absolutePath());
  }
  if (!libraryRoot.isEmpty() && !writable(libraryRoot))
    return QStringLiteral("the library folder %1 is read-only").arg(libraryRoot);
  return std::nullopt;
}

} // namespace quorvane::WriteAccess
