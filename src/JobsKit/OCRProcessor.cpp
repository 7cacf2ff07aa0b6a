#include "OCRProcessor.h"

#include "OCRKit/ContentFlags.h"
#include "PersistenceKit/StoreError.h"
#include "Platform/BackgroundPriority.h"
#include "QuorvaneCore/HandOver.h"
#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/ModelValues.h"
#include "QuorvaneCore/Uuid.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFutureWatcher>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <utility>

namespace quorvane {

namespace {

QString trimSpacesAndTabs(const QString &line) {
  qsizetype start = 0;
  qsizetype end = line.size();
  const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (start < end && blank(line[start]))
    ++start;
  while (end > start && blank(line[end - 1]))
    --end;
  return line.mid(start, end - start);
}

// Offsets of the user-perceived character boundaries of a text, after the first one.
QList<qsizetype> graphemeEnds(const QString &text) {
  QList<qsizetype> ends;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  while (finder.toNextBoundary() != -1 && finder.position() > 0)
    ends.append(finder.position());
  return ends;
}

// A job deleted with its item while it ran can never be taken again: losing it is no reason to
// stop the queue.
bool jobWasDeleted(const std::exception &error) {
  const auto *store = dynamic_cast<const StoreError *>(&error);
  return store && store->kind() == StoreError::Kind::notFound;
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
      jobs_(stack), settings_(stack), recognizer_(std::move(recognizer)),
      workers_(std::max(workers, 1)) {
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
  ender_.waitForDone();
  // Results that arrive now are not stored: their jobs stay running and are reset to pending
  // at the next start.
  keptPool_.waitForDone();
  extraPool_.waitForDone();
}

int OCRProcessor::defaultWorkers() {
  return std::clamp(QThread::idealThreadCount(), 1, 4);
}

std::optional<QString> OCRProcessor::derivedTitle(const QString &rawText) {
  for (const QString &part : rawText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString line = trimSpacesAndTabs(part);
    const QList<qsizetype> ends = graphemeEnds(line);
    if (ends.size() > 3)
      return ends.size() > 64 ? line.left(ends[63]) : line;
  }
  return std::nullopt;
}

void OCRProcessor::kick(bool force) {
  if (isDraining_)
    return;
  if (!force && !settings_.load().ocr.automatic)
    return;
  isDraining_ = true;
  emit isDrainingChanged();
  QMetaObject::invokeMethod(this, &OCRProcessor::startDrain, Qt::QueuedConnection);
}

void OCRProcessor::reprocess(const ScreenshotItem &item) {
  try {
    screenshots_.update(
        item.id, [](ScreenshotItem &stored) { stored.setOcrStatus(ProcessingStatus::pending); });
  } catch (const std::exception &error) {
    qCWarning(logOcr, "Marking an item for reading again failed: %s", error.what());
  }
  try {
    jobs_.enqueue(item.id, JobType::ocr, maxAttempts);
  } catch (const std::exception &error) {
    qCWarning(logOcr, "Queueing an item for reading again failed: %s", error.what());
  }
  kick(true);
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
  languages_ = settings_.load().ocr.languages;
  stopping_ = false;
  heldBack_ = false;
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
  // A drain that gave way is not over: its jobs are still pending and the next kick goes on.
  if (std::exchange(heldBack_, false))
    return;
  if (onDrainComplete)
    onDrainComplete();
}

bool OCRProcessor::startNextJob() {
  // Jobs that need no recognition are settled here in a loop; a recognition leaves the loop
  // and comes back through the event loop when it is done.
  for (;;) {
    std::optional<ProcessingJob> job;
    try {
      job = jobs_.nextPending(JobType::ocr);
    } catch (const std::exception &) {
      job.reset();
    }
    if (!job)
      return false;

    std::optional<ScreenshotItem> item;
    try {
      item = screenshots_.find(job->screenshotID);
    } catch (const std::exception &) {
      item.reset();
    }
    // A job whose status cannot be changed would come back as the oldest pending job at once:
    // the drain stops rather than take it again forever.
    if (!item) {
      try {
        jobs_.cancel(*job);
      } catch (const std::exception &error) {
        qCWarning(logOcr, "OCR queue stopped: %s", error.what());
        stopping_ = true;
        return false;
      }
      continue;
    }
    if (MediaTypes::isVideo(item->fileType)) {
      try {
        screenshots_.update(item->id, [](ScreenshotItem &stored) {
          stored.setOcrStatus(ProcessingStatus::skipped);
          stored.modifiedDate = QDateTime::currentDateTimeUtc();
        });
      } catch (const std::exception &error) {
        qCWarning(logOcr, "Marking a recording as not read failed: %s", error.what());
      }
      try {
        jobs_.cancel(*job);
      } catch (const std::exception &error) {
        qCWarning(logOcr, "OCR queue stopped: %s", error.what());
        stopping_ = true;
        return false;
      }
      continue;
    }

    try {
      jobs_.markRunning(*job);
    } catch (const std::exception &error) {
      qCWarning(logOcr, "OCR queue stopped: %s", error.what());
      stopping_ = true;
      return false;
    }
    try {
      screenshots_.update(item->id, [](ScreenshotItem &stored) {
        stored.setOcrStatus(ProcessingStatus::running);
        stored.modifiedDate = QDateTime::currentDateTimeUtc();
      });
    } catch (const std::exception &error) {
      qCWarning(logOcr, "Marking an item as being read failed: %s", error.what());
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
    // The kept thread takes the image when it is free, so a single image at a time never loads
    // a second recogniser.
    const bool kept = !keptBusy_;
    keptBusy_ = true;
    ++inFlight_;
    const QFuture<Attempt> reading = QtConcurrent::run(
        kept ? &keptPool_ : &extraPool_, [recognizer, path, languages, lineThreads]() -> Attempt {
          // Reading gives way to the window: it draws first whenever it has work.
          BackgroundPriority::lowerThisThread();
          try {
            return Attempt{recognizer(path, languages, lineThreads), QString()};
          } catch (const Error &error) {
            return Attempt{std::nullopt, error.message()};
          } catch (const std::exception &error) {
            return Attempt{std::nullopt, QString::fromUtf8(error.what())};
          }
        });
    handedOver(this, reading).then([this, running, itemID, filename, kept](const Attempt &attempt) {
      if (kept)
        keptBusy_ = false;
      finishAttempt(running, itemID, filename, attempt);
    });
    return true;
  }
}

void OCRProcessor::finishAttempt(ProcessingJob job, const QUuid &itemID, const QString &filename,
                                 const Attempt &attempt) {
  bool stop = false;
  Attempt result = attempt;
  std::optional<ScreenshotItem> item;
  if (result.output) {
    try {
      item = apply(*result.output, itemID);
    } catch (const Error &error) {
      result = Attempt{std::nullopt, error.message()};
    } catch (const std::exception &error) {
      result = Attempt{std::nullopt, QString::fromUtf8(error.what())};
    }
  }
  if (result.output) {
    try {
      jobs_.markCompleted(job);
    } catch (const std::exception &error) {
      if (!jobWasDeleted(error)) {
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
      connect(watcher, &QFutureWatcher<void>::finished, this, [watcher, done] {
        watcher->deleteLater();
        done();
      });
      watcher->setFuture(processed);
      return;
    }
    done();
    return;
  }

  try {
    jobs_.markFailed(job, result.error);
  } catch (const std::exception &error) {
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
  qCCritical(logOcr, "OCR failed for %s: %s", qUtf8Printable(filename),
             qUtf8Printable(result.error));
  jobEnded(stop);
}

ScreenshotItem OCRProcessor::apply(const OCROutput &output, const QUuid &itemID) {
  const QByteArray blocksJSON = OCRBlock::encodeList(output.blocks);
  const bool needsReview = output.meanConfidence < OCRResult::reviewThreshold;
  const ContentFlags flags = ContentFlags::detect(output.rawText);
  const std::optional<QString> title = derivedTitle(output.rawText);
  // The text and the item's "done" are written together: an item never shows done without
  // its text, and a failure leaves the job to be retried.
  return stack_.transaction([&] {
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
