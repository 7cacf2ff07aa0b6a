/*
 * Builds the watch status texts from plain values and keeps no state. row() picks a symbol and a
 * text for a monitoring state, and the other functions make the labels, counts and tooltips.
 * Counts below 1 produce no text, so a view can hide a part by testing for an empty string.
 */
#include "QuorvaneApp/frame/WatchStatusText.h"

#include <QFileInfo>

namespace quorvane::WatchStatusText {

namespace {
QString lastComponent(const QString &path) {
  // QFileInfo::fileName() is empty for a path that ends in a slash, so "/home/a/Shots/" is first
  // cut to "/home/a/Shots" and gives "Shots". The size test keeps "/" from being cut to nothing.
  QString p = path;
  while (p.size() > 1 && p.endsWith(u'/'))
    p.chop(1);
  return QFileInfo(p).fileName();
}
} // namespace

QString watchingLabel(const QStringList &watchedPaths) {
  QStringList names;
  for (const QString &path : watchedPaths)
    names.append(lastComponent(path));
  return QStringLiteral("Watching ") + names.join(QStringLiteral(", "));
}

QString helpText(const QStringList &watchedPaths, qint64 sessionImportCount,
                 qint64 sessionDuplicateCount, const std::optional<QString> &lastEvent) {
  // Full paths here, unlike watchingLabel(). One folder "/a" with 3 imports and no duplicates or
  // event gives "Watching /a · 3 imported this session".
  QStringList parts{QStringLiteral("Watching ") + watchedPaths.join(QStringLiteral(", "))};
  if (sessionImportCount > 0)
    parts.append(QString::number(sessionImportCount) + QStringLiteral(" imported this session"));
  if (sessionDuplicateCount > 0)
    parts.append(QString::number(sessionDuplicateCount) + QStringLiteral(" duplicates skipped"));
  if (lastEvent)
    parts.append(*lastEvent);
  return parts.join(QStringLiteral(" \u00B7 "));
}

QString newCount(qint64 sessionImportCount) {
  return sessionImportCount >= 1
             ? QString::number(sessionImportCount) + QStringLiteral(" new this session")
             : QString();
}

QString notImportedHelp(const QStringList &names) {
  if (names.isEmpty())
    return {};
  return QStringLiteral("Not imported: ") + names.join(QStringLiteral(", ")) +
         QStringLiteral(". Click to try again.");
}

QString failedCount(int failedImportCount) {
  return failedImportCount >= 1
             ? QString::number(failedImportCount) + QStringLiteral(" not imported")
             : QString();
}

Row row(const MonitoringStatus &status) {
  switch (status.kind) {
  case MonitoringStatus::Kind::paused:
    // A pause with a reason gets the warning symbol and names the reason; one without gets the
    // plain pause row.
    if (!status.reason.isEmpty())
      return {QStringLiteral("exclamationmark.triangle"),
              QStringLiteral("Imports paused: ") + status.reason};
    return {QStringLiteral("pause.circle"), QStringLiteral("Watching paused")};
  case MonitoringStatus::Kind::noFolder:
    return {QStringLiteral("folder.badge.plus"),
            QStringLiteral("Grant screenshot folder access\u2026")};
  case MonitoringStatus::Kind::folderMissing:
    return {QStringLiteral("exclamationmark.triangle"),
            QStringLiteral("Screenshot folder \u201C") + status.missingName +
                QStringLiteral("\u201D is missing \u2014 choose one")};
  case MonitoringStatus::Kind::active:
    break;
  }
  // The active state has a symbol but an empty text; its wording comes from watchingLabel() and
  // helpText().
  return {QStringLiteral("circle.fill"), QString()};
}

} // namespace quorvane::WatchStatusText
