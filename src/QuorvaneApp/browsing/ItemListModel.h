#pragma once

#include "QuorvaneApp/browsing/GridRowsModel.h"
#include "QuorvaneApp/browsing/TimelineGrouping.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppWiring.h"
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
// show them: the section's store query, re-run after every store change, passed through the
// current search. Also offers the same items cut into grid rows (by day for the Timeline).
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
  const QList<SectionQuery::ItemRow> &items() const { return items_; }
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
  // The section's rows; a model with its own filter lists other rows.
  virtual QList<SectionQuery::ItemRow> fetchRows(PersistenceStack &store) const;
  // Forgets the last query, so the next reload runs it even when nothing was written.
  void requery() { queriedStamp_.reset(); }
  // Whether the current search narrows the list (a stack's members stay complete).
  bool searched_ = true;

private:
  void rewire();
  // Applies the current search to the last query result; `selectionFollows` drops selected
  // ids that are no longer shown (after a section or search change).
  void present(bool selectionFollows);
  // Moves the shown list to `next` with removals, insertions and changes, so views keep their
  // delegates and place; false when the items' order changed and only a reset will do.
  // `everyRow` counts every kept row as changed (the search snippets moved). Fills `changed`.
  bool updateInPlace(const QList<SectionQuery::ItemRow> &next, bool everyRow, QSet<QUuid> &changed);
  void rebuildRows(const QSet<QUuid> &changed = {});
  void armMidnight();
  QVariantMap cell(qsizetype index) const;

  SidebarItem section_ = SidebarItem(SidebarItem::Kind::inbox);
  // The store queried last, as it was then, and the section queried; a stamp tells nothing
  // about another store.
  QPointer<PersistenceStack> queriedStore_;
  std::optional<SectionQuery::StoreStamp> queriedStamp_;
  std::optional<SidebarItem> queriedSection_;
  QList<SectionQuery::ItemRow> queried_;
  QList<SectionQuery::ItemRow> items_;
  QHash<QUuid, QString> categoryNames_;
  QHash<QUuid, QStringList> tagNames_;
  // The names as the shown rows last had them, to tell which rows a rename touched.
  QHash<QUuid, QString> presentedCategoryNames_;
  QHash<QUuid, QStringList> presentedTagNames_;
  int columns_ = 3;
  bool grouped_ = false;
  GridRowsModel *rows_;
  TimelineGrouping grouping_;
  QTimer tick_;
  QTimer midnight_;
  bool deferred_ = false;
  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
