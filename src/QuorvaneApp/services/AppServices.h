#pragma once

#include "QuorvaneApp/services/AICataloguing.h"
#include "QuorvaneApp/services/RecordingController.h"
#include "QuorvaneApp/services/ScreenshotShareService.h"
#include "QuorvaneApp/services/StorageReport.h"
#include "QuorvaneApp/services/ThumbnailLoader.h"
#include "QuorvaneApp/services/UserWrites.h"

#include "JobsKit/OCRProcessor.h"
#include "LibraryKit/ImportPipeline.h"
#include "LibraryKit/LibraryStore.h"
#include "LibraryKit/ShareResolver.h"
#include "PersistenceKit/OrganizationRepository.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/StackRepository.h"
#include "QuorvaneCore/ModelValues.h"
#include "SearchKit/SearchEntry.h"
#include "SearchKit/SearchIndex.h"
#include "StacksKit/StackDetector.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMimeData>
#include <QObject>
#include <QPromise>
#include <QSizeF>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>
#include <QVariantMap>
#include <QWindow>

#include <atomic>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class DesktopShare;

// The application's service hub: owns every long-lived service, wires the callbacks between
// them and carries the operations the views call. Main thread only.
//
// Work that waits (index updates, imports, save dialogs) keeps item ids and reads the records
// again when it resumes, so it never writes back a stale copy.
class AppServices : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString transientMessage READ transientMessageText WRITE setTransientMessageText NOTIFY
                 transientMessageChanged)
  Q_PROPERTY(bool aiRunning READ aiRunning NOTIFY aiRunningChanged)
  Q_PROPERTY(
      QString lastAIError READ lastAIErrorText WRITE setLastAIErrorText NOTIFY lastAIErrorChanged)
  Q_PROPERTY(QString libraryRoot READ libraryRoot CONSTANT)
  Q_PROPERTY(
      bool searchIndexRebuilding READ searchIndexRebuilding NOTIFY searchIndexRebuildingChanged)
  Q_PROPERTY(quorvane::RecordingController *recording READ recording CONSTANT)
  Q_PROPERTY(quorvane::ScreenshotShareService *sharing READ sharing CONSTANT)

