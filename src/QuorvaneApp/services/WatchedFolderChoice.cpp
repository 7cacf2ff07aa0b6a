/*
 * Asks the user for a screenshot folder and records the answer as a watched folder. A new folder
 * gets a record of its own, while a folder chosen in place of a missing one updates the existing
 * record. Either way a bookmark is made first, the write then goes through the user's write queue,
 * and watching restarts only after the write has succeeded. A dismissed or empty choice changes
 * nothing.
 */
#include "QuorvaneApp/services/WatchedFolderChoice.h"

#include "QuorvaneApp/services/FolderWatching.h"
#include "QuorvaneApp/services/ImportPaths.h"
#include "QuorvaneApp/services/ImportStatus.h"
#include "QuorvaneApp/services/UserWrites.h"
#include "QuorvaneApp/services/WhenFinished.h"

#include "CaptureKit/FolderBookmarks.h"
#include "PersistenceKit/SettingsRepository.h"
#include "Platform/ScreenshotLocation.h"
#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace quorvane {

using ImportPaths::lastComponent;

WatchedFolderChoice::WatchedFolderChoice(Parts parts, QObject *parent)
    : QObject(parent), parts_(std::move(parts)) {}

WatchedFolderChoice::Request
WatchedFolderChoice::chooseFolderRequest(const QString &initialDirectory) {
  return {initialDirectory,
          tr("Choose the folder where your screenshot tool saves your screenshots. %1 watches it "
             "and imports new screenshots automatically.")
              .arg(BrandConfig::productName),
          tr("Watch This Folder"), tr("Choose Screenshot Folder")};
}

WatchedFolderChoice::Request
WatchedFolderChoice::authorizeFolderRequest(const QString &initialDirectory) {
  return {initialDirectory,
          tr("Give %1 access to your screenshot folder so new screenshots import automatically.")
              .arg(BrandConfig::productName),
          tr("Grant Access"), tr("Screenshot Folder Access")};
}

void WatchedFolderChoice::chooseFolderInteractively() {
  askForFolder(chooseFolderRequest(parts_.location->current()));
}

void WatchedFolderChoice::authorizeScreenshotFolder() {
  askForFolder(authorizeFolderRequest(parts_.location->current()));
}

// Shared by both requests, which differ only in their wording. Without a chooser nothing is asked
// and no message appears.
void WatchedFolderChoice::askForFolder(const Request &request) {
  if (!parts_.choose)
    return;
  whenFinished(this, parts_.choose(request), [this](const std::optional<QString> &chosen) {
    if (chosen && !chosen->isEmpty())
      addWatchedFolder(*chosen);
  });
}

void WatchedFolderChoice::addWatchedFolder(const QString &path) {
  QByteArray bookmark;
  // Made before anything is queued, so a folder that cannot be bookmarked leaves the store
  // untouched and the user is told straight away.
  try {
    bookmark = FolderBookmarks::makeBookmark(path);
  } catch (const std::exception &error) {
    qCWarning(logCapture).noquote() << "Failed to add watched folder:" << error.what();
    parts_.status.setLastEvent(tr("Couldn't watch that folder"));
    return;
  }
  // Files already there are not imported, unless the folder was a screenshot folder: then
  // what arrived since it was last watched is. Taken now: what comes while the store is busy
  // is newer, and imported.
  const QDateTime cutoff =
      parts_.folders.screenshotFolderCutoff(path).value_or(QDateTime::currentDateTimeUtc());
  // The write may run late, even after this object is gone, so it captures no this: only copies
  // and pointers to the stack and the settings, which must outlive the queue.
  store(
      [stack = &parts_.stack, settings = &parts_.settings, path, bookmark, cutoff] {
        // One transaction for both steps, so a folder is never left stored without its cutoff when
        // the second step fails.
        stack->transaction([&] {
          const WatchedFolder folder = settings->addWatchedFolder(path, bookmark, false);
          settings->updateWatchedFolder(folder.id,
                                        [&cutoff](WatchedFolder &f) { f.lastScanDate = cutoff; });
        });
      },
      path, "Failed to add watched folder:");
}

// The common end of both ways to pick a folder. failedLog is kept as a bare pointer until the
// answer comes, so it must be a string literal or live as long as one.
void WatchedFolderChoice::store(std::function<void()> write, const QString &path,
                                const char *failedLog) {
  // The answer may come after this object went (the coordinator's writes finish unanswered).
  QPointer<WatchedFolderChoice> self(this);
  parts_.writes.run(std::move(write),
                    [self, path, failedLog](const std::optional<QString> &failure) {
                      if (!self)
                        return;
                      if (failure) {
                        qCWarning(logCapture).noquote() << failedLog << *failure;
                        self->parts_.status.setLastEvent(tr("Couldn't watch that folder"));
                        return;
                      }
                      // Reached only on success; a failed write leaves the running watchers as
                      // they were.
                      self->parts_.restart();
                      self->parts_.status.setLastEvent(tr("Watching %1").arg(lastComponent(path)));
                    });
}

// Keeps the order of missingFolders, because chooseMissingFolderAgain takes a position in that
// same list.
QStringList WatchedFolderChoice::missingFolderPaths() const {
  QStringList paths;
  for (const WatchedFolder &folder : parts_.folders.missingFolders())
    paths.append(folder.displayPath);
  return paths;
}

void WatchedFolderChoice::chooseMissingFolderAgain(int index) {
  // Fetched afresh, so a position from an older list may be out of range by now and is checked
  // before use.
  const QList<WatchedFolder> missing = parts_.folders.missingFolders();
  if (!parts_.choose || index < 0 || index >= missing.size())
    return;
  const WatchedFolder folder = missing.at(index);
  // Start the search where it was; the nearest folder that still exists.
  QDir start(QFileInfo(folder.displayPath).absolutePath());
  while (!start.exists() && start.cdUp()) {
  }
  // The answer carries the folder's id, not its position, since the list of missing folders can
  // change while the chooser is open.
  whenFinished(
      this,
      parts_.choose(chooseFolderRequest(start.exists() ? start.absolutePath() : QDir::homePath())),
      [this, id = folder.id](const std::optional<QString> &chosen) {
        if (!chosen || chosen->isEmpty())
          return;
        QByteArray bookmark;
        try {
          bookmark = FolderBookmarks::makeBookmark(*chosen);
        } catch (const std::exception &error) {
          qCWarning(logCapture).noquote() << "Failed to watch the chosen folder:" << error.what();
          parts_.status.setLastEvent(tr("Couldn't watch that folder"));
          return;
        }
        // Only the bookmark and the shown path are replaced. The record keeps its id and its last
        // scan date, unlike a newly added folder, which is given a fresh cutoff. A single update
        // needs no transaction around it here.
        store(
            [settings = &parts_.settings, id, bookmark, path = *chosen] {
              settings->updateWatchedFolder(id, [&](WatchedFolder &f) {
                f.bookmarkData = bookmark;
                f.displayPath = path;
              });
            },
            *chosen, "Failed to watch the chosen folder:");
      });
}

} // namespace quorvane
