#include "StoreCheckStamp.h"

#include "QuorvaneCore/Log.h"

#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <sqlite3.h>

#include <chrono>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <time.h>

namespace quorvane::StoreCheckStamp {

namespace {

bool statFile(const QString &path, struct stat &info) {
  return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

QByteArray describe(const struct stat &info) {
  const auto time = [](const timespec &t) {
    return QByteArray::number(qint64(t.tv_sec)) + '.' + QByteArray::number(qint64(t.tv_nsec));
  };
  return "1 " + QByteArray::number(quint64(info.st_dev)) + ' ' +
         QByteArray::number(quint64(info.st_ino)) + ' ' + QByteArray::number(qint64(info.st_size)) +
         ' ' + time(info.st_mtim) + ' ' + time(info.st_ctim) + '\n';
}

std::optional<QByteArray> describe(const QString &path) {
  struct stat info {};
  if (!statFile(path, info))
    return std::nullopt;
  return describe(info);
}

bool journalPresent(const QString &storePath) {
  struct stat info {};
  return statFile(storePath + QStringLiteral("-wal"), info) ||
         statFile(storePath + QStringLiteral("-journal"), info);
}

// A write lands with the coarse clock's time; until that clock has passed the file's change
// time, another write could leave the change time as it is. A file system that keeps whole
// seconds only (no fraction) would make that wait too long: no stamp there.
bool laterWritesShow(const QString &storePath) {
  struct stat info {};
  if (!statFile(storePath, info) || info.st_ctim.tv_nsec == 0)
    return false;
  const timespec changed = info.st_ctim;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  for (;;) {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
      return false;
    if (now.tv_sec > changed.tv_sec ||
        (now.tv_sec == changed.tv_sec && now.tv_nsec > changed.tv_nsec))
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The structure check of the file as it stands on disk. Immutable: no journal or lock file is
// made and nothing is written.
bool soundOnDisk(const QString &storePath) {
  const QByteArray uri = "file:" + QUrl::toPercentEncoding(storePath, "/") + "?immutable=1";
  sqlite3 *db = nullptr;
  bool sound = false;
  if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt *check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW)
      sound = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok") == 0;
    sqlite3_finalize(check);
  }
  sqlite3_close(db);
  return sound;
}

} // namespace

QString pathFor(const QString &storePath) {
  return storePath + QStringLiteral("-checked");
}

bool take(const QString &storePath) {
  QFile stamp(pathFor(storePath));
  if (!stamp.open(QIODevice::ReadOnly))
    return false;
  const QByteArray recorded = stamp.read(256);
  stamp.close();
  const bool same = !journalPresent(storePath) && describe(storePath) == recorded;
  stamp.remove();
  return same;
}

void renew(const QString &storePath) {
  QFile::remove(pathFor(storePath));
  if (journalPresent(storePath) || !laterWritesShow(storePath))
    return;
  const std::optional<QByteArray> checked = describe(storePath);
  if (!checked)
    return;
  if (!soundOnDisk(storePath)) {
    qCWarning(logPersistence).noquote()
        << QStringLiteral("%1 did not pass its check at close; the next start checks it again")
               .arg(storePath);
    return;
  }
  // Written only when nothing touched the file during its check.
  if (describe(storePath) != checked || journalPresent(storePath))
    return;
  QSaveFile stamp(pathFor(storePath));
  if (stamp.open(QIODevice::WriteOnly) && stamp.write(*checked) == checked->size())
    stamp.commit();
}

} // namespace quorvane::StoreCheckStamp
