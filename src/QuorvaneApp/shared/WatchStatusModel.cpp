/*
 * Keeps what the watch status row shows in step with the import coordinator. Signals from the
 * coordinator and its status lead to one refresh, which gathers the inputs, turns them into a
 * Presentation and emits a single change signal if the result differs. The row's taps go the other
 * way, as calls on the coordinator. The coordinator is not owned and may go first: it is held by a
 * QPointer that is tested before use.
 */
#include "QuorvaneApp/shared/WatchStatusModel.h"

#include "QuorvaneApp/services/ImportCoordinator.h"
#include "QuorvaneApp/shared/WatchStatusText.h"

namespace quorvane {

WatchStatusModel::Presentation WatchStatusModel::present(const Inputs &inputs) {
  Presentation result;
  // Set before the branch, so failed imports show on active and inactive rows alike.
  result.failedCount = WatchStatusText::failedCount(inputs.failedImportCount);
  result.notImportedHelp = WatchStatusText::notImportedHelp(inputs.notImported);
  if (inputs.status.kind == MonitoringStatus::Kind::active) {
    result.active = true;
    result.symbol = WatchStatusText::row(inputs.status).symbol;
    result.text = WatchStatusText::watchingLabel(inputs.watchedPaths);
    result.newCount = WatchStatusText::newCount(inputs.sessionImportCount);
    result.helpText = WatchStatusText::helpText(inputs.watchedPaths, inputs.sessionImportCount,
                                                inputs.sessionDuplicateCount, inputs.lastEvent);
    return result;
  }
  // An inactive row leaves newCount and helpText empty, even when the session has imported files.
  const WatchStatusText::Row row = WatchStatusText::row(inputs.status);
  result.symbol = row.symbol;
  result.text = row.text;
  return result;
}

WatchStatusModel::WatchStatusModel(ImportCoordinator *coordinator, QObject *parent)
    : QObject(parent), coordinator_(coordinator) {
  if (coordinator) {
    for (auto signal : {&ImportCoordinator::watchedPathsChanged, &ImportCoordinator::countsChanged})
      connect(coordinator, signal, this, &WatchStatusModel::refresh);
    for (auto signal :
         {&ImportStatus::monitoringStatusChanged, &ImportStatus::lastEventDescriptionChanged})
      connect(&coordinator->status(), signal, this, &WatchStatusModel::refresh);
    // QPointers to an object are already cleared when it emits destroyed, so this refresh finds no
    // coordinator and publishes an empty row with present false.
    connect(coordinator, &QObject::destroyed, this, &WatchStatusModel::refresh);
  }
  refresh();
}

void WatchStatusModel::refresh() {
  Presentation next;
  if (coordinator_)
    next = present({coordinator_->status().monitoringStatus(), coordinator_->watchedPaths(),
                    coordinator_->status().sessionImportCount(),
                    coordinator_->status().sessionDuplicateCount(),
                    coordinator_->status().lastEventDescription(),
                    coordinator_->failedImportCount(), coordinator_->notImported()});
  // Counts and events change several times for each imported file; the row's texts are laid
  // out again only when they changed.
  const bool present = coordinator_ != nullptr;
  // On a paused row a duplicate count going from 4 to 5 yields an equal Presentation and no
  // signal; on the active row it alters helpText and does signal.
  if (next == current_ && present == present_)
    return;
  current_ = next;
  present_ = present;
  // Emitted after both members are stored, since the properties bound to it read them straight
  // back.
  emit changed();
}

// Decides from the coordinator's status at the moment of the tap, not from the stored
// Presentation. With an active watch, or no coordinator, the tap does nothing.
void WatchStatusModel::activate() {
  if (!coordinator_)
    return;
  switch (coordinator_->status().monitoringStatus().kind) {
  case MonitoringStatus::Kind::paused:
    if (coordinator_->pausedReason().isEmpty()) // a paused store is not the user's switch
      coordinator_->setPaused(false);
    break;
  case MonitoringStatus::Kind::noFolder:
  case MonitoringStatus::Kind::folderMissing:
    coordinator_->folderChoice().authorizeScreenshotFolder();
    break;
  case MonitoringStatus::Kind::active:
    break;
  }
}

void WatchStatusModel::retryNotImported() {
  if (coordinator_)
    coordinator_->retryNotImported();
}

WatchStatusModel::~WatchStatusModel() = default;

bool WatchStatusModel::present() const {
  return present_;
}

} // namespace quorvane
