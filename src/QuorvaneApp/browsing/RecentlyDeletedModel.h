#pragma once

#include "QuorvaneApp/state/AppModel.h"

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotItem.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>

#include <functional>

namespace quorvane {

class AppServices;

// Recently Deleted: every soft-deleted item, most recently deleted first, with the days left
// before the launch purge removes it, counted from the retention setting.
class RecentlyDeletedModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(quorvane::PersistenceStack *store READ store WRITE setStore NOTIFY wiringChanged)
  Q_PROPERTY(QObject *services READ servicesObject WRITE setServicesObject NOTIFY wiringChanged)
  Q_PROPERTY(quorvane::AppModel *appModel READ appModel WRITE setAppModel NOTIFY wiringChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(int retentionDays READ retentionDays NOTIFY countChanged)
  Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY countChanged)
  Q_PROPERTY(QString confirmEmptyTitle READ confirmEmptyTitle NOTIFY countChanged)

public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    TitleRole,
    DaysLeftRole,
    DaysLeftTextRole,
    ThumbnailPathRole
  };

  explicit RecentlyDeletedModel(QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : int(items_.size());
  }
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  PersistenceStack *store() const { return store_; }
  void setStore(PersistenceStack *store);
  QObject *servicesObject() const;
  void setServicesObject(QObject *services);
  void setServices(AppServices *services);
  AppModel *appModel() const { return appModel_; }
  void setAppModel(AppModel *model);

  int count() const { return int(items_.size()); }
  int retentionDays() const { return retentionDays_; }
  QString emptyMessage() const;
  QString confirmEmptyTitle() const;
  const QList<ScreenshotItem> &items() const { return items_; }
  int daysLeft(const ScreenshotItem &item) const;

  void setClock(std::function<QDateTime()> clock);

  Q_INVOKABLE void restore(const QString &id);
  Q_INVOKABLE void deleteNow(const QString &id);
  Q_INVOKABLE void emptyAll();

public slots:
  void reload();

signals:
  void wiringChanged();
  void countChanged();

private:
  QPointer<PersistenceStack> store_;
  QPointer<AppServices> services_;
  QPointer<AppModel> appModel_;
  QList<ScreenshotItem> items_;
  int retentionDays_ = 30;
  std::function<QDateTime()> clock_;
};

} // namespace quorvane
