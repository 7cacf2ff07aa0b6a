#pragma once

#include "QuorvaneApp/services/AIActivity.h"
#include "QuorvaneApp/services/AICataloguing.h"
#include "QuorvaneApp/services/Banner.h"
#include "QuorvaneApp/services/IdleMemoryRelease.h"
#include "QuorvaneApp/services/ItemActions.h"
#include "QuorvaneApp/services/ItemDrag.h"
#include "QuorvaneApp/services/MarkdownActions.h"
#include "QuorvaneApp/services/RecordingController.h"
#include "QuorvaneApp/services/ScreenshotShareService.h"
#include "QuorvaneApp/services/SearchIndexUpkeep.h"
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

// The application's service hub: owns every long-lived service (the banner, the search index's
// upkeep, item actions, Markdown, drags, sharing, recording, AI cataloguing and its activity,
// memory release), wires the callbacks between them and runs the start-up task. Main thread
// only.
//
// Work that waits (index updates, imports, save dialogs) keeps item ids and reads the records
// again when it resumes, so it never writes back a stale copy.
class AppServices : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString libraryRoot READ libraryRoot CONSTANT)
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

  static constexpr std::chrono::milliseconds startupHoldLimit{5000};
  static inline const QString searchIndexFileName = QStringLiteral("SearchIndex.sqlite");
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
  SearchIndex &searchIndex() { return searchUpkeep_->index(); }
  OCRProcessor &ocr() { return *ocr_; }
  StackRepository &stacks() { return *stacks_; }
  StackDetector &stackDetector() { return *stackDetector_; }
  ScreenshotShareService *sharing() const { return sharing_.get(); }
  RecordingController *recording() const { return recording_.get(); }
  AICataloguing &ai() { return *ai_; }
  Banner &banner() { return *banner_; }
  SearchIndexUpkeep &searchUpkeep() { return *searchUpkeep_; }
  ItemActions &itemActions() { return *itemActions_; }
  MarkdownActions &markdown() { return *markdown_; }
  ItemDrag &drag() { return *drag_; }
  IdleMemoryRelease &memoryRelease() { return *memoryRelease_; }
  AIActivity &aiActivity() { return *aiActivity_; }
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

  // The storage and cleanup report over the items as they are now; computed off the main thread.
  using StorageReport = quorvane::StorageReport;
  QFuture<StorageReport> analyzeStorage() const;

signals:
  // The start-up task begins: other start-up work that need not come before the first frame
  // may begin too.
  void startupStarted();

private:
  // Stack detection: reads and scores on the readers' thread over a connection of its own (in
  // place when the store is in memory), then stores the stacks here; finishes once stored.
  QFuture<void> detectStacks();
  void runStartupTask();

  PersistenceStack &stack_;
  QString cachesRoot_;
  std::unique_ptr<DesktopShare> desktopShare_;
  ImportPipeline::StableWait stableWait_;
  QFuture<void> copiesHeld_ = QtFuture::makeReadyFuture();
  // First made, last gone: every other service may tell the banner something.
  std::unique_ptr<Banner> banner_;
  // The start's own writes (the built-in categories): a store another program holds at launch
  // holds neither the window nor them for good; they land once it lets go.
  std::unique_ptr<WriteQueue> startWrites_;
  std::unique_ptr<ScreenshotShareService> sharing_;
  std::unique_ptr<RecordingController> recording_;
  std::unique_ptr<LibraryStore> library_;
  std::unique_ptr<ThumbnailLoader> thumbnails_;
  std::unique_ptr<ScreenshotRepository> screenshots_;
  std::unique_ptr<OrganizationRepository> organization_;
  // One thread for the reads of every item (index catch-up, stack detection), each over a
  // connection of its own so the main thread goes on drawing; they stop early once the hub goes.
  QThreadPool readers_;
  std::shared_ptr<std::atomic_bool> leaving_ = std::make_shared<std::atomic_bool>(false);
  std::unique_ptr<SearchIndexUpkeep> searchUpkeep_;
  std::unique_ptr<OCRProcessor> ocr_;
  std::unique_ptr<StackRepository> stacks_;
  std::unique_ptr<StackDetector> stackDetector_;
  std::unique_ptr<AICataloguing> ai_;
  std::unique_ptr<AIActivity> aiActivity_;
  std::unique_ptr<ItemActions> itemActions_;
  std::unique_ptr<MarkdownActions> markdown_;
  std::unique_ptr<ItemDrag> drag_;
  std::unique_ptr<IdleMemoryRelease> memoryRelease_;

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
