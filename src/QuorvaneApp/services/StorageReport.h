#pragma once

#include "PersistenceKit/ScreenshotItem.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>

class QThreadPool;

namespace quorvane {

class ScreenshotRepository;

// What the library holds and what a cleanup could free: live items and their bytes, the
// thumbnail folder, Recently Deleted, Markdown coverage, near-duplicate groups and captures that
// look accidental. Computed on demand; a later change to the library does not update it.
struct StorageReport {
  std::int64_t totalCount = 0;
  std::int64_t totalBytes = 0;
  std::int64_t thumbnailBytes = 0;
  std::int64_t trashCount = 0;
  std::int64_t trashBytes = 0;
  std::int64_t markdownCount = 0;
  QList<QList<ScreenshotItem>> duplicateGroups; // each newest first, two or more items
  QList<ScreenshotItem> tinyItems;
  // Live items whose text is still to be read: they join no group and are not listed as
  // accidental until it is.
  std::int64_t pendingTextCount = 0;

  static constexpr int duplicateThreshold = 8;
  static inline const QString thumbnailFolderName = QStringLiteral("Thumbnails");

  // Every group member but the first, the tiny items and Recently Deleted, each item counted
  // once even when it is both a later duplicate and tiny.
  std::int64_t recoverableBytes() const;

  // The report over value snapshots of the items and their recognised texts (by item id);
  // touches no record, so it runs on any thread. Near hashes are confirmed on the items'
  // pictures below `libraryRoot`: thumbnails set other screens aside, the originals decide. Items
  // imported from `cropsFolder` are crops the user made on purpose and never count as accidental.
  // Without `textsComing` (automatic text recognition off) a text still pending is taken as none.
  static StorageReport compute(const QList<ScreenshotItem> &alive,
                               const QList<ScreenshotItem> &deleted, const QString &libraryRoot,
                               const QHash<QUuid, QString> &texts = {},
                               const QString &cropsFolder = {}, bool textsComing = true);

  // Fetches the items and texts on the calling (main) thread, then walks the thumbnail folder
  // and compares the items on the pool (the global one when null). A failed fetch counts as
  // empty.
  static QFuture<StorageReport> analyze(const ScreenshotRepository &screenshots,
                                        const QString &libraryRoot, const QString &cropsFolder = {},
                                        bool textsComing = true, QThreadPool *pool = nullptr);

  // Logical size of the files below the folder; hidden files and folders are skipped,
  // unreadable entries and a missing folder count 0. Symbolic links are not followed.
  static std::int64_t directorySize(const QString &folder);
};

} // namespace quorvane
