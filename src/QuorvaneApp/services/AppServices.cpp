#include "QuorvaneApp/services/AppServices.h"
#include "CaptureKit/PipelineStableWait.h"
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

#ifdef __GLIBC__
#include <malloc.h>
#endif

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
  userWrites_ = std::make_unique<UserWrites>(stack_);
  transientMessageClear_.setSingleShot(true);
  transientMessageClear_.setTimerType(Qt::PreciseTimer);
  transientMessageClear_.setInterval(flashDuration);
  connect(&transientMessageClear_, &QTimer::timeout, this,
          [this] { setTransientMessage(std::nullopt); });
  idleRelease_.setSingleShot(true);
  idleRelease_.setInterval(idleReleaseDelay);
  connect(&idleRelease_, &QTimer::timeout, this, &AppServices::releaseIdleMemory);
  recording_ = std::make_unique<RecordingController>(std::move(options.recording));
  dragCopies_.setMaxThreadCount(1);
  readers_.setMaxThreadCount(1);
  // Copies made for drags of an earlier run are of no use now.
  dragCopies_.start([folder = dragsFolder()] { QDir(folder).removeRecursively(); });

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
  try {
    organization_->seedSystemCategories();
  } catch (const StoreError &error) {
    qCWarning(logActions).noquote() << "Adding the built-in categories failed:" << error.message();
  }
  openSearchIndex(library_->rootURL + QLatin1Char('/') + searchIndexFileName);
  watchSearchIndex();
  ocr_ = std::make_unique<OCRProcessor>(*library_, stack_, std::move(options.recognizer));
  stacks_ = std::make_unique<StackRepository>(stack_);
  stackDetector_ = std::make_unique<StackDetector>(stack_);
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
      self->releaseFreedHeap();
      self->idleRelease_.start();
    }
  };
  ai_ = options.ai ? std::make_unique<AICataloguing>(stack_, std::move(*options.ai))
                   : std::make_unique<AICataloguing>(stack_);
  ai_->onRunningChanged = [this](bool running) { setAiRunning(running); };
  ai_->onLastErrorChanged = [this](const std::optional<QString> &text) {
    if (lastAIError_ != text) {
      lastAIError_ = text;
      emit lastAIErrorChanged();
      // Runs start on their own after text recognition; their failures are told here.
      if (text)
        flash(*text);
    }
  };
  ai_->onItemFailed = [this](const QUuid &id, const QString &message) {
    aiItemErrors_.insert(id, message);
  };
  ai_->onApplied = [this](const QUuid &id) {
    aiItemErrors_.remove(id);
    const QList<ScreenshotItem> found = items({id});
    if (!found.isEmpty())
      reindexSoon(found.first());
  };
  sharing_->onMessage = [self = QPointer<AppServices>(this)](const QString &text) {
    if (self)
      self->flash(text);
  };
  // Before the first kick: text readings the last stop cut short go back to the queue.
  ocr_->recoverInterrupted();
  try {
    ai_->resetInterrupted();
  } catch (const StoreError &error) {
    qCWarning(logActions).noquote() << "Resetting interrupted AI runs failed:" << error.message();
  }
  ocr_->kick(false);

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

// The stack detection reads every live item; the allocator keeps what it freed unless told.
void AppServices::releaseFreedHeap() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

void AppServices::runStartupTask() {
  if (startupRan_)
    return;
  startupRan_ = true;
  startupHoldLimit_.stop();
  // The first frame is drawn: a start-up read of the Inbox that no view took is not wanted.
  SectionQuery::dropPrefetch();
  // Ahead of the comparison below, which sees a damaged file it replaced as rebuilding.
  searchIndex_->checkAtOpening();
  std::shared_ptr<QPromise<void>> promise = startupPromise_;
  promise->start();
  emit startupStarted();
  thenWhileAlive(this, rebuildIndexIfNeeded(), [this] {
    startupDetectionPending_ = false;
    return detectStacks();
  }).then([promise] { promise->finish(); });
}

