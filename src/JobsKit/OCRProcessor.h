#pragma once

#include "JobsKit/DerivedTitle.h"
#include "LibraryKit/LibraryStore.h"
#include "OCRKit/OCREngine.h"
#include "PersistenceKit/JobRepository.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "PersistenceKit/WriteQueue.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace quorvane {

// Works through the persistent queue of OCR jobs, oldest first, several images at a time: each
// recognition runs on a background worker thread, everything else (queue, records, callbacks) on
// the main thread. Owned by the service hub.
class OCRProcessor : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isDraining READ isDraining NOTIFY isDrainingChanged)
public:
  using Recognizer = std::function<OCROutput(const QString &path, const QStringList &languages)>;
  // Also told on how many threads it may read the image's lines: `workers` when the image is the
  // only one in the queue, else 1.
  using LineRecognizer =
      std::function<OCROutput(const QString &path, const QStringList &languages, int lineThreads)>;

  // The recogniser is OCREngine::recognize unless a test gives another; it is called from up to
  // `workers` threads at once.
  OCRProcessor(LibraryStore library, PersistenceStack &stack, Recognizer recognizer = {},
               int workers = defaultWorkers(), QObject *parent = nullptr);
  OCRProcessor(LibraryStore library, PersistenceStack &stack, LineRecognizer recognizer,
               int workers = defaultWorkers(), QObject *parent = nullptr);
  ~OCRProcessor() override;

  // Awaited after each item's result was stored, before its worker takes the next job.
  std::function<QFuture<void>(const ScreenshotItem &)> onProcessed;
  // Called when a drain ends (also one that found the queue empty), not when it gave way.
  std::function<void()> onDrainComplete;
  // Asked before each recognition starts: while it says true (a burst of imports wants the
  // cores and the memory) no new image is read, the drain ends once the running ones are done
  // and their jobs stay pending; whoever holds it back kicks again when it is done.
  std::function<bool()> holdBack;

  bool isDraining() const { return isDraining_; }

  // Starts a drain unless one is running; without force only when automatic OCR is on.
  // Returns at once; the drain runs from the event loop.
  void kick(bool force);
  // Queues an OCR job for the item (unless one is open) and drains even when automatic OCR is
  // off. Returns why the item could not be queued, for the user who asked.
  std::optional<QString> reprocess(const ScreenshotItem &item);
  // The store part of reprocess, for a caller that runs it as one of its writes and kicks by
  // force after it; throws what the store refused.
  void queueAgain(const QUuid &itemID);
  // What the user is told when the item could not be queued again.
  static QString queueAgainFailure(const QString &reason);
  // At start, before the first kick: the runs the last process left running go back to the
  // queue. One whose read brought the process down (see ReaderCrashNote) is a failed attempt;
  // one cut short by a kill or a quit costs none. While the store takes no writes this waits,
  // and no read starts before it is done. While the store's whole-file check is owed, this and
  // every drain wait for its verdict, from the event loop.
  void recoverInterrupted();
  // Whether reading waits for the store to take writes again (full disk, read-only, locked).
  bool isWaitingForStore() const { return waitingForStore_; }
  // How long it waits before trying such a store again: the first delay, doubled after each
  // try that fails, up to the longest.
  void setStoreRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds longest);
  // Between drains: ends the worker threads kept for the next one, and the recognisers loaded
  // on them; the next drain loads them again. Ending a thread waits for it to free its
  // recogniser, so that is done on a thread of its own: the future finishes once they are
  // freed. None (and nothing freed) during a drain.
  std::optional<QFuture<void>> releaseIdle();

  static constexpr std::int64_t maxAttempts = 3;
  // How long the queue's own writes wait for a store another program holds before they give
  // way (the main thread is not held up for longer); a text read waits for it from the event
  // loop, as long as it takes.
  static constexpr std::chrono::milliseconds briefStoreWait{25};
  static constexpr std::chrono::milliseconds storeRetryFirst{1000};
  static constexpr std::chrono::milliseconds storeRetryLongest{30000};
  // How long the release waits for the ended threads to free their recognisers.
  static constexpr std::chrono::milliseconds threadEndWait{500};
  // Images read at once: one per core, at most 4 (each loaded recogniser costs memory).
  static int defaultWorkers();
  int workers() const { return workers_; }
  // The first text line of more than 3 characters, cut to 64, or none.
  static std::optional<QString> derivedTitle(const QString &rawText) {
    return DerivedTitle::of(rawText);
  }

