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
// decoded on a low-priority pool, at the size a view draws them; the cache is touched on the
// main thread only and holds a bounded number of bytes.
class ThumbnailLoader : public QObject {
  Q_OBJECT

public:
  // Bytes of decoded images kept: some 200 cards' thumbnails at the grid's size, several
  // screens of a large window.
  static constexpr qsizetype cacheBytes = 32 * 1024 * 1024;
  // A full-size original handed in as the path is decoded scaled to at most this size.
  static constexpr int maxPixelSize = 512;

  explicit ThumbnailLoader(LibraryStore library, QObject *parent = nullptr);
  ~ThumbnailLoader() override;

  // The item's image for the relative path (its thumbnail, else its managed file). Without a
  // path, whatever is cached for the item. A cached image read from the same path, at least as
  // large as asked, is returned without touching the disk; a path that failed before is not
  // read again. Movies are never decoded. With a `cover` size (device pixels) the image is
  // decoded just large enough to cover it (a view crops what it draws to fill its frame),
  // never larger than maxPixelSize nor than the file. The future finishes on the main thread
  // and never fails.
  QFuture<std::optional<QImage>> thumbnail(const QUuid &id, const std::optional<QString> &relPath,
                                           QSize cover = {});

  // The cached image of the item, whatever its path.
  std::optional<QImage> cached(const QUuid &id) const;

  // Forgets the item's image and failed paths (after its permanent deletion).
  void evict(const QUuid &id);
  // Drops the images no view holds any more (those shown stay cached); returns their bytes.
  qsizetype releaseUnshown();

  // How many file reads were started; lets tests see cache hits.
  int readsStarted() const { return readsStarted_.load(); }
  // Bytes of the images the cache holds now.
  qsizetype cachedBytes() const;

  // The size an image of `stored` size is decoded at to cover `cover` (none: any size up to
  // maxPixelSize).
  static QSize decodedSize(QSize stored, QSize cover);

private:
  struct Entry {
    QImage image;
    QString relPath;
    QSize cover; // what it was read to cover; empty: as large as it gets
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
