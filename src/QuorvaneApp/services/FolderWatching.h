#pragma once

#include "CaptureKit/FolderBookmarks.h"
#include "CaptureKit/FolderWatcher.h"
#include "PersistenceKit/SettingsRepository.h"
#include "Platform/ScreenshotLocation.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

namespace quorvane {

class UserWrites;

// The watchers: one per active watched folder, one per other folder an installed screenshot
// tool saves into (the current one first), and one for the screenshot folder the user left
// during this session, since a tool still running with its old setting may save there. Each
// starts from its folder's scan marker (a watched folder's lastScanDate, the screenshot folders'
// "screenshotDirectoryLastScan"), so that files that arrived while nothing watched are found.
// A watched folder whose bookmark no longer resolves is listed as missing and not watched. Also
// rescans every folder periodically, follows a change of the screenshot folder and keeps the
// cut-off a former screenshot folder gets when it is chosen as a watched folder. Reports files
// and finished listings; it imports nothing itself. Main thread only.
class FolderWatching : public QObject {
  Q_OBJECT

public:
  // A renewed bookmark is stored through `writes`, so a busy store holds up nothing.
  FolderWatching(SettingsRepository &settings, UserWrites &writes,
                 std::shared_ptr<ScreenshotLocationSource> location, QString visibleRoot,
                 std::chrono::milliseconds rescanInterval, QObject *parent = nullptr);
  ~FolderWatching() override;

  // Starts a watcher for every folder (watching nothing already watched) and the rescan timer.
  void start();
  // Stops every watcher and the rescan timer; nothing is watched afterwards.
  void stop();
  // Lists every watched folder again now.
  void rescanAll();
  bool isEmpty() const { return watches_.isEmpty(); }

  // True when the screenshot tool's folder is no longer the one watched: the one left is
  // remembered (with the cut-off it had) and the screenshot marker moves to now. Watching
  // must then start again.
  bool followScreenshotFolderChange();
  // Where a folder chosen as a watched folder starts when it is or was a screenshot folder:
  // from its marker, so nothing found there is passed over. None for other folders.
  std::optional<QDateTime> screenshotFolderCutoff(const QString &folder) const;

  QStringList watchedPaths() const { return watchedPaths_; }
  bool isWatching() const { return isWatching_; }
  std::optional<QString> screenshotDirectoryPath() const { return screenshotDirectoryPath_; }
  QList<WatchedFolder> missingFolders() const { return missingFolders_; }
  // The watchers in the order they started.
  QList<const FolderWatcher *> watchers() const;
  // The files of the watched folders that would be candidates and cannot be imported (names
  // that are not valid text, shown with replacement characters; pipes and broken links under a
  // candidate's name; candidates without an extension), with why. Each is logged once when
  // found.
  QList<FolderWatcher::RefusedFile> refusedFiles() const;
  std::chrono::milliseconds rescanInterval() const { return rescanInterval_; }
  bool rescanTimerActive() const { return rescanTimer_.isActive(); }

signals:
  // A candidate of a watched folder; `sourceKey` names where it was found, for its queue entry
  // and its folder's marker.
  void fileFound(const QString &path, const QString &sourceKey);
  // A listing of the folder that began at `at` has reported all its files. Not sent for the
  // former screenshot folder, which is watched for this session only.
  void listed(const QString &sourceKey, const std::optional<QUuid> &folderID, const QDateTime &at);
  // refusedFiles() changed.
  void refusedChanged();
  // The periodic rescan listed every folder again.
  void rescanned();
  void watchedPathsChanged();
  void isWatchingChanged();
  void screenshotDirectoryPathChanged();
  void missingFoldersChanged();

private:
  struct Source {
    std::optional<QUuid> folderID; // none: the screenshot folder
    bool previous = false;         // the screenshot folder before a change of location
    QString key() const;
  };
  struct Watch;

  void startWatcher(const QString &path, const QSet<QString> &extensions, const QStringList &ignore,
                    bool screenshotsOnly, const std::optional<QDateTime> &cutoff,
                    const Source &source);
  QDateTime screenshotDirectoryCutoff();
  void rememberFormerScreenshotFolder(const QString &folder, const QDateTime &cutoff);
  void setWatchedPaths(const QStringList &paths);
  void setWatching(bool watching);
  void setScreenshotDirectoryPath(const std::optional<QString> &path);

  SettingsRepository &settings_;
  UserWrites &writes_;
  std::shared_ptr<ScreenshotLocationSource> location_;
  QString visibleRoot_;
  std::chrono::milliseconds rescanInterval_;

  QStringList watchedPaths_;
  bool isWatching_ = false;
  std::optional<QString> screenshotDirectoryPath_;
  QList<WatchedFolder> missingFolders_;
  QList<std::shared_ptr<Watch>> watches_;
  QTimer rescanTimer_;
  // The screenshot folder before its location changed, with the cut-off it had.
  std::optional<QString> previousScreenshotFolder_;
  QDateTime previousScreenshotCutoff_;
};

} // namespace quorvane
