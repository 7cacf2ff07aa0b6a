/*
 * Keeps the picked ids in a list, in picking order, beside an optional primary id, and reports
 * changes to either through one signal. Card clicks and ids that arrive as text from QML all end
 * in the QUuid form of select(), while whole replacements end in the setSelectedIDs() that takes a
 * primary. Selection mode is separate state that turns plain clicks into toggles.
 */
#include "QuorvaneApp/state/ItemSelection.h"

#include "QuorvaneCore/Uuid.h"

namespace quorvane {

QStringList ItemSelection::selectedIDsText() const {
  QStringList out;
  for (const QUuid &id : selectedIDs_)
    out.append(uuidString(id));
  return out;
}

QString ItemSelection::primarySelectedIDText() const {
  return primarySelectedID_ ? uuidString(*primarySelectedID_) : QString();
}

void ItemSelection::select(const QUuid &id, bool toggle) {
  if (!toggle) {
    selectedIDs_ = {id};
    primarySelectedID_ = id;
  } else if (!selectedIDs_.contains(id)) {
    selectedIDs_.append(id);
    primarySelectedID_ = id;
  } else {
    selectedIDs_.removeAll(id);
    // With A, B and C picked and C primary, toggling C off makes A primary; toggling B off instead
    // leaves C primary.
    if (primarySelectedID_ == id) {
      primarySelectedID_ =
          selectedIDs_.isEmpty() ? std::nullopt : std::optional<QUuid>(selectedIDs_.first());
    }
  }
  emit selectedIDsChanged();
}

// Text that does not parse as an id changes nothing and emits nothing.
void ItemSelection::select(const QString &id, bool toggle) {
  if (const auto parsed = parseUuid(id))
    select(*parsed, toggle);
}

void ItemSelection::clearSelection() {
  // Taken before the clearing, since afterwards nothing would show whether there had been anything
  // to report.
  const bool changed = !selectedIDs_.isEmpty() || primarySelectedID_.has_value();
  selectedIDs_.clear();
  primarySelectedID_.reset();
  if (changed)
    emit selectedIDsChanged();
  setSelectionMode(false);
}

void ItemSelection::setSelectedIDs(const QList<QUuid> &ids) {
  setSelectedIDs(ids, primarySelectedID_);
}

void ItemSelection::setSelectedIDs(const QList<QUuid> &ids, const std::optional<QUuid> &primary) {
  QList<QUuid> unique;
  for (const QUuid &id : ids) {
    if (!unique.contains(id))
      unique.append(id);
  }
  // Order counts here: the same ids in another order are a change and are reported.
  if (unique == selectedIDs_ && primary == primarySelectedID_)
    return;
  selectedIDs_ = std::move(unique);
  primarySelectedID_ = primary;
  emit selectedIDsChanged();
}

void ItemSelection::handleCardClick(const QUuid &id, Qt::KeyboardModifiers modifiers) {
  select(id, modifiers.testFlag(Qt::ControlModifier) ? true : selectionMode_);
}

void ItemSelection::handleCardClick(const QString &id, int modifiers) {
  if (const auto parsed = parseUuid(id))
    handleCardClick(*parsed, Qt::KeyboardModifiers(modifiers));
}

void ItemSelection::retainSelection(const QSet<QUuid> &listed) {
  QList<QUuid> kept;
  for (const QUuid &id : selectedIDs_) {
    if (listed.contains(id))
      kept.append(id);
  }
  // The kept ids are a part of the selection in its own order, so equal sizes mean nothing was
  // dropped.
  if (kept.size() == selectedIDs_.size())
    return;
  selectedIDs_ = kept;
  if (primarySelectedID_ && !listed.contains(*primarySelectedID_))
    primarySelectedID_ = kept.isEmpty() ? std::nullopt : std::optional<QUuid>(kept.first());
  emit selectedIDsChanged();
}

void ItemSelection::setSelectionMode(bool on) {
  if (selectionMode_ == on)
    return;
  selectionMode_ = on;
  emit selectionModeChanged();
}

} // namespace quorvane
