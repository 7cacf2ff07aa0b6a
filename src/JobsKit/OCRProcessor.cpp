#include "OCRProcessor.h"

#include "ReaderCrashNote.h"

#include "OCRKit/ContentFlags.h"
#include "OCRKit/ReadStop.h"
#include "PersistenceKit/BusyWaitScope.h"
#include "PersistenceKit/StoreError.h"
#include "Platform/BackgroundPriority.h"
#include "QuorvaneCore/HandOver.h"
#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/ModelValues.h"
#include "QuorvaneCore/Uuid.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace quorvane {

namespace {

// A job deleted with its item while it ran can never be taken again: losing it is no reason to
// stop the queue.
bool jobWasDeleted(const std::exception &error) {
  const auto *store = dynamic_cast<const StoreError *>(&error);
  return store && store->kind() == StoreError::Kind::notFound;
}

// The store could not take the write (or give the read) just now: a full disk, a read-only
// store or disk, another program holding its lock, an I/O error. No fault of the job: the same
// write can succeed later.
bool storeOutOfReach(const std::exception &error) {
  const auto *store = dynamic_cast<const StoreError *>(&error);
  if (!store)
    return false;
  switch (store->sqliteCode() & 0xff) {
  case SQLITE_FULL:
  case SQLITE_IOERR:
  case SQLITE_READONLY:
  case SQLITE_BUSY:
  case SQLITE_LOCKED:
  case SQLITE_CANTOPEN:
  case SQLITE_PROTOCOL:
    return true;
  default:
    return false;
  }
}

QString reasonOf(const std::exception &error) {
  if (const auto *ours = dynamic_cast<const Error *>(&error))
    return ours->message();
  return QString::fromUtf8(error.what());
}

} // namespace

OCRProcessor::OCRProcessor(LibraryStore library, PersistenceStack &stack, Recognizer recognizer,
                           int workers, QObject *parent)
    : OCRProcessor(std::move(library), stack,
                   recognizer ? LineRecognizer(
                                    [recognizer](const QString &path, const QStringList &languages,
                                                 int) { return recognizer(path, languages); })
                              : LineRecognizer(),
                   workers, parent) {}

OCRProcessor::OCRProcessor(LibraryStore library, PersistenceStack &stack, LineRecognizer recognizer,
                           int workers, QObject *parent)
    : QObject(parent), library_(std::move(library)), stack_(stack), screenshots_(stack),
      jobs_(stack), settings_(stack), results_(stack), recognizer_(std::move(recognizer)),
      workers_(std::max(workers, 1)), crashNote_(ReaderCrashNote::pathFor(stack.storePath())) {
  if (!crashNote_.isEmpty())
    ReaderCrashNote::install();
  WriteQueue::Timing timing;
  timing.attemptWait = briefStoreWait;
  timing.giveUpAfter = WriteQueue::never;
  results_.setTiming(timing);
  storeRetry_.setSingleShot(true);
  connect(&storeRetry_, &QTimer::timeout, this, &OCRProcessor::retryStore);
  if (!recognizer_)
    recognizer_ = [](const QString &path, const QStringList &languages, int lineThreads) {
      return OCREngine::recognize(path, languages, lineThreads);
    };
  keptPool_.setMaxThreadCount(1);
  keptPool_.setExpiryTimeout(-1);
  extraPool_.setMaxThreadCount(std::max(workers_ - 1, 1));
  extraPool_.setExpiryTimeout(-1);
  ender_.setMaxThreadCount(1);
}

OCRProcessor::~OCRProcessor() {
  storeRetry_.stop();
  ender_.waitForDone();
  // Results that arrive now are not stored (a crash meanwhile is still noted against its read).
  quitting_ = true;
  keptPool_.waitForDone();
  extraPool_.waitForDone();
  // The quit cut those reads short: no attempt of theirs is spent. What the store refuses now
  // the next start does (a run left running without a crash note is given back then).
  const QHash<QUuid, QUuid> cut = std::exchange(reading_, {});
  for (auto it = cut.cbegin(); it != cut.cend(); ++it)
    giveBack(it.key(), it.value());
  if (!cut.isEmpty())
    qCInfo(logOcr, "Reading of %lld images stopped by the quit; they are read at the next start",
           static_cast<long long>(cut.size()));
  // The start's own recovery, when still owed, is left to the next start, which does the same.
  recoveryOwed_ = false;
  settleWithStore();
}

