#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// How the import's parts compare and name folders.
namespace quorvane::ImportPaths {

// The absolute path without "." and ".." steps or a trailing separator, so that two spellings
// of one folder compare equal.
inline QString clean(const QString &path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The folder's own name as the user knows it; the whole path when it has none ("/").
inline QString lastComponent(const QString &path) {
  const QString clean = QDir::cleanPath(path);
  const QString name = QFileInfo(clean).fileName();
  return name.isEmpty() ? clean : name;
}

} // namespace quorvane::ImportPaths
