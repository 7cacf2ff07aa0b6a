/*
 * Lists the items of one section, filtered by the current search, and feeds the same list to a
 * grid model that cuts it into rows. Data moves in three steps: query fills queried_ with the
 * section's keys, present filters them into items_, and rebuildRows lays items_ out for the grid.
 * A change enters at the step it affects, so new search text does not query the store and a new
 * column count only lays out again. Keys are held for the whole list, while the fuller card behind
 * a row is fetched when a role needs it. deferred_ holds back querying and presenting until setup
 * is complete.
 */
#include "QuorvaneApp/shared/ItemListModel.h"

#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/state/RowsInPlace.h"

#include "PersistenceKit/SystemCategories.h"
#include "QuorvaneCore/ModelValues.h"
#include "QuorvaneCore/Uuid.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace quorvane {

ItemListModel::ItemListModel(QObject *parent)
    : QAbstractListModel(parent), rows_(new GridRowsModel(this)), times_(new ItemTimes(this)),
      emptyText_(new EmptySectionText(wiring_, this)) {
  // The grid holds no item data of its own; it asks for a cell by its position in items_, so
  // items_ must be up to date before the grid gets a new layout.
  rows_->setCellData([this](qsizetype position) { return QVariant(cell(position)); });
  // The day titles change at midnight: "Today" becomes "Yesterday".
  connect(times_, &ItemTimes::dayChanged, this, [this] { rebuildRows(); });
  // The first query waits until the model is complete: componentComplete when QML builds it,
  // a wiring change or reload() when C++ does.
  deferred_ = true;
  wiring_.start();
  deferred_ = false;
}

// Connects to the current store and model, either of which may be absent, then refreshes. Search
// signals lead to present, not query, because the section's unfiltered keys are still held in
// queried_.
void ItemListModel::rewire() {
  if (PersistenceStack *store = wiring_.store())
    wiring_.track(
        connect(store, &PersistenceStack::changed, this, [this] { storeChanges_.changed(); }));
  if (AppModel *model = wiring_.appModel()) {
    wiring_.track(connect(model->search(), &SearchState::textChanged, this, [this] {
      // Filters first, then reports the empty text, so that whoever reads the text finds the list
      // already matching the new search.
      present(true);
      emit emptyText_->changed();
    }));
    wiring_.track(
        connect(model->search(), &SearchState::resultsChanged, this, [this] { present(true); }));
    wiring_.track(connect(model->search(), &SearchState::indexRebuildingChanged, emptyText_,
                          &EmptySectionText::changed));
    wiring_.track(connect(model->search(), &SearchState::runningChanged, emptyText_,
                          &EmptySectionText::changed));
  }
  emit emptyText_->changed();
  refresh();
}

void ItemListModel::setSection(const SidebarItem &section) {
  if (section_ == section)
    return;
  section_ = section;
  emit sectionChanged();
  emptyText_->setSection(section);
  // section_ is already the new one here, so query finds that it differs from queriedSection_ and
  // reads the whole section.
  refresh();
}

void ItemListModel::setColumns(int columns) {
  // Zero stands for a grid with no width yet, and a negative count is treated the same way;
  // rebuildRows then makes no rows.
  columns = std::max(0, columns);
  if (columns_ == columns)
    return;
  columns_ = columns;
  emit columnsChanged();
  rebuildRows();
}

void ItemListModel::setGrouped(bool grouped) {
  if (grouped_ == grouped)
    return;
  grouped_ = grouped;
  emit groupedChanged();
  rebuildRows();
}

void ItemListModel::componentComplete() {
  deferred_ = false;
  refresh();
}

// Presents even when query finds nothing new, because the search or the model may have changed
// while the store did not.
void ItemListModel::refresh() {
  if (deferred_)
    return;
  query();
  present(true);
}

// For store changes: when nothing was written since the last query, the views are left alone.
// Passing false means the selection is not cut down to the listed items.
void ItemListModel::reload() {
  if (deferred_)
    return;
  if (query())
    present(false);
}