int OCRProcessor::defaultWorkers() {
  return std::clamp(QThread::idealThreadCount(), 1, 4);
}

void OCRProcessor::kick(bool force) {
  if (isDraining_)
    return;
  if (!force && !settings_.load().ocr.automatic)
    return;
  // A drain asked for by force and paused for the store goes on by force.
  forced_ = force || (waitingForStore_ && forced_);
  isDraining_ = true;
  emit isDrainingChanged();
  QMetaObject::invokeMethod(this, &OCRProcessor::startDrain, Qt::QueuedConnection);
}

std::optional<QString> OCRProcessor::reprocess(const ScreenshotItem &item) {
  std::optional<QString> failure;
  try {
    queueAgain(item.id);
  } catch (const std::exception &error) {
    failure = queueAgainFailure(reasonOf(error));
    qCWarning(logOcr, "%s", qUtf8Printable(*failure));
  }
  kick(true);
  return failure;
}

void OCRProcessor::queueAgain(const QUuid &itemID) {
  // Both or neither: an item never shows pending without a job that reads it.
  stack_.transaction([&] {
    screenshots_.update(
        itemID, [](ScreenshotItem &stored) { stored.setOcrStatus(ProcessingStatus::pending); });
    jobs_.enqueue(itemID, JobType::ocr, maxAttempts);
  });
}

QString OCRProcessor::queueAgainFailure(const QString &reason) {
  return tr("The text could not be queued for reading again: %1").arg(reason);
}

void OCRProcessor::recoverInterrupted() {
  const BusyWaitScope brief(stack_, briefStoreWait);
  recoveryOwed_ = true;
  storeRefusedThisDrain_ = false;
  if (stack_.fileCheckPending())
    return; // the first drain settles it, after the check
  if (!settleWithStore() && !isDraining_)
    storeRetry_.start(retryDelay_);
}

void OCRProcessor::setStoreRetryDelays(std::chrono::milliseconds first,
                                       std::chrono::milliseconds longest) {
  retryFirst_ = first;
  retryLongest_ = std::max(first, longest);
  retryDelay_ = first;
}

std::optional<QFuture<void>> OCRProcessor::releaseIdle() {
  if (isDraining_ || inFlight_ > 0)
    return std::nullopt;
  // Nothing is queued on the pools between drains; a drain that starts meanwhile is waited for
  // (the pools take work while they are being emptied).
  return QtConcurrent::run(&ender_, [this] {
    keptPool_.waitForDone();
    extraPool_.waitForDone();
    OCREngine::releaseIdleLineHelpers();
    // A thread's recogniser is freed as the thread ends, just after the join returns; the
    // caller gives the freed heap back once it is freed.
    QDeadlineTimer freed(threadEndWait);
    while (OCREngine::loadedRecognisers() > 0 && !freed.hasExpired())
      QThread::msleep(1);
  });
}

void OCRProcessor::startDrain() {
  // A write now would wait here for the store's whole-file check: the drain waits for it.
  if (stack_.fileCheckPending()) {
    if (!std::exchange(waitingForCheck_, true))
      connect(
          &stack_, &PersistenceStack::fileCheckDone, this,
          [this] {
            waitingForCheck_ = false;
            startDrain();
          },
          Qt::SingleShotConnection);
    return;
  }
  const BusyWaitScope brief(stack_, briefStoreWait);
  languages_ = settings_.load().ocr.languages;
  stopping_ = false;
  heldBack_ = false;
  storeRefusedThisDrain_ = false;
  storeRetry_.stop();
  // What the store is owed comes first: no read starts before the last start's runs are back
  // in the queue, and a store that still refuses stops the drain here.
  settleWithStore();
  fill();
}

void OCRProcessor::fill() {
  // A recognition that is over before its continuation is attached ends inside startNextJob;
  // the loop below then goes on for it, so the drain ends only once.
  if (filling_)
    return;
  filling_ = true;
  while (!stopping_ && inFlight_ < workers_) {
    heldBack_ = holdBack && holdBack();
    if (heldBack_ || !startNextJob())
      break;
  }
  filling_ = false;
  if (inFlight_ == 0)
    endDrain();
}

void OCRProcessor::jobEnded(bool stop) {
  --inFlight_;
  if (stop)
    stopping_ = true;
  fill();
}

