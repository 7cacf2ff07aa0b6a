#pragma once

#include "QuorvaneApp/organize/ChipOptionsModel.h"
#include "QuorvaneApp/shared/ItemListModel.h"

#include <QtQml/qqmlregistration.h>

namespace quorvane {

// The items of an organising screen for the shared grid: every live item, or those of one
// category, source application or project (newest capture first), or one stack's members in
// their stack order. Inactive, a category, source or project filter lists every live item.
// Following a row of chips, the chips' choice sets the value and the activity together, so a tap
// runs one query (set one after the other, "All" would first query the value "").
class FilteredItemsModel : public quorvane::ItemListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(Filter filter READ filter WRITE setFilter NOTIFY filterChanged)
  Q_PROPERTY(QString value READ value WRITE setValue NOTIFY filterChanged)
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY filterChanged)
  Q_PROPERTY(quorvane::ChipOptionsModel *chips READ chips WRITE setChips NOTIFY chipsChanged)

public:
  enum Filter { ByCategory, BySource, ByProject, ByStack };
  Q_ENUM(Filter)

  explicit FilteredItemsModel(QObject *parent = nullptr);

  Filter filter() const { return filter_; }
  void setFilter(Filter filter);
  QString value() const { return value_; }
  void setValue(const QString &value);
  bool active() const { return active_; }
  void setActive(bool active);
  ChipOptionsModel *chips() const { return chips_; }
  void setChips(ChipOptionsModel *chips);

  // The empty project's hint, for the project named by the filter.
  Q_INVOKABLE QString projectHint() const;

signals:
  void filterChanged();
  void chipsChanged();

protected:
  QList<SectionQuery::ItemKey> fetchKeys(PersistenceStack &store) const override;
  std::optional<QList<SectionQuery::ItemKey>>
  fetchChangedKeys(PersistenceStack &store, const QList<SectionQuery::ItemKey> &keys,
                   const QList<PersistenceStack::RowChange> &changes) const override;

private:
  void changed();
  void followChips();

  Filter filter_ = ByCategory;
  QString value_;
  bool active_ = false;
  QPointer<ChipOptionsModel> chips_;
  QMetaObject::Connection chipsConnection_;
};

} // namespace quorvane
