#pragma once

#include "QuorvaneApp/services/ImportRetrySchedule.h"
#include "QuorvaneApp/services/NotImportedFile.h"

#include "LibraryKit/ImportPipeline.h"
#include "PersistenceKit/ImportStateRepository.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/SettingsRepository.h"
#include "Platform/FrontmostApp.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

namespace quorvane {

// The road of every file found, from the moment it is offered to its end as an item, a
// duplicate or a file that is gone. Owns the import queue kept in the store (the record
// "importQueue") and the folders' scan markers: a marker is written only together with the
// queue, after it, so that it passes no file that is in neither the library nor the stored
// queue. Hands queued files to the pipeline in order, at most maxCandidatesInFlight at once,
// with the application in front as their source; a failure is tried again by the retry
// schedule and stays queued, with its reason, until it succeeds; a file that keeps failing
// unchanged is given up (logged) and offered again by offerQueued(true) or retryAll(). While
// held (paused, or the library cannot be written) files are queued and not handed on.
// Main thread only.
class ImportQueue : public QObject {
  Q_OBJECT

public:
  // Candidates handed to the pipeline at once; a bound so that a folder of thousands does not
  // hold thousands of waits and timers.
  static constexpr int maxCandidatesInFlight = 64;
  // Changes of the import queue and the scan markers are written together, this soon.
  static constexpr std::chrono::milliseconds defaultWriteDelay{200};
  // How long a write of the queue waits for a store another program holds, before going again
  // after writeDelay.
  static constexpr std::chrono::milliseconds busyAttemptWait{25};
  // A scan marker stays this far behind the listing it stands for: the file system stamps
  // arrivals with a coarser clock than the one read here.
  static constexpr std::chrono::milliseconds markerSlack{1'000};
  // The source of files queued by the import of what the folders already hold.
  static inline const QString existingSourceKey = QStringLiteral("existing");

  struct Options {
    std::shared_ptr<FrontmostAppProvider> frontmostApp; // none: no source application
    QString libraryRoot;                                // whose free space a failure waits for
    ImportRetrySchedule::Timing retryTiming;
    std::chrono::milliseconds writeDelay = defaultWriteDelay;
  };

  // Loads what the store still queues; nothing is offered until asked. The pipeline goes
  // before the queue: the imports it cancels as it goes are awaited here.
  ImportQueue(PersistenceStack &stack, SettingsRepository &settings, ImportPipeline &pipeline,
              Options options, QObject *parent = nullptr);
  ~ImportQueue() override;

  // The screenshot folders' scan marker (a preference, "screenshotDirectoryLastScan"); invalid
  // when none was stored. Storing syncs at once: a kill must not leave an older one.
  static QDateTime storedScreenshotMarker();
  static void storeScreenshotMarker(const QDateTime &date);

  // Held: files are queued and stored, and handed to the pipeline only once released (by
  // offerQueued after watching starts again).
  void setHeld(bool held) { held_ = held; }

  // Queues the file (stored before any scan marker can pass it) and hands it to the pipeline
  // in turn.
  void offer(const QString &path, const QString &source);
  // Offers every queued file that still exists, the given-up ones only when asked; forgets
  // the ones that are gone.
  void offerQueued(bool givenUpToo);
  // Queues files from `source` that are not queued yet and stores the queue at once.
  void record(const QStringList &paths, const QString &source);
  QString sourceOf(const QString &path) const { return queue_.value(path).source; }
  // Drops what waits for the pipeline and every retry; the files stay in the stored queue.
  void stop();
  // Offers every file that is not imported yet once more, given up or not.
  void retryAll();

  // Every candidate of the listing that began at `at` is in the queue: the folder's marker
  // (none: the screenshot folders') may move up to there, written together with the queue.
  void folderListed(const QString &sourceKey, const std::optional<QUuid> &folderID,
                    const QDateTime &at);
  void writeSoon();
  // The queue first, then the markers it allows. While another program holds the store this
  // waits briefly and goes again soon; writeBeforeQuit waits as long as the store's other
  // writes do.
  void writeNow();
  void writeBeforeQuit();

  QStringList paths() const { return queue_.keys(); }
  // The queued files whose import failed, with the last failure's reason, in the order of their
  // paths.
  QList<NotImportedFile> failures() const;

signals:
  // The pipeline's answer for a file, before the queue follows it; `existing` when the file
  // came from the import of what the folders already hold.
  void candidateFinished(const QString &path, const quorvane::ImportPipeline::Outcome &outcome,
                         bool existing);
  // The files not imported yet changed.
  void changed();
  // The queue followed the answer; the next candidates go to the pipeline right after.
  void candidateSettled(const QString &path, const quorvane::ImportPipeline::Outcome &outcome);

private:
  // A file found and not yet imported; kept in the store.
  struct Queued {
    QString source; // the watch's source key, or existingSourceKey
    QDateTime found;
    ImportReason reason; // of the last failure; none before one
    bool gaveUp = false;
  };

  void load();
  void write(bool patient);
  void pump();
  void handleCandidate(const QString &path);
  void finishCandidate(const QString &path, const ImportPipeline::Outcome &outcome);
  void scheduleRetry(const QString &path, const ImportPipeline::Outcome &outcome);
  std::optional<ImportPipeline::SourceHint> sourceHint() const;

  PersistenceStack &stack_;
  SettingsRepository &settings_;
  ImportPipeline &pipeline_;
  std::shared_ptr<FrontmostAppProvider> frontmostApp_;
  QString libraryRoot_;
  std::unique_ptr<ImportStateRepository> importState_;
  std::unique_ptr<ImportRetrySchedule> retries_;
  bool held_ = false;

  QMap<QString, Queued> queue_; // by path; written to the store
  bool dirty_ = false;
  bool busyLogged_ = false;
  QHash<QString, QDateTime> markers_;                  // by source key: not yet written
  QHash<QString, std::optional<QUuid>> markerFolders_; // source key → folder record
  QTimer writeTimer_;
  QStringList runQueue_;   // waiting for the pipeline, in order
  QSet<QString> inFlight_; // in the pipeline
};

} // namespace quorvane
