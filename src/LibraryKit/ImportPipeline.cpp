#include "LibraryKit/ImportPipeline.h"

#include "LibraryKit/FileCompleteness.h"
#include "LibraryKit/FileHasher.h"
#include "LibraryKit/MediaInspector.h"
#include "LibraryKit/PerceptualHash.h"
#include "LibraryKit/ThumbnailGenerator.h"
#include "PersistenceKit/JournalSync.h"
#include "PersistenceKit/StoreError.h"
#include "Platform/BackgroundPriority.h"
#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/Error.h"
#include "QuorvaneCore/HandOver.h"
#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/ModelValues.h"
#include "QuorvaneCore/Uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

namespace quorvane {

namespace {

// Inside a handler: the exception being handled.
QString describeCurrent() {
  return errorMessage(std::current_exception());
}

// Result of a background step: its value, or the description of what went wrong.
template <typename T> struct Attempt {
  std::optional<T> value;
  QString error;
};

struct FileFacts {
  QDateTime creationDate;
  std::int64_t size = 0;
};

// Read on the main thread: attributes only, never the contents.
FileFacts readFileFacts(const QString &path) {
  const QFileInfo info(path);
  FileFacts facts;
  const QDateTime born = info.exists() ? info.birthTime() : QDateTime();
  facts.creationDate = born.isValid() ? born.toUTC() : QDateTime::currentDateTimeUtc();
  facts.size = info.exists() ? std::int64_t(info.size()) : 0;
  return facts;
}

QString samePathForm(const QString &path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Why a file the wait gave up on is not imported: gone, unreadable, empty, cut short, unfinished.
ImportReason whyNotFinished(const QString &path) {
  QFile probe(path);
  if (!probe.exists())
    return {ImportReason::Kind::vanished};
  if (!probe.open(QIODevice::ReadOnly))
    return {ImportReason::Kind::readFailed, probe.errorString()};
  if (probe.size() == 0)
    return {ImportReason::Kind::empty};
  if (FileCompleteness::check(path) == FileCompleteness::Verdict::cutShort)
    return {ImportReason::Kind::cutShort};
  return {ImportReason::Kind::neverFinished};
}

} // namespace

// The state of one import, shared by its continuations.
struct ImportPipeline::Run {
  QString path;
  QString fileName;
  std::optional<SourceHint> source;
  QPromise<Outcome> promise;
  bool finished = false;

