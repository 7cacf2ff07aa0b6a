/*
 * Loads the shown item and turns a selection over it into a new library item. Every change of
 * item, wiring or crop ends in loadMedia(), which reads the item's record at once and leaves
 * decoding to a worker thread. Results come back through watchers owned by this object, and two
 * counters tell late ones apart: loadGeneration_ drops outdated decodes, shownGeneration_ keeps a
 * late import from taking over the window. saving_ holds off crop changes from the writing of the
 * file until its import ends.
 */
#include "QuorvaneApp/viewer/ViewerModel.h"

#include "QuorvaneApp/services/ActionFailure.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/viewer/CropFiles.h"
#include "QuorvaneApp/viewer/CropMath.h"

#include "LibraryKit/ImageSource.h"
#include "LibraryKit/ThumbnailGenerator.h"
#include "QuorvaneCore/ModelValues.h"
#include "QuorvaneCore/Uuid.h"

#include <QFutureWatcher>
#include <QtConcurrent>

namespace quorvane {

ViewerModel::ViewerModel(QObject *parent) : QObject(parent), wiring_([this] { rewire(); }) {
  wiring_.start();
}

void ViewerModel::rewire() {
  loadMedia();
}

QString ViewerModel::itemIDText() const {
  return itemID_ ? uuidString(*itemID_) : QString();
}

void ViewerModel::setItemIDText(const QString &text) {
  // Text that does not parse gives no id, which clears the item.
  setItemID(parseUuid(text.toUpper()));
}

void ViewerModel::setItemID(const std::optional<QUuid> &id) {
  // Setting the same id does nothing, so returning from a crop to its source item takes an
  // explicit reload().
  if (id == itemID_)
    return;
  itemID_ = id;
  emit itemIDChanged();
  reload();
}

QString ViewerModel::shownIDText() const {
  const std::optional<QUuid> id = shownID();
  return id ? uuidString(*id) : QString();
}

QString ViewerModel::title() const {
  return title_.value_or(tr("Screenshot"));
}

bool ViewerModel::canApply() const {
  return !saving_ && CropMath::isUsable(cropRect_);
}

void ViewerModel::setContainerSize(const QSizeF &size) {
  if (size == containerSize_)
    return;
  containerSize_ = size;
  emit changed();
}

QRectF ViewerModel::displayRect() const {
  return CropMath::displayRect(containerSize_, image_.size());
}

QString ViewerModel::cropHelp() {
  return tr("Drag over the image to select the area to keep");
}

QString ViewerModel::dragHint() {
  return tr("Drag to select the area to keep");
}

void ViewerModel::startCrop() {
  // Starting over during a save would discard the selection that a failed import keeps for another
  // try.
  if (!canCrop() || saving_)
    return;
  cropping_ = true;
  cropRect_.reset();
  emit changed();
}

void ViewerModel::cancelCrop() {
  if (saving_)
    return;
  cropping_ = false;
  cropRect_.reset();
  emit changed();
}

void ViewerModel::dragTo(const QPointF &start, const QPointF &current) {
  if (!cropping_)
    return;
  cropRect_ = CropMath::selection(start, current, displayRect());
  emit changed();
}

void ViewerModel::reload() {
  // A crop still being imported no longer takes the window over.
  ++shownGeneration_;
  // During a save the crop state is left alone; the import's handler clears or keeps it when it
  // ends.
  if (currentID_ && !saving_) {
    // The selection was made over the crop's pixels, not the item's.
    cropping_ = false;
    cropRect_.reset();
  }
  // With currentID_ empty, shownID() falls back to itemID_, so this must come before the load.
  currentID_.reset();
  loadMedia();
}

void ViewerModel::loadMedia() {
  // Raising the counter first makes every decode or poster still running outdated, even when this
  // load finds no item.
  const quint64 token = ++loadGeneration_;
  AppServices *services = wiring_.services();
  const std::optional<QUuid> id = shownID();
  std::optional<ScreenshotItem> item;
  if (services && id) {
    try {
      const QList<ScreenshotItem> found = services->items({*id});
      if (!found.isEmpty())
        item = found.first();
    } catch (const std::exception &error) {
      // Shown as an item that is gone.
      ActionFailure::log("Reading the viewer's item failed:", error);
    }
  }
  // Another item's pixels never stay under this one's title.
  if (imageOf_ != id) {
    // When the same item is loaded again its image stays up during the new decode, so the view
    // does not go blank.
    image_ = QImage();
    imageOf_.reset();
  }
  hasItem_ = item.has_value();
  title_ = item ? item->title : std::nullopt;
  isVideo_ = item && MediaTypes::isVideo(item->fileType);
  // Without the hub the item is not known yet; with it, only an image still to read loads.
  loading_ = !services;
  if (!item) {
    poster_ = QImage();
    videoSource_.clear();
    emit changed();
    return;
  }
  const std::optional<QString> path = services->itemActions().managedPath(item->managedRelPath);
  if (isVideo_) {
    image_ = QImage();
    imageOf_.reset();
    poster_ = QImage();
    videoSource_ = path ? QUrl::fromLocalFile(*path) : QUrl();
    emit changed();
    if (path)
      loadPoster(*path, token);
    return;
  }
  poster_ = QImage();
  videoSource_.clear();
  // An item without a path has nothing to decode, so loading ends here instead of in the handler
  // below.
  loading_ = path.has_value();
  emit changed();
  if (!path)
    return;
  auto *watcher = new QFutureWatcher<std::optional<QImage>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, token, id] {
    watcher->deleteLater();
    // If item A is still decoding under token 4 when B starts under token 5, A's result is dropped
    // here. The result count is checked before result() because a task that was cancelled or threw
    // has none to read.
    if (token != loadGeneration_ || watcher->future().resultCount() == 0)
      return;
    const std::optional<QImage> decoded = watcher->future().result();
    loading_ = false;
    if (decoded) {
      image_ = *decoded;
      imageOf_ = id;
    }
    emit changed();
    // Without an image this same item's earlier image stays, or else the placeholder shows.
    emit mediaLoaded(decoded.has_value());
  });
  const QString file = *path;
  // The future is set after the connection, so even a very quick decode is reported. The lambda
  // holds its own copy of the path because it runs on another thread.
  watcher->setFuture(
      QtConcurrent::run([file] { return ImageSource::decodeScaled(file, maxPixelSize, true); }));
}

