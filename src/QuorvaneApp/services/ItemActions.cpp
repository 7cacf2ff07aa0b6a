// Inbox, favourite and deletion state, permanent deletion and per-item facts.
#include "QuorvaneApp/services/ItemActions.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/Banner.h"
#include "QuorvaneApp/services/SearchIndexUpkeep.h"
#include "QuorvaneApp/services/ThumbnailLoader.h"
#include "QuorvaneApp/services/UserWrites.h"

#include "QuorvaneApp/services/ActionFailure.h"
#include "QuorvaneApp/services/FileNames.h"

#include "LibraryKit/MediaInspector.h"
#include "Platform/DesktopShare.h"
#include "QuorvaneCore/HandOver.h"
#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/Uuid.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quorvane {

namespace {

// Runs the step for every id through the user's writes (later when the store is busy); the
// items that fail are left as they are and the first failure's reason is told once for the
// whole action. The sentence has a %1 for the reason. `then` gets the ids that were changed.
void eachReporting(ItemActions *actions, UserWrites &writes, const QList<QUuid> &ids,
                   const QString &sentence, std::function<void(const QUuid &)> step,
                   std::function<void(const QList<QUuid> &)> then = {}) {
  // The answers come from the hub's own writes, which never outlive the actions.
  writes.runEach(ids, std::move(step),
                 [actions, sentence, then = std::move(then)](
                     const QList<QUuid> &changed, const std::optional<QString> &failure) {
                   // One report serves the whole action: with five ids of which two fail, a single
                   // sentence is shown.
                   if (failure)
                     ActionFailure::report(actions, sentence.arg(*failure));
                   // Called after a failure too, with just the ids that were changed, so the list
                   // can be shorter than the one asked for, or empty.
                   if (then)
                     then(changed);
                 });
}

} // namespace

// The library, repository and thumbnail loader are taken from the hub once, here, so the hub must
// have them before it builds this object. All are borrowed and must outlive it.
ItemActions::ItemActions(AppServices &hub, Banner &banner, SearchIndexUpkeep &index,
                         UserWrites &writes, DesktopShare &desktop, QObject *parent)
    : QObject(parent), hub_(hub), banner_(&banner), index_(&index), writes_(&writes),
      desktopShare_(&desktop), library_(&hub.library()), screenshots_(&hub.screenshots()),
      thumbnails_(&hub.thumbnails()) {}

QList<ScreenshotItem> ItemActions::items(const QList<QUuid> &ids) const {
  return hub_.items(ids);
}

void ItemActions::removeFromIndex(const QList<QUuid> &ids) {
  index_->removeFromIndex(ids);
}

void ItemActions::reindexSoon(const ScreenshotItem &item) {
  index_->reindexSoon(item);
}

// Stored paths are relative to the library root. Reading, showing and sharing a file all resolve
// its path here, so callers must handle an empty answer before they touch the disk.
std::optional<QString> ItemActions::managedPath(const QString &relPath) const {
  return FileNames::resolveInside(library_->rootURL, relPath);
}

void ItemActions::archive(const QList<QUuid> &ids) {
  eachReporting(this, *writes_, ids, tr("The screenshot could not be archived: %1"),
                [this](const QUuid &id) { screenshots_->archive(id); });
}

void ItemActions::moveToInbox(const QList<QUuid> &ids) {
  eachReporting(this, *writes_, ids, tr("The screenshot could not be moved to the Inbox: %1"),
                [this](const QUuid &id) { screenshots_->moveToInbox(id); });
}

void ItemActions::toggleFavorite(const QList<QUuid> &ids) {
  const QList<ScreenshotItem> current = items(ids);
  // One target value is chosen for the whole selection before any write. With two favorites among
  // three items the result is true and all three become favorites; a second call finds none unset
  // and clears all three. Deciding per item would swap a mixed selection instead of evening it
  // out.
  const bool favorite = std::any_of(current.begin(), current.end(),
                                    [](const ScreenshotItem &item) { return !item.isFavorite; });
  eachReporting(this, *writes_, ids, tr("The favorite could not be changed: %1"),
                [this, favorite](const QUuid &id) { screenshots_->setFavorite(id, favorite); });
}

