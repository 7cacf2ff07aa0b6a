#include "FileOperations.h"

#include "FileHasher.h"
#include "FileSystemError.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::FileOperations {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0)
      ::close(fd);
  }
};

bool writeAll(int fd, const char *data, ssize_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

} // namespace

bool itemExists(const QString &path) noexcept {
  struct stat info;
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

void makeFolder(const QString &path) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()),
                                      error);
  if (error)
    throw FileSystemError(FileSystemError::Action::createFolder, path,
                          QString::fromStdString(error.message()), error.value());
}

void copyToNewFile(const QString &source, const QString &destination, bool durable) {
  const QByteArray from = QFile::encodeName(source);
  const QByteArray to = QFile::encodeName(destination);

  Fd in;
  in.fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0)
    throw FileSystemError::fromErrno(FileSystemError::Action::open, source, errno);
  struct stat info;
  if (::fstat(in.fd, &info) != 0)
    throw FileSystemError::fromErrno(FileSystemError::Action::read, source, errno);
  if (!S_ISREG(info.st_mode))
    throw FileSystemError(FileSystemError::Action::copy, source,
                          FileSystemError::notARegularFile());

  Fd out;
  out.fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
  if (out.fd < 0)
    throw FileSystemError::fromErrno(FileSystemError::Action::create, destination, errno);

  auto fail = [&](FileSystemError::Action action, const QString &path, int code) {
    ::close(out.fd);
    out.fd = -1;
    ::unlink(to.constData());
    return FileSystemError::fromErrno(action, path, code);
  };

  QByteArray buffer(FileHasher::readChunkSize, Qt::Uninitialized);
  for (;;) {
    const ssize_t count = ::read(in.fd, buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR)
        continue;
      throw fail(FileSystemError::Action::read, source, errno);
    }
    if (count == 0)
      break;
    if (!writeAll(out.fd, buffer.constData(), count))
      throw fail(FileSystemError::Action::write, destination, errno);
  }
  if (durable && ::fsync(out.fd) != 0)
    throw fail(FileSystemError::Action::write, destination, errno);
  const int fd = out.fd;
  out.fd = -1;
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(to.constData());
    throw FileSystemError::fromErrno(FileSystemError::Action::write, destination, code);
  }
}

int renameNoReplace(const QString &source, const QString &destination) noexcept {
  const int result = ::renameat2(AT_FDCWD, QFile::encodeName(source).constData(), AT_FDCWD,
                                 QFile::encodeName(destination).constData(), RENAME_NOREPLACE);
  return result == 0 ? 0 : errno;
}

} // namespace quorvane::FileOperations
