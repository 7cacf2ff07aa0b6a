#include "LibraryStore.h"

#include "FileHasher.h"
#include "FileOperations.h"
#include "FileSystemError.h"
#include "LibraryError.h"
#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/Uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

namespace quorvane {

YearMonth localYearMonth(const QDateTime &date) {
  if (!date.isValid())
    return {};
  const QDate local = date.toLocalTime().date();
  if (!local.isValid())
    return {};
  return {local.year(), local.month()};
}

QString LibraryStore::defaultRoot() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty())
    throw FileSystemError(FileSystemError::Action::findDataFolder, QString(), QString());
  const QString root = QDir(base).filePath(BrandConfig::productName);
  FileOperations::makeFolder(root);
  return root;
}

QString LibraryStore::absoluteURL(const QString &relative) const {
  return QDir::cleanPath(rootURL + QLatin1Char('/') + relative);
}

std::optional<QString> LibraryStore::resolveInside(const QString &relative) const {
  if (rootURL.isEmpty() || relative.isEmpty() || QDir::isAbsolutePath(relative) ||
      relative.contains(QChar(0)))
    return std::nullopt;
  const QString cleanRoot = QDir::cleanPath(QFileInfo(rootURL).absoluteFilePath());
  const QString path = QDir::cleanPath(cleanRoot + QLatin1Char('/') + relative);
  if (!path.startsWith(cleanRoot + QLatin1Char('/')))
    return std::nullopt;
  // A link inside the library must not lead out of it: compare the real folders.
  const QString realRoot = QFileInfo(cleanRoot).canonicalFilePath();
  const QString realParent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
  if (!realRoot.isEmpty() && !realParent.isEmpty() && realParent != realRoot &&
      !realParent.startsWith(realRoot + QLatin1Char('/')))
    return std::nullopt;
  const QString realFile = QFileInfo(path).canonicalFilePath();
  if (!realRoot.isEmpty() && !realFile.isEmpty() &&
      !realFile.startsWith(realRoot + QLatin1Char('/')))
    return std::nullopt;
  return path;
}

bool LibraryStore::fileExists(const QString &relative) const {
  return FileOperations::itemExists(absoluteURL(relative));
}

QString LibraryStore::originalDestination(const QUuid &id, const QDateTime &captureDate,
                                          const QString &fileType) const {
  const YearMonth ym = localYearMonth(captureDate);
  return QString::asprintf("Originals/%04d/%02d/", ym.year, ym.month) + uuidString(id) +
         QLatin1Char('.') + fileType;
}

QString LibraryStore::thumbnailDestination(const QUuid &id) const {
  return QStringLiteral("Thumbnails/") + uuidString(id) + QStringLiteral(".jpg");
}

void LibraryStore::copyInVerified(const QString &source, const QString &relative,
                                  const QString &expectedHash) const {
  const QString destination = absoluteURL(relative);
  if (FileOperations::itemExists(destination))
    throw LibraryError::destinationExists(relative);
  FileOperations::makeFolder(QFileInfo(destination).path());
  try {
    // Never replaces: a file that appeared meanwhile is reported like one found up front.
    FileOperations::copyToNewFile(source, destination, false);
  } catch (const FileSystemError &error) {
    if (error.code() == EEXIST && error.path() == destination)
      throw LibraryError::destinationExists(relative);
    throw;
  }
  if (FileHasher::sha256(destination) != expectedHash) {
    QFile::remove(destination);
    throw LibraryError::copyVerificationFailed(QFileInfo(source).fileName());
  }
}

void LibraryStore::deleteFiles(const std::optional<QString> &managedRelPath,
                               const std::optional<QString> &thumbnailRelPath) const noexcept {
  for (const auto &relative : {managedRelPath, thumbnailRelPath}) {
    if (!relative || relative->isEmpty())
      continue;
    const std::optional<QString> path = resolveInside(*relative);
    if (!path) {
      qCWarning(logActions, "Refusing to remove a file outside the library: %s",
                qUtf8Printable(*relative));
      continue;
    }
    QFile::remove(*path);
  }
}

} // namespace quorvane
