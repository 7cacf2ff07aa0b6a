#include "QuorvaneApp/services/ImportQueue.h"
#include "QuorvaneApp/services/PreferenceKeys.h"

#include "PersistenceKit/BusyWaitScope.h"
#include "PersistenceKit/StoreError.h"
#include "QuorvaneCore/Log.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <utility>

namespace quorvane {

namespace {

// A failure (a file that never finished writing among them) may go away by itself: try it
// again.
bool isPassing(const ImportPipeline::Outcome &outcome) {
  return outcome.kind == ImportPipeline::Outcome::Kind::failed;
}

// The file's import is over: it is an item, it was one already, or there is nothing to import.
bool hasEnded(const QString &path, const ImportPipeline::Outcome &outcome) {
  using Kind = ImportPipeline::Outcome::Kind;
  if (outcome.kind == Kind::imported || outcome.kind == Kind::duplicate)
    return true;
  if (outcome.kind == Kind::skipped && outcome.reason.kind == ImportReason::Kind::vanished)
    return true;
  return !QFileInfo::exists(path);
}

bool isLackOfSpace(const QString &reason) {
  for (const int code : {ENOSPC, EDQUOT})
    if (reason.contains(QString::fromLocal8Bit(std::strerror(code)), Qt::CaseInsensitive))
      return true;
  return reason.contains(QLatin1String("disk is full"), Qt::CaseInsensitive);
}

// Too little room left in the library for the file's copy and its preview: whatever the failure
// said, more room is what it waits for.
bool nearlyFull(const QString &libraryRoot, const QString &path) {
  constexpr qint64 margin = 1024 * 1024;
  const QStorageInfo volume(libraryRoot);
  return volume.isValid() && volume.bytesAvailable() < 2 * QFileInfo(path).size() + margin;
}

} // namespace

ImportQueue::ImportQueue(PersistenceStack &stack, SettingsRepository &settings,
                         ImportPipeline &pipeline, Options options, QObject *parent)
    : QObject(parent), stack_(stack), settings_(settings), pipeline_(pipeline),
      frontmostApp_(std::move(options.frontmostApp)), libraryRoot_(std::move(options.libraryRoot)) {
  importState_ = std::make_unique<ImportStateRepository>(stack_);
  if (!options.retryTiming.freeSpace)
    options.retryTiming.freeSpace = [root = libraryRoot_] {
      return QStorageInfo(root).bytesAvailable();
    };
  retries_ = std::make_unique<ImportRetrySchedule>(std::move(options.retryTiming));
  connect(retries_.get(), &ImportRetrySchedule::gaveUp, this, [this](const QString &path) {
    const auto it = queue_.find(path);
    if (it == queue_.end())
      return;
    it->gaveUp = true;
    qCWarning(logCapture).noquote() << QStringLiteral("Giving up on %1 for now: %2")
                                           .arg(QFileInfo(path).fileName(), it->reason.logText());
  });
  writeTimer_.setSingleShot(true);
  writeTimer_.setInterval(options.writeDelay);
  connect(&writeTimer_, &QTimer::timeout, this, &ImportQueue::writeNow);
  load();
}

ImportQueue::~ImportQueue() = default;

QDateTime ImportQueue::storedScreenshotMarker() {
  const QVariant value = QSettings().value(PreferenceKeys::screenshotDirectoryLastScan);
  const QDateTime date = value.toDateTime();
  return value.isValid() && date.isValid() ? date : QDateTime();
}

void ImportQueue::storeScreenshotMarker(const QDateTime &date) {
  QSettings settings;
  settings.setValue(PreferenceKeys::screenshotDirectoryLastScan, date);
  settings.sync(); // a kill must not take an older marker's place
}

void ImportQueue::offer(const QString &path, const QString &source) {
  if (!queue_.contains(path)) {
    queue_.insert(path, Queued{source, QDateTime::currentDateTimeUtc(), {}, false});
    writeSoon();
  }
  if (held_)
    return; // offered again when watching starts
  if (inFlight_.contains(path) || runQueue_.contains(path))
    return;
  runQueue_.append(path);
  pump();
}

void ImportQueue::offerQueued(bool givenUpToo) {
  QStringList gone;
  QList<std::pair<QString, QString>> offers; // an offer may end at once and change the queue
  for (auto it = queue_.cbegin(); it != queue_.cend(); ++it) {
    if (!QFileInfo::exists(it.key()))
      gone.append(it.key());
    else if (givenUpToo || !it->gaveUp)
      offers.append({it.key(), it->source});
  }
  for (const auto &[path, source] : std::as_const(offers))
    offer(path, source);
  for (const QString &path : std::as_const(gone)) {
    if (inFlight_.contains(path))
      continue;
    queue_.remove(path);
    retries_->settled(path);
    writeSoon();
  }
  if (!gone.isEmpty())
    emit changed();
}

void ImportQueue::record(const QStringList &paths, const QString &source) {
  for (const QString &path : paths)
    if (!queue_.contains(path))
      queue_.insert(path, Queued{source, QDateTime::currentDateTimeUtc(), {}, false});
  dirty_ = true;
  writeNow();
}

void ImportQueue::stop() {
  runQueue_.clear(); // still queued in the store; offered when watching starts again
  retries_->clear();
}

void ImportQueue::retryAll() {
  for (auto it = queue_.begin(); it != queue_.end(); ++it)
    it->gaveUp = false;
  retries_->retryAll();
  offerQueued(true);
}

void ImportQueue::pump() {
  // Candidates go to the pipeline at once, up to a bound: their waits overlap, their file work
  // shares the pool, and the pipeline still creates their items in this order.
  while (!runQueue_.isEmpty() && inFlight_.size() < maxCandidatesInFlight) {
    const QString path = runQueue_.takeFirst();
    inFlight_.insert(path);
    retries_->started(path);
    handleCandidate(path);
  }
}

std::optional<ImportPipeline::SourceHint> ImportQueue::sourceHint() const {
  ImportPipeline::SourceHint hint;
  if (frontmostApp_) {
    if (const auto app = frontmostApp_->frontmost()) {
      hint.appName = app->name;
      hint.bundleID = app->bundleIdentifier;
    }
  }
  return hint;
}

void ImportQueue::handleCandidate(const QString &path) {
  const QString name = QFileInfo(path).fileName();
  const bool existing = queue_.value(path).source == existingSourceKey;
  if (!existing)
    qCInfo(logCapture).noquote() << "Candidate:" << name;
  // The application in front now, before the pipeline waits for the file.
  const auto hint = existing ? std::nullopt : sourceHint();
  QPointer<ImportQueue> self(this);
  pipeline_.process(path, hint).then(this, [self, path](const ImportPipeline::Outcome &o) {
    if (self)
      self->finishCandidate(path, o);
  });
}

void ImportQueue::finishCandidate(const QString &path, const ImportPipeline::Outcome &outcome) {
  inFlight_.remove(path);
  const auto queued = queue_.constFind(path);
  const bool existing = queued != queue_.cend() && queued->source == existingSourceKey;
  emit candidateFinished(path, outcome, existing);

  if (hasEnded(path, outcome)) {
    if (queue_.remove(path))
      writeSoon();
    retries_->settled(path);
  } else {
    auto it = queue_.find(path);
    if (it == queue_.end())
      it = queue_.insert(path, Queued{existing ? existingSourceKey : QString(),
                                      QDateTime::currentDateTimeUtc(),
                                      {},
                                      false});
    it->reason = outcome.reason;
    it->gaveUp = false;
    writeSoon();
    scheduleRetry(path, outcome);
  }
  emit changed();
  emit candidateSettled(path, outcome);
  pump();
}

// A file that is not imported yet is tried again by the schedule; the first failure is logged.
// A file that is not readable media yet may still be being written and is tried again when it
// changes.
void ImportQueue::scheduleRetry(const QString &path, const ImportPipeline::Outcome &outcome) {
  const bool notMediaYet = outcome.kind == ImportPipeline::Outcome::Kind::skipped &&
                           outcome.reason.kind == ImportReason::Kind::unreadable;
  QPointer<ImportQueue> self(this);
  const bool first = retries_->failed(
      path, isPassing(outcome) && !notMediaYet,
      [self, path] {
        if (self)
          self->offer(path, self->queue_.value(path).source);
      },
      isLackOfSpace(outcome.reason.detail) || nearlyFull(libraryRoot_, path));
  if (first && !notMediaYet)
    qCCritical(logCapture).noquote()
        << QStringLiteral("Import failed %1: %2")
               .arg(QFileInfo(path).fileName(), outcome.reason.logText());
}

QList<NotImportedFile> ImportQueue::failures() const {
  QList<NotImportedFile> files;
  for (auto it = queue_.cbegin(); it != queue_.cend(); ++it)
    if (!it->reason.isNone())
      files.append({QFileInfo(it.key()).fileName(), it->reason});
  return files;
}

void ImportQueue::folderListed(const QString &sourceKey, const std::optional<QUuid> &folderID,
                               const QDateTime &at) {
  const QDateTime marker = at.addMSecs(-markerSlack.count());
  if (markers_.contains(sourceKey) && markers_.value(sourceKey) >= marker)
    return;
  markers_.insert(sourceKey, marker);
  markerFolders_.insert(sourceKey, folderID);
  writeSoon();
}

void ImportQueue::load() {
  const QByteArray bytes = importState_->loadQueue();
  if (bytes.isEmpty())
    return;
  const QJsonArray entries = QJsonDocument::fromJson(bytes).array();
  for (const QJsonValue &value : entries) {
    const QJsonObject entry = value.toObject();
    const QString path = entry.value(QStringLiteral("path")).toString();
    if (path.isEmpty())
      continue;
    Queued queued;
    queued.source = entry.value(QStringLiteral("source")).toString();
    queued.found = QDateTime::fromMSecsSinceEpoch(
        qint64(entry.value(QStringLiteral("found")).toDouble()), Qt::UTC);
    if (const auto kind =
            ImportReason::kindFromKey(entry.value(QStringLiteral("reasonKind")).toString()))
      queued.reason = {*kind, entry.value(QStringLiteral("reasonDetail")).toString()};
    else if (const QString legacy = entry.value(QStringLiteral("reason")).toString();
             !legacy.isEmpty())
      queued.reason = ImportReason::fromLegacyText(legacy);
    queue_.insert(path, queued);
  }
  if (!queue_.isEmpty())
    qCInfo(logCapture).noquote()
        << QStringLiteral("%1 files found earlier are not imported yet").arg(queue_.size());
}

void ImportQueue::writeSoon() {
  dirty_ = true;
  if (!writeTimer_.isActive())
    writeTimer_.start();
}

void ImportQueue::writeNow() {
  write(false);
}

void ImportQueue::writeBeforeQuit() {
  write(true);
}

// The queue first, then the markers it allows, so that no marker passes a file that is in
// neither the library nor the stored queue.
void ImportQueue::write(bool patient) {
  writeTimer_.stop();
  // It would wait on this thread for the store's whole-file check, seconds on a large library.
  if (!patient && stack_.fileCheckPending() && (dirty_ || !markers_.isEmpty())) {
    writeTimer_.start();
    return;
  }
  const QHash<QString, QDateTime> markers = std::exchange(markers_, {});
  if (!dirty_ && markers.isEmpty())
    return;
  QJsonArray entries;
  for (auto it = queue_.cbegin(); it != queue_.cend(); ++it) {
    QJsonObject entry;
    entry.insert(QStringLiteral("path"), it.key());
    entry.insert(QStringLiteral("source"), it->source);
    entry.insert(QStringLiteral("found"), double(it->found.toMSecsSinceEpoch()));
    if (!it->reason.isNone()) {
      entry.insert(QStringLiteral("reasonKind"), ImportReason::key(it->reason.kind));
      if (!it->reason.detail.isEmpty())
        entry.insert(QStringLiteral("reasonDetail"), it->reason.detail);
    }
    entries.append(entry);
  }
  const QByteArray bytes = QJsonDocument(entries).toJson(QJsonDocument::Compact);
  std::optional<QDateTime> screenshotMarker;
  try {
    // Another program holding the store does not hold up the window: the write is tried again
    // soon. Only the last one, at quit, waits as the store's other writes do.
    std::optional<BusyWaitScope> brief;
    if (!patient)
      brief.emplace(stack_, busyAttemptWait);
    stack_.transaction([&] {
      importState_->saveQueue(bytes);
      for (auto it = markers.cbegin(); it != markers.cend(); ++it) {
        const std::optional<QUuid> folder = markerFolders_.value(it.key());
        if (!folder) {
          screenshotMarker = it.value();
          continue;
        }
        // Never back: an earlier marker stood for listings that were all recorded too.
        settings_.updateWatchedFolder(*folder, [&](WatchedFolder &f) {
          if (!f.lastScanDate || *f.lastScanDate < it.value())
            f.lastScanDate = it.value();
        });
      }
    });
    dirty_ = false;
    busyLogged_ = false;
  } catch (const StoreError &error) {
    if (!error.isBusy() || patient) {
      // Tried again with the next change; the markers stay where they were meanwhile.
      qCWarning(logCapture).noquote() << "Import queue not saved:" << error.message();
      return;
    }
    // The store is held by another program: the same write, markers and all, goes again soon.
    if (!std::exchange(busyLogged_, true))
      qCInfo(logCapture).noquote()
          << "Import queue waits for the library store:" << error.message();
    for (auto it = markers.cbegin(); it != markers.cend(); ++it)
      if (!markers_.contains(it.key()) || markers_.value(it.key()) < it.value())
        markers_.insert(it.key(), it.value());
    writeTimer_.start();
    return;
  } catch (const std::exception &error) {
    qCWarning(logCapture).noquote() << "Import queue not saved:" << error.what();
    return;
  }
  if (!screenshotMarker)
    return;
  if (const QDateTime stored = storedScreenshotMarker();
      !(stored.isValid() && stored >= *screenshotMarker))
    storeScreenshotMarker(*screenshotMarker);
}

} // namespace quorvane