void OCRProcessor::endDrain() {
  // Nothing runs now: the extra threads end and free their recognisers (off this thread, which
  // would wait for that); the kept one stays loaded for the next drain.
  ender_.start([this] { extraPool_.waitForDone(); });
  isDraining_ = false;
  emit isDrainingChanged();
  // A drain that gave way is not over: its jobs are still pending (or owed back to the queue)
  // and a later kick, or the store's next try, goes on.
  if (storeRefusedThisDrain_) {
    heldBack_ = false;
    storeRetry_.start(retryDelay_);
    retryDelay_ = std::min(retryDelay_ * 2, retryLongest_);
    return;
  }
  if (std::exchange(waitingForStore_, false)) {
    retryDelay_ = retryFirst_;
    qCInfo(logOcr, "Text reading goes on: the library store takes writes again");
  }
  if (std::exchange(heldBack_, false))
    return;
  if (onDrainComplete)
    onDrainComplete();
}

void OCRProcessor::retryStore() {
  // A drain tries the store itself and waits again when it must.
  if (isDraining_)
    return;
  const BusyWaitScope brief(stack_, briefStoreWait);
  storeRefusedThisDrain_ = false;
  if (!settleWithStore()) {
    storeRetry_.start(retryDelay_);
    retryDelay_ = std::min(retryDelay_ * 2, retryLongest_);
    return;
  }
  kick(forced_);
  // Automatic reading was switched off meanwhile: nothing is left to wait for.
  if (!isDraining_) {
    waitingForStore_ = false;
    retryDelay_ = retryFirst_;
  }
}

void OCRProcessor::waitOrStop(const std::exception &error) {
  if (storeOutOfReach(error)) {
    waitForStore(error);
    return;
  }
  qCWarning(logOcr, "OCR queue stopped: %s", qUtf8Printable(reasonOf(error)));
  stopping_ = true;
}

void OCRProcessor::waitForStore(const std::exception &error) {
  stopping_ = true;
  storeRefusedThisDrain_ = true;
  if (!waitingForStore_)
    qCWarning(logOcr, "Text reading waits until the library store takes writes again: %s",
              qUtf8Printable(reasonOf(error)));
  waitingForStore_ = true;
}

bool OCRProcessor::giveBack(const QUuid &jobID, const QUuid &itemID) {
  ProcessingJob job;
  job.id = jobID;
  try {
    stack_.transaction([&] {
      jobs_.markInterrupted(job);
      screenshots_.update(itemID, [](ScreenshotItem &stored) {
        stored.setOcrStatus(ProcessingStatus::pending);
        stored.modifiedDate = QDateTime::currentDateTimeUtc();
      });
    });
  } catch (const std::exception &error) {
    if (storeOutOfReach(error)) {
      owed_.insert(jobID, Owed{itemID, false});
      waitForStore(error);
      return false;
    }
    if (!jobWasDeleted(error))
      qCWarning(logOcr, "Returning a reading that was cut short to the queue failed: %s",
                qUtf8Printable(reasonOf(error)));
  }
  owed_.remove(jobID);
  return true;
}

bool OCRProcessor::settleWithStore() {
  if (recoveryOwed_) {
    try {
      recoverNow();
    } catch (const std::exception &error) {
      if (storeOutOfReach(error)) {
        waitForStore(error);
        return false;
      }
      // The next start tries again.
      qCWarning(logOcr, "Returning the readings the last stop cut short to the queue failed: %s",
                qUtf8Printable(reasonOf(error)));
    }
    recoveryOwed_ = false;
  }
  const QHash<QUuid, Owed> owed = owed_;
  for (auto it = owed.cbegin(); it != owed.cend(); ++it) {
    if (!it->completed) {
      if (!giveBack(it.key(), it->itemID))
        return false;
      continue;
    }
    try {
      ProcessingJob job;
      job.id = it.key();
      jobs_.markCompleted(job);
    } catch (const std::exception &error) {
      if (storeOutOfReach(error)) {
        waitForStore(error);
        return false;
      }
      if (!jobWasDeleted(error))
        qCWarning(logOcr, "Marking a stored reading done failed: %s",
                  qUtf8Printable(reasonOf(error)));
    }
    owed_.remove(it.key());
  }
  return true;
}