// Brings queried_ up to date and returns whether it was read again; false means the held keys
// still match the store. It tries the cheapest way first: nothing, then the changed items, then
// the whole section.
bool ItemListModel::query() {
  PersistenceStack *store = wiring_.store();
  const auto stamp = store ? SectionQuery::storeStamp(*store) : std::nullopt;
  // Held keys can be reused only for the same store and section. Without a stamp there is no proof
  // that they are current, so the whole section is read.
  const bool same = stamp && queriedStore_ == store && queriedSection_ == section_;
  if (same && stamp == queriedStamp_)
    return false; // nothing was written since the last query
  // Held cards may be stale now; rows whose keys changed are told so, and read again when shown.
  cards_.clear();
  titleMatches_.clear();
  // Only this connection wrote since: the items it changed are read again, not the whole list
  // (a burst into a large library would read every key once per batch).
  if (same && queriedStamp_ && stamp->second == queriedStamp_->second && queriedMark_) {
    try {
      const std::optional<QList<PersistenceStack::RowChange>> changes =
          store->changesSince(*queriedMark_);
      // There are three ways to end up at the full read: the store cannot list the changes, the
      // keys cannot be updated from them, or either call throws. queried_ is replaced only on
      // success.
      if (auto updated = changes ? fetchChangedKeys(*store, queried_, *changes) : std::nullopt) {
        queried_ = std::move(*updated);
        queriedStamp_ = stamp;
        queriedMark_ = store->changeMark();
        return true;
      }
    } catch (const std::exception &) {
      // Read whole below.
    }
  }
  // What was queried is forgotten before the read. If fetchKeys throws, no old stamp is left to
  // match, and the next call reads again instead of taking the empty list as current.
  queriedStore_ = nullptr;
  queriedStamp_.reset();
  queriedSection_.reset();
  queriedMark_.reset();
  queried_.clear();
  if (store) {
    try {
      queried_ = fetchKeys(*store);
      queriedStore_ = store;
      queriedStamp_ = stamp;
      queriedSection_ = section_;
      queriedMark_ = store->changeMark();
    } catch (const std::exception &) {
      // A failed query shows an empty section; the next store change tries again.
      queried_.clear();
    }
  }
  return true;
}

// Returns a copy, so the caller does not depend on how long the card cache keeps its entry.
std::optional<SectionQuery::ItemCard> ItemListModel::card(int row) const {
  const SectionQuery::ItemCard *held = cards_.card(items_, row, wiring_.store());
  return held ? std::optional(*held) : std::nullopt;
}

// Turns queried_ into items_ and tells the views. With selectionFollows it also drops selected
// items that are no longer listed, as after a new search or section.
void ItemListModel::present(bool selectionFollows) {
  if (deferred_)
    return;
  AppModel *model = wiring_.appModel();
  if (!model || model->search()->text().isEmpty()) {
    // The titles are held only while a search is shown.
    titleMatches_.clear();
  }
  PersistenceStack *store = wiring_.store();
  // queried_ itself is left unfiltered, so clearing the search brings back the full section
  // without a query. The callback lets the search ask whether an item's title matches.
  const QList<SectionQuery::ItemKey> shown =
      model && searched_
          ? model->search()->apply(queried_,
                                   [this, model, store](const SectionQuery::ItemKey &key) {
                                     return store && titleMatches_.contains(
                                                         *store, model->search()->text(), key.id);
                                   })
          : queried_;
  // Kept from before the update, because RowsInPlace::apply edits items_ directly and the old size
  // would be lost.
  const int before = int(items_.size());
  QSet<QUuid> changed;
  // A section or search change may touch every row's snippet.
  const bool replace = std::exchange(replaceNext_, false) && !items_.isEmpty();
  // Rows are edited in place where possible so that views keep their position. If that is ruled
  // out or refused, the model is reset and every id is marked changed, which makes the grid report
  // its rows as well.
  if (replace || !RowsInPlace::apply(*this, items_, shown, selectionFollows, changed)) {
    beginResetModel();
    items_ = shown;
    endResetModel();
    for (const SectionQuery::ItemKey &item : std::as_const(items_))
      changed.insert(item.id);
  }
  if (before != items_.size())
    emit countChanged();
  // Must follow the update of items_, since the layout is made from it.
  rebuildRows(changed);
  if (selectionFollows && model && wiring_.store() &&
      !model->itemSelection()->selectedIDs().isEmpty()) {
    // The selected items still listed: a pass over the list, no set of every id.
    const QList<QUuid> selected = model->itemSelection()->selectedIDs();
    // Only ids that are both wanted and listed are retained: with A and B selected and B filtered
    // out, A stays. The primary id is added so that it survives when listed, even if the selection
    // does not contain it.
    QSet<QUuid> wanted(selected.begin(), selected.end());
    if (const std::optional<QUuid> primary = model->itemSelection()->primarySelectedID())
      wanted.insert(*primary);
    QSet<QUuid> listed;
    for (const SectionQuery::ItemKey &item : std::as_const(items_)) {
      if (wanted.contains(item.id))
        listed.insert(item.id);
    }
    model->itemSelection()->retainSelection(listed);
  }
}