public:
  // Where the hub keeps its files and how it reaches the desktop. Every member has a
  // production default; tests point the folders at temporary ones.
  struct Options {
    std::optional<QString> libraryRoot;       // default LibraryStore::defaultRoot()
    std::optional<QString> cachesRoot;        // default <GenericCacheLocation>/Quorvane
    ImportPipeline::StableWait stableWait;    // default: the capture layer's stable-file wait
    std::unique_ptr<DesktopShare> desktop;    // default: the system's
    std::optional<AICataloguing::Options> ai; // default: no confirmation, secret service, network
    OCRProcessor::Recognizer recognizer;      // default: the on-device engine
    RecordingController::Options recording;   // default: the screen recorder, visible folder
  };

  static constexpr std::chrono::milliseconds flashDuration{3500};
  static constexpr std::chrono::milliseconds startupHoldLimit{5000};
  // How long the app stays quiet after its work (a drained text-reading queue) before it frees
  // what only that work needs.
  static constexpr std::chrono::milliseconds idleReleaseDelay{30000};
  static constexpr int searchLimit = 200;
  static constexpr int combinedOverlapLines = 40;
  static inline const QString screenshotIDType = QStringLiteral("com.quorvane.app.screenshot-id");
  static inline const QString searchIndexFileName = QStringLiteral("SearchIndex.sqlite");
  static inline const QString dragsFolderName = QStringLiteral("Drags");
  static inline const QString legacySamplePrefix = QStringLiteral("sample-");

  // Builds every service in a fixed order and starts the start-up task (index check, then
  // stack detection) on the next turn of the event loop. Throws the library root's
  // FileSystemError, or SearchIndexError when the index cannot be opened even after its file
  // was recreated.
  explicit AppServices(PersistenceStack &stack, Options options = {}, QObject *parent = nullptr);
  ~AppServices() override;

  // ---- services ----
  PersistenceStack &stack() { return stack_; }
  const LibraryStore &library() const { return *library_; }
  QString libraryRoot() const { return library_->rootURL; }
  QString cachesRoot() const { return cachesRoot_; }
  // Where the viewer writes its crops before importing them.
  QString cropsFolder() const { return cachesRoot_ + QStringLiteral("/Crops"); }
  ThumbnailLoader &thumbnails() { return *thumbnails_; }
  OrganizationRepository &organization() { return *organization_; }
  ScreenshotRepository &screenshots() { return *screenshots_; }
  SearchIndex &searchIndex() { return *searchIndex_; }
  OCRProcessor &ocr() { return *ocr_; }
  StackRepository &stacks() { return *stacks_; }
  StackDetector &stackDetector() { return *stackDetector_; }
  ScreenshotShareService *sharing() const { return sharing_.get(); }
  RecordingController *recording() const { return recording_.get(); }
  AICataloguing &ai() { return *ai_; }
  // The writes the user asks for go through it, so a busy store never holds up the window.
  UserWrites &userWrites() { return *userWrites_; }

  // Finishes once the start-up task has run; startupStarted() is said when it begins.
  QFuture<void> startupFinished() const { return startup_; }
  // Holds the start-up task until releaseStartup() (the main window's first frame), so that
  // frame does not wait for the index check and the stack detection, nor share the cores with
  // them; after holdLimit it starts anyway (a window that is never exposed). No effect once the
  // task has started.
  void holdStartup(std::chrono::milliseconds holdLimit = startupHoldLimit);
  void releaseStartup();

  // ---- messages and AI state ----
  // Shows the text as the transient message; it clears itself after flashDuration unless a
  // newer message came first, which gets its own full duration.
  Q_INVOKABLE void flash(const QString &text);
  std::optional<QString> transientMessage() const { return transientMessage_; }
  void setTransientMessage(const std::optional<QString> &text); // starts no clearing
  QString transientMessageText() const { return transientMessage_.value_or(QString()); }
  void setTransientMessageText(const QString &text);
  void setFlashDuration(std::chrono::milliseconds duration); // tests shorten it

  // ---- memory ----
  // Frees what only work needs (the text recognisers and their threads, cached pages, the search
  // index's cache and file mapping) and hands the freed heap back to the system; runs by itself
  // idleReleaseDelay after work ends. Nothing is freed while text is being read.
  void releaseIdleMemory();
  void setIdleReleaseDelay(std::chrono::milliseconds delay); // tests shorten it

  bool aiRunning() const { return aiRunning_; }
  std::optional<QString> lastAIError() const { return lastAIError_; }
  // The message of the item's last failed AI request, until one succeeds.
  std::optional<QString> aiErrorFor(const QUuid &id) const {
    const auto found = aiItemErrors_.constFind(id);
    return found == aiItemErrors_.constEnd() ? std::nullopt : std::optional<QString>(*found);
  }
  void setLastAIError(const std::optional<QString> &text);
  QString lastAIErrorText() const { return lastAIError_.value_or(QString()); }
  void setLastAIErrorText(const QString &text);

  // ---- items ----
  // The items of the ids, in the given order; ids that find nothing are skipped.
  QList<ScreenshotItem> items(const QList<QUuid> &ids) const;
  // Copies of derived images into the library wait for `ready`; see ImportPipeline.
  void holdCopiesUntil(QFuture<void> ready) { copiesHeld_ = std::move(ready); }
  // Imports a derived image (a crop) without filing it into the visible folder; the new
  // item's id, or none when nothing was imported.
  QFuture<std::optional<QUuid>> importDerivedImage(const QString &path,
                                                   const std::optional<QUuid> &sourceID);
  // Deletes for good every item whose content hash starts with "sample-", live or deleted,
  // with its files, cached image and index entry.
  void removeLegacySampleRecords();
  // The work after an item's text was recognised: automatic Markdown, its index entry, then
  // automatic AI cataloguing when the settings turn it on.
  QFuture<void> handleProcessed(const QUuid &id);
  SettingsData::AI aiSettings() const { return ai_->aiSettings(); }
  QFuture<void> enhanceWithAI(const QList<QUuid> &ids, bool interactive) {
    return ai_->enhanceWithAI(ids, interactive);
  }

  // The storage and cleanup report over the items as they are now; computed off the main thread.
  using StorageReport = quorvane::StorageReport;
  QFuture<StorageReport> analyzeStorage() const;

  // ---- search index ----
  SearchEntry searchEntry(const ScreenshotItem &item) const;
  QFuture<void> reindex(const ScreenshotItem &item); // finishes once the index took it
  void reindexSoon(const ScreenshotItem &item);      // returns at once
  void removeFromIndex(const QList<QUuid> &ids);
  // At start: rebuilds an empty or replaced index, else makes again the entries a lost write
  // left missing or older than their items.
  QFuture<void> rebuildIndexIfNeeded();
  QFuture<QList<SearchHit>> search(const QString &text); // never fails; at most searchLimit
  // While a damaged index is rebuilt from the library, search finds nothing.
  bool searchIndexRebuilding() const { return searchIndex_->rebuilding(); }

  // ---- item actions ----
  void archive(const QList<QUuid> &ids);
  void moveToInbox(const QList<QUuid> &ids);
  void toggleFavorite(const QList<QUuid> &ids);
  // These writes wait for a busy store without holding up the window; `done` gets the ids
  // that went, once every one has its answer (at once when the store is free).
  void moveToRecentlyDeleted(const QList<QUuid> &ids,
                             std::function<void(const QList<QUuid> &)> done = {});
  void restore(const QList<QUuid> &ids);
  // Index entry first, then the record; the files and the cached image go only once the
  // record deletion was committed.
  void permanentlyDelete(const QList<QUuid> &ids,
                         std::function<void(const QList<QUuid> &)> done = {});
  void emptyRecentlyDeleted();
  static int daysRemaining(const ScreenshotItem &item, int retentionDays,
                           const QDateTime &now = QDateTime::currentDateTime());
  void copyImage(const QUuid &id);
  void revealInFinder(const QUuid &id);
  QFuture<std::optional<double>> videoDuration(const QUuid &id);
  Q_INVOKABLE static QString formatDuration(double seconds);
  static std::optional<QSizeF> hoverVideoSize(const ScreenshotItem &item);
  static QString shareFilename(const ScreenshotItem &item);
  QList<ShareResolver::Candidate> shareCandidates(const QList<ScreenshotItem> &items) const;
  // The absolute path of an item's file inside the library; none when the stored path is
  // empty or leads outside the library.
  std::optional<QString> managedPath(const QString &relPath) const;

  // ---- drag and drop ----
  QString dragsFolder() const;
  static QString dragFilename(const ScreenshotItem &item);
  // What a drag of one item carries: the file (a named copy in the drags folder, else the
  // managed original) and the item's id under screenshotIDType. Null for an unknown item.
  // The copy is made in the background (one per item, older names removed) and appears under
  // its name complete; an unchanged copy is reused. The drags folder is emptied at start.
  std::unique_ptr<QMimeData> dragMimeData(const QUuid &id);
  // For tests: the one thread that makes drag copies and empties the drags folder.
  QThreadPool &dragCopies() { return dragCopies_; }
  // The same for a QML Drag: "text/uri-list" and screenshotIDType.
  Q_INVOKABLE QVariantMap dragData(const QString &id);
  // Starts dragging an item out of a card, on the next turn of the event loop and owned by the
  // services: the card may be destroyed while the drag runs (the rail switches the content to
  // Projects under the pointer), and the drag carries on. Nothing starts once the button is up.
  Q_INVOKABLE void startDrag(const QString &id);
  bool dragging() const { return dragging_; }
  // True when at least one payload carries an item id; the items join the project later.
  bool handleProjectDrop(const QList<const QMimeData *> &payloads, const QString &projectName);

  // ---- Markdown, text and stacks ----
  // Chooses where an export goes; tests and the views answer it. A cancelled choice is none.
  std::function<QFuture<std::optional<QString>>(const QString &suggestedName)> chooseSaveLocation;

  static std::optional<QString> effectiveMarkdown(const ScreenshotItem &item);
  static QString exportFilename(const ScreenshotItem &item);
  static QString stackExportFilename(const ScreenshotStack &stack);
  static QString manualStackTitle(const QDateTime &earliestCapture);
  void autoGenerateMarkdownIfEnabled(const QUuid &id);
  // True when Markdown was made; the store may take it later, while another program holds it.
  bool generateMarkdown(const QUuid &id, MarkdownMode mode);
  void copyMarkdown(const QUuid &id);
  void copyText(const QUuid &id);
  // `done` tells whether the text was stored (on a busy store later); the reason of a failure
  // goes to the banner.
  void saveUserMarkdown(const QUuid &id, const QString &text,
                        std::function<void(bool saved)> done = {});
  void revertUserMarkdown(const QUuid &id);
  QFuture<bool> exportMarkdown(const QUuid &id); // true when a file was written
  std::optional<ScreenshotStack> createManualStack(const QList<QUuid> &ids);
  std::optional<QString> generateCombinedMarkdown(const QUuid &stackID);
  void copyCombinedMarkdown(const QUuid &stackID);
  QFuture<bool> exportCombinedMarkdown(const QUuid &stackID);

