#pragma once

#include "LibraryKit/LibraryStore.h"
#include "OCRKit/OCREngine.h"
#include "PersistenceKit/JobRepository.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SettingsRepository.h"

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <chrono>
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
  // off.
  void reprocess(const ScreenshotItem &item);
  // Between drains: ends the worker threads kept for the next one, and the recognisers loaded
  // on them; the next drain loads them again. Ending a thread waits for it to free its
  // recogniser, so that is done on a thread of its own: the future finishes once they are
  // freed. None (and nothing freed) during a drain.
  std::optional<QFuture<void>> releaseIdle();

  static constexpr std::int64_t maxAttempts = 3;
  // How long the release waits for the ended threads to free their recognisers.
  static constexpr std::chrono::milliseconds threadEndWait{500};
  // Images read at once: one per core, at most 4 (each loaded recogniser costs memory).
  static int defaultWorkers();
  int workers() const { return workers_; }
  // The first text line of more than 3 characters, cut to 64, or none.
  static std::optional<QString> derivedTitle(const QString &rawText);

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
  // Stores the text with the item's flags, title and status in one transaction; throws when
  // it cannot (nothing is written then).
  ScreenshotItem apply(const OCROutput &output, const QUuid &itemID);
  void endDrain();

  LibraryStore library_;
  PersistenceStack &stack_;
  ScreenshotRepository screenshots_;
  JobRepository jobs_;
  SettingsRepository settings_;
  LineRecognizer recognizer_;
  int workers_;
  // One long-lived thread: its recogniser stays loaded between drains.
  QThreadPool keptPool_;
  // The other workers: their threads, and the recognisers loaded on them, end with each drain.
  QThreadPool extraPool_;
  // Where the workers' threads are ended: each waits for its recogniser to be freed.
  QThreadPool ender_;
  bool keptBusy_ = false;
  int inFlight_ = 0;
  bool filling_ = false;
  bool stopping_ = false;
  bool heldBack_ = false;
  QStringList languages_;
  bool isDraining_ = false;
};

} // namespace quorvane