void OCRProcessor::recoverNow() {
  const QList<ReaderCrashNote::Attempt> crashed = ReaderCrashNote::read(crashNote_);
  const QString reason = tr("The text reader crashed while reading this image.");
  QStringList crashedNames;
  const std::int64_t returned = stack_.transaction([&] {
    crashedNames.clear();
    for (const ReaderCrashNote::Attempt &attempt : crashed) {
      // Only the very run that crashed: a later run of the same job was cut short otherwise.
      std::optional<ProcessingJob> job = jobs_.find(attempt.job);
      if (!job || job->status() != JobStatus::running || !job->startedDate ||
          job->startedDate->toMSecsSinceEpoch() != attempt.startedMs)
        continue;
      jobs_.markFailed(*job, reason);
      const ProcessingStatus status =
          job->status() == JobStatus::failed ? ProcessingStatus::failed : ProcessingStatus::pending;
      const std::optional<ScreenshotItem> item =
          screenshots_.update(job->screenshotID, [status](ScreenshotItem &stored) {
            stored.setOcrStatus(status);
            stored.modifiedDate = QDateTime::currentDateTimeUtc();
          });
      crashedNames.append(item ? item->originalFilename : uuidString(job->screenshotID));
    }
    return jobs_.resetInterrupted();
  });
  if (!crashed.isEmpty())
    QFile::remove(crashNote_);
  for (const QString &name : crashedNames)
    qCCritical(logOcr, "OCR failed for %s: %s", qUtf8Printable(name), qUtf8Printable(reason));
  if (returned > 0)
    qCInfo(logOcr, "%lld readings cut short by the last stop go back to the queue",
           static_cast<long long>(returned));
}

void OCRProcessor::failUnread(ProcessingJob job, const QString &reason) {
  try {
    stack_.transaction([&] {
      jobs_.markRunning(job);
      jobs_.markFailed(job, reason);
    });
  } catch (const std::exception &error) {
    waitOrStop(error);
    return;
  }
  try {
    screenshots_.update(
        job.screenshotID, [failed = job.status() == JobStatus::failed](ScreenshotItem &stored) {
          stored.setOcrStatus(failed ? ProcessingStatus::failed : ProcessingStatus::pending);
          stored.modifiedDate = QDateTime::currentDateTimeUtc();
        });
  } catch (const std::exception &) {
    // The item's record is the one that could not be read; the job keeps the reason.
  }
  qCCritical(logOcr, "OCR failed for %s: %s", qUtf8Printable(uuidString(job.screenshotID)),
             qUtf8Printable(reason));
}

