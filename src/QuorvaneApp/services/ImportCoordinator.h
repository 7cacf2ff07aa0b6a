#pragma once

#include "QuorvaneApp/services/ExistingScreenshotImport.h"
#include "QuorvaneApp/services/FiledOriginalsCheck.h"
#include "QuorvaneApp/services/FolderWatching.h"
#include "QuorvaneApp/services/ImportQueue.h"
#include "QuorvaneApp/services/ImportRetrySchedule.h"
#include "QuorvaneApp/services/ImportStatus.h"
#include "QuorvaneApp/services/MonitoringStatus.h"
#include "QuorvaneApp/services/ScreenshotRedirect.h"
#include "QuorvaneApp/services/UserWrites.h"
#include "QuorvaneApp/services/WatchedFolderChoice.h"

#include "CaptureKit/FolderBookmarks.h"
#include "LibraryKit/ImportPipeline.h"
#include "LibraryKit/LibraryStore.h"
#include "LibraryKit/VisibleLibraryFolder.h"
#include "PersistenceKit/ImportStateRepository.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/SettingsRepository.h"
#include "Platform/FrontmostApp.h"
#include "Platform/ScreenshotDestination.h"
#include "Platform/ScreenshotLocation.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

// Turns folder watching into imports: one watcher per active watched folder plus one for the
// folder the screenshot tool saves into, every candidate handed to the import pipeline with the
// frontmost application as its source, outcome counters and a one-line event for the status row,
// the pause switch kept in the settings, a periodic rescan, and a restart of watching when the
// screenshot folder changes. Also points the screenshot tool at the visible library folder where
// the tool has a setting for it, and imports what a folder already holds. Main thread only.
//
// Every file found (by a watcher or the import of existing screenshots) is written to a queue in
// the store before a folder's scan marker (its lastScanDate, "screenshotDirectoryLastScan") may
// pass it, and leaves the queue only as an item, a duplicate or a file that is gone. The markers
// say from when the next start imports: each is the moment the folder's latest listing began,
// compared with when a file arrived there. At start every file still queued is offered again.
// A failure is retried by the retry schedule and listed as not imported (with its name) until it
// succeeds; a file that keeps failing unchanged is given up (logged), and comes back when it
// changes, at the next start or when the user retries.
//
// A façade over its parts: FolderWatching (the watchers), ImportQueue (the candidates' road,
// the stored queue, the markers and the retries), ScreenshotRedirect (the screenshot tool's
// folder and the offer), ExistingScreenshotImport (what the folders already hold),
// WatchedFolderChoice (the folder questions and adding folders), FiledOriginalsCheck (originals
// that changed after their import) and ImportStatus (what the user sees: counts, the last event,
// the monitoring status). It keeps the pause switch and the files not imported.
class ImportCoordinator : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList watchedPaths READ watchedPaths NOTIFY watchedPathsChanged)
  Q_PROPERTY(int failedImportCount READ failedImportCount NOTIFY countsChanged)
  Q_PROPERTY(QStringList notImportedNames READ notImportedNames NOTIFY countsChanged)
  Q_PROPERTY(bool isWatching READ isWatching NOTIFY isWatchingChanged)
  Q_PROPERTY(QString screenshotDirectoryPath READ screenshotDirectoryPathText NOTIFY
                 screenshotDirectoryPathChanged)
  Q_PROPERTY(bool isPaused READ isPaused WRITE setPaused NOTIFY isPausedChanged)

