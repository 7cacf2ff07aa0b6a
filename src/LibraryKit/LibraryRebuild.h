#pragma once

#include "LibraryKit/LibraryStore.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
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

// Creates an item with its OCR job (images) for each original, one transaction each, and adds it
// to the rebuild's count in the store in the same transaction; an original whose content is
// already in the store is skipped. Returns how many items were created.
int createItems(PersistenceStack &stack, const QList<Found> &found);

// Library-relative paths of every item's original and thumbnail, Recently Deleted included.
QSet<QString> recordedFiles(SqliteDatabase &db);
QSet<QString> recordedFiles(PersistenceStack &stack);

// Originals (of `all`) that no item records yet.
QStringList unrecorded(PersistenceStack &stack, const QStringList &all);

// Originals handled per step of a rebuild: each step's items are committed before the next
// step begins, so a rebuild stopped at any moment keeps what it made and resumes from there.
inline constexpr int batchSize = 25;

// The rebuild of the store from the originals the library holds that no item records: listed
// now (before any import could add a file), the file work on a worker thread, the records on
// the thread of `context`, step by step. Finishes with the number of items the rebuild made, the
// ones of earlier starts of a resumed rebuild included. The originals are only read.
QFuture<int> run(const LibraryStore &library, PersistenceStack &stack, QObject *context);

// Removes every file under "Originals" and "Thumbnails" that no item records: the copies of
// imports stopped before their item was made. Reads the records on a connection of its own to
// the store at storePath, so it may run on any thread, but never while anything copies into
// the library: a copy not yet recorded would look the same. Returns how many.
int removeOrphans(const LibraryStore &library, const QString &storePath);

} // namespace quorvane::LibraryRebuild