void ViewerModel::loadPoster(const QString &file, quint64 token) {
  auto *watcher = new QFutureWatcher<std::optional<QImage>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, token] {
    watcher->deleteLater();
    // The poster shares the load's token, so a frame from an earlier movie cannot appear over the
    // item shown now. A movie that yields no frame just leaves the poster empty.
    if (token != loadGeneration_ || watcher->future().resultCount() == 0)
      return;
    if (const std::optional<QImage> frame = watcher->future().result()) {
      poster_ = *frame;
      emit changed();
    }
  });
  watcher->setFuture(QtConcurrent::run(
      [file] { return ThumbnailGenerator::movieFrame(file, 0.0, posterPixelSize); }));
}

void ViewerModel::applyCrop() {
  AppServices *services = wiring_.services();
  const std::optional<QUuid> id = shownID();
  if (saving_ || !services || !id || !hasItem_ || image_.isNull() || !cropRect_)
    return;
  // The selection is in view coordinates and is scaled to the decoded image: drawn 800 wide from
  // 4000 pixels, a selection 200 wide becomes 1000 pixels. A selection too small once clipped ends
  // the attempt before anything is saved.
  const std::optional<QRect> pixels = CropMath::pixelRect(*cropRect_, displayRect(), image_.size());
  if (!pixels)
    return;
  const QImage cropped = image_.copy(*pixels);
  if (cropped.isNull())
    return;
  // From here each way out has to clear saving_, or cropping would stay blocked in this window.
  saving_ = true;
  emit changed();
  const std::optional<QString> path = CropFiles::write(cropped, services->cropsFolder(), title_);
  if (!path) {
    saving_ = false;
    emit changed();
    emit cropFinished(false);
    return;
  }
  auto *watcher = new QFutureWatcher<std::optional<QUuid>>(this);
  // Remembers which showing the crop belongs to. If this is 3 and a reload() raises the counter to
  // 4 during the import, the handler keeps the item on show.
  const quint64 generation = shownGeneration_;
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
    watcher->deleteLater();
    const QFuture<std::optional<QUuid>> future = watcher->future();
    // An import that ended without a result counts as one that created nothing.
    const std::optional<QUuid> created =
        future.resultCount() > 0 ? future.result() : std::optional<QUuid>();
    if (created && generation != shownGeneration_) {
      // The window was brought back for its item meanwhile: the crop is in the library, the
      // window keeps showing the item.
      cropping_ = false;
      cropRect_.reset();
      saving_ = false;
      emit changed();
      emit cropFinished(true);
      return;
    }
    if (!created) {
      // A duplicate, a skipped file or a failure: the selection stays for another try.
      saving_ = false;
      emit changed();
      emit cropFinished(false);
      return;
    }
    // Set before loadMedia(), which reads shownID(): the crop's id then differs from imageOf_, so
    // the source's pixels are dropped and the crop's file is decoded.
    currentID_ = created;
    cropping_ = false;
    cropRect_.reset();
    saving_ = false;
    // Also announces the cleared crop and saving state, since loadMedia() emits changed() whether
    // or not it finds the item.
    loadMedia();
    emit cropFinished(true);
  });
  watcher->setFuture(services->importDerivedImage(*path, *id));
}

} // namespace quorvane
