#include "QuorvaneApp/state/ItemDeletion.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"

#include <QPointer>
#include <QSet>

namespace quorvane::ItemDeletion {

void moveToRecentlyDeleted(AppServices *services, AppModel *model, const QList<QUuid> &ids) {
  // Nothing to wait for: the selection goes at once, as it always did.
  if (!services || ids.isEmpty()) {
    if (model)
      model->clearSelection();
    return;
  }
  services->itemActions().moveToRecentlyDeleted(
      ids, [services, model = QPointer<AppModel>(model)](const QList<QUuid> &deleted) {
        if (!model)
          return;
        QList<QUuid> gone = deleted;
        gone.append(missing(*services, model->selectedIDs(), deleted));
        if (!gone.isEmpty())
          deselect(*model, gone);
      });
}

QList<QUuid> missing(const AppServices &services, const QList<QUuid> &ids,
                     const QList<QUuid> &deleted) {
  // A selected id the store no longer holds (deleted elsewhere meanwhile) goes with the deleted
  // ones: a refusal keeps only items that are still there.
  QSet<QUuid> present;
  try {
    for (const ScreenshotItem &item : services.items(ids))
      present.insert(item.id);
  } catch (const std::exception &) {
    return {};
  }
  QList<QUuid> result;
  for (const QUuid &id : ids)
    if (!present.contains(id) && !deleted.contains(id))
      result.append(id);
  return result;
}

void deselect(AppModel &model, const QList<QUuid> &deleted) {
  QList<QUuid> kept = model.selectedIDs();
  kept.removeIf([&deleted](const QUuid &id) { return deleted.contains(id); });
  if (kept.isEmpty()) {
    model.clearSelection();
    return;
  }
  std::optional<QUuid> primary = model.primarySelectedID();
  if (primary && deleted.contains(*primary))
    primary = kept.first();
  model.setSelectedIDs(kept, primary);
}

} // namespace quorvane::ItemDeletion