signals:
  void transientMessageChanged();
  void aiRunningChanged();
  void lastAIErrorChanged();
  void durationsChanged();
  void searchIndexRebuildingChanged();
  // The start-up task begins: other start-up work that need not come before the first frame
  // may begin too.
  void startupStarted();

private:
  void setAiRunning(bool running);
  void openSearchIndex(const QString &path);
  void watchSearchIndex();
  QFuture<void> rebuildIndexFromStore();
  QFuture<void> catchUpIndex();
  // Stack detection: reads and scores on the readers' thread over a connection of its own (in
  // place when the store is in memory), then stores the stacks here; finishes once stored.
  QFuture<void> detectStacks();
  std::optional<QString> categoryName(const std::optional<QUuid> &categoryID) const;
  // Makes the item's Markdown from its text and has the user writes store it (a busy store
  // takes it later); the text made, none when there was no text or the store refused it. A
  // failure is told in the banner when the user asked, else only logged.
  std::optional<QString> makeMarkdown(const QUuid &id, MarkdownMode mode, bool userAsked);
  SearchEntry searchEntry(const ScreenshotItem &item,
                          const QHash<QUuid, QString> &categories) const;
  QHash<QUuid, QString> categoryNames() const;
  void removeItemFiles(const ScreenshotItem &item) const;
  std::optional<QString> combinedText(const QUuid &stackID);
  QFuture<bool> exportText(const QString &suggestedName,
                           std::function<std::optional<QString>()> text);

  PersistenceStack &stack_;
  QString cachesRoot_;
  std::unique_ptr<DesktopShare> desktopShare_;
  ImportPipeline::StableWait stableWait_;
  QFuture<void> copiesHeld_ = QtFuture::makeReadyFuture();
  std::unique_ptr<ScreenshotShareService> sharing_;
  std::optional<QString> transientMessage_;
  QTimer transientMessageClear_;
  QTimer idleRelease_;
  std::unique_ptr<RecordingController> recording_;
  QHash<QUuid, double> durationCache_;
  bool aiRunning_ = false;
  std::optional<QString> lastAIError_;
  QHash<QUuid, QString> aiItemErrors_;
  std::unique_ptr<LibraryStore> library_;
  std::unique_ptr<ThumbnailLoader> thumbnails_;
  std::unique_ptr<ScreenshotRepository> screenshots_;
  std::unique_ptr<OrganizationRepository> organization_;
  std::unique_ptr<SearchIndex> searchIndex_;
  std::unique_ptr<OCRProcessor> ocr_;
  std::unique_ptr<StackRepository> stacks_;
  std::unique_ptr<StackDetector> stackDetector_;
  std::unique_ptr<AICataloguing> ai_;
  bool dragging_ = false;
  QThreadPool dragCopies_; // one thread; a copy or clean-up never waits on the main thread
  // One thread for the reads of every item (index catch-up, stack detection), each over a
  // connection of its own so the main thread goes on drawing; they stop early once the hub goes.
  QThreadPool readers_;
  std::shared_ptr<std::atomic_bool> leaving_ = std::make_shared<std::atomic_bool>(false);
  // What the index misses of the library: items to index again, entries to remove.
  struct IndexLag {
    QList<QUuid> stale;
    QList<QUuid> gone;
  };
  void runStartupTask();
  static void releaseFreedHeap();

  QFuture<void> startup_;
  std::shared_ptr<QPromise<void>> startupPromise_;
  bool startupHeld_ = false;
  bool startupRan_ = false;
  bool startupDetectionPending_ = true; // the start-up task has not run its stack detection yet
  QTimer startupHoldLimit_;
  // Last, so that it goes first: its last attempts still reach every repository.
  std::unique_ptr<UserWrites> userWrites_;
};

} // namespace quorvane
