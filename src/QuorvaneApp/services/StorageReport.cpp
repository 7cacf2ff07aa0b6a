/*
 * Sums up what the library holds and picks out what a cleanup could free. The records and
 * recognised texts are read on the caller's thread, then value copies of them go to a pool thread,
 * where sizes are added up, near-duplicates grouped and small accidental captures sifted out.
 * Items whose hashes are close count as duplicates only after their pictures have been compared,
 * so image files are opened just for such pairs. The id index holds positions in the list of live
 * items, so that list must not change while the index is in use.
 */
#include "QuorvaneApp/services/StorageReport.h"

#include "QuorvaneApp/services/ActionFailure.h"

#include "LibraryKit/CleanupHeuristics.h"
#include "LibraryKit/ImageLikeness.h"
#include "LibraryKit/LibraryStore.h"
#include "PersistenceKit/ScreenshotRepository.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <deque>
#include <memory>

namespace quorvane {

// With a group of A (100 bytes) and B (80), tiny items B and C (5) and 20 bytes in the trash, the
// result is 80 + 5 + 20 = 105: A stays, and B is added by the first loop and skipped by the
// second.
std::int64_t StorageReport::recoverableBytes() const {
  QSet<QUuid> counted;
  std::int64_t bytes = 0;
  auto add = [&](const ScreenshotItem &item) {
    if (!counted.contains(item.id)) {
      counted.insert(item.id);
      bytes += item.fileSize;
    }
  };
  // Index 0 is the copy that stays. It still counts if it is also tiny, because the next loop adds
  // it.
  for (const QList<ScreenshotItem> &group : duplicateGroups)
    for (qsizetype i = 1; i < group.size(); ++i)
      add(group.at(i));
  for (const ScreenshotItem &item : tinyItems)
    add(item);
  // The trash total is added without a look at the set, so the sum relies on no item being both
  // live and deleted.
  return bytes + trashBytes;
}

namespace {

// The item's file was imported from inside the folder.
bool importedFrom(const ScreenshotItem &item, const QString &folder) {
  // An empty folder must stop here: the prefix built below would be a lone slash, which every
  // absolute Unix path starts with.
  if (folder.isEmpty() || !item.originalSourcePath)
    return false;
  // The closing slash keeps siblings apart: a file in /pics/Crops2 is not inside /pics/Crops. Both
  // sides are cleaned so that doubled slashes or dot segments do not spoil the comparison.
  const QString inside = QDir::cleanPath(folder) + QLatin1Char('/');
  return QDir::cleanPath(*item.originalSourcePath).startsWith(inside);
}

// A run in progress counts as pending too. Every other status, whatever its outcome, is taken as
// final.
bool textPending(const ScreenshotItem &item) {
  const ProcessingStatus status = item.ocrStatus();
  return status == ProcessingStatus::pending || status == ProcessingStatus::running;
}

// The items' pictures, each read only when a near pair asks for it: the thumbnail's grey copy
// first, which sets most other screens aside cheaply, then the original, which decides.
class Pictures {
public:
  // Keeps references to the list and the index, so both must outlive this object; in compute they
  // do.
  Pictures(const QString &libraryRoot, const QList<ScreenshotItem> &items,
           const QHash<QUuid, qsizetype> &byID)
      : library_(libraryRoot), items_(items), byID_(byID) {}

  bool agree(const QUuid &a, const QUuid &b) {
    const QImage &first = thumbnail(a);
    const QImage &second = thumbnail(b);
    if (!first.isNull() && !second.isNull() && !ImageLikeness::agree(first, second))
      return false;
    // A picture that cannot be read proves nothing: no group on the hash alone.
    const auto one = original(a);
    const auto other = original(b);
    return one && other && ImageLikeness::samePicture(*one, *other);
  }

private:
  // Gives nothing for an unknown id, for an item without the wanted file and for a path
  // resolveInside turns down. Callers treat all three like a picture that cannot be read.
  std::optional<QString> pathOf(const QUuid &id, bool thumbnail) const {
    const auto index = byID_.constFind(id);
    if (index == byID_.cend())
      return std::nullopt;
    const ScreenshotItem &item = items_.at(*index);
    const QString relative =
        thumbnail ? item.thumbnailRelPath.value_or(QString()) : item.managedRelPath;
    return relative.isEmpty() ? std::nullopt : library_.resolveInside(relative);
  }

  const QImage &thumbnail(const QUuid &id) {
    auto it = thumbnails_.find(id);
    if (it == thumbnails_.end()) {
      const auto path = pathOf(id, true);
      // An unreadable thumbnail is stored as a null image, so its file is tried only once per
      // report.
      it = thumbnails_.insert(id,
                              path ? ImageLikeness::greyCopy(*path).value_or(QImage()) : QImage());
    }
    return *it;
  }

  // Originals are large: only the last few read are kept, enough for one kept item compared
  // with its near copies in turn.
  std::shared_ptr<const ImageLikeness::Picture> original(const QUuid &id) {
    // The list is short enough for a plain scan. A hit moves to the front, which leaves the entry
    // unused for longest at the back, where it is dropped first.
    for (auto it = originals_.begin(); it != originals_.end(); ++it)
      if (it->first == id) {
        // Copied before the erase, which destroys the element and invalidates the iterator.
        auto entry = *it;
        originals_.erase(it);
        originals_.push_front(entry);
        return entry.second;
      }
    // Stays null when there is no path or the read fails. The null is kept like a picture, so a
    // broken file is not read again while its entry lasts.
    std::shared_ptr<const ImageLikeness::Picture> picture;
    if (const auto path = pathOf(id, false))
      if (auto read = ImageLikeness::picture(*path))
        picture = std::make_shared<const ImageLikeness::Picture>(std::move(*read));
    // Making room first keeps the list at eight entries or fewer. Dropping an entry does not harm
    // a picture a caller still holds, since ownership is shared.
    if (originals_.size() >= keptOriginals)
      originals_.pop_back();
    originals_.push_front({id, picture});
    return picture;
  }

