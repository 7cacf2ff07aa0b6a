#include "QuorvaneApp/services/StorageReport.h"

#include "LibraryKit/CleanupHeuristics.h"
#include "PersistenceKit/ScreenshotRepository.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace quorvane {

std::int64_t StorageReport::recoverableBytes() const {
  QSet<QUuid> counted;
  std::int64_t bytes = 0;
  auto add = [&](const ScreenshotItem &item) {
    if (!counted.contains(item.id)) {
      counted.insert(item.id);
      bytes += item.fileSize;
    }
  };
  for (const QList<ScreenshotItem> &group : duplicateGroups)
    for (qsizetype i = 1; i < group.size(); ++i)
      add(group.at(i));
  for (const ScreenshotItem &item : tinyItems)
    add(item);
  return bytes + trashBytes;
}

namespace {

// The item's file was imported from inside the folder.
bool importedFrom(const ScreenshotItem &item, const QString &folder) {
  if (folder.isEmpty() || !item.originalSourcePath)
    return false;
  const QString inside = QDir::cleanPath(folder) + QLatin1Char('/');
  return QDir::cleanPath(*item.originalSourcePath).startsWith(inside);
}

} // namespace

StorageReport StorageReport::compute(const QList<ScreenshotItem> &alive,
                                     const QList<ScreenshotItem> &deleted,
                                     const QString &thumbnailFolder,
                                     const QHash<QUuid, QString> &texts,
                                     const QString &cropsFolder) {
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
  report.thumbnailBytes = directorySize(thumbnailFolder);

  QList<CleanupHeuristics::HashedItem> hashed;
  QHash<QUuid, qsizetype> byID;
  for (qsizetype i = 0; i < alive.size(); ++i) {
    const ScreenshotItem &item = alive.at(i);
    byID.insert(item.id, i);
    if (item.perceptualHash)
      hashed.append({item.id, *item.perceptualHash, texts.value(item.id)});
  }
  for (const QList<QUuid> &ids :
       CleanupHeuristics::nearDuplicateGroups(hashed, duplicateThreshold)) {
    QList<ScreenshotItem> group;
    for (const QUuid &id : ids)
      if (const auto it = byID.constFind(id); it != byID.cend())
        group.append(alive.at(*it));
    if (group.size() >= 2)
      report.duplicateGroups.append(group);
  }
  for (const ScreenshotItem &item : alive)
    if (!importedFrom(item, cropsFolder) &&
        CleanupHeuristics::isTinyAccident(int(std::min<std::int64_t>(item.width, INT_MAX)),
                                          int(std::min<std::int64_t>(item.height, INT_MAX)),
                                          item.fileSize))
      report.tinyItems.append(item);
  return report;
}

QFuture<StorageReport> StorageReport::analyze(const ScreenshotRepository &screenshots,
                                              const QString &libraryRoot,
                                              const QString &cropsFolder, QThreadPool *pool) {
  QList<ScreenshotItem> alive;
  QList<ScreenshotItem> deleted;
  QHash<QUuid, QString> texts;
  try {
    texts = screenshots.recognisedTexts();
  } catch (const std::exception &) {
  }
  try {
    alive = screenshots.fetchAlive();
  } catch (const std::exception &) {
  }
  try {
    deleted = screenshots.fetchRecentlyDeleted();
  } catch (const std::exception &) {
  }
  const QString thumbnails = QDir(libraryRoot).filePath(thumbnailFolderName);
  return QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(),
                           [alive, deleted, thumbnails, texts, cropsFolder] {
                             return compute(alive, deleted, thumbnails, texts, cropsFolder);
                           });
}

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
