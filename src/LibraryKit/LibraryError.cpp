/*
 * Builds the translated message from case and detail while the error is constructed, so the base
 * class holds the finished text.
 */
#include "LibraryError.h"

namespace quorvane {

// The base is initialised before the members, so the description is made from the parameters, and
// detail is moved only afterwards.
LibraryError::LibraryError(Case kind, QString detail)
    : Error(errorDescription(kind, detail)), kind_(kind), detail_(std::move(detail)) {}

QString LibraryError::errorDescription(Case kind, const QString &detail) {
  switch (kind) {
  case Case::unreadableImage:
    return tr("%1 couldn't be read as an image.").arg(detail);
  case Case::thumbnailWriteFailed:
    return tr("A preview for %1 couldn't be created.").arg(detail);
  case Case::copyVerificationFailed:
    return tr("%1 didn't copy into the library intact.").arg(detail);
  case Case::destinationExists:
    return tr("%1 already exists in the library.").arg(detail);
  }
  return detail;
}

} // namespace quorvane