  static constexpr size_t keptOriginals = 8;
  LibraryStore library_;
  const QList<ScreenshotItem> &items_;
  const QHash<QUuid, qsizetype> &byID_;
  QHash<QUuid, QImage> thumbnails_;
  std::deque<std::pair<QUuid, std::shared_ptr<const ImageLikeness::Picture>>> originals_;
};

} // namespace

// Every live item is indexed before the first picture is compared, because Pictures finds its
// files through byID. Widths and heights are capped at INT_MAX before they are narrowed, so a huge
// value cannot wrap round and pass for a tiny one.
StorageReport StorageReport::compute(const QList<ScreenshotItem> &alive,
                                     const QList<ScreenshotItem> &deleted,
                                     const QString &libraryRoot, const QHash<QUuid, QString> &texts,
                                     const QString &cropsFolder, bool textsComing) {
  StorageReport report;
  report.totalCount = alive.size();
  report.trashCount = deleted.size();
  for (const ScreenshotItem &item : alive) {
    report.totalBytes += item.fileSize;
    if (item.markdownText || item.userEditedMarkdown)
      ++report.markdownCount;
  }
  for (const ScreenshotItem &item : deleted)
    report.trashBytes += item.fileSize;
  report.thumbnailBytes = directorySize(QDir(libraryRoot).filePath(thumbnailFolderName));

  QList<CleanupHeuristics::HashedItem> hashed;
  QHash<QUuid, qsizetype> byID;
  for (qsizetype i = 0; i < alive.size(); ++i) {
    const ScreenshotItem &item = alive.at(i);
    byID.insert(item.id, i);
    // When no texts are coming nothing is pending, and an unread item takes part with an empty
    // text.
    const bool pending = textsComing && textPending(item);
    report.pendingTextCount += pending ? 1 : 0;
    if (item.perceptualHash)
      hashed.append({item.id, *item.perceptualHash, texts.value(item.id), pending});
  }
  Pictures pictures(libraryRoot, alive, byID);
  const auto groups = CleanupHeuristics::nearDuplicateGroups(
      hashed, duplicateThreshold,
      [&pictures](const QUuid &a, const QUuid &b) { return pictures.agree(a, b); });
  // The groups come back as ids and are turned into items again in the same order. An id missing
  // from the index is dropped, hence the second check that at least two items remain.
  for (const QList<QUuid> &ids : groups) {
    QList<ScreenshotItem> group;
    for (const QUuid &id : ids)
      if (const auto it = byID.constFind(id); it != byID.cend())
        group.append(alive.at(*it));
    if (group.size() >= 2)
      report.duplicateGroups.append(group);
  }
  // A small capture whose text holds words was taken to be read (an error message, a tracking
  // number); one whose text is still to be read waits for it.
  for (const ScreenshotItem &item : alive)
    if (!importedFrom(item, cropsFolder) && !(textsComing && textPending(item)) &&
        !CleanupHeuristics::holdsWords(texts.value(item.id)) &&
        CleanupHeuristics::isTinyAccident(int(std::min<std::int64_t>(item.width, INT_MAX)),
                                          int(std::min<std::int64_t>(item.height, INT_MAX)),
                                          item.fileSize))
      report.tinyItems.append(item);
  return report;
}

// Each read has its own try block, so one that fails leaves the other two usable and the report is
// still made.
QFuture<StorageReport> StorageReport::analyze(const ScreenshotRepository &screenshots,
                                              const QString &libraryRoot,
                                              const QString &cropsFolder, bool textsComing,
                                              QThreadPool *pool) {
  QList<ScreenshotItem> alive;
  QList<ScreenshotItem> deleted;
  QHash<QUuid, QString> texts;
  try {
    texts = screenshots.recognisedTexts();
  } catch (const std::exception &error) {
    ActionFailure::log("Reading the recognised texts for the storage report failed:", error);
  }
  try {
    alive = screenshots.fetchAlive();
  } catch (const std::exception &error) {
    ActionFailure::log("Reading the items for the storage report failed:", error);
  }
  try {
    deleted = screenshots.fetchRecentlyDeleted();
  } catch (const std::exception &error) {
    ActionFailure::log("Reading Recently Deleted for the storage report failed:", error);
  }
  // Everything is captured by value, so the task does not depend on the repository or on the
  // caller's strings staying alive.
  return QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(),
                           [alive, deleted, libraryRoot, texts, cropsFolder, textsComing] {
                             return compute(alive, deleted, libraryRoot, texts, cropsFolder,
                                            textsComing);
                           });
}

// Works depth first: a folder with a 300-byte file and a subfolder holding 200 bytes gives 500.
// Leaving out symbolic links also keeps a link to a parent folder from making the recursion
// endless.
std::int64_t StorageReport::directorySize(const QString &folder) {
  std::int64_t total = 0;
  const QDir dir(folder);
  // Without QDir::Hidden, dot files and hidden folders are left out.
  const QFileInfoList entries =
      dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  for (const QFileInfo &entry : entries) {
    if (entry.isDir())
      total += directorySize(entry.absoluteFilePath());
    else if (entry.isFile())
      total += std::max<qint64>(entry.size(), 0);
  }
  return total;
}

} // namespace quorvane
