#include "FileSystemError.h"

#include <QFileInfo>

#include <cstring>

namespace quorvane {

QString FileSystemError::describe(Action action, const QString &path, const QString &reason) {
  const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
  // %1 is the file or folder name, %2 the system's reason.
  const bool why = !reason.isEmpty();
  QString text;
  switch (action) {
  case Action::open:
    text = why ? tr("Couldn't open %1: %2.") : tr("Couldn't open %1.");
    break;
  case Action::read:
    text = why ? tr("Couldn't read %1: %2.") : tr("Couldn't read %1.");
    break;
  case Action::write:
    text = why ? tr("Couldn't write %1: %2.") : tr("Couldn't write %1.");
    break;
  case Action::create:
    text = why ? tr("Couldn't create %1: %2.") : tr("Couldn't create %1.");
    break;
  case Action::createFolder:
    text = why ? tr("Couldn't create the folder %1: %2.") : tr("Couldn't create the folder %1.");
    break;
  case Action::copy:
    text = why ? tr("Couldn't copy %1: %2.") : tr("Couldn't copy %1.");
    break;
  case Action::findDataFolder:
    return why ? tr("Couldn't find the application data folder: %1.").arg(reason)
               : tr("Couldn't find the application data folder.");
  }
  return why ? text.arg(name, reason) : text.arg(name);
}

FileSystemError::FileSystemError(Action action, const QString &path, const QString &reason,
                                 int code)
    : Error(describe(action, path, reason)), action_(action), path_(path), reason_(reason),
      code_(code) {}

FileSystemError FileSystemError::fromErrno(Action action, const QString &path, int errnoValue) {
  char buffer[256] = {};
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char *text = strerror_r(errnoValue, buffer, sizeof buffer);
  return FileSystemError(action, path, QString::fromLocal8Bit(text), errnoValue);
}

} // namespace quorvane
