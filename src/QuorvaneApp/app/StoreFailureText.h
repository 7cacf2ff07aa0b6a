#pragma once

#include <QCoreApplication>
#include <QString>

namespace quorvane::StoreFailureText {

inline QString headline() {
  return QCoreApplication::translate("StoreFailureText", "The library couldn't open.");
}
inline const QString symbol = QStringLiteral("externaldrive.badge.exclamationmark");

// The folder that holds the library store, with the home folder written as "~".
QString libraryFolderForDisplay(const QString &folder);
// What the failure view says: where the store is, that nothing was changed, what to check.
QString message(const QString &libraryFolder);

// Another running copy holds the library and did not come forward when asked.
inline QString inUseHeadline() {
  return QCoreApplication::translate("StoreFailureText", "The library is in use.");
}
QString inUseMessage(const QString &libraryFolder);

} // namespace quorvane::StoreFailureText
