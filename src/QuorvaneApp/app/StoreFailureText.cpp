#include "QuorvaneApp/app/StoreFailureText.h"

#include "PersistenceKit/PersistenceStack.h"
#include "QuorvaneCore/BrandConfig.h"

#include <QDir>

namespace quorvane::StoreFailureText {

QString libraryFolderForDisplay(const QString &folder) {
  const QString clean = QDir::cleanPath(folder);
  const QString home = QDir::cleanPath(QDir::homePath());
  if (!home.isEmpty() && home != QStringLiteral("/") &&
      (clean == home || clean.startsWith(home + QLatin1Char('/'))))
    return QStringLiteral("~") + clean.mid(home.size());
  return clean;
}

QString message(const QString &libraryFolder) {
  const QString folder = libraryFolderForDisplay(libraryFolder);
  return BrandConfig::productName + QStringLiteral(" couldn't open its data store, ") + folder +
         QLatin1Char('/') + PersistenceStack::storeFileName +
         QStringLiteral(
             ". Nothing was changed: the store and your originals are as they were. "
             "Try relaunching; if this persists, check disk space and permissions for ") +
         folder + QStringLiteral(".");
}

QString inUseMessage(const QString &libraryFolder) {
  const QString folder = libraryFolderForDisplay(libraryFolder);
  return QStringLiteral("Another copy of ") + BrandConfig::productName +
         QStringLiteral(" is already running on the library in ") + folder +
         QStringLiteral(" and did not answer. This window leaves the library alone. Quit the "
                        "other copy (it may run in another session), then launch ") +
         BrandConfig::productName + QStringLiteral(" again.");
}

} // namespace quorvane::StoreFailureText