public:
  static constexpr std::chrono::milliseconds defaultRescanInterval{900'000};
  // How often a library that could not be written is looked at again.
  static constexpr std::chrono::milliseconds defaultWriteAccessPoll{10'000};
  static constexpr int onboardingImportLimit = 500;
  // Candidates handed to the pipeline at once; a bound so that a folder of thousands does not
  // hold thousands of waits and timers.
  static constexpr int maxCandidatesInFlight = ImportQueue::maxCandidatesInFlight;
  // Changes of the import queue and the scan markers are written together, this soon.
  static constexpr std::chrono::milliseconds defaultQueueWriteDelay =
      ImportQueue::defaultWriteDelay;
  // A scan marker stays this far behind the listing it stands for: the file system stamps
  // arrivals with a coarser clock than the one read here.
  static constexpr std::chrono::milliseconds markerSlack = ImportQueue::markerSlack;

  // The one-time question whether the screenshot tool should save into the visible folder.
  using RedirectOffer = ScreenshotRedirect::Offer;
  // A folder question; a cancelled choice is none.
  using FolderRequest = WatchedFolderChoice::Request;

  // Everything the coordinator reaches outside itself; each member has a production default.
  struct Options {
    std::optional<QString> libraryRoot;       // default LibraryStore::defaultRoot()
    std::optional<QString> visibleFolderRoot; // default VisibleLibraryFolder::defaultRoot()
    std::shared_ptr<ScreenshotLocationSource> screenshotLocation; // default: the desktop's
    std::shared_ptr<FrontmostAppProvider> frontmostApp; // default makeFrontmostAppProvider()
    std::optional<ScreenshotDestination> destination;   // default: the desktop's
    ImportPipeline::StableWait stableWait; // default: the capture layer's stable-file wait
    std::optional<ImportPipeline::StabilityTiming> stabilityTiming;
    std::chrono::milliseconds rescanInterval = defaultRescanInterval;
    ImportRetrySchedule::Timing retryTiming; // when failed imports are tried again
    std::chrono::milliseconds queueWriteDelay = defaultQueueWriteDelay;
    std::chrono::milliseconds writeAccessPoll = defaultWriteAccessPoll;
    // Answers the redirect offer (true: redirect). Without one, nothing is offered.
    std::function<QFuture<bool>(const RedirectOffer &)> askRedirect;
    // Answers the folder choice of chooseFolderInteractively/authorizeScreenshotFolder.
    std::function<QFuture<std::optional<QString>>(const FolderRequest &)> chooseFolder;
    // The start's look for filed originals that grew waits for this future when it is given
    // (the app's start-up work): it reads every filed item and its file.
    QFuture<void> filedOriginalsAfter;
  };

  // Purges expired items, sets up the visible folder, starts watching and follows activation.
  // Throws FileSystemError only when the managed library root cannot be made.
  explicit ImportCoordinator(PersistenceStack &stack, QObject *parent = nullptr);
  ImportCoordinator(PersistenceStack &stack, Options options, QObject *parent = nullptr);
  ~ImportCoordinator() override;

  // ---- observable state ----
  QStringList watchedPaths() const { return folders_->watchedPaths(); }
  // This session's counts, the last event and the monitoring status.
  ImportStatus &status() const { return *status_; }
  // Files whose import failed and has not succeeded since, and files whose name no path can
  // name, with the reason; sorted by name.
  int failedImportCount() const { return int(notImported().size()); }
  QList<NotImportedFile> notImported() const;
  QStringList notImportedNames() const;
  // Offers every file that is not imported yet once more, given up or not.
  Q_INVOKABLE void retryNotImported();
  // Found files that are complete are being imported or wait for their turn (files still being
  // written do not count); work that can wait (recognising text) gives them the cores until
  // importsSettled.
  bool isImporting() const { return pipeline_->working() > 0; }
  bool isWatching() const { return folders_->isWatching(); }
  std::optional<QString> screenshotDirectoryPath() const {
    return folders_->screenshotDirectoryPath();
  }
  QString screenshotDirectoryPathText() const {
    return screenshotDirectoryPath().value_or(QString());
  }

  bool isPaused() const { return isPaused_; }
  // Set at start when the store or the library folder cannot be written: nothing is watched or
  // imported then, whatever the switch says. Empty otherwise.
  QString pausedReason() const { return blockedReason_; }
  // Stores the switch and stops or restarts watching, also when the value is unchanged. The
  // switch applies at once; a store another program holds keeps only its saving waiting.
  void setPaused(bool paused);

  // Called with the new item's id after each import.
  std::function<void(const QUuid &)> onImported;
  // A text for the user about a watched import (shown as the transient message).
  std::function<void(const QString &)> onMessage;

  // ---- operations ----
  // Also looks for originals in the visible folder that changed after their item was made.
  Q_INVOKABLE void rescanNow();
  // The look for originals changed since their import: at start and with every rescan.
  FiledOriginalsCheck &filedOriginals() { return *filedOriginals_; }
  Q_INVOKABLE void stopWatching();
  Q_INVOKABLE void startWatchingConfiguredFolders();
  Q_INVOKABLE void restartWatching(); // stop, then start
  Q_INVOKABLE void reconcileScreenshotDirectoryIfChanged();
  // The folder questions and adding folders to watch.
  WatchedFolderChoice &folderChoice() const { return *folderChoice_; }

  // ---- screenshot destination ----
  // The screenshot tool's folder: whether it is the visible one, and pointing it there.
  ScreenshotRedirect &redirect() const { return *redirect_; }
  QString visibleFolderPath() const { return visibleFolder_.rootURL; }
  // True when an import moves the user's file into the visible folder (else it stays put).
  bool movesOriginalsIntoQuorvaneFolder() const;
  // Imports up to `limit` files that the watched folders (the screenshot folder among them)
  // already hold, oldest first; finishes when the last one was handled.
  QFuture<void> importExistingScreenshots(int limit);

  // For tests: the pipeline, the watchers and the writes the user asked for (the pause switch,
  // the folders chosen).
  ImportPipeline &pipeline() { return *pipeline_; }
  UserWrites &userWrites() { return *writes_; }
  const FolderWatching &folders() const { return *folders_; }

signals:
  void watchedPathsChanged();
  void countsChanged();
  void isWatchingChanged();
  void screenshotDirectoryPathChanged();
  void isPausedChanged();
  void missingFoldersChanged();
  // A candidate's handling ended (every outcome); tests wait for it.
  void candidateHandled(const QString &path, const quorvane::ImportPipeline::Outcome &outcome);
  // isImporting() turned false.
  void importsSettled();

private:
  void reportOutcome(const QString &path, const ImportPipeline::Outcome &outcome, bool existing);
  void updateStatus();

  PersistenceStack &stack_;
  QString libraryRoot_;
  VisibleLibraryFolder visibleFolder_;
  std::shared_ptr<ScreenshotLocationSource> location_;
  ImportStatus *status_;
  // Made in the constructor's body, and declared so that they go in reverse: the watchers
  // first; the pipeline before the queue, which awaits its imports and sees the unfinished ones
  // cancelled as the pipeline goes.
  std::unique_ptr<SettingsRepository> settingsRepo_;
  // Goes before the parts that ask for writes, after what its last attempts use.
  std::unique_ptr<UserWrites> writes_;
  std::unique_ptr<ImportQueue> queue_;
  std::unique_ptr<ImportPipeline> pipeline_;
  std::unique_ptr<ExistingScreenshotImport> existing_;
  std::unique_ptr<ScreenshotRedirect> redirect_;
  std::unique_ptr<FolderWatching> folders_;
  std::unique_ptr<WatchedFolderChoice> folderChoice_;
  std::unique_ptr<FiledOriginalsCheck> filedOriginals_;
  // The start's own writes (the retention purge, the first watched folder): they wait for a
  // store another program holds at launch as long as it takes, without holding the window.
  std::unique_ptr<WriteQueue> startWrites_;

  bool started_ = false; // the constructor is through
  bool isPaused_ = false;
  QString blockedReason_;
  QTimer writeAccessCheck_;
  QMetaObject::Connection activationObserver_;
};

} // namespace quorvane
