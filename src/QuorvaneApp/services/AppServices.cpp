#include "QuorvaneApp/services/AppServices.h"
#include "CaptureKit/PipelineStableWait.h"
#include "QuorvaneApp/services/ActionFailure.h"
#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/services/WhenFinished.h"

#include "CaptureKit/StableFileDetector.h"
#include "LibraryKit/FileOperations.h"
#include "LibraryKit/FileSystemError.h"
#include "PersistenceKit/JobRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "Platform/DesktopShare.h"
#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/Log.h"
#include "SearchKit/SearchIndexError.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

namespace quorvane {

namespace {

// The hub's own desktop layer, lent to the share service so both reach the same one.
class BorrowedDesktop : public DesktopShare {
public:
  explicit BorrowedDesktop(DesktopShare &desktop) : desktop_(desktop) {}
  bool copyToClipboard(const QList<QUrl> &files, const std::optional<QImage> &image) override {
    return desktop_.copyToClipboard(files, image);
  }
  bool composeEmail(const QList<QUrl> &files) override { return desktop_.composeEmail(files); }
  bool openWith(const QUrl &file) override { return desktop_.openWith(file); }
  bool showInFileManager(const QList<QUrl> &files) override {
    return desktop_.showInFileManager(files);
  }

private:
  DesktopShare &desktop_;
};

} // namespace

namespace {

QString defaultCachesRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1Char('/') +
         BrandConfig::productName;
}

} // namespace

AppServices::AppServices(PersistenceStack &stack, Options options, QObject *parent)
    : QObject(parent), stack_(stack), cachesRoot_(options.cachesRoot.value_or(defaultCachesRoot())),
      desktopShare_(options.desktop ? std::move(options.desktop)
                                    : std::make_unique<SystemDesktopShare>()),
      stableWait_(options.stableWait ? std::move(options.stableWait) : capturedFileWait()) {
  Q_ASSERT(QThread::currentThread() == thread());
  banner_ = std::make_unique<Banner>();
  userWrites_ = std::make_unique<UserWrites>(stack_);
  recording_ = std::make_unique<RecordingController>(std::move(options.recording));
  readers_.setMaxThreadCount(1);

  library_ = std::make_unique<LibraryStore>(options.libraryRoot ? *options.libraryRoot
                                                                : LibraryStore::defaultRoot());
  if (options.libraryRoot)
    FileOperations::makeFolder(library_->rootURL);
  sharing_ = std::make_unique<ScreenshotShareService>(
      library_->rootURL, std::make_unique<BorrowedDesktop>(*desktopShare_),
      cachesRoot_ + QStringLiteral("/Share"));
  thumbnails_ = std::make_unique<ThumbnailLoader>(*library_);
  screenshots_ = std::make_unique<ScreenshotRepository>(stack_);
  organization_ = std::make_unique<OrganizationRepository>(stack_);
  startWrites_ = std::make_unique<WriteQueue>(stack_);
  WriteQueue::Timing keep;
  keep.giveUpAfter = WriteQueue::never;
  startWrites_->setTiming(keep);
  startWrites_->run([organization = organization_.get()] { organization->seedSystemCategories(); },
                    ActionFailure::logged("Adding the built-in categories failed:"));
  searchUpkeep_ = std::make_unique<SearchIndexUpkeep>(
      *this, stack_, *screenshots_, *organization_, readers_, leaving_,
      library_->rootURL + QLatin1Char('/') + searchIndexFileName);
  ocr_ = std::make_unique<OCRProcessor>(*library_, stack_, std::move(options.recognizer));
  stacks_ = std::make_unique<StackRepository>(stack_);
  stackDetector_ = std::make_unique<StackDetector>(stack_);
  itemActions_ =
      std::make_unique<ItemActions>(*this, *banner_, *searchUpkeep_, *userWrites_, *desktopShare_);
  markdown_ = std::make_unique<MarkdownActions>(*this, *banner_, *searchUpkeep_, *userWrites_);
  drag_ = std::make_unique<ItemDrag>(*this, *banner_, *searchUpkeep_, *organization_, cachesRoot_);
  memoryRelease_ =
      std::make_unique<IdleMemoryRelease>(*ocr_, *thumbnails_, stack_, searchUpkeep_->index());
  ocr_->onProcessed = [self = QPointer<AppServices>(this)](const ScreenshotItem &item) {
    return self ? self->handleProcessed(item.id) : QtFuture::makeReadyFuture();
  };
  ocr_->onDrainComplete = [self = QPointer<AppServices>(this)] {
    // Until the start-up task has run its detection, a finished drain leaves the detection to
    // it: that run comes later and sees the same items and text, so it suggests the same stacks.
    if (self && !self->startupDetectionPending_)
      self->detectStacks();
    // A drained backlog freed its decoded pictures and recogniser buffers in several threads'
    // arenas; the allocator keeps such memory until told.
    if (self) {
      IdleMemoryRelease::releaseFreedHeapElsewhere();
      self->memoryRelease_->workEnded();
    }
  };
  ai_ = options.ai ? std::make_unique<AICataloguing>(stack_, std::move(*options.ai))
                   : std::make_unique<AICataloguing>(stack_);
  aiActivity_ = std::make_unique<AIActivity>(*ai_, *banner_, [this](const QUuid &id) {
    const QList<ScreenshotItem> found = items({id});
    if (!found.isEmpty())
      searchUpkeep_->reindexSoon(found.first());
  });
  sharing_->onMessage = [self = QPointer<AppServices>(this)](const QString &text) {
    if (self)
      self->banner_->flash(text);
  };
  // Before the first kick: text readings the last stop cut short go back to the queue.
  ocr_->recoverInterrupted();
  // First in the cataloguing's own queue: before any write of a run of this process.
  ai_->writes().run([ai = ai_.get()] { ai->resetInterrupted(); },
                    ActionFailure::logged("Resetting interrupted AI runs failed:"));

  // The start-up task runs after the caller (the application's start-up) has returned.
  QPromise<void> started;
  startup_ = started.future();
  startupPromise_ = std::make_shared<QPromise<void>>(std::move(started));
  startupHoldLimit_.setSingleShot(true);
  connect(&startupHoldLimit_, &QTimer::timeout, this, &AppServices::runStartupTask);
  QTimer::singleShot(0, this, [this] {
    if (!startupHeld_)
      runStartupTask();
  });
}

