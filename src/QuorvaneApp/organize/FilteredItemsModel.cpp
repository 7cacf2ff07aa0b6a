/*
 * Keeps a filter kind, a value and an active flag, and turns them into the item keys of a list.
 * The setters, or a row of chips through followChips(), change that state and end in changed(),
 * which announces it and reloads. Both fetch overrides read the same three fields and must agree
 * on what they select, since one gives the full list and the other updates a list already held.
 */
#include "QuorvaneApp/organize/FilteredItemsModel.h"

#include "QuorvaneApp/organize/ChipOptions.h"

#include "QuorvaneCore/Uuid.h"

namespace quorvane {

FilteredItemsModel::FilteredItemsModel(QObject *parent) : ItemListModel(parent) {}

void FilteredItemsModel::setFilter(Filter filter) {
  if (filter_ == filter)
    return;
  filter_ = filter;
  // A stack's members are shown whole, whatever is being searched.
  searched_ = filter != ByStack;
  changed();
}

void FilteredItemsModel::setValue(const QString &value) {
  if (value_ == value)
    return;
  value_ = value;
  // Inactive, the list does not depend on the value: no query.
  if (!active_) {
    emit filterChanged();
    return;
  }
  changed();
}

void FilteredItemsModel::setActive(bool active) {
  if (active_ == active)
    return;
  active_ = active;
  changed();
}

void FilteredItemsModel::setChips(ChipOptionsModel *chips) {
  if (chips_ == chips)
    return;
  // The old row is cut off first, or both rows would go on setting the value. Before the first row
  // the handle is empty and this does nothing.
  QObject::disconnect(chipsConnection_);
  chips_ = chips;
  if (chips)
    chipsConnection_ =
        connect(chips, &ChipOptionsModel::selectedChanged, this, &FilteredItemsModel::followChips);
  emit chipsChanged();
  // Takes over the new row's choice now instead of at its next signal. With a null row
  // followChips() returns at once, so the last value and activity stay.
  followChips();
}

void FilteredItemsModel::followChips() {
  if (!chips_)
    return;
  const bool active = !chips_->allOn();
  const QString value = chips_->selected();
  // Going from all chips on to the chip "Work" changes both fields, yet changed() runs once. A
  // signal that leaves both as they were runs nothing.
  if (active == active_ && value == value_)
    return;
  active_ = active;
  value_ = value;
  changed();
}

QString FilteredItemsModel::projectHint() const {
  return tr("Drag screenshots onto \u201C%1\u201D in the Projects overview, or add them from a "
            "screenshot's right-click menu.")
      .arg(value_);
}

void FilteredItemsModel::changed() {
  emit filterChanged();
  requery();
  // Set before reload(), so that it is already in place when the reload runs.
  replaceNext_ = true;
  reload();
}

QList<SectionQuery::ItemKey> FilteredItemsModel::fetchKeys(PersistenceStack &store) const {
  using By = SectionQuery::ItemFilter::By;
  switch (filter_) {
  case ByStack: {
    const std::optional<QUuid> id = parseUuid(value_);
    // Unlike the other filters, an inactive stack filter or an unreadable id gives an empty list,
    // not the whole library.
    if (!active_ || !id)
      return {};
    return SectionQuery::fetchKeysWhere(store, SectionQuery::ItemFilter::stack(*id));
  }
  case ByCategory:
    if (active_)
      return SectionQuery::fetchKeysWhere(store, {By::category, value_});
    break;
  case BySource:
    if (active_)
      return SectionQuery::fetchKeysWhere(store, {By::source, value_});
    break;
  case ByProject:
    if (active_)
      return SectionQuery::fetchKeysWhere(store, {By::project, value_});
    break;
  }
  // Every live item: the organising screens read the library whole.
  return SectionQuery::fetchKeys(store, SectionQuery::Section::live);
}

std::optional<QList<SectionQuery::ItemKey>>
FilteredItemsModel::fetchChangedKeys(PersistenceStack &store,
                                     const QList<SectionQuery::ItemKey> &keys,
                                     const QList<PersistenceStack::RowChange> &changes) const {
  using By = SectionQuery::ItemFilter::By;
  // A stack never gets an updated key list here, active or not.
  if (filter_ == ByStack)
    return std::nullopt;
  if (active_) {
    // ByStack has returned above, so the last branch can only be ByProject. A new Filter value
    // would be taken for a project here unless it gets its own branch.
    const By by = filter_ == ByCategory ? By::category
                  : filter_ == BySource ? By::source
                                        : By::project;
    return SectionQuery::updatedKeysWhere(store, {by, value_}, keys, changes);
  }
  return SectionQuery::updatedKeys(store, SectionQuery::Section::live, keys, changes);
}

} // namespace quorvane
