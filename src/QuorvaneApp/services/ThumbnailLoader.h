#pragma once

#include "LibraryKit/LibraryStore.h"

#include <QCache>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <atomic>
#include <optional>

namespace quorvane {

// The one cache of decoded item thumbnails shared by every item view. Files are read and
// decoded on a low-priority pool; the cache is touched on the main thread only.
class ThumbnailLoader : public QObject {
  Q_OBJECT

public:
  static constexpr int cacheLimit = 600;
  // A full-size original handed in as the path is decoded scaled to at most this size.
  static constexpr int maxPixelSize = 512;

  explicit ThumbnailLoader(LibraryStore library, QObject *parent = nullptr);
  ~ThumbnailLoader() override;

  // The item's image for the relative path (its thumbnail, else its managed file). Without a
  // path, whatever is cached for the item. A cached image read from the same path is returned
  // without touching the disk; a path that failed before is not read again. Movies are never
  // decoded. The future finishes on the main thread and never fails.
  QFuture<std::optional<QImage>> thumbnail(const QUuid &id, const std::optional<QString> &relPath);

  // The cached image of the item, whatever its path.
  std::optional<QImage> cached(const QUuid &id) const;

  // Forgets the item's image and failed paths (after its permanent deletion).
  void evict(const QUuid &id);

  // How many file reads were started; lets tests see cache hits.
  int readsStarted() const { return readsStarted_.load(); }

private:
  struct Entry {
    QImage image;
    QString relPath;
  };
  static QString failureKey(const QString &key, const QString &relPath);
  void rememberFailure(const QString &key, const QString &relPath);

  LibraryStore library_;
  QCache<QString, Entry> cache_;
  QSet<QString> failed_;
  QThreadPool pool_;
  std::atomic<int> readsStarted_{0};
};

} // namespace quorvane
