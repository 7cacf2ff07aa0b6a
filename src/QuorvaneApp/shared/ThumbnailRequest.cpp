#include "QuorvaneApp/shared/ThumbnailRequest.h"

#include "QuorvaneApp/services/AppServices.h"

#include "QuorvaneCore/Uuid.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace quorvane {

ThumbnailRequest::ThumbnailRequest(QObject *parent) : QObject(parent) {
  wiring_.start();
}

void ThumbnailRequest::setItemId(const QString &id) {
  if (itemId_ == id)
    return;
  itemId_ = id;
  emit requestChanged();
  // A cell shown again for an item already seen shows its thumbnail at once, not a placeholder
  // until the loader answers. A cell given another item never keeps the last one's picture.
  std::optional<QImage> cached;
  if (AppServices *services = wiring_.services())
    if (const auto uuid = parseUuid(id))
      cached = services->thumbnails().cached(*uuid);
  if (cached || !image_.isNull()) {
    image_ = cached.value_or(QImage());
    emit imageChanged();
  }
  start();
}

void ThumbnailRequest::setRelPath(const QString &path) {
  if (relPath_ == path)
    return;
  relPath_ = path;
  emit requestChanged();
  start();
}

void ThumbnailRequest::setDrawnSize(const QSizeF &size) {
  if (drawnSize_ == size)
    return;
  const QSize before = coverSize();
  drawnSize_ = size;
  emit requestChanged();
  if (coverSize() != before)
    start();
}

QSize ThumbnailRequest::coverSize() const {
  if (drawnSize_.isEmpty())
    return {};
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  const auto stepUp = [](qreal pixels) {
    return (int(std::ceil(pixels)) + coverStep - 1) / coverStep * coverStep;
  };
  return {stepUp(drawnSize_.width() * ratio), stepUp(drawnSize_.height() * ratio)};
}

void ThumbnailRequest::setWantsDuration(bool wants) {
  if (wantsDuration_ == wants)
    return;
  wantsDuration_ = wants;
  emit requestChanged();
  start();
}

void ThumbnailRequest::startDuration() {
  const quint64 generation = ++durationGeneration_;
  const auto id = parseUuid(itemId_);
  const auto show = [this](const QString &text) {
    if (durationText_ != text) {
      durationText_ = text;
      emit durationTextChanged();
    }
  };
  show(tr("Video"));
  AppServices *services = wiring_.services();
  if (!wantsDuration_ || !services || !id)
    return;
  services->itemActions().videoDuration(*id).then(
      [self = QPointer<ThumbnailRequest>(this), generation](const std::optional<double> &seconds) {
        if (!self || generation != self->durationGeneration_)
          return;
        const QString text = seconds ? ItemActions::formatDuration(*seconds) : tr("Video");
        if (self->durationText_ != text) {
          self->durationText_ = text;
          emit self->durationTextChanged();
        }
      });
}

void ThumbnailRequest::start() {
  // Property changes arrive one by one while QML builds the cell; ask once they settled.
  if (pending_)
    return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    pending_ = false;
    startDuration();
    const quint64 generation = ++generation_;
    const auto id = parseUuid(itemId_);
    AppServices *services = wiring_.services();
    if (!services || !id) {
      if (!image_.isNull()) {
        image_ = {};
        emit imageChanged();
      }
      return;
    }
    const std::optional<QString> path =
        relPath_.isEmpty() ? std::nullopt : std::optional<QString>(relPath_);
    // The loader's future finishes on the main thread. A continuation with this object as
    // context would trip Qt 6.4 once the cell is gone, so it holds a guard instead.
    services->thumbnails()
        .thumbnail(*id, path, coverSize())
        .then([self = QPointer<ThumbnailRequest>(this),
               generation](const std::optional<QImage> &image) {
          if (!self || generation != self->generation_)
            return;
          self->image_ = image.value_or(QImage());
          emit self->imageChanged();
        });
  });
}

} // namespace quorvane
