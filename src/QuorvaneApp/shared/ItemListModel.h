#pragma once

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/shared/GridRowsModel.h"
#include "QuorvaneApp/shared/TimelineGrouping.h"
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
#include <QTimer>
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
  Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)
  Q_PROPERTY(QString emptyHeadline READ emptyHeadline NOTIFY emptyTextChanged)
  Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY emptyTextChanged)
  Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY emptyTextChanged)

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

  // How often the live relative times are refreshed.
  static constexpr int relativeTimeTickMs = 30'000;
  // Cards read at once around a row a view asks about, and how many such windows are kept.
  static constexpr int defaultWindowRows = 200;
  static constexpr int keptWindows = 4;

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
  QDateTime now() const { return grouping_.now(); }

  QString emptyHeadline() const;
  QString emptyMessage() const;
  QString emptySymbol() const;

  // The displayed list, its ids and its day groups.
  const QList<SectionQuery::ItemKey> &keys() const { return items_; }
  // The card of a shown row, read from the store when its window is not held; none when the
  // row is out of range or the store cannot answer.
  std::optional<SectionQuery::ItemCard> card(int row) const;
  QList<QUuid> ids() const;
  QList<TimelineGrouping::DayGroup> dayGroups() const;
  QString dayLabel(const QDate &day) const { return grouping_.dayLabel(day); }

  // Card subtitle: "App · yesterday", or the relative date alone.
  Q_INVOKABLE QString subtitle(const QVariant &sourceAppName, const QDateTime &captureDate,
                               const QDateTime &now) const;
  // The row's live elapsed time.
  Q_INVOKABLE QString elapsed(const QDateTime &captureDate, const QDateTime &now) const;
  Q_INVOKABLE QVariantMap itemData(int row) const;
  Q_INVOKABLE QStringList idTexts() const;

  // Built from QML, the model queries once all its properties are set.
  void classBegin() override { deferred_ = true; }
  void componentComplete() override;

  // Tests stand at a fixed moment in a fixed zone.
  void setGrouping(TimelineGrouping grouping);
  // Tests use small windows to cross their edges with a few items.
  void setWindowRows(int rows) { windowRows_ = std::max(1, rows); }
  // The cards held now, for tests.
  qsizetype heldCards() const { return cards_.size(); }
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
  void nowChanged();
  void emptyTextChanged();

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
  void armMidnight();
  QVariantMap cell(qsizetype index) const;
  // The held card of a shown row, reading its window first when needed.
  const SectionQuery::ItemCard *heldCard(qsizetype row) const;
  // Whether an item's title or source contains the current search text (read once per text
  // and store state).
  bool textMatches(const QUuid &id) const;
  void forgetCards();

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
  // Cards of the rows read lately, by id, and the windows they were read in, oldest first.
  mutable QHash<QUuid, SectionQuery::ItemCard> cards_;
  mutable QList<QList<QUuid>> windows_;
  int windowRows_ = defaultWindowRows;
  // The items whose title or source holds the search text, for the text and store state read.
  mutable std::optional<QSet<QUuid>> textHits_;
  mutable QString textHitsFor_;
  mutable std::shared_ptr<const QList<SectionQuery::TitleAndSource>> titles_;
  int columns_ = 3;
  bool grouped_ = false;
  GridRowsModel *rows_;
  TimelineGrouping grouping_;
  QTimer tick_;
  QTimer midnight_;
  bool deferred_ = false;
  ChangeBatcher storeChanges_{[this] { reload(); }};
  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