void ItemActions::moveToRecentlyDeleted(const QList<QUuid> &ids,
                                        std::function<void(const QList<QUuid> &)> done) {
  eachReporting(
      this, *writes_, ids, tr("The screenshot could not be deleted: %1"),
      [this](const QUuid &id) { screenshots_->softDelete(id); },
      [this, ids, done](const QList<QUuid> &deleted) {
        if (!ids.isEmpty())
          removeFromIndex(ids);
        // Runs after the index removal, so a caller that refreshes its views from here does not
        // work with the old entries.
        if (done)
          done(deleted);
      });
}

void ItemActions::restore(const QList<QUuid> &ids) {
  eachReporting(this, *writes_, ids, tr("The screenshot could not be restored: %1"),
                [this](const QUuid &id) {
                  screenshots_->restore(id);
                  // Read again after the write, so the index gets the item as restored and not as
                  // it was when deleted. If the restore throws, this is not reached.
                  const QList<ScreenshotItem> current = items({id});
                  if (!current.isEmpty())
                    reindexSoon(current.first());
                });
}

void ItemActions::removeItemFiles(const ScreenshotItem &item) const {
  library_->deleteFiles(item.managedRelPath, item.thumbnailRelPath);
}

void ItemActions::permanentlyDelete(const QList<QUuid> &ids,
                                    std::function<void(const QList<QUuid> &)> done) {
  // The callback still runs for an empty list, so a caller that continues from it is not left
  // waiting.
  if (ids.isEmpty()) {
    if (done)
      done({});
    return;
  }
  removeFromIndex(ids);
  // The items are read before any record goes, because their file paths come from the records. Ids
  // without an item are left out here, so they are neither written nor passed to the callback.
  QList<QUuid> present;
  QHash<QUuid, ScreenshotItem> found;
  for (const ScreenshotItem &item : items(ids)) {
    present.append(item.id);
    found.insert(item.id, item);
  }
  eachReporting(
      this, *writes_, present, tr("The screenshot could not be deleted for good: %1"),
      [this, found](const QUuid &id) {
        // The captured hash is const inside this lambda, so the lookup returns a copy, which the
        // reference keeps alive to the end of the step. The step may run later, hence the capture
        // by value.
        const ScreenshotItem &item = found[id];
        // A record that stays keeps its files.
        screenshots_->permanentlyDelete(item.id);
        // Reached only when the call above did not throw; moving it up could leave a record that
        // points to missing files.
        removeItemFiles(item);
        thumbnails_->evict(item.id);
      },
      std::move(done));
}

void ItemActions::emptyRecentlyDeleted() {
  QList<QUuid> ids;
  try {
    // This read happens outside the reporting helper, so its store error is caught and told here.
    // The ids are collected in full first, and the deletion then follows the same path as for a
    // selection.
    for (const ScreenshotItem &item : screenshots_->fetchRecentlyDeleted())
      ids.append(item.id);
  } catch (const StoreError &error) {
    ActionFailure::report(this,
                          tr("Recently Deleted could not be emptied: %1").arg(error.message()));
    return;
  }
  permanentlyDelete(ids);
}

// Gives the whole days left before a deleted item expires, never below zero. An item that was not
// deleted has the full retention time.
int ItemActions::daysRemaining(const ScreenshotItem &item, int retentionDays,
                               const QDateTime &now) {
  if (!item.deletedDate)
    return retentionDays;
  // Both times are taken to local time, since day counting compares calendar dates and needs the
  // two in one zone.
  const QDateTime deleted = item.deletedDate->toLocalTime();
  QDateTime expiry = deleted.addDays(retentionDays);
  // A retention too long for a valid date falls back to now, which gives 0 below.
  if (!expiry.isValid())
    expiry = now;
  // Whole calendar days from now to the expiry, partial days dropped.
  const QDateTime from = now.toLocalTime();
  if (from >= expiry)
    return 0;
  // Counts date changes, not full days, so the check below takes one off when the time of day has
  // already passed. Deleted on 1 March at 10:00 with 30 days, an item expires on 31 March at
  // 10:00. On 5 March at 12:00 the count is 26, but 26 days on is 31 March at 12:00, past the
  // expiry, so 25 remain. At 09:00 that day it stays 26.
  qint64 days = from.daysTo(expiry);
  if (from.addDays(days) > expiry)
    --days;
  return days < 0 ? 0 : int(days);
}

