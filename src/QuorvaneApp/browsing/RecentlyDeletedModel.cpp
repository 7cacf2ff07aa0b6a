/*
 * Keeps a list of soft-deleted items in step with the store and works out what each row shows.
 * When the wiring calls rewire, it subscribes reload to the store's change signal and loads at
 * once. Only reload replaces the items and the retention period, and it replaces both together, so
 * the days left always rest on a matching pair. Restoring and deleting go through the item actions
 * and leave the list alone; the rows follow at the next reload.
 */
#include "QuorvaneApp/browsing/RecentlyDeletedModel.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/CountText.h"
#include "QuorvaneApp/shared/DeletedRetention.h"

#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneCore/Uuid.h"

#include <QSet>

namespace quorvane {

RecentlyDeletedModel::RecentlyDeletedModel(QObject *parent)
    : QAbstractListModel(parent), clock_([] { return QDateTime::currentDateTime(); }) {
  wiring_.start();
}

void RecentlyDeletedModel::rewire() {
  if (PersistenceStack *store = wiring_.store())
    wiring_.track(connect(store, &PersistenceStack::changed, this, &RecentlyDeletedModel::reload));
  // Must come before the ids are gathered below, which reads the items just loaded from the
  // current store.
  reload();
  // Nothing here can be selected: entering the section drops the selection of items that
  // are no longer listed anywhere the user can see them.
  if (AppModel *model = wiring_.appModel()) {
    QSet<QUuid> listed;
    for (const ScreenshotItem &item : items_)
      listed.insert(item.id);
    model->retainSelection(listed);
  }
}

void RecentlyDeletedModel::setClock(std::function<QDateTime()> clock) {
  clock_ = std::move(clock);
  // Days left are computed when a row is read, not stored, so the reset makes views ask for them
  // again under the new clock.
  reload();
}

void RecentlyDeletedModel::reload() {
  QList<ScreenshotItem> fetched;
  const int retention = DeletedRetention::days(wiring_.store());
  if (PersistenceStack *store = wiring_.store()) {
    try {
      fetched = ScreenshotRepository(*store).fetchRecentlyDeleted();
    } catch (const std::exception &) {
      // A failed read shows as an empty list, not as the rows of the previous load.
      fetched.clear();
    }
  }
  // Compared before the old values are overwritten. The retention counts too, because its property
  // and the empty message share this signal. Three items replaced by three others reset the rows
  // without emitting it.
  const bool countChanges = fetched.size() != items_.size() || retention != retentionDays_;
  beginResetModel();
  items_ = std::move(fetched);
  retentionDays_ = retention;
  endResetModel();
  if (countChanges)
    emit countChanged();
}

int RecentlyDeletedModel::daysLeft(const ScreenshotItem &item) const {
  return ItemActions::daysRemaining(item, retentionDays_, clock_());
}

QString RecentlyDeletedModel::emptyMessage() const {
  return tr("Deleted screenshots stay recoverable for %n days before they're removed for good.",
            nullptr, retentionDays_);
}

QString RecentlyDeletedModel::confirmEmptyTitle() const {
  return tr("Permanently delete %1?").arg(CountText::screenshots(items_.size()));
}

QVariant RecentlyDeletedModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= items_.size())
    return {};
  const ScreenshotItem &item = items_[index.row()];
  switch (role) {
  case IdRole:
    return uuidString(item.id);
  case TitleRole:
    // Only a missing title falls back to the file name; a title that is present but empty is
    // returned as it is.
    return item.title.value_or(item.originalFilename);
  case DaysLeftRole:
    return daysLeft(item);
  case DaysLeftTextRole:
    return tr("%n days left", nullptr, daysLeft(item));
  case ThumbnailPathRole:
    return item.thumbnailRelPath.value_or(item.managedRelPath);
  default:
    return {};
  }
}

QHash<int, QByteArray> RecentlyDeletedModel::roleNames() const {
  return {{IdRole, "itemId"},
          {TitleRole, "title"},
          {DaysLeftRole, "daysLeft"},
          {DaysLeftTextRole, "daysLeftText"},
          {ThumbnailPathRole, "thumbnailPath"}};
}

void RecentlyDeletedModel::restore(const QString &id) {
  // A text that is no valid id, or a time without services, makes this do nothing.
  if (const auto parsed = parseUuid(id); parsed && wiring_.services())
    wiring_.services()->itemActions().restore({*parsed});
}

void RecentlyDeletedModel::deleteNow(const QString &id) {
  if (const auto parsed = parseUuid(id); parsed && wiring_.services())
    wiring_.services()->itemActions().permanentlyDelete({*parsed});
}

void RecentlyDeletedModel::emptyAll() {
  if (AppServices *services = wiring_.services())
    services->itemActions().emptyRecentlyDeleted();
}

} // namespace quorvane
