#include "QuorvaneApp/app/StoreFailureText.h"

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
  return BrandConfig::productName +
         QStringLiteral(" couldn't open its data store. Try relaunching; if this persists, check "
                        "disk space and permissions for ") +
         libraryFolderForDisplay(libraryFolder) + QStringLiteral(".");
}

} // namespace quorvane::StoreFailureText
