/*
 * Answers QML image requests asynchronously. A request returns its response object at once, while
 * the path lookup and the load are queued to the loader's thread. The result comes back through
 * finish(), which stores the image and emits finished(), after which Qt Quick asks for the
 * texture. Those two calls may run on different threads, so a mutex guards the image.
 */
#include "QuorvaneApp/app/ThumbnailImageProvider.h"

#include "QuorvaneCore/Uuid.h"

#include <QMutex>
#include <QMutexLocker>
#include <QQuickTextureFactory>

namespace quorvane {

namespace {

class ThumbnailResponse : public QQuickImageResponse {
public:
  explicit ThumbnailResponse(QSize requestedSize) : requestedSize_(requestedSize) {}

  QQuickTextureFactory *textureFactory() const override {
    QMutexLocker lock(&mutex_);
    return QQuickTextureFactory::textureFactoryForImage(image_);
  }

  void finish(const std::optional<QImage> &image) {
    {
      QMutexLocker lock(&mutex_);
      if (image) {
        // A size with an unset or zero side keeps the full image. A 200x100 image asked for at
        // 50x50 becomes 50x25.
        image_ = requestedSize_.isValid() && !requestedSize_.isEmpty()
                     ? image->scaled(requestedSize_, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                     : *image;
      }
    }
    // Emitted after the lock is released: a directly connected receiver may call textureFactory(),
    // which takes the same mutex.
    emit finished();
  }

private:
  QSize requestedSize_;
  mutable QMutex mutex_;
  QImage image_;
};

} // namespace

ThumbnailImageProvider::ThumbnailImageProvider(ThumbnailLoader *loader, PathLookup lookup)
    : loader_(loader), lookup_(std::move(lookup)) {}

QQuickImageResponse *ThumbnailImageProvider::requestImageResponse(const QString &id,
                                                                  const QSize &requestedSize) {
  auto *response = new ThumbnailResponse(requestedSize);
  QPointer<QQuickImageResponse> guard(response);
  // Anything after "?" is dropped before parsing, so a varying query can make QML ask again for
  // the same item.
  const std::optional<QUuid> uuid = parseUuid(id.section(QLatin1Char('?'), 0, 0));
  QPointer<ThumbnailLoader> loader = loader_;
  if (!uuid || !loader) {
    // Queued, because the caller can connect to finished() only after it has the response.
    QMetaObject::invokeMethod(
        response, [response] { response->finish(std::nullopt); }, Qt::QueuedConnection);
    return response;
  }
  const PathLookup lookup = lookup_;
  const QUuid key = *uuid;
  // The loader and the store live on the main thread; the request may come from another.
  QMetaObject::invokeMethod(
      loader,
      [loader, lookup, key, response, guard] {
        const std::optional<QString> path = lookup ? lookup(key) : std::nullopt;
        // The read ends on this thread, or ends cancelled when the loader goes first.
        loader->thumbnail(key, path).then([response, guard](std::optional<QImage> image) {
          if (guard)
            response->finish(image);
        });
      },
      Qt::QueuedConnection);
  return response;
}

} // namespace quorvane
