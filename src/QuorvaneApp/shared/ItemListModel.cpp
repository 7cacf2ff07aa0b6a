#include "QuorvaneApp/shared/ItemListModel.h"

#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/shared/RelativeTime.h"
#include "QuorvaneApp/state/RowsInPlace.h"

#include "PersistenceKit/SystemCategories.h"
#include "QuorvaneCore/ModelValues.h"
#include "QuorvaneCore/Uuid.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace quorvane {

ItemListModel::ItemListModel(QObject *parent)
    : QAbstractListModel(parent), rows_(new GridRowsModel(this)) {
  rows_->setCellData([this](qsizetype position) { return QVariant(cell(position)); });
  tick_.setInterval(relativeTimeTickMs);
  connect(&tick_, &QTimer::timeout, this, &ItemListModel::nowChanged);
  tick_.start();
  midnight_.setSingleShot(true);
  connect(&midnight_, &QTimer::timeout, this, [this] {
    // The day titles change at midnight: "Today" becomes "Yesterday".
    rebuildRows();
    emit nowChanged();
    armMidnight();
  });
  armMidnight();
  // The first query waits until the model is complete: componentComplete when QML builds it,
  // a wiring change or reload() when C++ does.
  deferred_ = true;
  wiring_.start();
  deferred_ = false;
}

void ItemListModel::armMidnight() {
  midnight_.start(int(std::min<qint64>(grouping_.msecsToNextMidnight() + 500, 24LL * 3600 * 1000)));
}

void ItemListModel::setGrouping(TimelineGrouping grouping) {
  grouping_ = std::move(grouping);
  rebuildRows();
  emit nowChanged();
  armMidnight();
}

void ItemListModel::rewire() {
  if (PersistenceStack *store = wiring_.store())
    wiring_.track(
        connect(store, &PersistenceStack::changed, this, [this] { storeChanges_.changed(); }));
  if (AppModel *model = wiring_.appModel()) {
    wiring_.track(connect(model, &AppModel::searchTextChanged, this, [this] {
      present(true);
      emit emptyTextChanged();
    }));
    wiring_.track(connect(model, &AppModel::searchResultsChanged, this, [this] { present(true); }));
    wiring_.track(connect(model, &AppModel::searchIndexRebuildingChanged, this,
                          &ItemListModel::emptyTextChanged));
    wiring_.track(
        connect(model, &AppModel::searchRunningChanged, this, &ItemListModel::emptyTextChanged));
  }
  emit emptyTextChanged();
  refresh();
}

void ItemListModel::setSection(const SidebarItem &section) {
  if (section_ == section)
    return;
  section_ = section;
  emit sectionChanged();
  emit emptyTextChanged();
  refresh();
}

