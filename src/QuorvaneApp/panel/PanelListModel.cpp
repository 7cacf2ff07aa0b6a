/*
 * Feeds the panel's list from two row lists: `live_` holds the last store query and `items_` the
 * rows on show. A store change goes through `reload`, which refills `live_`, recounts the inbox
 * and calls `present`; a filter or search change calls `present` alone and costs no query.
 * `items_` changes only inside `present`, which keeps it in step with the model signals that views
 * rely on. The selection belongs to the app model, is read on demand, and is acted on through
 * BulkActions.
 */
#include "QuorvaneApp/panel/PanelListModel.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/shared/BulkActions.h"
#include "QuorvaneApp/shared/DeletedRetention.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/RowsInPlace.h"

#include "PersistenceKit/PersistenceStack.h"
#include "QuorvaneCore/ModelValues.h"
#include "QuorvaneCore/Uuid.h"

#include <algorithm>

namespace quorvane {

PanelListModel::PanelListModel(QObject *parent) : QAbstractListModel(parent) {
  wiring_.start();
}

void PanelListModel::rewire() {
  // Another store or none: its stamp says nothing about the last query.
  queriedStamp_.reset();
  wiring_.trackStoreChanges(wiring_.store(), [this] { reload(); });
  if (AppModel *model = wiring_.appModel()) {
    // The empty message quotes the search text, so it is announced even when `present` finds the
    // same rows. New results for an unchanged text need only the narrowing.
    wiring_.track(connect(model->search(), &SearchState::textChanged, this, [this] {
      present(false);
      emit emptyTextChanged();
    }));
    wiring_.track(
        connect(model->search(), &SearchState::resultsChanged, this, [this] { present(false); }));
    wiring_.track(connect(model->itemSelection(), &ItemSelection::selectedIDsChanged, this,
                          &PanelListModel::selectionChanged));
    wiring_.track(connect(model->itemSelection(), &ItemSelection::selectionModeChanged, this,
                          &PanelListModel::selectionModeChanged));
  }
  // `reload` signals only differences in rows and counts. The selection, its mode and the search
  // text come from the app model, which may have been swapped, so they are announced regardless.
  reload();
  emit selectionChanged();
  emit selectionModeChanged();
  emit emptyTextChanged();
}

void PanelListModel::reload() {
  PersistenceStack *store = wiring_.store();
  // The stamp is taken before the rows are read. A write landing in between leaves the older stamp
  // on record, so the next reload sees a difference and queries again; taken afterwards, the stamp
  // could hide that write.
  const auto stamp = store ? SectionQuery::storeStamp(*store) : std::nullopt;
  // Without a stamp the query always runs. `queriedStore_` is a QPointer and turns null when its
  // store is destroyed, so a new store at the same address does not pass for the old one.
  if (stamp && queriedStore_ == store && stamp == queriedStamp_)
    return; // the commit wrote nothing
  // Forgotten before the query, so a throw leaves no stamp that could make the next reload return
  // early and keep the empty list.
  queriedStore_ = nullptr;
  queriedStamp_.reset();
  live_.clear();
  if (store) {
    try {
      live_ = SectionQuery::fetchRows(*store, SectionQuery::Section::live);
      queriedStore_ = store;
      queriedStamp_ = stamp;
    } catch (const std::exception &) {
      // A failed query shows an empty panel; the next store change tries again.
      live_.clear();
    }
  }
  const int inbox = int(std::count_if(
      live_.cbegin(), live_.cend(), [](const SectionQuery::ItemRow &row) { return row.inInbox; }));
  // The inbox count is signalled apart from the rows because it can move while they do not: with
  // Favorites chosen, a new inbox item that is no favourite raises the count and leaves the list
  // alone.
  if (inbox != inboxCount_) {
    inboxCount_ = inbox;
    emit inboxCountChanged();
  }
  present(true);
}

namespace {
constexpr qsizetype kRunsInPlace = 16;
} // namespace

void PanelListModel::present(bool inPlace) {
  QList<SectionQuery::ItemRow> narrowed;
  narrowed.reserve(live_.size());
  for (const auto &row : live_) {
    // The chips overlap: a favourite still in the inbox is listed under all three.
    const bool listed = filter_ == All || (filter_ == Favorites && row.isFavorite) ||
                        (filter_ == Inbox && row.inInbox);
    if (listed)
      narrowed.append(row);
  }
  if (const AppModel *model = wiring_.appModel())
    narrowed = model->search()->apply(narrowed);
  // Equal rows end here without a model signal, so a keystroke that leaves the same matches does
  // not make views rebuild their cards.
  if (narrowed == items_)
    return;
  // Compared now, because `items_` is about to be replaced and `narrowed` may be moved from.
  const bool countMoved = narrowed.size() != items_.size();
  // A store change moves a few rows: in place, so a card under the pointer keeps its hover and
  // corner buttons when its item changes. A chip or a search re-lists afresh.
  QSet<QUuid> changed;
  // Without `inPlace` the row-by-row update is not even tried. When it returns false, the full
  // reset takes over; when it returns true, it must have brought `items_` up to date itself, as
  // nothing below assigns it.
  if (!inPlace || !RowsInPlace::apply(*this, items_, narrowed, false, changed, kRunsInPlace)) {
    beginResetModel();
    items_ = std::move(narrowed);
    endResetModel();
  }
  if (countMoved)
    emit countChanged();
}

void PanelListModel::setFilter(Filter filter) {
  if (filter == filter_)
    return;
  // Set before `present`, which reads it to narrow the rows.
  filter_ = filter;
  present(false); // the selection stays as it is
  emit filterChanged();
}

QString PanelListModel::filterName(Filter filter) {
  switch (filter) {
  case Inbox:
    return tr("Inbox");
  case Favorites:
    return tr("Favorites");
  case All:
    break;
  }
  return tr("All");
}

// Compares the whole name, case included, with the current translations; anything else gives
// nullopt, and the caller picks the fallback.
std::optional<PanelListModel::Filter> PanelListModel::filterFromName(const QString &name) {
  for (const Filter filter : {Inbox, Favorites, All})
    if (filterName(filter) == name)
      return filter;
  return std::nullopt;
}

QStringList PanelListModel::filterNames() {
  return {filterName(Inbox), filterName(Favorites), filterName(All)};
}

QString PanelListModel::heroCaption() const {
  return inboxCount_ > 0 ? tr("Ready to file, favorite, or stack.")
                         : tr("All organized — nothing waiting.");
}

// Counts the shared selection, not the listed rows: with five items selected and a search that
// leaves two, this is 5 while `count` is 2.
int PanelListModel::selectedCount() const {
  const AppModel *model = wiring_.appModel();
  return model ? int(model->itemSelection()->selectedIDs().size()) : 0;
}

QString PanelListModel::selectedText() const {
  return tr("%1 selected").arg(selectedCount());
}

bool PanelListModel::selectionMode() const {
  const AppModel *model = wiring_.appModel();
  return model && model->itemSelection()->selectionMode();
}

QString PanelListModel::deleteLabel() const {
  return BulkActions::stateFor(selectedCount()).deleteLabel;
}

QString PanelListModel::confirmTitle() const {
  return BulkActions::stateFor(selectedCount()).confirmTitle;
}

QString PanelListModel::confirmMessage() const {
  return BulkActions::confirmMessageFor(DeletedRetention::days(wiring_.store()));
}

QString PanelListModel::emptyHeadline() const {
  return tr("It's already organized.");
}

QString PanelListModel::emptyMessage() const {
  const AppModel *model = wiring_.appModel();
  if (model && !model->search()->text().isEmpty())
    return tr("No screenshots match “%1”.").arg(model->search()->text());
  return tr("Your library starts with your next screenshot. Press Print Screen — it appears here "
            "on its own.");
}

// Follows the listed order, after filter and search.
QList<QUuid> PanelListModel::ids() const {
  QList<QUuid> ids;
  ids.reserve(items_.size());
  for (const auto &row : items_)
    ids.append(row.id);
  return ids;
}

void PanelListModel::selectAll() {
  if (AppModel *model = wiring_.appModel())
    model->itemSelection()->setSelectedIDs(ids());
}

void PanelListModel::toggleSelectionMode() {
  if (AppModel *model = wiring_.appModel())
    BulkActions::pressSelectDone(*model);
}

void PanelListModel::archive() {
  if (AppModel *model = wiring_.appModel())
    BulkActions::archiveSelection(*model, wiring_.services());
}

void PanelListModel::deleteSelected() {
  if (AppModel *model = wiring_.appModel())
    BulkActions::deleteSelection(*model, wiring_.services());
}

bool PanelListModel::stack() {
  AppModel *model = wiring_.appModel();
  // Evaluated left to right, so no stack is attempted without a model or with fewer than two
  // selected items, even if QML calls this while its button is disabled. The callback switches to
  // the full window before it selects the stacks list there.
  return model && stackEnabled() &&
         BulkActions::stackSelection(*model, wiring_.services(), [](AppModel &stacked) {
           stacked.docking()->apply(WindowLayout::full, true);
           stacked.setSelection(SidebarItem(SidebarItem::Kind::stacks));
         });
}

// Optional values fall back by role: a missing title gives the original filename, a missing
// thumbnail the managed file's path, and a missing source app an invalid QVariant, which QML sees
// as undefined.
QVariant PanelListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= items_.size())
    return {};
  const SectionQuery::ItemRow &item = items_[index.row()];
  switch (role) {
  case IdRole:
    return uuidString(item.id);
  case Qt::DisplayRole:
  case TitleRole:
    return item.title.value_or(item.originalFilename);
  case SourceAppNameRole:
    return item.sourceAppName ? QVariant(*item.sourceAppName) : QVariant();
  case CaptureDateRole:
    return item.captureDate;
  case IsFavoriteRole:
    return item.isFavorite;
  case StatusRole:
    // Parsing and writing the status back turns unknown stored text into the pending name, the
    // same fallback the card texts use.
    return toString(
        fromString<ProcessingStatus>(item.ocrStatusRaw).value_or(ProcessingStatus::pending));
  case IsVideoRole:
    return MediaTypes::isVideo(item.fileType);
  case ThumbnailPathRole:
    return item.thumbnailRelPath.value_or(item.managedRelPath);
  default:
    return {};
  }
}

// These names are what QML delegates bind to, so renaming one breaks the cards. The display role
// has no name here; it returns the same value as `title`.
QHash<int, QByteArray> PanelListModel::roleNames() const {
  return {{IdRole, "itemId"},
          {TitleRole, "title"},
          {SourceAppNameRole, "sourceAppName"},
          {CaptureDateRole, "captureDate"},
          {IsFavoriteRole, "isFavorite"},
          {StatusRole, "status"},
          {IsVideoRole, "isVideo"},
          {ThumbnailPathRole, "thumbnailPath"}};
}

} // namespace quorvane
