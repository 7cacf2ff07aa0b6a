#pragma once

#include "LibraryKit/LibraryStore.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane::LibraryRebuild {

// One original found in the library, with everything its item needs; made off the main thread.
struct Found {
  ScreenshotDraft draft;
  std::optional<QString> thumbnailRelPath; // none when no preview could be made
  std::optional<qint64> perceptualHash;
  bool isMovie = false;
};

// The files under the library's "Originals" folder, as relative paths, sorted.
QStringList originals(const LibraryStore &library);

// Hashes and inspects one original and makes its preview; none when it cannot be read as an
// image or movie (it is logged and left where it is). Blocks the calling thread.
std::optional<Found> inspect(const LibraryStore &library, const QString &relPath);

// Creates an item with its OCR job (images) for each original, one transaction each; an original
// whose content is already in the store is skipped. Returns how many items were created.
int createItems(PersistenceStack &stack, const QList<Found> &found);

// The whole rebuild of an empty store from the originals the library holds: the file work on a
// worker thread, the records on the thread of `context`. Finishes with the number of items
// made. The originals are only read.
QFuture<int> run(const LibraryStore &library, PersistenceStack &stack, QObject *context);

} // namespace quorvane::LibraryRebuild
