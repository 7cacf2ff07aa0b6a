/*
 * Hands out item thumbnails from a memory cache and reads the missing ones on a pool of two
 * threads. A request is checked against the cache, then the remembered failures, then the path
 * itself, and only then starts a read. When the read ends, its continuation stores either the
 * image or the failure. The cache and the failure set have no lock, so only the pool function may
 * run off the main thread, and it touches no member.
 */
#include "QuorvaneApp/services/ThumbnailLoader.h"

#include "QuorvaneApp/services/FileNames.h"

#include "QuorvaneCore/HandOver.h"
#include "QuorvaneCore/ModelValues.h"
#include "QuorvaneCore/Uuid.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPromise>
#include <QtConcurrent>

#include <cmath>

namespace quorvane {

namespace {

// Remembered failures are few in practice; the bound only keeps a pathological library from
// growing the set without end.
constexpr qsizetype failureLimit = 4096;

// Wraps a known answer in a finished future, so cache hits and refusals reach the caller in the
// same form as real reads.
QFuture<std::optional<QImage>> ready(std::optional<QImage> image) {
  QPromise<std::optional<QImage>> promise;
  promise.start();
  promise.addResult(std::move(image));
  promise.finish();
  return promise.future();
}

std::optional<QImage> readScaled(const QString &path, QSize cover) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  reader.setAllocationLimit(256); // MiB; a preview never needs more
  // May be invalid when the format does not tell its size beforehand; decodedSize then returns it
  // unchanged and the image is decoded unscaled.
  const QSize size = reader.size();
  // The size is the stored one; a quarter turn applied after the decode swaps the box's sides.
  if (reader.transformation() & QImageIOHandler::TransformationRotate90)
    cover.transpose();
  // A JPEG thumbnail is then decoded at a fraction of its size, which costs a fraction.
  if (const QSize target = ThumbnailLoader::decodedSize(size, cover); target != size)
    reader.setScaledSize(target);
  QImage image = reader.read();
  if (image.isNull())
    return std::nullopt;
  return image;
}

// Cost in KiB, the unit of the cache's limit. The added one keeps small images from being free:
// 80,000 bytes cost 78 + 1 = 79.
qsizetype costOf(const QImage &image) {
  return image.sizeInBytes() / 1024 + 1;
}

// Whether an image read to cover `had` covers `wanted` as well.
bool covers(QSize had, QSize wanted) {
  // An empty box means the image was read as large as allowed, so no request can get more.
  if (had.isEmpty())
    return true;
  // The reverse does not hold: a request without a box wants the largest image, which one read for
  // a box may not be. An image read for 200x150 serves 100x150 but not 250x100.
  return !wanted.isEmpty() && had.width() >= wanted.width() && had.height() >= wanted.height();
}

} // namespace

ThumbnailLoader::ThumbnailLoader(LibraryStore library, QObject *parent)
    : QObject(parent), library_(std::move(library)), cache_(cacheBytes / 1024) {
  pool_.setMaxThreadCount(2);
  pool_.setThreadPriority(QThread::LowPriority);
}

ThumbnailLoader::~ThumbnailLoader() {
  pool_.waitForDone();
}

QString ThumbnailLoader::failureKey(const QString &key, const QString &relPath) {
  return key + QLatin1Char('\n') + relPath;
}

// At the limit the whole set is emptied; the price is one more attempt for each forgotten path.
void ThumbnailLoader::rememberFailure(const QString &key, const QString &relPath) {
  if (failed_.size() >= failureLimit)
    failed_.clear();
  failed_.insert(failureKey(key, relPath));
}

// A stored 2000x1000 is first limited to 512x256. To cover 200x200 the larger ratio, 0.2, gives
// 400x200, which is smaller and wins. To cover 400x400 it would take 800x400, so the limit of
// 512x256 stands.
QSize ThumbnailLoader::decodedSize(QSize stored, QSize cover) {
  if (!stored.isValid() || stored.isEmpty())
    return stored;
  QSize target = stored;
  if (stored.width() > maxPixelSize || stored.height() > maxPixelSize)
    target = stored.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio);
  if (cover.isEmpty())
    return target;
  const double scale =
      std::max(double(cover.width()) / stored.width(), double(cover.height()) / stored.height());
  const QSize covering(std::max(1, int(std::ceil(stored.width() * scale))),
                       std::max(1, int(std::ceil(stored.height() * scale))));
  // Both sizes keep the stored proportions, so comparing widths is enough. An image smaller than
  // the box is never enlarged.
  return covering.width() < target.width() ? covering : target;
}

qsizetype ThumbnailLoader::cachedBytes() const {
  qsizetype bytes = 0;
  for (const QString &key : cache_.keys())
    if (const Entry *entry = cache_.object(key))
      bytes += entry->image.sizeInBytes();
  return bytes;
}

QFuture<std::optional<QImage>>
ThumbnailLoader::thumbnail(const QUuid &id, const std::optional<QString> &relPath, QSize cover) {
  const QString key = uuidString(id);
  if (!relPath)
    return ready(cached(id));
  if (const Entry *entry = cache_.object(key);
      entry && entry->relPath == *relPath && covers(entry->cover, cover))
    return ready(entry->image);
  if (failed_.contains(failureKey(key, *relPath)))
    return ready(std::nullopt);
  const std::optional<QString> path = FileNames::resolveInside(library_.rootURL, *relPath);
  // Refused paths and movies are remembered like failed reads, so the next request for them ends
  // at the check above.
  if (!path || MediaTypes::isVideo(QFileInfo(*relPath).suffix())) {
    rememberFailure(key, *relPath);
    return ready(std::nullopt);
  }
  ++readsStarted_;
  // The continuation runs after this call has returned, so it needs its own copy of the path.
  const QString rel = *relPath;
  return handedOver(this, QtConcurrent::run(&pool_, readScaled, *path, cover))
      .then([this, key, rel, cover](std::optional<QImage> image) {
        if (!image) {
          rememberFailure(key, rel);
          return image;
        }
        failed_.remove(failureKey(key, rel));
        // The cache owns the entry and may delete it at once if it costs more than the whole
        // limit, so the local image is what gets returned.
        cache_.insert(key, new Entry{*image, rel, cover}, costOf(*image));
        return image;
      });
}

std::optional<QImage> ThumbnailLoader::cached(const QUuid &id) const {
  if (const Entry *entry = cache_.object(uuidString(id)))
    return entry->image;
  return std::nullopt;
}

qsizetype ThumbnailLoader::releaseUnshown() {
  qsizetype freed = 0;
  for (const QString &key : cache_.keys()) {
    const Entry *entry = cache_.object(key);
    // Only the cache holds the pixels: dropping them frees them.
    if (entry && entry->image.isDetached()) {
      // Counted before the removal, which deletes the entry. Looping over a copy of the keys makes
      // removing inside the loop possible.
      freed += entry->image.sizeInBytes();
      cache_.remove(key);
    }
  }
  return freed;
}

void ThumbnailLoader::evict(const QUuid &id) {
  const QString key = uuidString(id);
  cache_.remove(key);
  const QString prefix = key + QLatin1Char('\n');
  failed_.removeIf([&](const QString &entry) { return entry.startsWith(prefix); });
}

} // namespace quorvane
