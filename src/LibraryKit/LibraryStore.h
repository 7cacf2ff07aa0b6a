#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorvane {

// The managed library: originals under "Originals/YYYY/MM/<UUID>.<ext>" and one JPEG preview
// per item under "Thumbnails/<UUID>.jpg", below a private root folder. Item records store the
// relative paths; locations are always rebuilt as the root plus the relative path.
struct LibraryStore {
  // Absolute local path of the library root folder.
  QString rootURL;

  explicit LibraryStore(QString rootURL) : rootURL(std::move(rootURL)) {}

  // "<GenericDataLocation>/Quorvane", created when missing. Throws FileSystemError.
  static QString defaultRoot();

  QString absoluteURL(const QString &relative) const;
  // The absolute path of a stored relative path, or none when it would lead outside the root
  // (absolute, climbing out, or through a link whose target is outside). Stored paths are
  // outside input: every file the library opens or removes is resolved through this.
  std::optional<QString> resolveInside(const QString &relative) const;
  bool fileExists(const QString &relative) const;

  // "Originals/%04d/%02d/<UUID>.<fileType>" for the local year and month of the capture date.
  QString originalDestination(const QUuid &id, const QDateTime &captureDate,
                              const QString &fileType) const;
  // "Thumbnails/<UUID>.jpg".
  QString thumbnailDestination(const QUuid &id) const;

  // Copies the source to root + relative and proves the copy by its SHA-256. Throws
  // LibraryError::destinationExists when something is already there (left untouched),
  // LibraryError::copyVerificationFailed when the copy differs (the copy is removed), or
  // FileSystemError.
  void copyInVerified(const QString &source, const QString &relative,
                      const QString &expectedHash) const;

  // Removes the managed original and the thumbnail; absent paths are skipped, a path outside
  // the library is logged and left alone, and every failure (a missing file included) is
  // ignored.
  void deleteFiles(const std::optional<QString> &managedRelPath,
                   const std::optional<QString> &thumbnailRelPath) const noexcept;
};

// Year and month of a date in the device's time zone; 1970 and 1 when there is none.
struct YearMonth {
  int year = 1970;
  int month = 1;
};
YearMonth localYearMonth(const QDateTime &date);

} // namespace quorvane
