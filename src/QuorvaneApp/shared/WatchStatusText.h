#pragma once

#include "QuorvaneApp/services/MonitoringStatus.h"
#include "QuorvaneApp/services/NotImportedFile.h"

#include <QList>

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
// Files named one by one in that count's tooltip; the rest are counted.
inline constexpr int maxListedFiles = 12;
// Why a file was not imported, in one translated sentence.
QString notImportedReason(const ImportReason &reason);
// The tooltip of that count: each file's name and why it was not imported, one a line, and how
// to try them again; empty for none.
QString notImportedHelp(const QList<NotImportedFile> &files);

// The row of a state other than active: its symbol and text.
struct Row {
  QString symbol;
  QString text;
};
Row row(const MonitoringStatus &status);

} // namespace quorvane::WatchStatusText
