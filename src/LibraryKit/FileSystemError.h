#pragma once

#include "QuorvaneCore/Error.h"

#include <QCoreApplication>
#include <QString>

namespace quorvane {

// A failure of the file system (open, read, create, copy, move), carrying the path it concerns
// and the system's own reason. Its message reaches the user as the reason of a failed import,
// one whole sentence per action so that a translation can order its parts.
class FileSystemError : public Error {
  Q_DECLARE_TR_FUNCTIONS(FileSystemError)

public:
  // What was being done to the path.
  enum class Action { open, read, write, create, createFolder, copy, findDataFolder };

  FileSystemError(Action action, const QString &path, const QString &reason, int code = 0);

  // Builds the error from errno.
  static FileSystemError fromErrno(Action action, const QString &path, int errnoValue);

  // Reasons of ours, beside the system's.
  static QString notARegularFile() { return tr("It isn't a regular file"); }
  static QString copyDiffers() { return tr("The copy differs from the original"); }
  static QString folderNotMade() { return tr("The folder could not be made"); }
  static QString endedEarly() { return tr("The file ends sooner than it did"); }

  Action action() const noexcept { return action_; }
  const QString &path() const noexcept { return path_; }
  const QString &reason() const noexcept { return reason_; }
  int code() const noexcept { return code_; }

private:
  static QString describe(Action action, const QString &path, const QString &reason);

  Action action_;
  QString path_;
  QString reason_;
  int code_ = 0;
};

} // namespace quorvane