bool OCRProcessor::startNextJob() {
  // Jobs that need no recognition are settled here in a loop; a recognition leaves the loop
  // and comes back through the event loop when it is done.
  for (;;) {
    std::optional<ProcessingJob> job;
    try {
      job = jobs_.nextPending(JobType::ocr);
    } catch (const std::exception &error) {
      if (storeOutOfReach(error))
        waitForStore(error);
      else
        qCWarning(logOcr, "OCR queue could not be read: %s", qUtf8Printable(reasonOf(error)));
      return false;
    }
    if (!job)
      return false;

    std::optional<ScreenshotItem> item;
    try {
      item = screenshots_.find(job->screenshotID);
    } catch (const std::exception &error) {
      if (storeOutOfReach(error)) {
        waitForStore(error);
        return false;
      }
      // The item is there but its record could not be read: a failed attempt, tried again
      // while attempts are left, never a cancellation.
      failUnread(*job, reasonOf(error));
      if (stopping_)
        return false;
      continue;
    }
    // A job whose status cannot be changed would come back as the oldest pending job at once:
    // the drain stops rather than take it again forever.
    const auto cancelled = [&] {
      try {
        jobs_.cancel(*job);
        return true;
      } catch (const std::exception &error) {
        waitOrStop(error);
        return false;
      }
    };
    if (!item) {
      if (!cancelled())
        return false;
      continue;
    }
    if (MediaTypes::isVideo(item->fileType)) {
      try {
        screenshots_.update(item->id, [](ScreenshotItem &stored) {
          stored.setOcrStatus(ProcessingStatus::skipped);
          stored.modifiedDate = QDateTime::currentDateTimeUtc();
        });
      } catch (const std::exception &error) {
        qCWarning(logOcr, "Marking a recording as not read failed: %s",
                  qUtf8Printable(reasonOf(error)));
      }
      if (!cancelled())
        return false;
      continue;
    }

    try {
      jobs_.markRunning(*job);
    } catch (const std::exception &error) {
      waitOrStop(error);
      return false;
    }
    try {
      screenshots_.update(item->id, [](ScreenshotItem &stored) {
        stored.setOcrStatus(ProcessingStatus::running);
        stored.modifiedDate = QDateTime::currentDateTimeUtc();
      });
    } catch (const std::exception &error) {
      if (storeOutOfReach(error)) {
        // Its result could not be stored either: the run is given back before it reads.
        waitForStore(error);
        giveBack(job->id, item->id);
        return false;
      }
      qCWarning(logOcr, "Marking an item as being read failed: %s",
                qUtf8Printable(reasonOf(error)));
    }

    // An image alone in the queue has the cores to itself: its lines are read on several, so
    // its text is searchable sooner; with more images waiting, each takes one core.
    bool waiting = true;
    try {
      waiting = jobs_.nextPending(JobType::ocr).has_value();
    } catch (const std::exception &) {
      // Unknown: taken as others waiting, so this image reads on one core.
    }
    const int lineThreads = inFlight_ == 0 && !waiting ? workers_ : 1;
    const QString path = QDir(library_.rootURL).filePath(item->managedRelPath);
    const LineRecognizer recognizer = recognizer_;
    const QStringList languages = languages_;
    const QUuid itemID = item->id;
    const QString filename = item->originalFilename;
    const ProcessingJob running = *job;
    const QString note = crashNote_;
    const ReaderCrashNote::Attempt attempt{
        running.id, running.startedDate ? running.startedDate->toMSecsSinceEpoch() : 0};
    // The kept thread takes the image when it is free, so a single image at a time never loads
    // a second recogniser.
    const bool kept = !keptBusy_;
    keptBusy_ = true;
    ++inFlight_;
    reading_.insert(running.id, itemID);
    const QFuture<Attempt> reading =
        QtConcurrent::run(kept ? &keptPool_ : &extraPool_,
                          [recognizer, path, languages, lineThreads, note, attempt,
                           quitting = &quitting_]() -> Attempt {
                            // Reading gives way to the window: it draws first whenever it has work.
                            BackgroundPriority::lowerThisThread();
                            const ReaderCrashNote::Reading noted(note, attempt, lineThreads > 1);
                            const ReadStop stop(*quitting);
                            try {
                              return Attempt{recognizer(path, languages, lineThreads), QString()};
                            } catch (const std::exception &error) {
                              return Attempt{std::nullopt, reasonOf(error)};
                            }
                          });
    handedOver(this, reading).then([this, running, itemID, filename, kept](const Attempt &attempt) {
      if (kept)
        keptBusy_ = false;
      const BusyWaitScope brief(stack_, briefStoreWait);
      finishAttempt(running, itemID, filename, attempt);
    });
    return true;
  }
}

void OCRProcessor::finishAttempt(ProcessingJob job, const QUuid &itemID, const QString &filename,
                                 const Attempt &attempt) {
  if (!attempt.output)
    return settleAttempt(job, itemID, filename, attempt, std::nullopt, nullptr);
  // The text waits for a store another program holds from the event loop, for as long as that
  // takes: its job stays with this process meanwhile (a quit gives it back).
  auto stored = std::make_shared<std::optional<ScreenshotItem>>();
  results_.run(
      [this, output = *attempt.output, itemID, stored] { *stored = apply(output, itemID); },
      [this, job, itemID, filename, attempt, stored](std::exception_ptr failure) {
        const BusyWaitScope brief(stack_, briefStoreWait);
        settleAttempt(job, itemID, filename, attempt, *stored, failure);
      });
}

