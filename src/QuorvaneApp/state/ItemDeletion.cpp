#include "QuorvaneApp/state/ItemDeletion.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"

#include <QPointer>

namespace quorvane::ItemDeletion {

void moveToRecentlyDeleted(AppServices *services, AppModel *model, const QList<QUuid> &ids) {
  if (!services || ids.isEmpty())
    return;
  services->moveToRecentlyDeleted(ids,
                                  [model = QPointer<AppModel>(model)](const QList<QUuid> &deleted) {
                                    if (model && !deleted.isEmpty())
                                      deselect(*model, deleted);
                                  });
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
