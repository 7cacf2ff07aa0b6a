#pragma once

#include "QuorvaneCore/Error.h"

#include <QByteArray>
#include <QString>

namespace quorvane {

// Raised when a folder cannot be bookmarked or a bookmark cannot be resolved.
class FolderBookmarkError : public Error {
public:
  using Error::Error;
};

// A stored reference to a folder the user chose: its absolute path plus the device and inode
// it had, so that a folder replaced by another one at the same path can be told apart.
namespace FolderBookmarks {

struct ResolvedFolder {
  QString url;          // absolute path of the folder
  bool isStale = false; // the folder at that path is not the one bookmarked: bookmark again
};

// Throws FolderBookmarkError when the path is not an existing directory.
QByteArray makeBookmark(const QString &folderPath);

// Throws FolderBookmarkError when the data is malformed or no directory exists at its path.
ResolvedFolder resolve(const QByteArray &bookmarkData);

} // namespace FolderBookmarks
} // namespace quorvane
