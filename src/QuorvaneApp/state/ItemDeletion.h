#pragma once

#include <QList>
#include <QUuid>

namespace quorvane {

class AppModel;
class AppServices;

// Deleting from what the user sees: the items leave the selection once the store took them
// away, not before, so a delete the store refuses (busy, read-only) leaves the selection as
// it was.
namespace ItemDeletion {

// Moves the items to Recently Deleted; those that went leave the model's selection (when none
// is left, the selection is cleared and selection mode ends). The model may go meanwhile.
// Without services or items, the selection is cleared at once.
void moveToRecentlyDeleted(AppServices *services, AppModel *model, const QList<QUuid> &ids);
// The ids among `ids` (the selection) that the store no longer holds, leaving out those in
// `deleted`.
QList<QUuid> missing(const AppServices &services, const QList<QUuid> &ids,
                     const QList<QUuid> &deleted);
// The deleted items leave the selection; a deleted primary item passes it to the first kept.
void deselect(AppModel &model, const QList<QUuid> &deleted);

} // namespace ItemDeletion

} // namespace quorvane
