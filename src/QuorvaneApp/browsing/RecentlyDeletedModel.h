/*
 * Declares a flat, read-only list for QML in which one signal, countChanged, covers the count, the
 * retention period and the texts built from them. Rows are refreshed by a full model reset, so
 * views should not hold on to indexes across a reload.
 */
#pragma once

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppWiring.h"

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotItem.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quorvane {

// Recently Deleted: every soft-deleted item, most recently deleted first, with the days left
// before the launch purge removes it, counted from the retention setting.
class RecentlyDeletedModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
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
    // A valid parent is a row, and rows have no children here.
    return parent.isValid() ? 0 : int(items_.size());
  }
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  AppWiring &wiring() { return wiring_; }

  int count() const { return int(items_.size()); }
  int retentionDays() const { return retentionDays_; }
  QString emptyMessage() const;
  QString confirmEmptyTitle() const;
  const QList<ScreenshotItem> &items() const { return items_; }
  int daysLeft(const ScreenshotItem &item) const;

  // The clock is called at each daysLeft, so it must stay callable as long as the model lives.
  // Setting it also reloads the list.
  void setClock(std::function<QDateTime()> clock);

  Q_INVOKABLE void restore(const QString &id);
  Q_INVOKABLE void deleteNow(const QString &id);
  Q_INVOKABLE void emptyAll();

public slots:
  void reload();

signals:
  void countChanged();

private:
  void rewire();

  QList<ScreenshotItem> items_;
  // Holds only until the first reload, which reads the setting.
  int retentionDays_ = 30;
  std::function<QDateTime()> clock_;
  // Declared last, so the fields that rewire uses are built before its callback can run.
  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
