#include "QuorvaneApp/browsing/RecentlyDeletedModel.h"

#include "QuorvaneApp/services/AppServices.h"

#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "QuorvaneCore/Uuid.h"

#include <QSet>

namespace quorvane {

RecentlyDeletedModel::RecentlyDeletedModel(QObject *parent)
    : QAbstractListModel(parent), clock_([] { return QDateTime::currentDateTime(); }) {}

void RecentlyDeletedModel::setStore(PersistenceStack *store) {
  if (store_ == store)
    return;
  if (store_)
    disconnect(store_, nullptr, this, nullptr);
  store_ = store;
  if (store_)
    connect(store_, &PersistenceStack::changed, this, &RecentlyDeletedModel::reload);
  emit wiringChanged();
  reload();
}

QObject *RecentlyDeletedModel::servicesObject() const {
  return services_;
}
void RecentlyDeletedModel::setServicesObject(QObject *services) {
  setServices(qobject_cast<AppServices *>(services));
}
void RecentlyDeletedModel::setServices(AppServices *services) {
  if (services_ == services)
    return;
  services_ = services;
  emit wiringChanged();
}

void RecentlyDeletedModel::setAppModel(AppModel *model) {
  if (appModel_ == model)
    return;
  appModel_ = model;
  // Nothing here can be selected: entering the section drops the selection of items that
  // are no longer listed anywhere the user can see them.
  if (appModel_) {
    QSet<QUuid> listed;
    for (const ScreenshotItem &item : items_)
      listed.insert(item.id);
    appModel_->retainSelection(listed);
  }
  emit wiringChanged();
}

void RecentlyDeletedModel::setClock(std::function<QDateTime()> clock) {
  clock_ = std::move(clock);
  reload();
}

void RecentlyDeletedModel::reload() {
  QList<ScreenshotItem> fetched;
  int retention = int(ScreenshotRepository::defaultRetentionDays);
  if (store_) {
    try {
      fetched = ScreenshotRepository(*store_).fetchRecentlyDeleted();
    } catch (const std::exception &) {
      fetched.clear();
    }
    const std::int64_t stored = SettingsRepository(*store_).load().storage.recentlyDeletedDays;
    // The purge treats a negative retention as the default; so do the rows.
    if (stored >= 0)
      retention = int(std::min<std::int64_t>(stored, 36500));
  }
  const bool countChanges = fetched.size() != items_.size() || retention != retentionDays_;
  beginResetModel();
  items_ = std::move(fetched);
  retentionDays_ = retention;
  endResetModel();
  if (countChanges)
    emit countChanged();
}

int RecentlyDeletedModel::daysLeft(const ScreenshotItem &item) const {
  return AppServices::daysRemaining(item, retentionDays_, clock_());
}

QString RecentlyDeletedModel::emptyMessage() const {
  return QStringLiteral("Deleted screenshots stay recoverable for %1 days before they're "
                        "removed for good.")
      .arg(retentionDays_);
}

QString RecentlyDeletedModel::confirmEmptyTitle() const {
  return QStringLiteral("Permanently delete %1 screenshots?").arg(items_.size());
}

QVariant RecentlyDeletedModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= items_.size())
    return {};
  const ScreenshotItem &item = items_[index.row()];
  switch (role) {
  case IdRole:
    return uuidString(item.id);
  case TitleRole:
    return item.title.value_or(item.originalFilename);
  case DaysLeftRole:
    return daysLeft(item);
  case DaysLeftTextRole:
    return QStringLiteral("%1 days left").arg(daysLeft(item));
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
  if (const auto parsed = parseUuid(id); parsed && services_)
    services_->restore({*parsed});
}

void RecentlyDeletedModel::deleteNow(const QString &id) {
  if (const auto parsed = parseUuid(id); parsed && services_)
    services_->permanentlyDelete({*parsed});
}

void RecentlyDeletedModel::emptyAll() {
  if (services_)
    services_->emptyRecentlyDeleted();
}

} // namespace quorvane
