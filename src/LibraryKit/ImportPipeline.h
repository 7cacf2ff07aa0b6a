#pragma once

#include "LibraryKit/ImportReason.h"
#include "LibraryKit/LateWrites.h"
#include "LibraryKit/LibraryStore.h"
#include "LibraryKit/VisibleLibraryFolder.h"
#include "PersistenceKit/JobRepository.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "PersistenceKit/WriteQueue.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvane {

// Turns one file that appeared on disk into one library item: waits until it is completely
// written, checks that it is a readable image or movie, hashes it, stops at duplicates, copies it
// into the managed library with verification, makes its thumbnail and (for images) its
// difference hash, creates the item with its OCR job, and files the original into the visible
// folder when the settings ask for it.
//
// Lives on the main thread; file work runs on a low-priority thread pool and every record is
// touched on the main thread, never waiting there for a store another program holds (its
// writes wait their turn from the event loop, for as long as it takes). Several imports may be in
// flight at once: their waits and file work overlap, and their items are created in the order
// process() was called (an import whose files are ready waits for the earlier ones to be created or
// to end).
class ImportPipeline : public QObject {
  Q_OBJECT
public:
  struct SourceHint {
    std::optional<QString> appName;
    std::optional<QString> bundleID;
    bool operator==(const SourceHint &) const = default;
  };

  struct Outcome {
    enum class Kind { imported, duplicate, skipped, failed };
    Kind kind = Kind::failed;
    QUuid id;            // imported: the new item; duplicate: the existing item
    ImportReason reason; // skipped and failed; alreadyImported for such a duplicate

    static Outcome imported(const QUuid &id) { return {Kind::imported, id, {}}; }
    static Outcome duplicate(const QUuid &existingID) { return {Kind::duplicate, existingID, {}}; }
    // The file is the one the item was made from, offered again (after a stop in the middle
    // of its import, or the rest of it joined back): not a second capture of the same content.
    static Outcome alreadyImported(const QUuid &id) {
      return {Kind::duplicate, id, {ImportReason::Kind::alreadyImported}};
    }
    bool isAlreadyImported() const {
      return kind == Kind::duplicate && reason.kind == ImportReason::Kind::alreadyImported;
    }
    static Outcome skipped(ImportReason reason) { return {Kind::skipped, {}, std::move(reason)}; }
    static Outcome failed(ImportReason reason) { return {Kind::failed, {}, std::move(reason)}; }

    bool operator==(const Outcome &) const = default;
  };

  // What waiting for a finished file can end in. The wait itself lives with the capture layer,
  // which sits above this module, so whoever builds the pipeline hands it in.
  enum class Stability { stable, vanished, timedOut };
  using StableWait =
      std::function<QFuture<Stability>(const QString &path, std::chrono::milliseconds pollInterval,
                                       double minimumAge, std::chrono::milliseconds timeout)>;

  struct StabilityTiming {
    std::chrono::milliseconds pollInterval{300};
    double minimumAge = 0.5; // seconds
    std::chrono::milliseconds timeout{15000};
    // How long a new item's file is watched for a writer that was not done (LateWrites).
    std::chrono::milliseconds lateWriteWindow = LateWrites::defaultWindow;
  };

  static constexpr int thumbnailPixelSize = 512;
  static constexpr std::int64_t ocrAttempts = 3;

  // Touches no file. Without a visible folder, originals are never filed (derived images).
  ImportPipeline(LibraryStore library, PersistenceStack &stack,
                 std::optional<VisibleLibraryFolder> visibleFolder, StableWait waitUntilStable,
                 QObject *parent = nullptr);
  ~ImportPipeline() override;

  // Imports the file at `path`. Call on the main thread; the future finishes there, always
  // with an outcome (never an exception).
  QFuture<Outcome> process(const QString &path,
                           const std::optional<SourceHint> &source = std::nullopt) noexcept;

