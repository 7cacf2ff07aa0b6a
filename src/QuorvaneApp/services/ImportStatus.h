#pragma once

#include "QuorvaneApp/services/MonitoringStatus.h"

#include <QObject>
#include <QString>

#include <optional>

namespace quorvane {

// What the user sees of the imports besides the files: this session's counts, the last event
// for the status row, and what folder watching is doing. ImportCoordinator keeps it up to date.
class ImportStatus : public QObject {
  Q_OBJECT
  Q_PROPERTY(qint64 sessionImportCount READ sessionImportCount NOTIFY countsChanged)
  Q_PROPERTY(qint64 sessionDuplicateCount READ sessionDuplicateCount NOTIFY countsChanged)
  Q_PROPERTY(QString lastEventDescription READ lastEventText NOTIFY lastEventDescriptionChanged)
  Q_PROPERTY(QString monitoringStatus READ monitoringStatusName NOTIFY monitoringStatusChanged)
  Q_PROPERTY(QString missingFolderName READ missingFolderName NOTIFY monitoringStatusChanged)
  // Set when the app itself paused the imports (the library cannot be written): why.
  Q_PROPERTY(QString pausedReason READ pausedReason NOTIFY monitoringStatusChanged)

public:
  using QObject::QObject;

  qint64 sessionImportCount() const { return sessionImportCount_; }
  qint64 sessionDuplicateCount() const { return sessionDuplicateCount_; }
  void countImport();
  void countDuplicate();

  std::optional<QString> lastEventDescription() const { return lastEventDescription_; }
  QString lastEventText() const { return lastEventDescription_.value_or(QString()); }
  void setLastEvent(const QString &text);

  MonitoringStatus monitoringStatus() const { return monitoringStatus_; }
  void setMonitoringStatus(const MonitoringStatus &status);
  QString monitoringStatusName() const; // "active", "paused", "noFolder", "folderMissing"
  QString missingFolderName() const { return monitoringStatus_.missingName; }
  QString pausedReason() const { return monitoringStatus_.reason; }

  // Said when a new capture is a duplicate of an item in Recently Deleted.
  static QString inRecentlyDeletedMessage() {
    return tr("This screenshot is already in Recently Deleted.");
  }

signals:
  void countsChanged();
  void lastEventDescriptionChanged();
  void monitoringStatusChanged();

private:
  qint64 sessionImportCount_ = 0;
  qint64 sessionDuplicateCount_ = 0;
  std::optional<QString> lastEventDescription_;
  MonitoringStatus monitoringStatus_ = MonitoringStatus::noFolder();
};

} // namespace quorvane