void AppServices::runStartupTask() {
  if (startupRan_)
    return;
  startupRan_ = true;
  startupHoldLimit_.stop();
  // The first frame is drawn: a start-up read of the Inbox that no view took is not wanted.
  SectionQuery::dropPrefetch();
  // The store's own whole-file check, when it needs one, now that the window is up.
  stack_.startFileCheck();
  // Text left to read waits for the window too: it would take the same cores.
  ocr_->kick(false);
  // Ahead of the comparison below, which sees a damaged file it replaced as rebuilding.
  searchIndex().checkAtOpening();
  std::shared_ptr<QPromise<void>> promise = startupPromise_;
  promise->start();
  emit startupStarted();
  thenWhileAlive(this, searchUpkeep_->rebuildIndexIfNeeded(), [this] {
    startupDetectionPending_ = false;
    return detectStacks();
  }).then([promise] { promise->finish(); });
}

QFuture<void> AppServices::detectStacks() {
  if (stack_.isInMemory()) {
    stackDetector_->run();
    IdleMemoryRelease::releaseFreedHeapElsewhere();
    return QtFuture::makeReadyFuture();
  }
  using Chains = QList<QList<QUuid>>;
  const QFuture<Chains> read =
      QtConcurrent::run(&readers_, [path = stack_.storePath(), leaving = leaving_] {
        try {
          SqliteDatabase db = PersistenceStack::openReader(path);
          return StackDetector::suggest(db, [&leaving] { return leaving->load(); });
        } catch (...) {
          return Chains();
        }
      });
  return thenWhileAlive(this, read, [this](const Chains &chains) {
    stackDetector_->store(chains);
    // The store's open-time check left its page cache full of pages the views do not read.
    sqlite3_db_release_memory(stack_.database().handle());
    IdleMemoryRelease::releaseFreedHeapElsewhere();
    return QtFuture::makeReadyFuture();
  });
}

void AppServices::holdStartup(std::chrono::milliseconds holdLimit) {
  if (startupRan_)
    return;
  startupHeld_ = true;
  startupHoldLimit_.start(holdLimit);
}