QList<SectionQuery::ItemKey> ItemListModel::fetchKeys(PersistenceStack &store) const {
  return SectionQuery::fetchKeys(store, section_.section());
}

// Changes nothing held by the model. The result is empty when the keys cannot be brought up to
// date from the changes, and query then reads the section whole.
std::optional<QList<SectionQuery::ItemKey>>
ItemListModel::fetchChangedKeys(PersistenceStack &store, const QList<SectionQuery::ItemKey> &keys,
                                const QList<PersistenceStack::RowChange> &changes) const {
  return SectionQuery::updatedKeys(store, section_.section(), keys, changes);
}

QList<QUuid> ItemListModel::ids() const {
  QList<QUuid> out;
  out.reserve(items_.size());
  for (const SectionQuery::ItemKey &item : items_)
    out.append(item.id);
  return out;
}

QStringList ItemListModel::idTexts() const {
  QStringList out;
  for (const SectionQuery::ItemKey &item : items_)
    out.append(uuidString(item.id));
  return out;
}

// Lays out items_ anew and hands the result to the grid along with the ids whose data changed. It
// runs without a query, so it also serves column, grouping and midnight changes.
void ItemListModel::rebuildRows(const QSet<QUuid> &changed) {
  GridRowsModel::Layout layout;
  layout.columns = columns_;
  // The layout keeps no groups and is still passed on below, so rows from an earlier layout
  // disappear.
  if (columns_ == 0) {
    // Not laid out yet: no rows.
  } else if (grouped_) {
    // A list sorted by date, as the sections are, is grouped in its own order; only another
    // order needs the positions spelled out.
    bool inListOrder = true;
    qsizetype next = 0;
    const TimelineGrouping &grouping = times_->grouping();
    // Built in the order of items_, one date per item, so the indices in the groups are positions
    // in items_.
    QList<QDateTime> dates;
    dates.reserve(items_.size());
    for (const SectionQuery::ItemKey &item : std::as_const(items_))
      dates.append(item.captureDate);
    const QList<TimelineGrouping::DayGroup> groups = grouping.group(dates);
    for (const auto &group : groups) {
      layout.groups.append({grouping.dayLabel(group.day), next, group.indices.size()});
      for (const qsizetype position : group.indices)
        inListOrder = inListOrder && position == next++;
    }
    if (!inListOrder) {
      layout.order.reserve(items_.size());
      for (const auto &group : groups)
        for (const qsizetype position : group.indices)
          layout.order.append(qint32(position));
    }
  } else {
    // One untitled group over the whole list: 5 items in 2 columns make rows of 2, 2 and 1.
    layout.groups.append({QString(), 0, items_.size()});
  }
  // The grid compares its rows with the list it was made for: a shared copy of it.
  rows_->setLayout(
      std::move(layout), [keys = items_](qsizetype position) { return keys.at(position).id; },
      changed);
}

