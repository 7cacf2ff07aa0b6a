#include "LibraryLock.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvane {

LibraryLock::LibraryLock(const QString &storePath) : path_(storePath + fileSuffix) {
  const QByteArray name = QFile::encodeName(path_);
  fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    problem_ = QString::fromLocal8Bit(std::strerror(errno));
    return;
  }
  int rc;
  do
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    held_ = true;
  } else if (errno == EWOULDBLOCK) {
    busy_ = true;
  } else {
    problem_ = QString::fromLocal8Bit(std::strerror(errno));
  }
}

LibraryLock::~LibraryLock() {
  if (fd_ >= 0)
    ::close(fd_); // drops the lock; the file stays for the next holder
}

QString LibraryLock::holderAddress() const {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  // "pid\naddress\n"; a holder that died before writing leaves nothing useful.
  const QStringList lines = QString::fromUtf8(file.read(4096)).split(QLatin1Char('\n'));
  return lines.size() >= 2 ? lines.at(1).trimmed() : QString();
}

void LibraryLock::setAddress(const QString &address) {
  if (!held_)
    return;
  const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n' + address.toUtf8() + '\n';
  if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, text.constData(), size_t(text.size()), 0) < 0)
    return; // nobody can hand over to us; a second start then says the library is in use
  ::fsync(fd_);
}

} // namespace quorvane