void AppServices::releaseStartup() {
  if (startupHeld_ && !startupRan_)
    QTimer::singleShot(0, this, &AppServices::runStartupTask);
}

AppServices::~AppServices() {
  userWrites_.reset(); // its last attempts while every service is still there
  // A long read still running stops at its next look and leaves nothing to answer.
  leaving_->store(true);
  readers_.waitForDone();
  // Imports of derived images still under way end while the hub can still take their answer.
  qDeleteAll(findChildren<ImportPipeline *>(Qt::FindDirectChildrenOnly));
  // The processor goes first, so no drain calls back into a half-destroyed hub; what frees its
  // memory before it.
  memoryRelease_.reset();
  ocr_->onProcessed = nullptr;
  ocr_->onDrainComplete = nullptr;
  ocr_.reset();
  // The cataloguing outlives what follows its state: a run it cancels as it goes says so to
  // nobody.
  ai_->onRunningChanged = nullptr;
  ai_->onLastErrorChanged = nullptr;
  ai_->onItemFailed = nullptr;
  ai_->onApplied = nullptr;
}

QFuture<StorageReport> AppServices::analyzeStorage() const {
  // With automatic recognition off, a pending text may never come: such items are compared
  // by their pictures alone.
  const bool textsComing = SettingsRepository(stack_).load().ocr.automatic;
  return StorageReport::analyze(*screenshots_, library_->rootURL, cropsFolder(), textsComing);
}

QList<ScreenshotItem> AppServices::items(const QList<QUuid> &ids) const {
  QList<ScreenshotItem> found;
  found.reserve(ids.size());
  for (const QUuid &id : ids) {
    try {
      if (auto item = screenshots_->find(id))
        found.append(std::move(*item));
    } catch (const StoreError &error) {
      // Left out like an item that is gone.
      qCWarning(logActions).noquote() << "Reading an item failed:" << error.message();
    }
  }
  return found;
}

QFuture<std::optional<QUuid>>
AppServices::importDerivedImage(const QString &path, const std::optional<QUuid> &sourceID) {
  std::optional<ImportPipeline::SourceHint> hint;
  if (sourceID) {
    const QList<ScreenshotItem> source = items({*sourceID});
    if (!source.isEmpty())
      hint =
          ImportPipeline::SourceHint{source.first().sourceAppName, source.first().sourceBundleID};
  }
  auto *pipeline = new ImportPipeline(*library_, stack_, std::nullopt, stableWait_, this);
  pipeline->holdCopiesUntil(copiesHeld_);
  return pipeline->process(path, hint)
      .then(this, [this, pipeline](const ImportPipeline::Outcome &outcome) -> std::optional<QUuid> {
        pipeline->deleteLater();
        if (outcome.kind != ImportPipeline::Outcome::Kind::imported)
          return std::nullopt;
        const QList<ScreenshotItem> imported = items({outcome.id});
        if (!imported.isEmpty())
          searchUpkeep_->reindexSoon(imported.first());
        ocr_->kick(false);
        return outcome.id;
      });
}

void AppServices::removeLegacySampleRecords() {
  // Only the ids are read: live items first, then Recently Deleted, as the two lists would be.
  QList<QUuid> legacy;
  try {
    legacy = screenshots_->idsWithContentHashPrefix(legacySamplePrefix);
  } catch (const StoreError &error) {
    qCWarning(logActions).noquote() << "Looking for old sample items failed:" << error.message();
  }
  if (!legacy.isEmpty())
    itemActions_->permanentlyDelete(legacy);
}

QFuture<void> AppServices::handleProcessed(const QUuid &id) {
  markdown_->autoGenerateMarkdownIfEnabled(id);
  const QList<ScreenshotItem> current = items({id});
  if (current.isEmpty())
    return QtFuture::makeReadyFuture();
  // Not a plain continuation: the index write ends as done (onFailed drops a cancellation)
  // even when this hub is going away.
  return thenWhileAlive(this, searchUpkeep_->reindex(current.first()),
                        [this, id]() -> QFuture<void> {
                          if (!ai_->aiSettings().processAutomatically)
                            return QtFuture::makeReadyFuture();
                          return ai_->enhanceWithAI({id}, false);
                        });
}

} // namespace quorvane
