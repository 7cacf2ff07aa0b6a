#pragma once

#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/state/AppWiring.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvane {

class PersistenceStack;

// The docked panel's list: every live item narrowed by the chosen filter chip, then passed
// through the current search. Unlike the main window's list, changing the filter or the search
// leaves the selection alone, so the bulk actions still act on ids no longer listed.
class PanelListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(
      quorvane::PanelListModel::Filter filter READ filter WRITE setFilter NOTIFY filterChanged)
  Q_PROPERTY(QStringList filterNames READ filterNames CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(int inboxCount READ inboxCount NOTIFY inboxCountChanged)
  Q_PROPERTY(QString heroCaption READ heroCaption NOTIFY inboxCountChanged)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
  Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
  Q_PROPERTY(bool stackEnabled READ stackEnabled NOTIFY selectionChanged)
  Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionModeChanged)
  Q_PROPERTY(QString deleteLabel READ deleteLabel NOTIFY selectionChanged)
  Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY selectionChanged)
  Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY selectionChanged)
  Q_PROPERTY(QString emptyHeadline READ emptyHeadline CONSTANT)
  Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY emptyTextChanged)

public:
  // The chips, in the order they are shown.
  enum Filter { Inbox, Favorites, All };
  Q_ENUM(Filter)

  enum Role {
    IdRole = Qt::UserRole + 1,
    TitleRole,
    SourceAppNameRole,
    CaptureDateRole,
    IsFavoriteRole,
    StatusRole,
    IsVideoRole,
    ThumbnailPathRole,
  };

  explicit PanelListModel(QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : int(items_.size());
  }
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  AppWiring &wiring() { return wiring_; }

  Filter filter() const { return filter_; }
  void setFilter(Filter filter);
  // The chip texts; a filter's name is also its stored form.
  static QString filterName(Filter filter);
  static std::optional<Filter> filterFromName(const QString &name);
  static QStringList filterNames();

  int count() const { return int(items_.size()); }
  // Live inbox items, whatever the filter and the search.
  int inboxCount() const { return inboxCount_; }
  QString heroCaption() const;
  int selectedCount() const;
  QString selectedText() const;
  // A stack needs at least two items.
  bool stackEnabled() const { return selectedCount() >= 2; }
  bool selectionMode() const;
  QString deleteLabel() const;
  QString confirmTitle() const;
  QString confirmMessage() const;
  QString emptyHeadline() const;
  QString emptyMessage() const;

  const QList<SectionQuery::ItemRow> &items() const { return items_; }
  QList<QUuid> ids() const;

  // Selects exactly the listed items; the primary item stays as it was.
  Q_INVOKABLE void selectAll();
  // Select / Done: starting selection mode empties an earlier selection, ending it clears all.
  Q_INVOKABLE void toggleSelectionMode();
  // Both end the selection, also when there are no services to act on it.
  Q_INVOKABLE void archive();
  Q_INVOKABLE void deleteSelected();
  // Groups the selected items into a stack and opens the full window on the stacks list;
  // false (nothing changes) without services or when no stack was made.
  Q_INVOKABLE bool stack();

public slots:
  // Runs the store query again when something was written since the last one.
  void reload();

signals:
  void filterChanged();
  void countChanged();
  void inboxCountChanged();
  void selectionChanged();
  void selectionModeChanged();
  void emptyTextChanged();

private:
  void rewire();
  // Narrows the last query by the filter and the search; `inPlace` after a store change.
  void present(bool inPlace);

  Filter filter_ = Inbox;
  QPointer<PersistenceStack> queriedStore_;
  std::optional<SectionQuery::StoreStamp> queriedStamp_;
  QList<SectionQuery::ItemRow> live_;
  friend struct RowsInPlace;
  QList<SectionQuery::ItemRow> items_;
  int inboxCount_ = 0;
  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
