#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace quorvane::test {

// Root reads every file, so tests of unreadable files drop to "nobody" for their duration
// (all threads follow). Directories on the way must be searchable by others.
class AsUnprivilegedUser {
public:
  AsUnprivilegedUser() {
    if (::geteuid() == 0) {
      active_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
  }
  ~AsUnprivilegedUser() {
    if (active_) {
      [[maybe_unused]] const int a = ::seteuid(0);
      [[maybe_unused]] const int b = ::setegid(0);
    }
  }
  AsUnprivilegedUser(const AsUnprivilegedUser &) = delete;
  AsUnprivilegedUser &operator=(const AsUnprivilegedUser &) = delete;

private:
  bool active_ = false;
};

inline bool writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return false;
  return file.write(bytes) == bytes.size();
}

// Sets the file's access and modification times that many seconds into the past.
inline bool setModified(const QString &path, qint64 secondsAgo) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const timespec then{now.tv_sec - secondsAgo, now.tv_nsec};
  const timespec times[2] = {then, then};
  return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Birth time (else modification time) in ms, as the watcher reads it.
inline std::optional<qint64> createdMs(const QString &path) {
  struct statx st {};
  if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BTIME | STATX_MTIME, &st) !=
      0)
    return std::nullopt;
  const statx_timestamp &t = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime;
  return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// When the file arrived where it is (status change, else birth), in ms, as the watcher's
// start rule reads it.
inline std::optional<qint64> arrivedMs(const QString &path) {
  struct statx st {};
  if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BTIME | STATX_CTIME, &st) !=
      0)
    return std::nullopt;
  auto ms = [](const statx_timestamp &t) {
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
  };
  qint64 arrived = ms(st.stx_ctime);
  if (st.stx_mask & STATX_BTIME)
    arrived = std::max(arrived, ms(st.stx_btime));
  return arrived;
}

} // namespace quorvane::test
