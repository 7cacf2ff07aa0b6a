/*
 * Builds the translated wording and picks the symbols for the watch status row: its label,
 * tooltip, counts and list of failed files. The functions keep no state and work from their
 * arguments alone, so each can be called in any order. Those for counts and failed files return an
 * empty string when there is nothing to report, which lets the caller pass the result on without a
 * test of its own.
 */
#include "QuorvaneApp/shared/WatchStatusText.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace quorvane::WatchStatusText {

namespace {
// QFileInfo gives an empty file name for a path ending in a slash, so trailing slashes go first:
// "/data/Shots//" gives "Shots". The size test stops at the root, "/", whose name is empty.
QString lastComponent(const QString &path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(u'/'))
    p.chop(1);
  return QFileInfo(p).fileName();
}
} // namespace

// Shows folder names only, to keep the label short: "/data/Shots/" and "/data/Inbox" give
// "Watching Shots, Inbox" before translation. helpText() shows the full paths.
QString watchingLabel(const QStringList &watchedPaths) {
  QStringList names;
  for (const QString &path : watchedPaths)
    names.append(lastComponent(path));
  return QCoreApplication::translate("WatchStatusText", "Watching %1")
      .arg(names.join(QStringLiteral(", ")));
}

// Counts of zero add no part, so no separator is left dangling. One path "/data/Shots" with 3
// imports, no duplicates and no event reads "Watching /data/Shots · 3 imported this session"
// before translation.
QString helpText(const QStringList &watchedPaths, qint64 sessionImportCount,
                 qint64 sessionDuplicateCount, const std::optional<QString> &lastEvent) {
  QStringList parts{QCoreApplication::translate("WatchStatusText", "Watching %1")
                        .arg(watchedPaths.join(QStringLiteral(", ")))};
  if (sessionImportCount > 0)
    parts.append(QCoreApplication::translate("WatchStatusText", "%n imported this session", nullptr,
                                             int(sessionImportCount)));
  if (sessionDuplicateCount > 0)
    parts.append(QCoreApplication::translate("WatchStatusText", "%n duplicates skipped", nullptr,
                                             int(sessionDuplicateCount)));
  if (lastEvent)
    parts.append(*lastEvent);
  return parts.join(QStringLiteral(" \u00B7 "));
}

QString newCount(qint64 sessionImportCount) {
  // translate() puts the count in place of %n and picks the plural form by it; it takes an int,
  // hence the cast.
  return sessionImportCount >= 1
             ? QCoreApplication::translate("WatchStatusText", "%n new this session", nullptr,
                                           int(sessionImportCount))
             : QString();
}

QString notImportedReason(const ImportReason &reason) {
  const QString sentence = reason.sentence();
  return sentence.isEmpty() ? QCoreApplication::translate("WatchStatusText", "The import failed.")
                            : sentence;
}

QString notImportedHelp(const QList<NotImportedFile> &files) {
  if (files.isEmpty())
    return {};
  QStringList lines{QCoreApplication::translate("WatchStatusText", "Not imported:")};
  // Both values go into one arg() call, so a file name that itself contains "%2" is not filled in
  // with the reason.
  for (qsizetype i = 0; i < files.size() && i < maxListedFiles; ++i)
    lines.append(QStringLiteral("%1 \u2014 %2")
                     .arg(files.at(i).name, notImportedReason(files.at(i).reason)));
  // With two files more than maxListedFiles, the loop has listed the first maxListedFiles and this
  // line counts the other 2.
  if (files.size() > maxListedFiles)
    lines.append(QCoreApplication::translate("WatchStatusText", "And %n more; the log names each.",
                                             nullptr, int(files.size() - maxListedFiles)));
  lines.append(QCoreApplication::translate("WatchStatusText", "Click to try again."));
  return lines.join(u'\n');
}

QString failedCount(int failedImportCount) {
  return failedImportCount >= 1 ? QCoreApplication::translate("WatchStatusText", "%n not imported",
                                                              nullptr, failedImportCount)
                                : QString();
}

Row row(const MonitoringStatus &status) {
  switch (status.kind) {
  case MonitoringStatus::Kind::paused:
    // A reason marks a pause that needs attention, so it gets the warning symbol and is spelled
    // out; without one the row is plainly paused.
    if (!status.reason.isEmpty())
      return {
          QStringLiteral("exclamationmark.triangle"),
          QCoreApplication::translate("WatchStatusText", "Imports paused: %1").arg(status.reason)};
    return {QStringLiteral("pause.circle"),
            QCoreApplication::translate("WatchStatusText", "Watching paused")};
  case MonitoringStatus::Kind::noFolder:
    return {QStringLiteral("folder.badge.plus"),
            QCoreApplication::translate("WatchStatusText", "Grant screenshot folder access\u2026")};
  case MonitoringStatus::Kind::folderMissing:
    return {QStringLiteral("exclamationmark.triangle"),
            QCoreApplication::translate(
                "WatchStatusText", "Screenshot folder \u201C%1\u201D is missing \u2014 choose one")
                .arg(status.missingName)};
  case MonitoringStatus::Kind::active:
    break;
  }
  // The active kind ends here with no text, because WatchStatusModel::present() takes only the
  // symbol from this row and uses watchingLabel() for the words.
  return {QStringLiteral("circle.fill"), QString()};
}

} // namespace quorvane::WatchStatusText
