#include "VisibleLibraryFolder.h"

#include "FileHasher.h"
#include "FileOperations.h"
#include "FileSystemError.h"
#include "LibraryStore.h"
#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

#include <algorithm>

#include <cerrno>

namespace quorvane {

namespace {

QString standardised(const QString &path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Copies into the first free numbered name from `number` on, proves the copy by its hash and
// only then removes the original. Used when a rename is not possible.
QString copyAway(const QString &source, const QString &folder, const QString &name, int number) {
  for (;; ++number) {
    const QString candidate =
        QDir(folder).filePath(VisibleLibraryFolder::numberedName(name, number));
    try {
      FileOperations::copyToNewFile(source, candidate, true);
    } catch (const FileSystemError &error) {
      if (error.code() == EEXIST && error.path() == candidate)
        continue;
      throw;
    }
    QString copied, original;
    try {
      copied = FileHasher::sha256(candidate);
      original = FileHasher::sha256(source);
    } catch (const FileSystemError &) {
      QFile::remove(candidate);
      throw;
    }
    if (copied != original) {
      QFile::remove(candidate);
      throw FileSystemError(FileSystemError::Action::copy, source, FileSystemError::copyDiffers());
    }
    if (!QFile::remove(source))
      qCWarning(logImport) << "Original left beside its filed copy:" << source;
    return candidate;
  }
}

int firstFreeNumber(const QString &folder, const QString &name, int number) {
  while (FileOperations::itemExists(
      QDir(folder).filePath(VisibleLibraryFolder::numberedName(name, number))))
    ++number;
  return number;
}

} // namespace

QString VisibleLibraryFolder::defaultRoot() {
  QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (desktop.isEmpty())
    desktop = QDir::homePath() + QStringLiteral("/Desktop");
  return QDir(desktop).filePath(BrandConfig::productName);
}

void VisibleLibraryFolder::ensureExists() const {
  FileOperations::makeFolder(rootURL);
}

bool VisibleLibraryFolder::contains(const QString &path) const {
  return standardised(path).startsWith(standardised(rootURL) + QLatin1Char('/'));
}

QString VisibleLibraryFolder::sanitisedName(const QString &fileName) {
  QString name;
  name.reserve(fileName.size());
  for (const QChar c : fileName) {
    if (c.category() == QChar::Other_Control || c == QLatin1Char('/'))
      continue;
    name.append(c);
  }
  qsizetype dots = 0;
  while (dots < name.size() && name.at(dots) == QLatin1Char('.'))
    ++dots;
  name.remove(0, dots);
  return name.trimmed().isEmpty() ? QStringLiteral("Untitled") : name;
}

QString VisibleLibraryFolder::numberedName(const QString &fileName, int number) {
  if (number < 2)
    return fileName;
  // The extension is the part after the last dot; a leading or trailing dot is no extension.
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const bool hasExtension = dot > 0 && dot < fileName.size() - 1;
  QString base = hasExtension ? fileName.left(dot) : fileName;
  const QString suffix =
      QStringLiteral(" (%1)").arg(number) + (hasExtension ? fileName.mid(dot) : QString());
  // A name may take 255 bytes: a long one gives up the end of its base, a whole character at a
  // time, so that the numbered name fits where the original did.
  const qsizetype room = nameMaxBytes - QFile::encodeName(suffix).size();
  if (QFile::encodeName(base).size() > room) {
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, base);
    characters.toEnd();
    while (characters.toPreviousBoundary() > 0 &&
           QFile::encodeName(base.left(characters.position())).size() > room) {
    }
    base = base.left(std::max<qsizetype>(characters.position(), 0));
  }
  return base + suffix;
}

QString VisibleLibraryFolder::monthFolder(const QDateTime &captureDate) const {
  const YearMonth ym = localYearMonth(captureDate);
  return QDir(rootURL).filePath(QString::asprintf("%04d/%02d", ym.year, ym.month));
}

QString VisibleLibraryFolder::organizedDestination(const QString &fileName,
                                                   const QDateTime &captureDate) const {
  const QString folder = monthFolder(captureDate);
  FileOperations::makeFolder(folder);
  const QString name = sanitisedName(fileName);
  return QDir(folder).filePath(numberedName(name, firstFreeNumber(folder, name, 1)));
}

QString VisibleLibraryFolder::fileAway(const QString &path, const QDateTime &captureDate) const {
  const QString folder = monthFolder(captureDate);
  if (standardised(QFileInfo(path).path()) == standardised(folder))
    return path;

  const QString name = sanitisedName(QFileInfo(path).fileName());
  FileOperations::makeFolder(folder);
  // The rename never replaces: a name taken between the check and the rename moves the file
  // on to the next number instead.
  int number = firstFreeNumber(folder, name, 1);
  for (;; ++number) {
    const QString candidate = QDir(folder).filePath(numberedName(name, number));
    const int error = FileOperations::renameNoReplace(path, candidate);
    if (error == 0)
      return candidate;
    if (error != EEXIST)
      break;
  }
  return copyAway(path, folder, name, number);
}

} // namespace quorvane
