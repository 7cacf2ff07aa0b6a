/*
 * Builds translated texts for a library store that won't open or is held by another copy; both
 * messages shorten the folder the same way before inserting it.
 */
#include "QuorvaneApp/app/StoreFailureText.h"

#include "PersistenceKit/PersistenceStack.h"
#include "QuorvaneCore/BrandConfig.h"

#include <QCoreApplication>
#include <QDir>

namespace quorvane::StoreFailureText {

QString libraryFolderForDisplay(const QString &folder) {
  const QString clean = QDir::cleanPath(folder);
  const QString home = QDir::cleanPath(QDir::homePath());
  // With home /home/u, /home/u/x becomes ~/x and home itself ~, while /home/u2 stays whole because
  // of the added slash. A home of / is left out, or the root folder would show as ~.
  if (!home.isEmpty() && home != QStringLiteral("/") &&
      (clean == home || clean.startsWith(home + QLatin1Char('/'))))
    return QStringLiteral("~") + clean.mid(home.size());
  return clean;
}

QString message(const QString &libraryFolder) {
  const QString folder = libraryFolderForDisplay(libraryFolder);
  // One arg() call fills all three places in a single pass, so a folder name that contains %1 is
  // not substituted again.
  return QCoreApplication::translate("StoreFailureText",
                                     "%1 couldn't open its data store, %2. Nothing was changed: "
                                     "the store and your originals are as they were. Try "
                                     "relaunching; if this persists, check disk space and "
                                     "permissions for %3.")
      .arg(BrandConfig::productName, folder + QLatin1Char('/') + PersistenceStack::storeFileName,
           folder);
}

QString inUseMessage(const QString &libraryFolder) {
  const QString folder = libraryFolderForDisplay(libraryFolder);
  // %1 stands twice in the text, and arg() replaces both.
  return QCoreApplication::translate("StoreFailureText",
                                     "Another copy of %1 is already running on the library in %2 "
                                     "and did not answer. This window leaves the library alone. "
                                     "Quit the other copy (it may run in another session), then "
                                     "launch %1 again.")
      .arg(BrandConfig::productName, folder);
}

} // namespace quorvane::StoreFailureText
