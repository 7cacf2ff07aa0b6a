#pragma once

#include "QuorvaneApp/services/ThumbnailLoader.h"

#include <QPointer>
#include <QQuickAsyncImageProvider>

#include <functional>
#include <optional>

namespace quorvane {

// Serves "image://thumbnail/<UUID>" to QML from the shared ThumbnailLoader. The relative path
// of an id is looked up on the main thread when the request arrives, so a view always gets
// the item's current thumbnail (or its managed file while it has none).
class ThumbnailImageProvider : public QQuickAsyncImageProvider {
public:
  static inline const QString providerId = QStringLiteral("thumbnail");

  // Main thread: the item's thumbnail path, else its managed path; none for an unknown id.
  using PathLookup = std::function<std::optional<QString>(const QUuid &)>;

  ThumbnailImageProvider(ThumbnailLoader *loader, PathLookup lookup);

  QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
  QPointer<ThumbnailLoader> loader_;
  PathLookup lookup_;
};

} // namespace quorvane
