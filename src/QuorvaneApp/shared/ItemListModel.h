#pragma once

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/shared/CardWindows.h"
#include "QuorvaneApp/shared/EmptySectionText.h"
#include "QuorvaneApp/shared/GridRowsModel.h"
#include "QuorvaneApp/shared/ItemTimes.h"
#include "QuorvaneApp/shared/TimelineGrouping.h"
#include "QuorvaneApp/shared/TitleMatches.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppWiring.h"
#include "QuorvaneApp/state/ChangeBatcher.h"
#include "QuorvaneApp/state/SidebarItem.h"

#include "PersistenceKit/PersistenceStack.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// The items of one collection section (Inbox, Timeline, Favorites, Unorganized) as the views
// show them: the section's store query, re-run after store changes (in batches while they
// follow one another), passed through the current search. Also offers the same items cut into grid
// rows (by day for the Timeline). Only the keys of the listed items are held; the cards' fields are
// read from the store for the rows the views ask about, a window of rows at a time, and a few
// windows are kept.
class ItemListModel : public QAbstractListModel, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(int section READ sectionValue WRITE setSectionValue NOTIFY sectionChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
  Q_PROPERTY(bool grouped READ grouped WRITE setGrouped NOTIFY groupedChanged)
  Q_PROPERTY(quorvane::GridRowsModel *rows READ rows CONSTANT)
  Q_PROPERTY(quorvane::ItemTimes *times READ times CONSTANT)
  Q_PROPERTY(quorvane::EmptySectionText *emptyText READ emptyText CONSTANT)

public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    TitleRole,
    HasTitleRole,
    SourceAppNameRole,
    HasSourceAppRole,
    CaptureDateRole,
    IsFavoriteRole,
    StatusRole,
    CategoryNameRole,
    TagsRole,
    SnippetRole,
    IsVideoRole,
    InStackRole,
    ThumbnailPathRole,
  };

  explicit ItemListModel(QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : int(items_.size());
  }
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  AppWiring &wiring() { return wiring_; }
  SidebarItem section() const { return section_; }
  void setSection(const SidebarItem &section);
  int sectionValue() const { return static_cast<int>(section_.kind()); }
  void setSectionValue(int kind) { setSection(SidebarItem(static_cast<SidebarItem::Kind>(kind))); }
  int count() const { return int(items_.size()); }
  // Cells per grid row; 0 while the view has no width yet, when `rows` holds none (rows made
  // then would hold cards of no size, and a view fills itself with many of them).
  int columns() const { return columns_; }
  void setColumns(int columns);
  bool grouped() const { return grouped_; }
  void setGrouped(bool grouped);
  GridRowsModel *rows() const { return rows_; }
  // The cards' times and day titles.
  ItemTimes *times() const { return times_; }
  EmptySectionText *emptyText() const { return emptyText_; }

  // The displayed list and its ids.
  const QList<SectionQuery::ItemKey> &keys() const { return items_; }
  // The card of a shown row, read from the store when its window is not held; none when the
  // row is out of range or the store cannot answer.
  std::optional<SectionQuery::ItemCard> card(int row) const;
  QList<QUuid> ids() const;

  Q_INVOKABLE QVariantMap itemData(int row) const;
  Q_INVOKABLE QStringList idTexts() const;

  // Built from QML, the model queries once all its properties are set.
  void classBegin() override { deferred_ = true; }
  void componentComplete() override;

  // The cards read from the store lately (tests size their windows).
  CardWindows &cardWindows() { return cards_; }
  // How store changes are batched; tests set its interval.
  ChangeBatcher &storeChanges() { return storeChanges_; }

public slots:
  // Runs the section's query again.
  void reload();

signals:
  void sectionChanged();
  void countChanged();
  void columnsChanged();
  void groupedChanged();

protected:
  // The section's keys; a model with its own filter lists other items.
  virtual QList<SectionQuery::ItemKey> fetchKeys(PersistenceStack &store) const;
  // The keys listed last with the rows changed since applied (SectionQuery::updatedKeys); none
  // when the list must be read whole.
  virtual std::optional<QList<SectionQuery::ItemKey>>
  fetchChangedKeys(PersistenceStack &store, const QList<SectionQuery::ItemKey> &keys,
                   const QList<PersistenceStack::RowChange> &changes) const;
  // Forgets the last query, so the next reload runs it even when nothing was written.
  void requery() { queriedStamp_.reset(); }
  // Whether the current search narrows the list (a stack's members stay complete).
  bool searched_ = true;
  // The next list shown replaces the current one whole rather than moving its rows in place: a
  // new filter keeps few rows, and matching a large library's ids row by row costs more than
  // the grid's own comparison of its rows, which keeps their delegates either way.
  bool replaceNext_ = false;

private:
  void rewire();
  // Queries the store unless nothing was written since the last query; false when it did not.
  bool query();
  // Queries when needed and shows the list anew (after a section or wiring change).
  void refresh();
  // Applies the current search to the last query result; `selectionFollows` drops selected
  // ids that are no longer shown (after a section or search change).
  void present(bool selectionFollows);
  void rebuildRows(const QSet<QUuid> &changed = {});
  QVariantMap cell(qsizetype index) const;

  SidebarItem section_ = SidebarItem(SidebarItem::Kind::inbox);
  // The store queried last, as it was then, and the section queried; a stamp tells nothing
  // about another store.
  QPointer<PersistenceStack> queriedStore_;
  std::optional<SectionQuery::StoreStamp> queriedStamp_;
  std::optional<SidebarItem> queriedSection_;
  // Where the store's record of row changes stood at the last query.
  std::optional<std::int64_t> queriedMark_;
  QList<SectionQuery::ItemKey> queried_;
  // Shown rows move in place, so views keep their delegates; a search change counts every row
  // as changed (the snippets moved).
  friend struct RowsInPlace;
  QList<SectionQuery::ItemKey> items_;
  // Cards of the rows read lately, a window at a time.
  mutable CardWindows cards_;
  // The items whose title or source holds the search text.
  TitleMatches titleMatches_;
  int columns_ = 3;
  bool grouped_ = false;
  GridRowsModel *rows_;
  ItemTimes *times_;
  EmptySectionText *emptyText_;
  bool deferred_ = false;
  ChangeBatcher storeChanges_{[this] { reload(); }};
  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