void ItemListModel::setColumns(int columns) {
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

void ItemListModel::refresh() {
  if (deferred_)
    return;
  query();
  present(true);
}

void ItemListModel::reload() {
  if (deferred_)
    return;
  if (query())
    present(false);
}

bool ItemListModel::query() {
  PersistenceStack *store = wiring_.store();
  const auto stamp = store ? SectionQuery::storeStamp(*store) : std::nullopt;
  const bool same = stamp && queriedStore_ == store && queriedSection_ == section_;
  if (same && stamp == queriedStamp_)
    return false; // nothing was written since the last query
  // Held cards may be stale now; rows whose keys changed are told so, and read again when shown.
  forgetCards();
  // Only this connection wrote since: the items it changed are read again, not the whole list
  // (a burst into a large library would read every key once per batch).
  if (same && queriedStamp_ && stamp->second == queriedStamp_->second && queriedMark_) {
    try {
      const std::optional<QList<PersistenceStack::RowChange>> changes =
          store->changesSince(*queriedMark_);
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

void ItemListModel::forgetCards() {
  cards_.clear();
  windows_.clear();
  textHits_.reset();
  titles_.reset();
}

const SectionQuery::ItemCard *ItemListModel::heldCard(qsizetype row) const {
  if (row < 0 || row >= items_.size())
    return nullptr;
  const QUuid &id = items_.at(row).id;
  if (const auto found = cards_.constFind(id); found != cards_.constEnd())
    return &found.value();
  PersistenceStack *store = wiring_.store();
  if (!store)
    return nullptr;
  // The whole window around the row: the neighbours are asked for next.
  const qsizetype first = row / windowRows_ * windowRows_;
  const qsizetype end = std::min<qsizetype>(first + windowRows_, items_.size());
  QList<QUuid> window;
  window.reserve(end - first);
  for (qsizetype i = first; i < end; ++i) {
    if (!cards_.contains(items_.at(i).id))
      window.append(items_.at(i).id);
  }
  try {
    QHash<QUuid, SectionQuery::ItemCard> read = SectionQuery::fetchCards(*store, window);
    for (auto it = read.begin(); it != read.end(); ++it)
      cards_.insert(it.key(), std::move(it.value()));
  } catch (const std::exception &) {
    return nullptr;
  }
  windows_.append(std::move(window));
  while (windows_.size() > keptWindows) {
    for (const QUuid &old : windows_.takeFirst())
      cards_.remove(old);
  }
  const auto found = cards_.constFind(id);
  return found != cards_.constEnd() ? &found.value() : nullptr;
}

std::optional<SectionQuery::ItemCard> ItemListModel::card(int row) const {
  const SectionQuery::ItemCard *held = heldCard(row);
  return held ? std::optional(*held) : std::nullopt;
}

bool ItemListModel::textMatches(const QUuid &id) const {
  const AppModel *model = wiring_.appModel();
  PersistenceStack *store = wiring_.store();
  if (!model || !store)
    return false;
  if (!textHits_ || textHitsFor_ != model->searchText()) {
    textHitsFor_ = model->searchText();
    try {
      if (!titles_)
        titles_ = SectionQuery::titlesAndSources(*store);
      textHits_ = SectionQuery::idsWhereTitleOrSourceContains(*titles_, textHitsFor_);
    } catch (const std::exception &) {
      textHits_ = QSet<QUuid>();
    }
  }
  return textHits_->contains(id);
}

void ItemListModel::present(bool selectionFollows) {
  if (deferred_)
    return;
  AppModel *model = wiring_.appModel();
  if (!model || model->searchText().isEmpty()) {
    // The titles are held only while a search is shown.
    titles_.reset();
    textHits_.reset();
  }
  const QList<SectionQuery::ItemKey> shown =
      model && searched_
          ? model->applySearch(
                queried_, [this](const SectionQuery::ItemKey &key) { return textMatches(key.id); })
          : queried_;
  const int before = int(items_.size());
  QSet<QUuid> changed;
  // A section or search change may touch every row's snippet.
  const bool replace = std::exchange(replaceNext_, false) && !items_.isEmpty();
  if (replace || !RowsInPlace::apply(*this, items_, shown, selectionFollows, changed)) {
    beginResetModel();
    items_ = shown;
    endResetModel();
    for (const SectionQuery::ItemKey &item : std::as_const(items_))
      changed.insert(item.id);
  }
  if (before != items_.size())
    emit countChanged();
  rebuildRows(changed);
  if (selectionFollows && model && wiring_.store() && !model->selectedIDs().isEmpty()) {
    // The selected items still listed: a pass over the list, no set of every id.
    const QList<QUuid> selected = model->selectedIDs();
    QSet<QUuid> wanted(selected.begin(), selected.end());
    if (const std::optional<QUuid> primary = model->primarySelectedID())
      wanted.insert(*primary);
    QSet<QUuid> listed;
    for (const SectionQuery::ItemKey &item : std::as_const(items_)) {
      if (wanted.contains(item.id))
        listed.insert(item.id);
    }
    model->retainSelection(listed);
  }
}

QList<SectionQuery::ItemKey> ItemListModel::fetchKeys(PersistenceStack &store) const {
  return SectionQuery::fetchKeys(store, section_.section());
}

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

QList<TimelineGrouping::DayGroup> ItemListModel::dayGroups() const {
  QList<QDateTime> dates;
  dates.reserve(items_.size());
  for (const SectionQuery::ItemKey &item : items_)
    dates.append(item.captureDate);
  return grouping_.group(dates);
}

void ItemListModel::rebuildRows(const QSet<QUuid> &changed) {
  GridRowsModel::Layout layout;
  layout.columns = columns_;
  if (columns_ == 0) {
    // Not laid out yet: no rows.
  } else if (grouped_) {
    // A list sorted by date, as the sections are, is grouped in its own order; only another
    // order needs the positions spelled out.
    bool inListOrder = true;
    qsizetype next = 0;
    const QList<TimelineGrouping::DayGroup> groups = dayGroups();
    for (const auto &group : groups) {
      layout.groups.append({grouping_.dayLabel(group.day), next, group.indices.size()});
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
    layout.groups.append({QString(), 0, items_.size()});
  }
  // The grid compares its rows with the list it was made for: a shared copy of it.
  rows_->setLayout(
      std::move(layout), [keys = items_](qsizetype position) { return keys.at(position).id; },
      changed);
}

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
    if (const AppModel *model = wiring_.appModel(); model && !model->searchText().isEmpty()) {
      if (const auto found = model->searchSnippets().constFind(key.id);
          found != model->searchSnippets().constEnd())
        return found.value();
    }
    return {};
  default:
    break;
  }
  const SectionQuery::ItemCard *card = heldCard(index.row());
  if (!card)
    return {};
  const SectionQuery::ItemRow &item = card->row;
  switch (role) {
  case TitleRole:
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
    return item.thumbnailRelPath.value_or(item.managedRelPath);
  default:
    return {};
  }
}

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

QVariantMap ItemListModel::cell(qsizetype row) const {
  QVariantMap out;
  const QModelIndex idx = index(int(row));
  const auto names = roleNames();
  for (auto it = names.constBegin(); it != names.constEnd(); ++it)
    out.insert(QString::fromLatin1(it.value()), data(idx, it.key()));
  return out;
}

QVariantMap ItemListModel::itemData(int row) const {
  return row >= 0 && row < items_.size() ? cell(row) : QVariantMap();
}

QString ItemListModel::subtitle(const QVariant &sourceAppName, const QDateTime &captureDate,
                                const QDateTime &now) const {
  const QString date = RelativeTime::named(captureDate, now.isValid() ? now : grouping_.now());
  const QString app = sourceAppName.isNull() ? QString() : sourceAppName.toString();
  return app.isEmpty() ? date : app + QStringLiteral(" \u00B7 ") + date;
}

QString ItemListModel::elapsed(const QDateTime &captureDate, const QDateTime &now) const {
  return RelativeTime::elapsed(captureDate, now.isValid() ? now : grouping_.now());
}

QString ItemListModel::emptyHeadline() const {
  const AppModel *model = wiring_.appModel();
  if (model && !model->searchText().isEmpty() && model->searchIndexRebuilding())
    return tr("Search is being rebuilt.");
  if (model && !model->searchText().isEmpty())
    return model->searchRunning() ? tr("Searching\u2026") : tr("Nothing matches.");
  switch (section_.kind()) {
  case SidebarItem::Kind::inbox:
    return tr("It's already organized.");
  case SidebarItem::Kind::favorites:
    return tr("The ones worth keeping close.");
  case SidebarItem::Kind::unorganized:
    return tr("Nothing slips through.");
  default:
    return tr("Every screenshot, in time.");
  }
}

QString ItemListModel::emptyMessage() const {
  const AppModel *model = wiring_.appModel();
  if (model && !model->searchText().isEmpty() && model->searchIndexRebuilding())
    return tr("The search index was damaged and is being rebuilt from your library; "
              "results for \u201C%1\u201D appear when it is done.")
        .arg(model->searchText());
  if (model && model->searchRunning())
    return tr("Looking inside screenshot text, titles, tags, notes, and projects.");
  if (model && !model->searchText().isEmpty())
    return tr("No screenshots match \u201C%1\u201D \u2014 search looks inside screenshot text, "
              "titles, tags, notes, and projects.")
        .arg(model->searchText());
  switch (section_.kind()) {
  case SidebarItem::Kind::inbox:
    // The system screenshot key here is Print Screen.
    return tr("Your library starts with your next screenshot. Press Print Screen "
              "\u2014 new screenshots land here on their own.");
  case SidebarItem::Kind::favorites:
    return tr("Press F or click the heart on any screenshot to keep it here.");
  case SidebarItem::Kind::unorganized:
    return tr("Screenshots with no project, category, or tag gather here until you file them.");
  default:
    return tr("Your whole library, grouped by day. Take a screenshot to begin.");
  }
}

QString ItemListModel::emptySymbol() const {
  if (const AppModel *model = wiring_.appModel(); model && !model->searchText().isEmpty())
    return QStringLiteral("magnifyingglass");
  switch (section_.kind()) {
  case SidebarItem::Kind::inbox:
    return QStringLiteral("tray");
  case SidebarItem::Kind::favorites:
    return QStringLiteral("heart");
  case SidebarItem::Kind::unorganized:
    return QStringLiteral("square.stack.3d.up.slash");
  default:
    return QStringLiteral("calendar.day.timeline.left");
  }
}

} // namespace quorvane
