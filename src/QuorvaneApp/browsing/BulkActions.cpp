/*
 * Offers the actions for a multiple selection and handles clicks in the list. The selection itself
 * lives in AppModel, so the labels and enabled flags are worked out from it on request, and its
 * change signal is passed on as stateChanged. The item list supplies the shown order for ranges
 * and select-all, and AppServices carries out the store work. Any of the three may be unset, and
 * the actions check for the ones they can't do without.
 */
#include "QuorvaneApp/browsing/BulkActions.h"

#include "QuorvaneApp/browsing/ItemListModel.h"
#include "QuorvaneApp/services/AppServices.h"

namespace quorvane {

// With one item selected, archive and delete are enabled but stacking is not, as a stack needs
// two.
BulkActions::State BulkActions::stateFor(qsizetype selected) {
  State state;
  state.countText = selected > 0 ? QStringLiteral("%1 selected").arg(selected)
                                 : QStringLiteral("Click screenshots to select them");
  state.deleteLabel = QStringLiteral("Delete %1").arg(selected);
  state.confirmTitle = QStringLiteral("Delete %1 screenshots?").arg(selected);
  state.archiveEnabled = selected > 0;
  state.deleteEnabled = selected > 0;
  state.stackEnabled = selected >= 2;
  return state;
}

// The primary stays while it is still selected, or when nothing is. Otherwise the first selected
// item takes over: with A and B selected and C as primary, the result is A.
std::optional<QUuid> BulkActions::primaryAfterListChange(const QList<QUuid> &selected,
                                                         const std::optional<QUuid> &primary) {
  if (selected.isEmpty())
    return primary;
  if (primary && selected.contains(*primary))
    return primary;
  return selected.first();
}

BulkActions::BulkActions(QObject *parent) : QObject(parent) {}

void BulkActions::setAppModel(AppModel *model) {
  if (appModel_ == model)
    return;
  // The old model is let go first, or its selection changes would keep triggering stateChanged
  // here.
  disconnect(modelConnection_);
  appModel_ = model;
  if (appModel_)
    modelConnection_ =
        connect(appModel_, &AppModel::selectedIDsChanged, this, &BulkActions::stateChanged);
  emit wiringChanged();
  emit stateChanged();
}

QObject *BulkActions::servicesObject() const {
  return services_;
}
void BulkActions::setServicesObject(QObject *services) {
  // An object of another type casts to null and so clears the services.
  setServices(qobject_cast<AppServices *>(services));
}
void BulkActions::setServices(AppServices *services) {
  if (services_ == services)
    return;
  services_ = services;
  emit wiringChanged();
}

void BulkActions::setItems(ItemListModel *items) {
  if (items_ == items)
    return;
  items_ = items;
  emit wiringChanged();
}

BulkActions::State BulkActions::state() const {
  return stateFor(appModel_ ? appModel_->selectedIDs().size() : 0);
}

void BulkActions::selectAll() {
  if (!appModel_ || !items_)
    return;
  appModel_->setSelectedIDs(items_->ids());
}

void BulkActions::archive() {
  if (!appModel_)
    return;
  if (services_)
    services_->archive(appModel_->selectedIDs());
  // The selection is cleared even when no services are set.
  appModel_->clearSelection();
}

bool BulkActions::stack() {
  if (!appModel_ || !services_)
    return false;
  // A refused stack leaves the selection and the current section as they were.
  if (!services_->createManualStack(appModel_->selectedIDs()))
    return false;
  appModel_->clearSelection();
  appModel_->setSelection(SidebarItem(SidebarItem::Kind::stacks));
  return true;
}

void BulkActions::deleteSelected() {
  if (!appModel_)
    return;
  if (services_)
    services_->moveToRecentlyDeleted(appModel_->selectedIDs());
  appModel_->clearSelection();
}

void BulkActions::listClick(const QString &text, int modifiers) {
  if (!appModel_ || !items_)
    return;
  const auto id = QUuid::fromString(text);
  if (id.isNull())
    return;
  QList<QUuid> selected = appModel_->selectedIDs();
  const Qt::KeyboardModifiers mods(modifiers);
  // Shift adds the rows between the primary and the clicked item to what is selected: primary in
  // row 5 and a click in row 2 adds rows 2 to 5. If either is not in the shown list, the click is
  // handled as one without Shift.
  if (mods.testFlag(Qt::ShiftModifier) && appModel_->primarySelectedID()) {
    const QList<QUuid> shown = items_->ids();
    const qsizetype from = shown.indexOf(*appModel_->primarySelectedID());
    const qsizetype to = shown.indexOf(id);
    if (from >= 0 && to >= 0) {
      for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i) {
        if (!selected.contains(shown[i]))
          selected.append(shown[i]);
      }
      setListSelection(selected);
      return;
    }
  }
  if (mods.testFlag(Qt::ControlModifier)) {
    if (selected.contains(id))
      selected.removeAll(id);
    else
      selected.append(id);
  } else {
    selected = {id};
  }
  setListSelection(selected);
}

// The caller must have checked that the model is set.
void BulkActions::setListSelection(const QList<QUuid> &ids) {
  const auto primary = primaryAfterListChange(ids, appModel_->primarySelectedID());
  appModel_->setSelectedIDs(ids, primary);
}

} // namespace quorvane
