#pragma once

#include "QuorvaneApp/services/MonitoringStatus.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane::WatchStatusText {

// "Watching " and the last component of each watched folder.
QString watchingLabel(const QStringList &watchedPaths);
// The active row's tooltip: folders, counts and the last event, joined with " · ".
QString helpText(const QStringList &watchedPaths, qint64 sessionImportCount,
                 qint64 sessionDuplicateCount, const std::optional<QString> &lastEvent);
// "3 new", or empty when nothing was imported.
QString newCount(qint64 sessionImportCount);
// "2 not imported": files whose import failed and has not succeeded since; empty for none.
QString failedCount(int failedImportCount);
// The tooltip of that count: the files' names and how to try them again; empty for none.
QString notImportedHelp(const QStringList &names);

// The row of a state other than active: its symbol and text.
struct Row {
  QString symbol;
  QString text;
};
Row row(const MonitoringStatus &status);

} // namespace quorvane::WatchStatusText
