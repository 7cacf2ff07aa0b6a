/*
 * Turns the current selection into the texts and enabled states of a bulk action bar, and carries
 * out the bar's actions on it. The static functions take the model and services as arguments, so
 * other views can share them; the members look both up through the wiring and do nothing when
 * there is no model. The selection itself lives in the model's ItemSelection, and its change
 * signal is passed on as stateChanged, upon which every text is computed again. Clicks in a list
 * go through listClick() and setListSelection(), which keep the primary item in step with the
 * selected ids.
 */
#include "QuorvaneApp/shared/BulkActions.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/CountText.h"
#include "QuorvaneApp/shared/DeletedRetention.h"
#include "QuorvaneApp/shared/ItemListModel.h"
#include "QuorvaneApp/state/ItemDeletion.h"

#include <QPointer>

namespace quorvane {

BulkActions::State BulkActions::stateFor(qsizetype selected) {
  State state;
  state.countText =
      selected > 0 ? tr("%1 selected").arg(selected) : tr("Click screenshots to select them");
  // The labels are filled in for an empty selection too; the flags below keep the actions disabled
  // then.
  state.deleteLabel = tr("Delete %1").arg(selected);
  state.confirmTitle = tr("Delete %1?").arg(CountText::screenshots(selected));
  state.archiveEnabled = selected > 0;
  state.deleteEnabled = selected > 0;
  state.stackEnabled = selected >= 2;
  return state;
}

std::optional<QUuid> BulkActions::primaryAfterListChange(const QList<QUuid> &selected,
                                                         const std::optional<QUuid> &primary) {
  // This return also protects first() below, which must not be called on an empty list.
  if (selected.isEmpty())
    return primary;
  if (primary && selected.contains(*primary))
    return primary;
  return selected.first();
}

BulkActions::BulkActions(QObject *parent) : QObject(parent) {
  wiring_.start();
}

void BulkActions::rewire() {
  if (AppModel *model = wiring_.appModel())
    wiring_.track(connect(model->itemSelection(), &ItemSelection::selectedIDsChanged, this,
                          &BulkActions::stateChanged));
  // Sent without a model as well, so the bar falls back to the state for zero selected ids.
  emit stateChanged();
}

void BulkActions::setItems(ItemListModel *items) {
  if (items_ == items)
    return;
  items_ = items;
  emit itemsChanged();
}

QString BulkActions::confirmMessageFor(int days) {
  // The number goes in as the count argument, not through arg(), so that a translation can choose
  // its plural form by it.
  return tr("They move to Recently Deleted and stay recoverable for %n days.", nullptr, days);
}

QString BulkActions::confirmMessage() const {
  return confirmMessageFor(DeletedRetention::days(wiring_.store()));
}

BulkActions::State BulkActions::state() const {
  const AppModel *model = wiring_.appModel();
  return stateFor(model ? model->itemSelection()->selectedIDs().size() : 0);
}

void BulkActions::selectAll() {
  if (AppModel *model = wiring_.appModel(); model && items_)
    model->itemSelection()->setSelectedIDs(items_->ids());
}

void BulkActions::archiveSelection(AppModel &model, AppServices *services) {
  if (services)
    services->itemActions().archive(model.itemSelection()->selectedIDs());
  // Clearing has to come last, because the ids to archive are read from this same selection.
  model.itemSelection()->clearSelection();
}

void BulkActions::deleteSelection(AppModel &model, AppServices *services) {
  ItemDeletion::moveToRecentlyDeleted(services, &model, model.itemSelection()->selectedIDs());
}

bool BulkActions::stackSelection(AppModel &model, AppServices *services,
                                 std::function<void(AppModel &)> made) {
  if (!services)
    return false;
  // This copy is compared with the selection when the stack is made. The comparison minds order,
  // so the same ids selected in another order count as a changed selection.
  const QList<QUuid> asked = model.itemSelection()->selectedIDs();
  return services->markdown().createManualStack(
      asked, [model = QPointer<AppModel>(&model), asked,
              made = std::move(made)](const std::optional<ScreenshotStack> &stack) {
        if (!stack || !model || model->itemSelection()->selectedIDs() != asked)
          return;
        model->itemSelection()->clearSelection();
        if (made)
          made(*model);
      });
}

void BulkActions::pressSelectDone(AppModel &model) {
  if (model.itemSelection()->selectionMode()) {
    model.itemSelection()->clearSelection();
    return;
  }
  model.itemSelection()->setSelectionMode(true);
  // Ids selected before the mode was entered are dropped, so the user starts picking from nothing.
  model.itemSelection()->setSelectedIDs({});
}

void BulkActions::archive() {
  if (AppModel *model = wiring_.appModel())
    archiveSelection(*model, wiring_.services());
}

bool BulkActions::stack() {
  AppModel *model = wiring_.appModel();
  // The switch to Stacks sits in the callback, so it follows the finished stack and not the
  // request. It does not happen when the stack is refused or the selection changed meanwhile.
  return model && stackSelection(*model, wiring_.services(), [](AppModel &stacked) {
           stacked.setSelection(SidebarItem(SidebarItem::Kind::stacks));
         });
}

void BulkActions::deleteSelected() {
  if (AppModel *model = wiring_.appModel())
    deleteSelection(*model, wiring_.services());
}

void BulkActions::listClick(const QString &text, int modifiers) {
  AppModel *model = wiring_.appModel();
  if (!model || !items_)
    return;
  const auto id = QUuid::fromString(text);
  if (id.isNull())
    return;
  QList<QUuid> selected = model->itemSelection()->selectedIDs();
  const Qt::KeyboardModifiers mods(modifiers);
  // Shift adds the rows between the primary item and the clicked one, both included, and removes
  // none. In a list A B C D E with D selected and primary, a Shift click on B gives from 3 and to
  // 1, and the selection becomes D, B, C. D stays primary, so the next Shift click extends from D
  // again.
  if (mods.testFlag(Qt::ShiftModifier) && model->itemSelection()->primarySelectedID()) {
    const QList<QUuid> shown = items_->ids();
    const qsizetype from = shown.indexOf(*model->itemSelection()->primarySelectedID());
    const qsizetype to = shown.indexOf(id);
    // If the primary item is not in the list now, its index is -1 and the click is handled below
    // as if Shift were not held.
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
    // Taking out the primary item makes the first remaining id primary, through
    // setListSelection(). Taking out the last id leaves the primary as it was.
    if (selected.contains(id))
      selected.removeAll(id);
    else
      selected.append(id);
  } else {
    selected = {id};
  }
  setListSelection(selected);
}

// Needs a model, which listClick() has checked. The new primary is worked out from the old one
// before the selection is replaced, and both are set in one call.
void BulkActions::setListSelection(const QList<QUuid> &ids) {
  AppModel *model = wiring_.appModel();
  const auto primary = primaryAfterListChange(ids, model->itemSelection()->primarySelectedID());
  model->itemSelection()->setSelectedIDs(ids, primary);
}

} // namespace quorvane
