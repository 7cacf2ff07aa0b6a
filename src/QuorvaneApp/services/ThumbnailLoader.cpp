#include "QuorvaneApp/services/ThumbnailLoader.h"

#include "QuorvaneApp/services/FileNames.h"

#include "QuorvaneCore/HandOver.h"
#include "QuorvaneCore/ModelValues.h"
#include "QuorvaneCore/Uuid.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPromise>
#include <QtConcurrent>

namespace quorvane {

namespace {

// Remembered failures are few in practice; the bound only keeps a pathological library from
// growing the set without end.
constexpr qsizetype failureLimit = 4096;

QFuture<std::optional<QImage>> ready(std::optional<QImage> image) {
  QPromise<std::optional<QImage>> promise;
  promise.start();
  promise.addResult(std::move(image));
  promise.finish();
  return promise.future();
}

std::optional<QImage> readScaled(const QString &path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  reader.setAllocationLimit(256); // MiB; a preview never needs more
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > ThumbnailLoader::maxPixelSize ||
                         size.height() > ThumbnailLoader::maxPixelSize))
    reader.setScaledSize(size.scaled(ThumbnailLoader::maxPixelSize, ThumbnailLoader::maxPixelSize,
                                     Qt::KeepAspectRatio));
  QImage image = reader.read();
  if (image.isNull())
    return std::nullopt;
  return image;
}

} // namespace

ThumbnailLoader::ThumbnailLoader(LibraryStore library, QObject *parent)
    : QObject(parent), library_(std::move(library)), cache_(cacheLimit) {
  pool_.setMaxThreadCount(2);
  pool_.setThreadPriority(QThread::LowPriority);
}

ThumbnailLoader::~ThumbnailLoader() {
  pool_.waitForDone();
}

QString ThumbnailLoader::failureKey(const QString &key, const QString &relPath) {
  return key + QLatin1Char('\n') + relPath;
}

void ThumbnailLoader::rememberFailure(const QString &key, const QString &relPath) {
  if (failed_.size() >= failureLimit)
    failed_.clear();
  failed_.insert(failureKey(key, relPath));
}

QFuture<std::optional<QImage>> ThumbnailLoader::thumbnail(const QUuid &id,
                                                          const std::optional<QString> &relPath) {
  const QString key = uuidString(id);
  if (!relPath)
    return ready(cached(id));
  if (const Entry *entry = cache_.object(key); entry && entry->relPath == *relPath)
    return ready(entry->image);
  if (failed_.contains(failureKey(key, *relPath)))
    return ready(std::nullopt);
  const std::optional<QString> path = FileNames::resolveInside(library_.rootURL, *relPath);
  if (!path || MediaTypes::isVideo(QFileInfo(*relPath).suffix())) {
    rememberFailure(key, *relPath);
    return ready(std::nullopt);
  }
  ++readsStarted_;
  const QString rel = *relPath;
  return handedOver(this, QtConcurrent::run(&pool_, readScaled, *path))
      .then([this, key, rel](std::optional<QImage> image) {
        if (!image) {
          rememberFailure(key, rel);
          return image;
        }
        failed_.remove(failureKey(key, rel));
        cache_.insert(key, new Entry{*image, rel});
        return image;
      });
}

std::optional<QImage> ThumbnailLoader::cached(const QUuid &id) const {
  if (const Entry *entry = cache_.object(uuidString(id)))
    return entry->image;
  return std::nullopt;
}

void ThumbnailLoader::evict(const QUuid &id) {
  const QString key = uuidString(id);
  cache_.remove(key);
  const QString prefix = key + QLatin1Char('\n');
  failed_.removeIf([&](const QString &entry) { return entry.startsWith(prefix); });
}

} // namespace quorvane