QFuture<void> AppServices::detectStacks() {
  if (stack_.isInMemory()) {
    stackDetector_->run();
    releaseFreedHeap();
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
    releaseFreedHeap();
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
  // The processor goes first, so no drain calls back into a half-destroyed hub.
  ocr_->onProcessed = nullptr;
  ocr_->onDrainComplete = nullptr;
  ocr_.reset();
}

// The index is a cache of the library: a file that cannot be opened is removed and made
// afresh, and the start-up task fills it again. Its check of the whole file waits for that
// task too, so that it does not compete with the window's first frame.
void AppServices::openSearchIndex(const QString &path) {
  constexpr auto check = SearchIndex::OpeningCheck::WhenAsked;
  try {
    searchIndex_ = std::make_unique<SearchIndex>(path, check);
    return;
  } catch (const SearchIndexError &error) {
    qCWarning(logActions, "Search index unusable, recreating it: %s",
              qUtf8Printable(error.message()));
  }
  for (const QString &suffix :
       {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
    QFile::remove(path + suffix);
  searchIndex_ = std::make_unique<SearchIndex>(path, check);
}

void AppServices::watchSearchIndex() {
  // Both signals come from the index's thread.
  connect(searchIndex_.get(), &SearchIndex::rebuildingChanged, this,
          &AppServices::searchIndexRebuildingChanged, Qt::QueuedConnection);
  // A file found damaged before the start-up task is refilled by that task.
  connect(
      searchIndex_.get(), &SearchIndex::damaged, this,
      [this] {
        if (startupRan_)
          rebuildIndexFromStore();
      },
      Qt::QueuedConnection);
}

void AppServices::flash(const QString &text) {
  setTransientMessage(text);
  transientMessageClear_.start(); // restarting drops the older message's clearing
}

void AppServices::setTransientMessage(const std::optional<QString> &text) {
  if (transientMessage_ == text)
    return;
  transientMessage_ = text;
  emit transientMessageChanged();
}

void AppServices::setTransientMessageText(const QString &text) {
  setTransientMessage(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

void AppServices::setFlashDuration(std::chrono::milliseconds duration) {
  transientMessageClear_.setInterval(duration);
}

void AppServices::setIdleReleaseDelay(std::chrono::milliseconds delay) {
  idleRelease_.setInterval(delay);
}

void AppServices::releaseIdleMemory() {
  // A drain that started meanwhile starts the wait again when it ends.
  const std::optional<QFuture<void>> workersEnded = ocr_->releaseIdle();
  if (!workersEnded)
    return;
  thumbnails_->releaseUnshown();
  if (!stack_.isInMemory())
    sqlite3_db_release_memory(stack_.database().handle());
  // The text readers' threads end on a thread of their own and the index lets go on its own;
  // the heap is given back once both are through, off this thread too (it walks every arena).
  whenFinished(this, *workersEnded, [this] {
    whenFinished(this, searchIndex_->releaseMemory(),
                 [] { QThreadPool::globalInstance()->start(&AppServices::releaseFreedHeap); });
  });
}

void AppServices::setAiRunning(bool running) {
  if (aiRunning_ == running)
    return;
  aiRunning_ = running;
  emit aiRunningChanged();
}

void AppServices::setLastAIError(const std::optional<QString> &text) {
  ai_->setLastAIError(text); // reported back through onLastErrorChanged
  if (lastAIError_ != text) {
    lastAIError_ = text;
    emit lastAIErrorChanged();
  }
}

void AppServices::setLastAIErrorText(const QString &text) {
  setLastAIError(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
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
          reindexSoon(imported.first());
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
    permanentlyDelete(legacy);
}

QFuture<void> AppServices::handleProcessed(const QUuid &id) {
  autoGenerateMarkdownIfEnabled(id);
  const QList<ScreenshotItem> current = items({id});
  if (current.isEmpty())
    return QtFuture::makeReadyFuture();
  // Not a plain continuation: the index write ends as done (onFailed drops a cancellation)
  // even when this hub is going away.
  return thenWhileAlive(this, reindex(current.first()), [this, id]() -> QFuture<void> {
    if (!aiSettings().processAutomatically)
      return QtFuture::makeReadyFuture();
    return enhanceWithAI({id}, false);
  });
}

} // namespace quorvane
