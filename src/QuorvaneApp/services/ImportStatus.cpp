/*
 * Holds the session's counts, the last event text and the watching state, storing each new value
 * before its change signal so that a slot reading it back sees the new one.
 */
#include "QuorvaneApp/services/ImportStatus.h"

namespace quorvane {

void ImportStatus::countImport() {
  ++sessionImportCount_;
  emit countsChanged();
}

void ImportStatus::countDuplicate() {
  ++sessionDuplicateCount_;
  emit countsChanged();
}

void ImportStatus::setLastEvent(const QString &text) {
  lastEventDescription_ = text;
  emit lastEventDescriptionChanged();
}

void ImportStatus::setMonitoringStatus(const MonitoringStatus &status) {
  // An equal status stops here, so repeated reports do not make bound views read again.
  if (status == monitoringStatus_)
    return;
  monitoringStatus_ = status;
  emit monitoringStatusChanged();
}

QString ImportStatus::monitoringStatusName() const {
  switch (monitoringStatus_.kind) {
  case MonitoringStatus::Kind::folderMissing:
    return QStringLiteral("folderMissing");
  case MonitoringStatus::Kind::active:
    return QStringLiteral("active");
  case MonitoringStatus::Kind::paused:
    return QStringLiteral("paused");
  case MonitoringStatus::Kind::noFolder:
    break;
  }
  return QStringLiteral("noFolder");
}

} // namespace quorvane
