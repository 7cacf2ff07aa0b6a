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

#include <functional>
#include <optional>

namespace quorvane {

// Works through the persistent queue of OCR jobs, oldest first, one image at a time: the
// recognition runs on a background thread, everything else (queue, records, callbacks) on the
// main thread. Owned by the service hub.
class OCRProcessor : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isDraining READ isDraining NOTIFY isDrainingChanged)
public:
  using Recognizer = std::function<OCROutput(const QString &path, const QStringList &languages)>;

  // The recogniser is OCREngine::recognize unless a test gives another.
  OCRProcessor(LibraryStore library, PersistenceStack &stack, Recognizer recognizer = {},
               QObject *parent = nullptr);
  ~OCRProcessor() override;

  // Awaited after each item's result was stored, before the next job is taken.
  std::function<QFuture<void>(const ScreenshotItem &)> onProcessed;
  // Called when a drain ends (also one that found the queue empty).
  std::function<void()> onDrainComplete;

  bool isDraining() const { return isDraining_; }

  // Starts a drain unless one is running; without force only when automatic OCR is on.
  // Returns at once; the drain runs from the event loop.
  void kick(bool force);
  // Queues an OCR job for the item (unless one is open) and drains even when automatic OCR is
  // off.
  void reprocess(const ScreenshotItem &item);

  static constexpr std::int64_t maxAttempts = 3;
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
  void nextJob();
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
  Recognizer recognizer_;
  QThreadPool pool_; // one long-lived thread: its recogniser stays loaded between images
  QStringList languages_;
  bool isDraining_ = false;
};

} // namespace quorvane