  // Makes item `itemID` again from its original at `path`, which changed after the item was
  // made (a writer that went on once the file had been filed): hash, library copy, thumbnail,
  // size and a new text reading; the item keeps its id, dates and everything the user gave it.
  // imported(itemID) when redone; alreadyImported when the file holds the item's content;
  // duplicate when another item holds it (the item is left as it is); skipped and failed as
  // for process(). An item already being made again is not made again twice at once: its
  // running redo's outcome is returned. Call on the main thread.
  QFuture<Outcome> redo(const QUuid &itemID, const QString &path) noexcept;

  // Imports whose file is complete and not yet answered: their file work is under way or their
  // item waits for its turn. Files still being written do not count.
  int working() const { return working_; }

  // No copy into the library begins before `ready` finishes (a clean-up of the library's files
  // that takes any file it finds unrecorded for a stray). The waits, checks and hashing go on.
  void holdCopiesUntil(QFuture<void> ready) { copiesHeld_ = std::move(ready); }

  // For tests: how the pipeline's writes wait for a busy store.
  void setWriteTiming(const WriteQueue::Timing &timing) { writes_.setTiming(timing); }

  // For tests and benchmarks: shorter stability waits, another pool for the file work.
  void setStabilityTiming(const StabilityTiming &timing) {
    timing_ = timing;
    lateWrites_.setWindow(timing.lateWriteWindow);
  }
  QThreadPool *workPool() { return &pool_; }

  // "<base> — <capture date>" where the base is the source application's name, else
  // "Screen Recording" for a movie and "Screenshot" for an image.
  static QString defaultTitle(const ScreenshotItem &item);

signals:
  // working() came down to 0.
  void idle();
  // Item `id` was made again from its file, which its writer went on with after the import.
  void remade(const QUuid &id);

private:
  struct Run;
  using RunPtr = std::shared_ptr<Run>;

  QFuture<Outcome> start(const RunPtr &run, const QString &path);
  void afterWait(const RunPtr &run, Stability stability);
  void afterInspect(const RunPtr &run);
  void afterHash(const RunPtr &run, const QString &hash);
  void copyInAs(const RunPtr &run, const std::optional<QDateTime> &captureDate);
  void copyIn(const RunPtr &run);
  void afterFiles(const RunPtr &run, std::optional<qint64> perceptualHash);
  void afterRedoHash(const RunPtr &run);
  void afterRedoFiles(const RunPtr &run, std::optional<qint64> perceptualHash);
  bool changedSinceHashed(const RunPtr &run) const;
  void dropChanged(const RunPtr &run);
  void createReadyInOrder();
  // Files the original when the settings ask for it; where it lies afterwards.
  QString fileOriginal(const RunPtr &run, const QUuid &itemID);
  void joinLateRest(const RunPtr &run, const LateWrites::Filed &filed);
  void remakeLate(const QUuid &id, const QString &path);
  void finish(const RunPtr &run, const Outcome &outcome);
  void store(const RunPtr &run, WriteQueue::Write write,
             std::function<void(std::exception_ptr)> then);

  template <typename T, typename F> void await(const RunPtr &run, QFuture<T> future, F &&step);

  LibraryStore library_;
  PersistenceStack &stack_;
  ScreenshotRepository screenshots_;
  JobRepository jobs_;
  SettingsRepository settings_;
  // The pipeline's writes, in order, none of them waiting on the main thread for a store
  // another program holds; what waits at the end is dropped with its import.
  WriteQueue writes_;
  std::optional<VisibleLibraryFolder> visibleFolder_;
  StableWait waitUntilStable_;
  StabilityTiming timing_;
  QFuture<void> copiesHeld_ = QtFuture::makeReadyFuture();
  QThreadPool pool_;
  std::vector<std::shared_ptr<void>> steps_; // awaited steps, each holding its run
  std::vector<std::weak_ptr<Run>> pending_;  // imports under way, for the destructor
  std::deque<RunPtr> creationOrder_;         // unfinished imports, in the order they began
  bool creating_ = false;
  int working_ = 0;
  LateWrites lateWrites_;
  QHash<QUuid, bool> remaking_;            // items being made again late: whether to go again after
  QHash<QUuid, QFuture<Outcome>> redoing_; // items being made again
};

} // namespace quorvane