// Answers in two stages. The first switch needs only the key that is already held; the remaining
// roles go through the card cache, which may have to read the store.
QVariant ItemListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= items_.size())
    return {};
  const SectionQuery::ItemKey &key = items_[index.row()];
  switch (role) {
  case IdRole:
    return uuidString(key.id);
  case CaptureDateRole:
    return key.captureDate;
  case SnippetRole:
    // A snippet exists only while there is search text and the search found one for this item;
    // otherwise the value is empty, and no card is fetched.
    if (const AppModel *model = wiring_.appModel(); model && !model->search()->text().isEmpty()) {
      if (const auto found = model->search()->snippets().constFind(key.id);
          found != model->search()->snippets().constEnd())
        return found.value();
    }
    return {};
  default:
    break;
  }
  // Null when the card cannot be had; the role is then empty, while the id and date above still
  // answer.
  const SectionQuery::ItemCard *card = cards_.card(items_, index.row(), wiring_.store());
  if (!card)
    return {};
  const SectionQuery::ItemRow &item = card->row;
  switch (role) {
  case TitleRole:
    // An untitled item shows its file name; HasTitleRole tells the two cases apart.
    return item.title.value_or(item.originalFilename);
  case HasTitleRole:
    return item.title.has_value();
  case SourceAppNameRole:
    return item.sourceAppName ? QVariant(*item.sourceAppName) : QVariant();
  case HasSourceAppRole:
    return item.sourceAppName.has_value();
  case IsFavoriteRole:
    return item.isFavorite;
  case StatusRole:
    // A stored status that matches no known value is shown as pending.
    return toString(
        fromString<ProcessingStatus>(item.ocrStatusRaw).value_or(ProcessingStatus::pending));
  case CategoryNameRole:
    return card->categoryName ? QVariant(SystemCategories::displayName(*card->categoryName))
                              : QVariant();
  case TagsRole:
    return card->tags;
  case IsVideoRole:
    return MediaTypes::isVideo(item.fileType);
  case InStackRole:
    return item.stackID.has_value();
  case ThumbnailPathRole:
    // Without a thumbnail the path is that of the managed file itself.
    return item.thumbnailRelPath.value_or(item.managedRelPath);
  default:
    return {};
  }
}

// The names serve twice: as the roles a delegate reads and as the keys of the map made by cell.
QHash<int, QByteArray> ItemListModel::roleNames() const {
  static const QHash<int, QByteArray> names = {{IdRole, "itemId"},
                                               {TitleRole, "title"},
                                               {HasTitleRole, "hasTitle"},
                                               {SourceAppNameRole, "sourceAppName"},
                                               {HasSourceAppRole, "hasSourceApp"},
                                               {CaptureDateRole, "captureDate"},
                                               {IsFavoriteRole, "isFavorite"},
                                               {StatusRole, "status"},
                                               {CategoryNameRole, "categoryName"},
                                               {TagsRole, "tags"},
                                               {SnippetRole, "snippet"},
                                               {IsVideoRole, "isVideo"},
                                               {InStackRole, "inStack"},
                                               {ThumbnailPathRole, "thumbnailPath"}};
  return names;
}

// Collects every role through data(), so a grid cell and a list row give the same values for an
// item. A position outside the list gives a map whose values are all empty.
QVariantMap ItemListModel::cell(qsizetype row) const {
  QVariantMap out;
  const QModelIndex idx = index(int(row));
  const auto names = roleNames();
  for (auto it = names.constBegin(); it != names.constEnd(); ++it)
    out.insert(QString::fromLatin1(it.value()), data(idx, it.key()));
  return out;
}

// Checks the range first, so a bad row gives an empty map rather than one full of empty values.
QVariantMap ItemListModel::itemData(int row) const {
  return row >= 0 && row < items_.size() ? cell(row) : QVariantMap();
}

} // namespace quorvane