void ItemActions::copyImage(const QUuid &id) {
  const QList<ScreenshotItem> found = items({id});
  // Videos and unknown ids are ignored without a message; a banner is shown only when an image
  // file cannot be read.
  if (found.isEmpty() || MediaTypes::isVideo(found.first().fileType))
    return;
  const std::optional<QString> path = managedPath(found.first().managedRelPath);
  if (!path)
    return;
  QImageReader reader(*path);
  // Applies the orientation stored in the file, without which a rotated photo would be pasted
  // sideways. It must be set before the read.
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) {
    ActionFailure::report(this, tr("The image could not be copied: %1").arg(reader.errorString()));
    return;
  }
  QGuiApplication::clipboard()->setImage(image);
}

void ItemActions::showInFileManager(const QUuid &id) {
  const QList<ScreenshotItem> found = items({id});
  if (found.isEmpty())
    return;
  const std::optional<QString> path = managedPath(found.first().managedRelPath);
  // A path that does not resolve ends in the same message as a file manager that fails, and is not
  // passed on to the desktop.
  if (!path || !desktopShare_->showInFileManager({QUrl::fromLocalFile(*path)}))
    banner_->flash(tr("No file manager could show the screenshot."));
}

// Answers from the cache when it can, otherwise inspects the file and delivers the result later.
// An empty result stands for an unknown item, one that is no video, or a length that could not be
// found.
QFuture<std::optional<double>> ItemActions::videoDuration(const QUuid &id) {
  const QList<ScreenshotItem> found = items({id});
  if (found.isEmpty() || !MediaTypes::isVideo(found.first().fileType))
    return QtFuture::makeReadyFuture(std::optional<double>());
  if (const auto cached = durationCache_.constFind(id); cached != durationCache_.constEnd())
    return QtFuture::makeReadyFuture(std::optional<double>(cached.value()));
  const std::optional<QString> path = managedPath(found.first().managedRelPath);
  if (!path)
    return QtFuture::makeReadyFuture(std::optional<double>());
  return handedOver(this, MediaInspector::inspect(*path))
      .then([this, id](const std::optional<MediaInspector::Info> &info) -> std::optional<double> {
        // Unusable lengths are not cached, so the next request inspects the file again.
        if (!info || !info->durationSeconds || !std::isfinite(*info->durationSeconds))
          return std::nullopt;
        // Stored before the signal, so a slot that asks again at once gets the cached value
        // instead of starting another inspection.
        durationCache_.insert(id, *info->durationSeconds);
        emit durationsChanged();
        return *info->durationSeconds;
      });
}

QString ItemActions::formatDuration(double seconds) {
  // Rounding comes before the split, so 59.6 becomes 60 and reads 1:00, not 0:60. Minutes do not
  // roll over into hours: 3725 seconds read 62:05.
  const long long s = std::llround(seconds);
  return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

std::optional<QSizeF> ItemActions::hoverVideoSize(const ScreenshotItem &item) {
  // Sizes of zero or less count as unknown, so callers never get an empty area to lay out or
  // divide by.
  if (!MediaTypes::isVideo(item.fileType) || item.width <= 0 || item.height <= 0)
    return std::nullopt;
  return QSizeF(double(item.width), double(item.height));
}

QString ItemActions::shareFilename(const ScreenshotItem &item) {
  // The original name is kept only if it has an extension, by which receiving apps often tell the
  // type. A name such as "capture" falls through to one built from the title and file type.
  if (!item.originalFilename.isEmpty() && !QFileInfo(item.originalFilename).suffix().isEmpty())
    return item.originalFilename;
  return FileNames::fromTitle(item.title, QStringLiteral("Screenshot"), item.fileType);
}

QList<ShareResolver::Candidate>
ItemActions::shareCandidates(const QList<ScreenshotItem> &list) const {
  QList<ShareResolver::Candidate> candidates;
  candidates.reserve(list.size());
  for (const ScreenshotItem &item : list) {
    const std::optional<QString> path = managedPath(item.managedRelPath);
    // An item whose path does not resolve still gets a candidate, with an empty URL, so the result
    // matches the input in length and order.
    candidates.append(
        {path ? QUrl::fromLocalFile(*path) : QUrl(), item.originalSourcePath, shareFilename(item)});
  }
  return candidates;
}

} // namespace quorvane