  MediaInspector::Info media;
  QString contentHash;
  FileFacts facts;
  QDateTime captureDate;
  QString managedRelPath;
  QString thumbnailRelPath;
  bool isMovie = false;
  std::optional<FileState> hashed; // the file as it was when its hash began
  std::optional<QUuid> redoOf;     // the item made again from this file
  bool working = false;            // counted in working_
  // Its item names its files: the store committed, though the answer (after the journal's
  // sync) may not have come back yet. The files stay whatever happens to the run after.
  bool committed = false;
  bool lateChecked = false; // not the rest of a file filed just before
  // Set when the files are in place and the item may be created in its turn.
  std::optional<std::optional<qint64>> readyPerceptualHash;
};

ImportPipeline::ImportPipeline(LibraryStore library, PersistenceStack &stack,
                               std::optional<VisibleLibraryFolder> visibleFolder,
                               StableWait waitUntilStable, QObject *parent)
    : QObject(parent), library_(std::move(library)), stack_(stack), screenshots_(stack),
      jobs_(stack), settings_(stack), writes_(stack), visibleFolder_(std::move(visibleFolder)),
      waitUntilStable_(std::move(waitUntilStable)) {
  // Work nobody waits on: it waits for the store as long as the store is held.
  WriteQueue::Timing timing;
  timing.giveUpAfter = WriteQueue::never;
  writes_.setTiming(timing);
  // File work gives way to the interface and to anything the user started (each task makes
  // its thread a background one: Qt's thread priorities change nothing on Linux).
  pool_.setThreadPriority(QThread::LowPriority);
  lateWrites_.setWindow(timing_.lateWriteWindow);
  connect(&lateWrites_, &LateWrites::continued, this, &ImportPipeline::remakeLate);
}

ImportPipeline::~ImportPipeline() {
  // Background steps only touch files and their own copies of the paths; wait for them so no
  // continuation outlives the pipeline's pool.
  pool_.waitForDone();
  // Imports still under way end as cancelled now, while whoever awaits them is still there;
  // their files were not handled and are found again at the next start.
  for (const std::weak_ptr<Run> &weak : pending_) {
    if (const RunPtr run = weak.lock(); run && !run->finished) {
      // Its copy and thumbnail may be in place already (waiting for an earlier item, or for
      // the step that creates its own); unless its item was committed and names them, they go
      // too. A committed item's original is filed when the next start finds it again.
      if (!run->committed && !run->managedRelPath.isEmpty())
        library_.deleteFiles(run->managedRelPath, run->thumbnailRelPath);
      run->finished = true;
      run->promise.future().cancel();
      run->promise.finish();
    }
  }
  creationOrder_.clear();
}

namespace {

// Where the pipelines' steps come back to the main thread. A wait or an inspection on the
// shared pool can finish after its pipeline is gone, and a continuation needs a live context
// then, so this one lives as long as the process; what reaches it holds nothing but weak
// references, so undelivered calls left at exit release nothing.
QObject *stepRelay() {
  static QObject *const relay = new QObject;
  return relay;
}

} // namespace

// Continues `run` with `step` on the main thread once `future` is done. The step receives the
// finished future; a cancelled future ends the import as failed. The pipeline owns the step
// (and through it the run); the continuation only finds it while the pipeline is there.
template <typename T, typename F>
void ImportPipeline::await(const RunPtr &run, QFuture<T> future, F &&step) {
  auto held = std::make_shared<std::function<void(QFuture<T>)>>(
      [this, run, step = std::forward<F>(step)](QFuture<T> done) mutable {
        try {
          step(done);
        } catch (...) {
          finish(run, Outcome::failed({ImportReason::Kind::unexpected, describeCurrent()}));
        }
      });
  steps_.push_back(held);
  const std::weak_ptr<std::function<void(QFuture<T>)>> weak = held;
  const std::weak_ptr<Run> weakRun = run;
  // Takes the step out of the pipeline's keeping, or nothing when the pipeline is gone.
  const auto take = [this, weak] {
    std::shared_ptr<std::function<void(QFuture<T>)>> taken = weak.lock();
    if (taken)
      std::erase(steps_, std::static_pointer_cast<void>(taken));
    return taken;
  };
  handedOver(stepRelay(), future)
      .then([take](QFuture<T> done) {
        if (const auto step = take())
          (*step)(done);
      })
      .onCanceled([this, take, weakRun] {
        if (!take())
          return;
        if (const RunPtr run = weakRun.lock())
          finish(run, Outcome::failed({ImportReason::Kind::interrupted}));
      });
}

QFuture<ImportPipeline::Outcome>
ImportPipeline::process(const QString &path, const std::optional<SourceHint> &source) noexcept {
  auto run = std::make_shared<Run>();
  run->source = source;
  creationOrder_.push_back(run);
  return start(run, path);
}

QFuture<ImportPipeline::Outcome> ImportPipeline::redo(const QUuid &itemID,
                                                      const QString &path) noexcept {
  // One at a time for an item: a second would race the first for its files.
  if (const auto running = redoing_.constFind(itemID); running != redoing_.cend())
    return *running;
  auto run = std::make_shared<Run>();
  run->redoOf = itemID;
  QFuture<Outcome> future = start(run, path);
  if (!future.isFinished())
    redoing_.insert(itemID, future);
  return future;
}

QFuture<ImportPipeline::Outcome> ImportPipeline::start(const RunPtr &run, const QString &path) {
  run->path = path;
  run->fileName = QFileInfo(path).fileName();
  run->promise.start();
  QFuture<Outcome> future = run->promise.future();
  std::erase_if(pending_, [](const std::weak_ptr<Run> &weak) { return weak.expired(); });
  pending_.push_back(run);
  try {
    if (!waitUntilStable_) {
      afterWait(run, Stability::stable);
    } else {
      await(run,
            waitUntilStable_(run->path, timing_.pollInterval, timing_.minimumAge, timing_.timeout),
            [this, run](QFuture<Stability> done) { afterWait(run, done.result()); });
    }
  } catch (...) {
    finish(run, Outcome::failed({ImportReason::Kind::unexpected, describeCurrent()}));
  }
  return future;
}

void ImportPipeline::afterWait(const RunPtr &run, Stability stability) {
  switch (stability) {
  case Stability::vanished:
    return finish(run, Outcome::skipped({ImportReason::Kind::vanished}));
  case Stability::timedOut:
    // Told from the file's contents: looked at off the main thread.
    return await(run, QtConcurrent::run(&pool_, whyNotFinished, run->path),
                 [this, run](QFuture<ImportReason> done) {
                   const ImportReason why = done.result();
                   finish(run, why.kind == ImportReason::Kind::vanished ? Outcome::skipped(why)
                                                                        : Outcome::failed(why));
                 });
  case Stability::stable:
    break;
  }
  // The rest of a file its writer opened again after the first part was filed.
  if (!run->redoOf && !run->lateChecked) {
    if (const std::optional<LateWrites::Filed> filed = lateWrites_.filedFrom(run->path))
      return joinLateRest(run, *filed);
  }
  run->working = true;
  ++working_;
  await(run, MediaInspector::inspect(run->path),
        [this, run](QFuture<std::optional<MediaInspector::Info>> done) {
          const std::optional<MediaInspector::Info> info = done.result();
          if (!info) {
            qCCritical(logImport, "Not readable media: %s", qUtf8Printable(run->fileName));
            return finish(run, Outcome::skipped({ImportReason::Kind::unreadable}));
          }
          run->media = *info;
          afterInspect(run);
        });
}

void ImportPipeline::afterInspect(const RunPtr &run) {
  const QString path = run->path;
  run->hashed = FileState::of(path);
  QFuture<Attempt<QString>> hashing = QtConcurrent::run(&pool_, [path] {
    BackgroundPriority::lowerThisThread();
    Attempt<QString> attempt;
    try {
      attempt.value = FileHasher::sha256(path);
    } catch (...) {
      attempt.error = describeCurrent();
    }
    return attempt;
  });
  await(run, hashing, [this, run](QFuture<Attempt<QString>> done) {
    const Attempt<QString> attempt = done.result();
    if (!attempt.value)
      return finish(run, Outcome::failed({ImportReason::Kind::readFailed, attempt.error}));
    afterHash(run, *attempt.value);
  });
}

void ImportPipeline::afterHash(const RunPtr &run, const QString &hash) {
  run->contentHash = hash;
  if (run->redoOf)
    return afterRedoHash(run);

  // A failed lookup is no match: the repository's own check at creation still holds.
  std::optional<ScreenshotItem> existing;
  try {
    existing = screenshots_.findByContentHash(hash);
  } catch (...) {
    qCWarning(logImport, "Looking up a content hash failed: %s", qUtf8Printable(describeCurrent()));
  }
  if (existing && existing->originalSourcePath &&
      samePathForm(*existing->originalSourcePath) == samePathForm(run->path)) {
    // This file's own item: an import stopped after saving the item and before filing the
    // original. The filing is what is left of it.
    qCInfo(logImport, "Already imported: %s", qUtf8Printable(run->fileName));
    run->captureDate = existing->captureDate;
    lateWrites_.remember(existing->id, run->path, fileOriginal(run, existing->id));
    return finish(run, Outcome::alreadyImported(existing->id));
  }
  if (existing) {
    qCInfo(logImport, "Duplicate skipped: %s", qUtf8Printable(run->fileName));
    return finish(run, Outcome::duplicate(existing->id));
  }

  copyInAs(run, run->media.captureDate);
}

// New managed files for the run's file, copied in once no clean-up holds the copies.
void ImportPipeline::copyInAs(const RunPtr &run, const std::optional<QDateTime> &captureDate) {
  const QUuid fileID = newUuid();
  run->facts = readFileFacts(run->path);
  run->captureDate = captureDate.value_or(run->facts.creationDate);
  run->managedRelPath = library_.originalDestination(fileID, run->captureDate, run->media.fileType);
  run->thumbnailRelPath = library_.thumbnailDestination(fileID);
  run->isMovie = MediaTypes::isVideo(run->media.fileType);
  if (copiesHeld_.isFinished())
    return copyIn(run);
  await(run, copiesHeld_, [this, run](QFuture<void>) { copyIn(run); });
}

void ImportPipeline::copyIn(const RunPtr &run) {
  const QString hash = run->contentHash;
  const QString source = run->path;
  const QString original = library_.absoluteURL(run->managedRelPath);
  const QString thumbnail = library_.absoluteURL(run->thumbnailRelPath);
  const QString managedRelPath = run->managedRelPath;
  const bool isMovie = run->isMovie;
  const LibraryStore library = library_;
  QFuture<Attempt<std::optional<qint64>>> files = QtConcurrent::run(&pool_, [=] {
    BackgroundPriority::lowerThisThread();
    Attempt<std::optional<qint64>> attempt;
    try {
      library.copyInVerified(source, managedRelPath, hash);
      if (isMovie) {
        ThumbnailGenerator::generateVideoThumbnailNow(original, thumbnail, thumbnailPixelSize);
        attempt.value.emplace(std::nullopt);
      } else {
        ThumbnailGenerator::generate(original, thumbnail, thumbnailPixelSize);
        attempt.value.emplace(PerceptualHash::dHash(original));
      }
    } catch (...) {
      attempt.error = describeCurrent();
    }
    return attempt;
  });
  await(run, files, [this, run](QFuture<Attempt<std::optional<qint64>>> done) {
    const Attempt<std::optional<qint64>> attempt = done.result();
    if (!attempt.value) {
      library_.deleteFiles(run->managedRelPath, run->thumbnailRelPath);
      qCCritical(logImport, "Library copy failed: %s", qUtf8Printable(attempt.error));
      return finish(run, Outcome::failed({ImportReason::Kind::libraryFiles, attempt.error}));
    }
    if (run->redoOf)
      return afterRedoFiles(run, *attempt.value);
    run->readyPerceptualHash = *attempt.value;
    createReadyInOrder();
  });
}

// Creates the items whose files are ready, oldest import first, up to the first import that is
// still under way; a later import that finished its files first waits here for its turn.
void ImportPipeline::createReadyInOrder() {
  if (creating_)
    return; // the loop below is already running further up this call
  creating_ = true;
  while (!creationOrder_.empty()) {
    const RunPtr run = creationOrder_.front();
    if (!run->finished && run->readyPerceptualHash) {
      const std::optional<qint64> perceptualHash = *run->readyPerceptualHash;
      run->readyPerceptualHash.reset();
      try {
        afterFiles(run, perceptualHash);
      } catch (...) {
        finish(run, Outcome::failed({ImportReason::Kind::unexpected, describeCurrent()}));
      }
    }
    if (!run->finished)
      break;
    creationOrder_.pop_front();
  }
  creating_ = false;
}

// Written to again since it was hashed (a writer that paused, a tool that adds to its file
// after closing it once): the copy is not the file any more. A file moved away or replaced
// whole is not this one: the copy stands for what it was.
bool ImportPipeline::changedSinceHashed(const RunPtr &run) const {
  const std::optional<FileState> now = FileState::of(run->path);
  return run->hashed && now && now->device == run->hashed->device &&
         now->inode == run->hashed->inode && now != run->hashed;
}

// Its copy and thumbnail are not the file's any more: they go, and the retry takes the file.
void ImportPipeline::dropChanged(const RunPtr &run) {
  library_.deleteFiles(run->managedRelPath, run->thumbnailRelPath);
  qCWarning(logImport, "Changed while importing: %s", qUtf8Printable(run->fileName));
  finish(run, Outcome::failed({ImportReason::Kind::changed}));
}

void ImportPipeline::afterFiles(const RunPtr &run, std::optional<qint64> perceptualHash) {
  if (changedSinceHashed(run))
    return dropChanged(run);

  ScreenshotDraft draft;
  draft.originalFilename = run->fileName;
  draft.originalSourcePath = run->path;
  draft.managedRelPath = run->managedRelPath;
  draft.contentHash = run->contentHash;
  draft.fileSize = run->facts.size;
  draft.width = run->media.width;
  draft.height = run->media.height;
  draft.fileType = run->media.fileType;
  draft.captureDate = run->captureDate;
  if (run->source) {
    draft.sourceAppName = run->source->appName;
    draft.sourceBundleID = run->source->bundleID;
  }

  // The item, everything the pipeline knows about it and its OCR job are one transaction, so
  // a stop right after leaves a finished item and a failure leaves nothing at all. While
  // another program holds the store the transaction waits its turn off the main thread's way;
  // the imports after it wait for it.
  auto created = std::make_shared<std::optional<ImportOutcome>>();
  auto changed = std::make_shared<bool>(false);
  store(
      run,
      [this, run, draft, perceptualHash, created, changed] {
        // Tried again after a wait: the file may have been written to meanwhile.
        if ((*changed = changedSinceHashed(run)))
          return;
        *created = stack_.transactionSyncedLater([&] {
          const ImportOutcome outcome = screenshots_.importScreenshot(draft);
          if (outcome.isDuplicate())
            return outcome;
          screenshots_.update(outcome.id, [&](ScreenshotItem &item) {
            item.thumbnailRelPath = run->thumbnailRelPath;
            item.perceptualHash = perceptualHash;
            item.title = defaultTitle(item);
            if (run->isMovie) {
              item.setOcrStatus(ProcessingStatus::skipped);
              item.setMarkdownStatus(ProcessingStatus::skipped);
            }
          });
          if (!run->isMovie)
            jobs_.enqueue(outcome.id, JobType::ocr, ocrAttempts);
          return outcome;
        });
        run->committed = !created->value().isDuplicate();
      },
      [this, run, created, changed](std::exception_ptr failure) {
        if (failure) {
          library_.deleteFiles(run->managedRelPath, run->thumbnailRelPath);
          return finish(run, Outcome::failed({ImportReason::Kind::store, errorMessage(failure)}));
        }
        if (*changed)
          return dropChanged(run);
        if (created->value().isDuplicate()) {
          // Another import of the same content finished first.
          library_.deleteFiles(run->managedRelPath, run->thumbnailRelPath);
          return finish(run, Outcome::duplicate(created->value().id));
        }
        const QUuid id = created->value().id;
        lateWrites_.remember(id, run->path, fileOriginal(run, id));
        qCInfo(logImport, "Imported %s", qUtf8Printable(run->fileName));
        finish(run, Outcome::imported(id));
      });
}

// Runs the run's write through the store's queue; `then` continues the run once the store
// answered, unless the run ended meanwhile (the pipeline went).
void ImportPipeline::store(const RunPtr &run, WriteQueue::Write write,
                           std::function<void(std::exception_ptr)> then) {
  writes_.runSynced(
      std::move(write), [this, run, then = std::move(then)](std::exception_ptr failure) {
        if (run->finished)
          return;
        // Committed, but the disk refused to sync it: the item and its files stay as they are,
        // and nothing is moved or removed on the strength of it.
        if (const std::optional<QString> unsynced = journalSyncFailure(failure)) {
          qCCritical(logImport, "The library's store could not be synced to the disk: %s",
                     qUtf8Printable(*unsynced));
          return finish(run, Outcome::failed({ImportReason::Kind::store, *unsynced}));
        }
        try {
          then(failure);
        } catch (...) {
          finish(run, Outcome::failed({ImportReason::Kind::unexpected, describeCurrent()}));
        }
      });
}

void ImportPipeline::afterRedoHash(const RunPtr &run) {
  std::optional<ScreenshotItem> item;
  std::optional<ScreenshotItem> holder;
  try {
    item = screenshots_.find(*run->redoOf);
    if (item && item->contentHash != run->contentHash)
      holder = screenshots_.findByContentHash(run->contentHash);
  } catch (...) {
    return finish(run, Outcome::failed({ImportReason::Kind::store, describeCurrent()}));
  }
  if (!item)
    return finish(run, Outcome::skipped({ImportReason::Kind::itemGone}));
  const std::int64_t size = readFileFacts(run->path).size;
  if (item->contentHash == run->contentHash) {
    // The content the item was made from: only a size read wrongly at the time is mended.
    // A refusal leaves only the shown size wrong; the next check mends it.
    if (item->fileSize != size)
      writes_.run(
          [this, id = item->id, size] {
            screenshots_.update(id, [size](ScreenshotItem &i) { i.fileSize = size; });
          },
          {});
    return finish(run, Outcome::alreadyImported(item->id));
  }
  if (holder) {
    qCWarning(logImport, "Changed original now matches another item: %s",
              qUtf8Printable(run->fileName));
    return finish(run, Outcome::duplicate(holder->id));
  }
  copyInAs(run, item->captureDate);
}

void ImportPipeline::afterRedoFiles(const RunPtr &run, std::optional<qint64> perceptualHash) {
  if (changedSinceHashed(run))
    return dropChanged(run);
  // The new files and the item's new facts go in together; the old files go once the item no
  // longer names them.
  struct Replaced {
    QString original;
    std::optional<QString> thumbnail;
    bool changed = false;
  };
  auto replaced = std::make_shared<Replaced>();
  store(
      run,
      [this, run, perceptualHash, replaced] {
        if ((replaced->changed = changedSinceHashed(run)))
          return;
        stack_.transactionSyncedLater([&] {
          const std::optional<ScreenshotItem> updated =
              screenshots_.update(*run->redoOf, [&](ScreenshotItem &item) {
                replaced->original = item.managedRelPath;
                replaced->thumbnail = item.thumbnailRelPath;
                item.managedRelPath = run->managedRelPath;
                item.thumbnailRelPath = run->thumbnailRelPath;
                item.contentHash = run->contentHash;
                item.fileSize = run->facts.size;
                item.width = run->media.width;
                item.height = run->media.height;
                item.fileType = run->media.fileType;
                item.perceptualHash = perceptualHash;
                item.modifiedDate = QDateTime::currentDateTimeUtc();
                if (!run->isMovie)
                  item.setOcrStatus(ProcessingStatus::pending);
              });
          if (!updated)
            throw StoreError(StoreError::Kind::notFound, uuidString(*run->redoOf));
          if (!run->isMovie)
            jobs_.enqueue(*run->redoOf, JobType::ocr, ocrAttempts);
        });
        run->committed = true;
      },
      [this, run, replaced](std::exception_ptr failure) {
        if (failure) {
          library_.deleteFiles(run->managedRelPath, run->thumbnailRelPath);
          return finish(run, Outcome::failed({ImportReason::Kind::store, errorMessage(failure)}));
        }
        if (replaced->changed)
          return dropChanged(run);
        if (replaced->original != run->managedRelPath)
          library_.deleteFiles(replaced->original, replaced->thumbnail);
        qCInfo(logImport, "Imported again after it changed: %s", qUtf8Printable(run->fileName));
        finish(run, Outcome::imported(*run->redoOf));
      });
}

QString ImportPipeline::fileOriginal(const RunPtr &run, const QUuid &itemID) {
  if (settings_.load().capture.originalFileBehavior != OriginalFileBehavior::fileIntoQuorvaneFolder)
    return run->path;
  if (!visibleFolder_)
    return run->path;

  QString location;
  try {
    location = visibleFolder_->fileAway(run->path, run->captureDate);
  } catch (...) {
    qCCritical(logImport, "Couldn't file original into %s folder: %s",
               qUtf8Printable(BrandConfig::productName), qUtf8Printable(describeCurrent()));
    return run->path;
  }
  if (samePathForm(location) == samePathForm(run->path))
    return location;
  // The item was made with a commit that reached the disk before its original moved; where
  // the original went reaches it with the next such commit: a power cut before that leaves the
  // item naming its first place, and the file is kept either way.
  writes_.run(
      [this, itemID, location] {
        stack_.transactionSyncedLater([&] {
          screenshots_.update(itemID, [&](ScreenshotItem &item) {
            item.originalSourcePath = location;
            item.modifiedDate = QDateTime::currentDateTimeUtc();
          });
        });
      },
      [](std::exception_ptr failure) {
        if (failure)
          qCWarning(logImport, "Recording where the original was filed failed: %s",
                    qUtf8Printable(errorMessage(failure)));
      });
  return location;
}

// The file at the old name is the rest of one just filed: joined back, its item is made again
// from the whole. A capture of its own goes on as any other file.
void ImportPipeline::joinLateRest(const RunPtr &run, const LateWrites::Filed &filed) {
  LateWrites::Join joined = LateWrites::Join::separate;
  try {
    joined = lateWrites_.joinTail(filed, run->path);
  } catch (...) {
    return finish(run, Outcome::failed({ImportReason::Kind::libraryFiles, describeCurrent()}));
  }
  if (joined == LateWrites::Join::separate) {
    run->lateChecked = true;
    return afterWait(run, Stability::stable);
  }
  const QUuid id = filed.id;
  await(run, redo(id, filed.now), [this, run, id](QFuture<Outcome> done) {
    const Outcome outcome = done.result();
    if (outcome.kind == Outcome::Kind::imported)
      emit remade(id);
    // Not a new capture: the item it belongs to is made again.
    finish(run, outcome.kind == Outcome::Kind::imported ? Outcome::alreadyImported(id) : outcome);
  });
}

// The file of a new item was written to again within the window: the item is made again from
// it, one run at a time for each item.
void ImportPipeline::remakeLate(const QUuid &id, const QString &path) {
  if (remaking_.contains(id)) {
    remaking_[id] = true;
    return;
  }
  remaking_.insert(id, false);
  qCInfo(logImport, "Written to again after its import: %s",
         qUtf8Printable(QFileInfo(path).fileName()));
  // Finished on this thread: continued as it is.
  redo(id, path).then(this, [this, id, path](const Outcome &outcome) {
    if (outcome.kind == Outcome::Kind::imported)
      emit remade(id);
    else if (outcome.kind == Outcome::Kind::failed)
      qCWarning(logImport, "Couldn't make %s again: %s", qUtf8Printable(QFileInfo(path).fileName()),
                qUtf8Printable(outcome.reason.logText()));
    if (remaking_.take(id))
      remakeLate(id, path);
  });
}

void ImportPipeline::finish(const RunPtr &run, const Outcome &outcome) {
  if (run->finished)
    return;
  run->finished = true;
  if (run->redoOf)
    redoing_.remove(*run->redoOf);
  run->promise.addResult(outcome);
  run->promise.finish();
  // An import that ended may have been the one the next ready imports were waiting for.
  createReadyInOrder();
  if (std::exchange(run->working, false) && --working_ == 0)
    emit idle();
}

QString ImportPipeline::defaultTitle(const ScreenshotItem &item) {
  QString base;
  if (item.sourceAppName && !item.sourceAppName->isEmpty())
    base = *item.sourceAppName;
  else if (MediaTypes::isVideo(item.fileType))
    base = QStringLiteral("Screen Recording");
  else
    base = QStringLiteral("Screenshot");

  const QLocale locale;
  const QDateTime local = item.captureDate.toLocalTime();
  const QString when = locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) +
                       QStringLiteral(", ") + locale.toString(local.time(), QLocale::ShortFormat);
  return base + QStringLiteral(" \u2014 ") + when;
}

} // namespace quorvane
