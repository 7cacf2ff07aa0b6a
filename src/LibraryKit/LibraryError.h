#pragma once

#include "QuorvaneCore/Error.h"

#include <QCoreApplication>
#include <QString>

namespace quorvane {

// Failures of the managed library files; the message becomes the reason of a failed import.
class LibraryError : public Error {
  Q_DECLARE_TR_FUNCTIONS(LibraryError)

public:
  enum class Case {
    unreadableImage,
    thumbnailWriteFailed,
    copyVerificationFailed,
    destinationExists
  };

  LibraryError(Case kind, QString detail);

  // detail: the unreadable image's or movie's file name.
  static LibraryError unreadableImage(const QString &fileName) {
    return {Case::unreadableImage, fileName};
  }
  // detail: the file name of the thumbnail being written.
  static LibraryError thumbnailWriteFailed(const QString &fileName) {
    return {Case::thumbnailWriteFailed, fileName};
  }
  // detail: the file name of the source that was copied.
  static LibraryError copyVerificationFailed(const QString &fileName) {
    return {Case::copyVerificationFailed, fileName};
  }
  // detail: the relative path inside the library.
  static LibraryError destinationExists(const QString &relativePath) {
    return {Case::destinationExists, relativePath};
  }

  Case kind() const noexcept { return kind_; }
  const QString &detail() const noexcept { return detail_; }

  static QString errorDescription(Case kind, const QString &detail);

private:
  Case kind_;
  QString detail_;
};

} // namespace quorvane