signals:
  void isDrainingChanged();

private:
  struct Attempt {
    std::optional<OCROutput> output;
    QString error;
  };

  void startDrain();
  // Starts jobs until every worker is busy or the queue has none left; ends the drain when
  // nothing is in flight any more.
  void fill();
  // Settles jobs that need no recognition and starts the recognition of the next image; false
  // when there is none to start.
  bool startNextJob();
  // A job's work (recognition, records, onProcessed) ended; `stop` stops the drain.
  void jobEnded(bool stop);
  void finishAttempt(ProcessingJob job, const QUuid &itemID, const QString &filename,
                     const Attempt &attempt);
  // The attempt's end once its text is stored (`item`), refused (`storeFailure`) or there was
  // none to store.
  void settleAttempt(ProcessingJob job, const QUuid &itemID, const QString &filename,
                     const Attempt &attempt, std::optional<ScreenshotItem> item,
                     std::exception_ptr storeFailure);
  // Stores the text with the item's flags, title and status in one transaction; throws when
  // it cannot (nothing is written then).
  ScreenshotItem apply(const OCROutput &output, const QUuid &itemID);
  void endDrain();
  // A job whose item could not be read: a failed attempt with the reason.
  void failUnread(ProcessingJob job, const QString &reason);

  // The store took no write (or no read) just now: no new read starts, and once the running
  // ones are over the drain gives way until a later try finds the store writable.
  void waitForStore(const std::exception &error);
  // The store is out of reach: wait for it; any other failure stops the queue, logged.
  void waitOrStop(const std::exception &error);
  // A run cut short, not failed: its job back to pending with its attempt given back, its
  // item pending. What the store refuses now is owed and written once it can be (false then).
  bool giveBack(const QUuid &jobID, const QUuid &itemID);
  // Writes what is owed (the start's recovery, jobs given back or completed); false when the
  // store still refuses.
  bool settleWithStore();
  void recoverNow();
  void retryStore();

  // What the store still has to be told about a job of this process it shows running.
  struct Owed {
    QUuid itemID;
    bool completed = false; // its text is stored: done, else given back
  };

  LibraryStore library_;
  PersistenceStack &stack_;
  ScreenshotRepository screenshots_;
  JobRepository jobs_;
  SettingsRepository settings_;
  // Where the texts read wait for a busy store; what waits at a quit is read again later.
  WriteQueue results_;
  LineRecognizer recognizer_;
  int workers_;
  // One long-lived thread: its recogniser stays loaded between drains.
  QThreadPool keptPool_;
  // The other workers: their threads, and the recognisers loaded on them, end with each drain.
  QThreadPool extraPool_;
  // Where the workers' threads are ended: each waits for its recogniser to be freed.
  QThreadPool ender_;
  // Set as the processor goes: the reads under way end at their next line (their jobs are read
  // again at the next start), so a quit does not wait for whole images.
  std::atomic<bool> quitting_{false};
  bool keptBusy_ = false;
  int inFlight_ = 0;
  bool filling_ = false;
  bool stopping_ = false;
  bool heldBack_ = false;
  QStringList languages_;
  bool isDraining_ = false;
  // Whether the running drain was asked for by force, to go on the same way after the store.
  bool forced_ = false;

  QString crashNote_;
  // The jobs being read now, and their items.
  QHash<QUuid, QUuid> reading_;
  QHash<QUuid, Owed> owed_;
  bool recoveryOwed_ = false;
  bool waitingForCheck_ = false;
  bool waitingForStore_ = false;
  bool storeRefusedThisDrain_ = false;
  QTimer storeRetry_;
  std::chrono::milliseconds retryFirst_ = storeRetryFirst;
  std::chrono::milliseconds retryLongest_ = storeRetryLongest;
  std::chrono::milliseconds retryDelay_ = storeRetryFirst;
};

} // namespace quorvane