void OCRProcessor::settleAttempt(ProcessingJob job, const QUuid &itemID, const QString &filename,
                                 const Attempt &attempt, std::optional<ScreenshotItem> item,
                                 std::exception_ptr storeFailure) {
  reading_.remove(job.id);
  bool stop = false;
  Attempt result = attempt;
  if (storeFailure) {
    try {
      std::rethrow_exception(storeFailure);
    } catch (const std::exception &error) {
      if (storeOutOfReach(error)) {
        // Read but not stored: no fault of the image. It is read again once the store takes
        // writes, without an attempt spent.
        qCWarning(logOcr, "The text of %s could not be stored: %s", qUtf8Printable(filename),
                  qUtf8Printable(reasonOf(error)));
        waitForStore(error);
        giveBack(job.id, itemID);
        jobEnded(false);
        return;
      }
      result = Attempt{std::nullopt, reasonOf(error)};
    }
  }
  if (result.output) {
    try {
      // As the text above: lost to a power cut, the job is read again.
      stack_.transactionSyncedLater([&] { jobs_.markCompleted(job); });
    } catch (const std::exception &error) {
      if (storeOutOfReach(error)) {
        owed_.insert(job.id, Owed{itemID, true});
        waitForStore(error);
      } else if (!jobWasDeleted(error)) {
        qCWarning(logOcr, "OCR queue stopped: %s", error.what());
        stop = true;
      }
    }
    const auto done = [this, filename, count = result.output->blocks.size(), stop] {
      qCInfo(logOcr, "OCR done: %s (%lld blocks)", qUtf8Printable(filename),
             static_cast<long long>(count));
      jobEnded(stop);
    };
    QFuture<void> processed;
    if (item && onProcessed)
      processed = onProcessed(*item);
    // A continuation's future is not yet "valid" (started) while it waits for its parent, so
    // only isFinished() tells whether there is anything to wait for; an empty future is finished.
    if (!processed.isFinished()) {
      // Finished, failed or cancelled alike: the next job follows.
      auto *watcher = new QFutureWatcher<void>(this);
      connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, done] {
        watcher->deleteLater();
        const BusyWaitScope brief(stack_, briefStoreWait);
        done();
      });
      watcher->setFuture(processed);
      return;
    }
    done();
    return;
  }

  qCCritical(logOcr, "OCR failed for %s: %s", qUtf8Printable(filename),
             qUtf8Printable(result.error));
  try {
    jobs_.markFailed(job, result.error);
  } catch (const std::exception &error) {
    if (storeOutOfReach(error)) {
      // The failure cannot be recorded: the image is tried again later as one not yet tried.
      waitForStore(error);
      giveBack(job.id, itemID);
      jobEnded(false);
      return;
    }
    if (!jobWasDeleted(error)) {
      qCWarning(logOcr, "OCR queue stopped: %s", error.what());
      stop = true;
    }
  }
  const ProcessingStatus status =
      job.status() == JobStatus::failed ? ProcessingStatus::failed : ProcessingStatus::pending;
  try {
    screenshots_.update(itemID, [status](ScreenshotItem &stored) {
      stored.setOcrStatus(status);
      stored.modifiedDate = QDateTime::currentDateTimeUtc();
    });
  } catch (const std::exception &error) {
    qCWarning(logOcr, "Storing a failed reading's state failed: %s", error.what());
  }
  jobEnded(stop);
}

ScreenshotItem OCRProcessor::apply(const OCROutput &output, const QUuid &itemID) {
  const QByteArray blocksJSON = OCRBlock::encodeList(output.blocks);
  const bool needsReview = output.meanConfidence < OCRResult::reviewThreshold;
  const ContentFlags flags = ContentFlags::detect(output.rawText);
  const std::optional<QString> title = derivedTitle(output.rawText);
  // The text and the item's "done" are written together: an item never shows done without
  // its text, and a failure leaves the job to be retried. The commit does not wait for the
  // disk on the window's thread: a power cut before the next synced commit leaves the job to
  // be read again, which is all it costs.
  return stack_.transactionSyncedLater([&] {
    screenshots_.saveOCRResult(
        itemID,
        OCRResult::create(QUuid::createUuid(), output.rawText, blocksJSON, output.detectedLanguages,
                          output.meanConfidence, output.engineVersion,
                          QDateTime::currentDateTimeUtc(), needsReview, output.rawText));
    const std::optional<ScreenshotItem> stored =
        screenshots_.update(itemID, [&](ScreenshotItem &item) {
          item.containsURL = flags.containsURL;
          item.containsPrice = flags.containsPrice;
          item.containsDate = flags.containsDate;
          item.containsCode = flags.containsCode;
          item.setOcrStatus(ProcessingStatus::done);
          if (item.titleProvenanceRaw != toString(Provenance::user) && title) {
            item.title = *title;
            item.titleProvenanceRaw = toString(Provenance::local);
          }
          item.modifiedDate = QDateTime::currentDateTimeUtc();
        });
    if (!stored)
      throw StoreError(StoreError::Kind::notFound, uuidString(itemID));
    return *stored;
  });
}

} // namespace quorvane
