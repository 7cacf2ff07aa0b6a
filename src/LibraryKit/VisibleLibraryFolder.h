#pragma once

#include <QDateTime>
#include <QString>

namespace quorvane {

// The user-visible folder on the Desktop with year/month subfolders. Originals are filed into
// it without ever overwriting: a taken name gets " (2)", " (3)" … before its extension.
struct VisibleLibraryFolder {
  // Absolute local path of the visible folder.
  QString rootURL;

  explicit VisibleLibraryFolder(QString rootURL) : rootURL(std::move(rootURL)) {}

  // "<Desktop>/Quorvane" (home + "/Desktop" when the desktop has no folder); creates nothing.
  static QString defaultRoot();

  // Creates the folder with intermediate folders. Throws FileSystemError.
  void ensureExists() const;

  // True for anything below the root (not the root itself).
  bool contains(const QString &path) const;

  // Creates the month folder of the capture date and returns a free location in it for the
  // name. Throws FileSystemError.
  QString organizedDestination(const QString &fileName, const QDateTime &captureDate) const;

  // Moves the file into its month folder unless it is already there and returns where it is
  // afterwards. Never replaces an existing file. Throws FileSystemError.
  QString fileAway(const QString &path, const QDateTime &captureDate) const;

  // A name fit for our folder: control characters and separators dropped, no leading dots;
  // "Untitled" when nothing is left.
  static QString sanitisedName(const QString &fileName);

  // The longest file name, in bytes of the file-name encoding.
  static constexpr qsizetype nameMaxBytes = 255;
  // The name with " (n)" before its extension: "shot (2).png", "README (2)"; a name that would
  // then be too long loses the end of its base.
  static QString numberedName(const QString &fileName, int number);

private:
  QString monthFolder(const QDateTime &captureDate) const;
};

} // namespace quorvane
