#include "QuorvaneApp/services/ImportCoordinator.h"
#include "CaptureKit/PipelineStableWait.h"
#include "QuorvaneApp/services/PreferenceKeys.h"
#include "QuorvaneApp/services/WriteAccess.h"

#include "CaptureKit/FolderWatcher.h"
#include "CaptureKit/ScreenshotHeuristics.h"
#include "CaptureKit/StableFileDetector.h"
#include "LibraryKit/FileSystemError.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPromise>
#include <QSet>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvane {

namespace {

QString productName() {
  return BrandConfig::productName;
}

QString cleanPath(const QString &path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString lastComponent(const QString &path) {
  const QString clean = QDir::cleanPath(path);
  const QString name = QFileInfo(clean).fileName();
  return name.isEmpty() ? clean : name;
}

// A failure, or a file that never finished writing, may go away by itself: try it again.
bool isPassing(const ImportPipeline::Outcome &outcome) {
  using Kind = ImportPipeline::Outcome::Kind;
  return outcome.kind == Kind::failed ||
         (outcome.kind == Kind::skipped && outcome.reason == ImportPipeline::timedOutReason);
}

// The file's import is over: it is an item, it was one already, or there is nothing to import.
bool hasEnded(const QString &path, const ImportPipeline::Outcome &outcome) {
  using Kind = ImportPipeline::Outcome::Kind;
  if (outcome.kind == Kind::imported || outcome.kind == Kind::duplicate)
    return true;
  if (outcome.kind == Kind::skipped && outcome.reason == ImportPipeline::vanishedReason)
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

QDateTime storedLastScan() {
  const QVariant value = QSettings().value(PreferenceKeys::screenshotDirectoryLastScan);
  const QDateTime date = value.toDateTime();
  return value.isValid() && date.isValid() ? date : QDateTime();
}

void storeLastScan(const QDateTime &date) {
  QSettings settings;
  settings.setValue(PreferenceKeys::screenshotDirectoryLastScan, date);
  settings.sync(); // a kill must not take an older marker's place
}

} // namespace

struct ImportCoordinator::ExistingImport {
  QSet<QString> waiting; // not handled once yet
  QPromise<void> promise;
};

struct ImportCoordinator::Watch {
  std::unique_ptr<FolderWatcher> watcher;
  Source source;
  bool cancelled = false;
};

QString ImportCoordinator::Source::key() const {
  if (previous)
    return QStringLiteral("previous-screenshots");
  return folderID ? folderID->toString(QUuid::WithoutBraces) : QStringLiteral("screenshots");
}

ImportCoordinator::ImportCoordinator(PersistenceStack &stack, QObject *parent)
    : ImportCoordinator(stack, Options(), parent) {}

ImportCoordinator::ImportCoordinator(PersistenceStack &stack, Options options, QObject *parent)
    : QObject(parent), stack_(stack),
      visibleFolder_(options.visibleFolderRoot ? *options.visibleFolderRoot
                                               : VisibleLibraryFolder::defaultRoot()),
      location_(options.screenshotLocation ? std::move(options.screenshotLocation)
                                           : std::make_shared<ScreenshotLocation>()),
      frontmostApp_(options.frontmostApp
                        ? std::move(options.frontmostApp)
                        : std::shared_ptr<FrontmostAppProvider>(makeFrontmostAppProvider())),
      destination_(options.destination ? std::move(*options.destination) : ScreenshotDestination()),
      askRedirect_(std::move(options.askRedirect)), chooseFolder_(std::move(options.chooseFolder)),
      rescanInterval_(options.rescanInterval) {
  // Throws when the managed root cannot be made; nothing below happens then.
  libraryRoot_ = options.libraryRoot ? *options.libraryRoot : LibraryStore::defaultRoot();
  if (options.libraryRoot && !QDir().mkpath(libraryRoot_))
    throw FileSystemError(QStringLiteral("create the folder"), libraryRoot_,
                          QStringLiteral("it could not be created"));

  pipeline_ = std::make_unique<ImportPipeline>(LibraryStore(libraryRoot_), stack_, visibleFolder_,
                                               options.stableWait ? std::move(options.stableWait)
                                                                  : capturedFileWait());
  if (options.stabilityTiming)
    pipeline_->setStabilityTiming(*options.stabilityTiming);
  settingsRepo_ = std::make_unique<SettingsRepository>(stack_);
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
                                           .arg(QFileInfo(path).fileName(), it->reason);
  });
  writeTimer_.setSingleShot(true);
  writeTimer_.setInterval(options.queueWriteDelay);
  connect(&writeTimer_, &QTimer::timeout, this, &ImportCoordinator::writeQueueNow);
  loadQueue();

  const SettingsData settings = settingsRepo_->load();
  isPaused_ = settings.capture.monitoringPaused;
  if (const auto problem = WriteAccess::problem(stack_.storePath(), libraryRoot_)) {
    // Every import would fail one by one; say it once instead.
    blockedReason_ = *problem;
    qCCritical(logCapture).noquote() << "Imports paused:" << *problem;
  }

  rescanTimer_.setInterval(rescanInterval_);

  purgeExpired(settings);
  ensureQuorvaneFolderSetup();
  startWatchingConfiguredFolders();

  if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
    activationObserver_ = connect(app, &QGuiApplication::applicationStateChanged, this,
                                  [this](Qt::ApplicationState state) {
                                    if (state == Qt::ApplicationActive)
                                      reconcileScreenshotDirectoryIfChanged();
                                  });
  }
}

ImportCoordinator::~ImportCoordinator() {
  disconnect(activationObserver_);
  writeQueueNow();
  for (const auto &watch : std::as_const(watches_)) {
    watch->cancelled = true;
    if (watch->watcher)
      watch->watcher->stop();
  }
}

// ---- start-up ----

void ImportCoordinator::purgeExpired(const SettingsData &settings) {
  ScreenshotRepository screenshots(stack_);
  // The purge reports the originals; the thumbnails of the same items go too.
  QHash<QString, std::optional<QString>> thumbnails;
  try {
    for (const ScreenshotItem &item : screenshots.fetchRecentlyDeleted())
      thumbnails.insert(item.managedRelPath, item.thumbnailRelPath);
  } catch (const std::exception &) {
  }
  const ScreenshotRepository::PurgeResult result =
      screenshots.purgeExpired(settings.storage.recentlyDeletedDays, QDateTime::currentDateTime());
  if (result.error)
    qCWarning(logCapture) << "Retention purge stopped:" << result.error->message();
  // Only records whose deletion was committed lose their files.
  const LibraryStore library(libraryRoot_);
  for (const QString &path : result.removedPaths)
    library.deleteFiles(path, thumbnails.value(path));
}

void ImportCoordinator::ensureQuorvaneFolderSetup() {
  try {
    visibleFolder_.ensureExists();
  } catch (const std::exception &error) {
    qCWarning(logCapture).noquote()
        << QStringLiteral("Couldn't create %1 folder: %2").arg(productName(), error.what());
    return;
  }
  QList<WatchedFolder> active;
  try {
    active = settingsRepo_->activeWatchedFolders();
  } catch (const std::exception &) {
  }
  if (active.isEmpty()) {
    try {
      const QByteArray bookmark = FolderBookmarks::makeBookmark(visibleFolder_.rootURL);
      const WatchedFolder folder =
          settingsRepo_->addWatchedFolder(visibleFolder_.rootURL, bookmark, false);
      settingsRepo_->updateWatchedFolder(
          folder.id, [](WatchedFolder &f) { f.lastScanDate = QDateTime::currentDateTimeUtc(); });
    } catch (const std::exception &error) {
      qCWarning(logCapture).noquote()
          << QStringLiteral("Couldn't auto-watch %1 folder: %2").arg(productName(), error.what());
    }
  }
  offerScreenshotRedirectIfNeeded();
}

// ---- watching ----

void ImportCoordinator::startWatchingConfiguredFolders() {
  if (isPaused_ || !blockedReason_.isEmpty()) {
    updateStatus();
    return;
  }
  const SettingsData settings = settingsRepo_->load();
  QSet<QString> extensions;
  for (const QString &type : settings.capture.importFileTypes)
    extensions.insert(type);
  const QStringList ignore = settings.capture.ignoreFilenamePatterns;
  const QString visibleRoot = cleanPath(visibleFolder_.rootURL);

  QList<WatchedFolder> folders;
  try {
    folders = settingsRepo_->activeWatchedFolders();
  } catch (const std::exception &) {
  }
  QList<WatchedFolder> missing;
  for (const WatchedFolder &folder : std::as_const(folders)) {
    FolderBookmarks::ResolvedFolder resolved;
    try {
      resolved = FolderBookmarks::resolve(folder.bookmarkData);
      if (resolved.isStale) {
        const QByteArray renewed = FolderBookmarks::makeBookmark(resolved.url);
        try {
          settingsRepo_->updateWatchedFolder(folder.id,
                                             [&](WatchedFolder &f) { f.bookmarkData = renewed; });
        } catch (const std::exception &) {
        }
      }
    } catch (const std::exception &error) {
      qCWarning(logCapture).noquote() << QStringLiteral("Bookmark resolution failed for %1: %2")
                                             .arg(folder.displayPath, error.what());
      missing.append(folder); // listed in Settings until chosen again
      continue;
    }
    accessHolds_.append(resolved);
    const bool screenshotsOnly = cleanPath(resolved.url) != visibleRoot;
    startWatcher(resolved.url, extensions, ignore, screenshotsOnly, folder.lastScanDate,
                 Source{folder.id});
  }

  // Every folder an installed screenshot tool saves into, the current one first: redirecting
  // one tool leaves the others saving where they did.
  ScreenshotHeuristics::setToolNamePatterns(location_->toolFileNamePatterns());
  const QString screenshotFolder = location_->current();
  const QList<ScreenshotToolFolder> toolFolders = location_->toolFolders();
  std::optional<QDateTime> toolCutoff;
  for (const ScreenshotToolFolder &tool : toolFolders) {
    const QString clean = cleanPath(tool.folder);
    const bool alreadyWatched =
        std::any_of(watchedPaths_.cbegin(), watchedPaths_.cend(),
                    [&](const QString &path) { return cleanPath(path) == clean; });
    if (alreadyWatched)
      continue;
    if (!toolCutoff)
      toolCutoff = screenshotDirectoryCutoff();
    startWatcher(tool.folder, extensions, ignore, true, *toolCutoff, Source{std::nullopt});
    qCInfo(logCapture).noquote() << "Watching screenshot directory:" << tool.folder
                                 << tool.tools.join(QStringLiteral(", "));
  }
  if (previousScreenshotFolder_) {
    const QString previous = cleanPath(*previousScreenshotFolder_);
    const bool watched =
        std::any_of(watchedPaths_.cbegin(), watchedPaths_.cend(),
                    [&](const QString &path) { return cleanPath(path) == previous; });
    if (!watched)
      startWatcher(*previousScreenshotFolder_, extensions, ignore, true, previousScreenshotCutoff_,
                   Source{std::nullopt, true});
  }
  setScreenshotDirectoryPath(screenshotFolder);
  setWatching(!watches_.isEmpty());
  const bool missingChanged =
      missing.size() != missingFolders_.size() ||
      !std::equal(missing.cbegin(), missing.cend(), missingFolders_.cbegin(),
                  [](const WatchedFolder &a, const WatchedFolder &b) { return a.id == b.id; });
  missingFolders_ = missing;
  if (missingChanged)
    emit missingFoldersChanged();

  rescanTimer_.stop();
  QList<std::weak_ptr<Watch>> captured;
  for (const auto &watch : std::as_const(watches_))
    captured.append(watch);
  disconnect(&rescanTimer_, &QTimer::timeout, nullptr, nullptr);
  connect(&rescanTimer_, &QTimer::timeout, this, [this, captured] {
    for (const std::weak_ptr<Watch> &weak : captured)
      if (const auto watch = weak.lock())
        rescan(*watch);
    offerQueued(false);
  });
  rescanTimer_.start(rescanInterval_);
  updateStatus();
  // What was found before and is not imported yet: after a stop of any kind, or a pause.
  offerQueued(true);
}

void ImportCoordinator::startWatcher(const QString &path, const QSet<QString> &extensions,
                                     const QStringList &ignore, bool screenshotsOnly,
                                     const std::optional<QDateTime> &cutoff, const Source &source) {
  const QFileInfo info(path);
  const bool exists = info.exists() && info.isDir();
  const bool readable = info.isReadable();
  qCInfo(logCapture).noquote() << QStringLiteral("Watch start: %1 — exists=%2 readable=%3 "
                                                 "screenshotsOnly=%4")
                                      .arg(path)
                                      .arg(int(exists))
                                      .arg(int(readable))
                                      .arg(int(screenshotsOnly));
  // A screenshot folder that the tool makes at its first capture (GNOME Shell's) is watched
  // before it exists: the watcher takes it up when it appears, with the same cut-off.
  bool awaited = false;
  if (!source.folderID)
    for (const ScreenshotToolFolder &tool : location_->toolFolders())
      awaited = awaited || (tool.madeAtFirstCapture && cleanPath(tool.folder) == cleanPath(path));
  if (!exists && !awaited) {
    qCWarning(logCapture).noquote() << "Watch target does not exist:" << path;
    return;
  }
  if (!exists)
    qCInfo(logCapture).noquote() << "Screenshot folder not there yet; watching for it:" << path;
  auto watch = std::make_shared<Watch>();
  watch->source = source;
  watch->watcher = std::make_unique<FolderWatcher>(path, extensions, ignore, screenshotsOnly);
  std::weak_ptr<Watch> weak = watch;
  connect(watch->watcher.get(), &FolderWatcher::fileFound, this, [this, weak](const QString &file) {
    if (auto watch = weak.lock())
      candidateFound(watch, file);
  });
  connect(watch->watcher.get(), &FolderWatcher::listed, this, [this, weak](const QDateTime &at) {
    if (auto watch = weak.lock(); watch && !watch->cancelled)
      folderListed(watch->source, at);
  });
  connect(
      watch->watcher.get(), &FolderWatcher::nameNotReadable, this, [this](const QString &shown) {
        qCCritical(logCapture).noquote()
            << QStringLiteral("Can't import %1: its name is not valid UTF-8. Rename the file to "
                              "import it.")
                   .arg(shown);
        const QString name = QFileInfo(shown).fileName();
        if (!unreadableNames_.contains(name)) {
          unreadableNames_.append(name);
          emit countsChanged();
        }
      });
  watch->watcher->start(cutoff);
  watches_.append(watch);
  setWatchedPaths(watchedPaths_ + QStringList{path});
}

QDateTime ImportCoordinator::screenshotDirectoryCutoff() {
  const QDateTime stored = storedLastScan();
  if (stored.isValid())
    return stored;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  storeLastScan(now);
  return now;
}

void ImportCoordinator::candidateFound(const std::shared_ptr<Watch> &watch, const QString &path) {
  if (watch->cancelled)
    return;
  offer(path, watch->source.key());
}

// Queues the file (kept in the store before any scan marker can pass it) and hands it to the
// pipeline in turn.
void ImportCoordinator::offer(const QString &path, const QString &source) {
  if (!queue_.contains(path)) {
    queue_.insert(path, Queued{source, QDateTime::currentDateTimeUtc(), {}, false});
    writeQueueSoon();
  }
  if (isPaused_ || !blockedReason_.isEmpty())
    return; // offered again when watching starts
  if (inFlight_.contains(path) || runQueue_.contains(path))
    return;
  runQueue_.append(path);
  pump();
}

void ImportCoordinator::offerQueued(bool givenUpToo) {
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
    writeQueueSoon();
  }
  if (!gone.isEmpty())
    emit countsChanged();
}

void ImportCoordinator::pump() {
  // Candidates go to the pipeline at once, up to a bound: their waits overlap, their file work
  // shares the pool, and the pipeline still creates their items in this order.
  while (!runQueue_.isEmpty() && inFlight_.size() < maxCandidatesInFlight) {
    const QString path = runQueue_.takeFirst();
    inFlight_.insert(path);
    retries_->started(path);
    handleCandidate(path);
  }
}

std::optional<ImportPipeline::SourceHint> ImportCoordinator::sourceHint() const {
  ImportPipeline::SourceHint hint;
  if (frontmostApp_) {
    if (const auto app = frontmostApp_->frontmost()) {
      hint.appName = app->name;
      hint.bundleID = app->bundleIdentifier;
    }
  }
  return hint;
}

void ImportCoordinator::handleCandidate(const QString &path) {
  const QString name = QFileInfo(path).fileName();
  const bool existing = queue_.value(path).source == existingSourceKey;
  if (!existing)
    qCInfo(logCapture).noquote() << "Candidate:" << name;
  // The application in front now, before the pipeline waits for the file.
  const auto hint = existing ? std::nullopt : sourceHint();
  QPointer<ImportCoordinator> self(this);
  pipeline_->process(path, hint).then(this, [self, path](const ImportPipeline::Outcome &o) {
    if (self)
      self->finishCandidate(path, o);
  });
}

void ImportCoordinator::finishCandidate(const QString &path,
                                        const ImportPipeline::Outcome &outcome) {
  using Kind = ImportPipeline::Outcome::Kind;
  inFlight_.remove(path);
  const QString name = QFileInfo(path).fileName();
  const auto queued = queue_.constFind(path);
  // The import of existing screenshots counts its imports and says nothing else.
  const bool existing = queued != queue_.cend() && queued->source == existingSourceKey;
  switch (outcome.kind) {
  case Kind::imported:
    ++sessionImportCount_;
    emit countsChanged();
    if (!existing) {
      setLastEvent(QStringLiteral("Imported ") + name);
      qCInfo(logCapture).noquote() << "Imported" << name;
    }
    if (onImported)
      onImported(outcome.id);
    break;
  case Kind::duplicate:
    if (existing)
      break;
    ++sessionDuplicateCount_;
    emit countsChanged();
    setLastEvent(QStringLiteral("Skipped duplicate ") + name);
    qCInfo(logCapture).noquote() << "Duplicate:" << name;
    // The new capture would otherwise seem lost: its content sits in Recently Deleted.
    if (onMessage && isInRecentlyDeleted(outcome.id))
      onMessage(inRecentlyDeletedMessage);
    break;
  case Kind::skipped:
    qCInfo(logCapture).noquote() << QStringLiteral("Skipped %1: %2").arg(name, outcome.reason);
    break;
  case Kind::failed:
    if (!existing)
      setLastEvent(QStringLiteral("Import problem: ") + outcome.reason);
    break;
  }

  if (hasEnded(path, outcome)) {
    if (queue_.remove(path))
      writeQueueSoon();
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
    writeQueueSoon();
    scheduleRetry(path, outcome);
  }
  emit countsChanged();

  for (qsizetype i = 0; i < existingRuns_.size(); ++i) {
    const std::shared_ptr<ExistingImport> run = existingRuns_.at(i);
    if (!run->waiting.remove(path) || !run->waiting.isEmpty())
      continue;
    existingRuns_.removeAt(i--);
    setLastEvent(QStringLiteral("Imported existing screenshots"));
    run->promise.finish();
  }
  emit candidateHandled(path, outcome);
  pump();
}

// A file that is not imported yet is tried again by the schedule; the first failure is logged.
// A file that is not readable media yet may still be being written and is tried again when it
// changes.
void ImportCoordinator::scheduleRetry(const QString &path, const ImportPipeline::Outcome &outcome) {
  const bool notMediaYet = outcome.kind == ImportPipeline::Outcome::Kind::skipped &&
                           outcome.reason == ImportPipeline::unreadableReason;
  QPointer<ImportCoordinator> self(this);
  const bool first = retries_->failed(
      path, isPassing(outcome) && !notMediaYet,
      [self, path] {
        if (self)
          self->offer(path, self->queue_.value(path).source);
      },
      isLackOfSpace(outcome.reason) || nearlyFull(libraryRoot_, path));
  if (first && !notMediaYet)
    qCCritical(logCapture).noquote()
        << QStringLiteral("Import failed %1: %2").arg(QFileInfo(path).fileName(), outcome.reason);
}

QStringList ImportCoordinator::notImportedNames() const {
  QStringList names = unreadableNames_;
  for (auto it = queue_.cbegin(); it != queue_.cend(); ++it)
    if (!it->reason.isEmpty())
      names.append(QFileInfo(it.key()).fileName());
  names.sort();
  return names;
}

void ImportCoordinator::retryNotImported() {
  for (auto it = queue_.begin(); it != queue_.end(); ++it)
    it->gaveUp = false;
  retries_->retryAll();
  offerQueued(true);
  rescanNow();
}

// Every candidate of the listing that began at `at` is in the queue: the folder's marker may
// move up to there, written together with the queue.
void ImportCoordinator::folderListed(const Source &source, const QDateTime &at) {
  if (source.previous)
    return; // watched for this session only
  const QString key = source.key();
  const QDateTime marker = at.addMSecs(-markerSlack.count());
  if (markers_.contains(key) && markers_.value(key) >= marker)
    return;
  markers_.insert(key, marker);
  markerFolders_.insert(key, source.folderID);
  writeQueueSoon();
}

void ImportCoordinator::loadQueue() {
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
    queued.reason = entry.value(QStringLiteral("reason")).toString();
    queue_.insert(path, queued);
  }
  if (!queue_.isEmpty())
    qCInfo(logCapture).noquote()
        << QStringLiteral("%1 files found earlier are not imported yet").arg(queue_.size());
}

void ImportCoordinator::writeQueueSoon() {
  queueDirty_ = true;
  if (!writeTimer_.isActive())
    writeTimer_.start();
}

// The queue first, then the markers it allows, so that no marker passes a file that is in
// neither the library nor the stored queue.
void ImportCoordinator::writeQueueNow() {
  writeTimer_.stop();
  const QHash<QString, QDateTime> markers = std::exchange(markers_, {});
  if (!queueDirty_ && markers.isEmpty())
    return;
  QJsonArray entries;
  for (auto it = queue_.cbegin(); it != queue_.cend(); ++it) {
    QJsonObject entry;
    entry.insert(QStringLiteral("path"), it.key());
    entry.insert(QStringLiteral("source"), it->source);
    entry.insert(QStringLiteral("found"), double(it->found.toMSecsSinceEpoch()));
    if (!it->reason.isEmpty())
      entry.insert(QStringLiteral("reason"), it->reason);
    entries.append(entry);
  }
  const QByteArray bytes = QJsonDocument(entries).toJson(QJsonDocument::Compact);
  std::optional<QDateTime> screenshotMarker;
  try {
    stack_.transaction([&] {
      importState_->saveQueue(bytes);
      for (auto it = markers.cbegin(); it != markers.cend(); ++it) {
        const std::optional<QUuid> folder = markerFolders_.value(it.key());
        if (!folder) {
          screenshotMarker = it.value();
          continue;
        }
        // Never back: an earlier marker stood for listings that were all recorded too.
        settingsRepo_->updateWatchedFolder(*folder, [&](WatchedFolder &f) {
          if (!f.lastScanDate || *f.lastScanDate < it.value())
            f.lastScanDate = it.value();
        });
      }
    });
    queueDirty_ = false;
  } catch (const std::exception &error) {
    // Tried again with the next change; the markers stay where they were meanwhile.
    qCWarning(logCapture).noquote() << "Import queue not saved:" << error.what();
    return;
  }
  if (screenshotMarker && !(storedLastScan().isValid() && storedLastScan() >= *screenshotMarker))
    storeLastScan(*screenshotMarker);
}

bool ImportCoordinator::isInRecentlyDeleted(const QUuid &id) const {
  try {
    const std::optional<ScreenshotItem> item = ScreenshotRepository(stack_).find(id);
    return item && item->deletedDate.has_value();
  } catch (const std::exception &) {
    return false;
  }
}

std::optional<QDateTime> ImportCoordinator::creationTime(const QString &path) {
  const QFileInfo info(path);
  if (!info.exists())
    return std::nullopt;
  QDateTime created = info.birthTime();
  if (!created.isValid())
    created = info.lastModified();
  if (!created.isValid())
    return std::nullopt;
  return created.toUTC();
}

void ImportCoordinator::rescan(Watch &watch) {
  if (!watch.watcher || watch.cancelled)
    return;
  watch.watcher->rescan();
}

void ImportCoordinator::rescanNow() {
  for (const auto &watch : std::as_const(watches_))
    rescan(*watch);
  if (!watches_.isEmpty())
    offerQueued(false);
}

void ImportCoordinator::stopWatching() {
  runQueue_.clear(); // still queued in the store; offered when watching starts again
  for (const auto &watch : std::as_const(watches_)) {
    watch->cancelled = true;
    if (watch->watcher) {
      watch->watcher->stop();
      watch->watcher.release()->deleteLater(); // may be inside one of its own signals
    }
  }
  watches_.clear();
  retries_->clear();
  for (const FolderBookmarks::ResolvedFolder &hold : std::as_const(accessHolds_))
    hold.stopAccessing();
  accessHolds_.clear();
  rescanTimer_.stop();
  setWatching(false);
  setWatchedPaths({});
  setScreenshotDirectoryPath(std::nullopt);
}

void ImportCoordinator::restartWatching() {
  stopWatching();
  startWatchingConfiguredFolders();
}

void ImportCoordinator::setPaused(bool paused) {
  const bool changed = paused != isPaused_;
  isPaused_ = paused;
  if (changed)
    emit isPausedChanged();
  SettingsData settings = settingsRepo_->load();
  settings.capture.monitoringPaused = paused;
  try {
    settingsRepo_->save(settings);
  } catch (const std::exception &) {
    // The switch still applies until the next launch.
  }
  if (paused) {
    stopWatching();
    updateStatus();
  } else {
    restartWatching();
  }
}

void ImportCoordinator::updateStatus() {
  MonitoringStatus status = MonitoringStatus::noFolder();
  if (!blockedReason_.isEmpty())
    status = MonitoringStatus::blocked(blockedReason_);
  else if (isPaused_)
    status = MonitoringStatus::paused();
  else if (const auto missing = location_->configuredButMissingPath())
    status = MonitoringStatus::folderMissing(lastComponent(*missing));
  else if (isWatching_)
    status = MonitoringStatus::active();
  if (!(status == monitoringStatus_)) {
    monitoringStatus_ = status;
    emit monitoringStatusChanged();
  }
}

QString ImportCoordinator::monitoringStatusName() const {
  switch (monitoringStatus_.kind) {
  case MonitoringStatus::Kind::folderMissing:
    return QStringLiteral("folderMissing");
  case MonitoringStatus::Kind::active:
    return QStringLiteral("active");
  case MonitoringStatus::Kind::paused:
    return QStringLiteral("paused");
  case MonitoringStatus::Kind::noFolder:
    break;
  }
  return QStringLiteral("noFolder");
}

void ImportCoordinator::reconcileScreenshotDirectoryIfChanged() {
  if (isPaused_)
    return;
  const QString current = cleanPath(location_->current());
  if (screenshotDirectoryPath_ && cleanPath(*screenshotDirectoryPath_) == current) {
    updateStatus();
    return;
  }
  qCInfo(logCapture).noquote()
      << QStringLiteral("Screenshot location changed → %1; restarting watch").arg(current);
  if (screenshotDirectoryPath_ && cleanPath(*screenshotDirectoryPath_) != current) {
    previousScreenshotFolder_ = *screenshotDirectoryPath_;
    previousScreenshotCutoff_ = storedLastScan();
    if (!previousScreenshotCutoff_.isValid())
      previousScreenshotCutoff_ = QDateTime::currentDateTimeUtc();
    rememberFormerScreenshotFolder(*previousScreenshotFolder_, previousScreenshotCutoff_);
  } else if (previousScreenshotFolder_ && cleanPath(*previousScreenshotFolder_) == current) {
    previousScreenshotFolder_.reset(); // back where it was
  }
  storeLastScan(QDateTime::currentDateTimeUtc());
  restartWatching();
}

// ---- adding folders ----

ImportCoordinator::FolderRequest
ImportCoordinator::chooseFolderRequest(const QString &initialDirectory) {
  return {initialDirectory,
          QStringLiteral("Choose the folder where your screenshot tool saves your screenshots. ") +
              productName() +
              QStringLiteral(" watches it and imports new screenshots automatically."),
          QStringLiteral("Watch This Folder")};
}

ImportCoordinator::FolderRequest
ImportCoordinator::authorizeFolderRequest(const QString &initialDirectory) {
  return {initialDirectory,
          QStringLiteral("Give ") + productName() +
              QStringLiteral(
                  " access to your screenshot folder so new screenshots import automatically."),
          QStringLiteral("Grant Access")};
}

void ImportCoordinator::chooseFolderInteractively() {
  askForFolder(chooseFolderRequest(location_->current()));
}

void ImportCoordinator::authorizeScreenshotFolder() {
  askForFolder(authorizeFolderRequest(location_->current()));
}

void ImportCoordinator::askForFolder(const FolderRequest &request) {
  if (!chooseFolder_)
    return;
  chooseFolder_(request).then(this, [this](const std::optional<QString> &chosen) {
    if (chosen && !chosen->isEmpty())
      addWatchedFolder(*chosen);
  });
}

void ImportCoordinator::rememberFormerScreenshotFolder(const QString &folder,
                                                       const QDateTime &cutoff) {
  QSettings defaults;
  QVariantMap former = defaults.value(PreferenceKeys::formerScreenshotFolders).toMap();
  const QString key = cleanPath(folder);
  // The earliest cut-off: what arrived since the folder was first left is still there.
  if (const QDateTime known = former.value(key).toDateTime(); !known.isValid() || cutoff < known)
    former.insert(key, cutoff);
  defaults.setValue(PreferenceKeys::formerScreenshotFolders, former);
}

std::optional<QDateTime> ImportCoordinator::screenshotFolderCutoff(const QString &folder) const {
  const QString clean = cleanPath(folder);
  // Watched as a screenshot folder now: from its marker, so nothing found there is passed over.
  const bool isToolFolder =
      std::any_of(watches_.cbegin(), watches_.cend(), [&](const std::shared_ptr<Watch> &watch) {
        return !watch->source.folderID && watch->watcher &&
               cleanPath(watch->watcher->directory()) == clean;
      });
  if (isToolFolder) {
    const QDateTime marker = storedLastScan();
    if (marker.isValid())
      return marker;
  }
  const QDateTime former =
      QSettings().value(PreferenceKeys::formerScreenshotFolders).toMap().value(clean).toDateTime();
  if (former.isValid())
    return former;
  return std::nullopt;
}

void ImportCoordinator::addWatchedFolder(const QString &path) {
  try {
    const QByteArray bookmark = FolderBookmarks::makeBookmark(path);
    const WatchedFolder folder = settingsRepo_->addWatchedFolder(path, bookmark, false);
    // Files already there are not imported, unless the folder was a screenshot folder: then
    // what arrived since it was last watched is.
    const QDateTime cutoff = screenshotFolderCutoff(path).value_or(QDateTime::currentDateTimeUtc());
    settingsRepo_->updateWatchedFolder(folder.id,
                                       [&cutoff](WatchedFolder &f) { f.lastScanDate = cutoff; });
  } catch (const std::exception &error) {
    qCWarning(logCapture).noquote() << "Failed to add watched folder:" << error.what();
    setLastEvent(QStringLiteral("Couldn't watch that folder"));
    return;
  }
  restartWatching();
  setLastEvent(QStringLiteral("Watching ") + lastComponent(path));
}

QStringList ImportCoordinator::missingFolderPaths() const {
  QStringList paths;
  for (const WatchedFolder &folder : missingFolders_)
    paths.append(folder.displayPath);
  return paths;
}

void ImportCoordinator::chooseMissingFolderAgain(int index) {
  if (!chooseFolder_ || index < 0 || index >= missingFolders_.size())
    return;
  const WatchedFolder folder = missingFolders_.at(index);
  // Start the search where it was; the nearest folder that still exists.
  QDir start(QFileInfo(folder.displayPath).absolutePath());
  while (!start.exists() && start.cdUp()) {
  }
  chooseFolder_(chooseFolderRequest(start.exists() ? start.absolutePath() : QDir::homePath()))
      .then(this, [this, id = folder.id](const std::optional<QString> &chosen) {
        if (!chosen || chosen->isEmpty())
          return;
        try {
          const QByteArray bookmark = FolderBookmarks::makeBookmark(*chosen);
          settingsRepo_->updateWatchedFolder(id, [&](WatchedFolder &f) {
            f.bookmarkData = bookmark;
            f.displayPath = *chosen;
          });
        } catch (const std::exception &error) {
          qCWarning(logCapture).noquote() << "Failed to watch the chosen folder:" << error.what();
          setLastEvent(QStringLiteral("Couldn't watch that folder"));
          return;
        }
        restartWatching();
        setLastEvent(QStringLiteral("Watching ") + lastComponent(*chosen));
      });
}

QList<bool> ImportCoordinator::watcherScreenshotsOnly() const {
  QList<bool> result;
  for (const auto &watch : watches_)
    result.append(watch->watcher && watch->watcher->screenshotsOnly());
  return result;
}

// ---- screenshot destination ----

ImportCoordinator::RedirectOffer ImportCoordinator::redirectOffer(const QString &toolName,
                                                                  const QString &currentFolder) {
  const QString product = productName();
  return {QStringLiteral("Save screenshots into your ") + product + QStringLiteral(" folder?"),
          toolName + QStringLiteral(" currently saves screenshots to ") + currentFolder +
              QStringLiteral(". ") + product + QStringLiteral(" can move that to the ") + product +
              QStringLiteral(" folder on your Desktop, so screenshots stay in one organized "
                             "place. You can change this back anytime in ") +
              toolName + QStringLiteral("'s settings."),
          QStringLiteral("Save Them in ") + product, QStringLiteral("Not Now")};
}

bool ImportCoordinator::screenshotDestinationIsQuorvaneFolder() const {
  return cleanPath(location_->current()) == cleanPath(visibleFolder_.rootURL);
}

bool ImportCoordinator::canRedirectScreenshotDestination() const {
  return destination_.canRedirect();
}

QStringList ImportCoordinator::toolsSavingIntoQuorvaneFolder() const {
  return location_->toolsSavingInto(visibleFolder_.rootURL);
}

QStringList ImportCoordinator::redirectableToolsElsewhere() const {
  const QStringList saving = toolsSavingIntoQuorvaneFolder();
  QStringList names;
  for (const ScreenshotDestination::Tool tool : destination_.redirectableTools())
    if (!saving.contains(ScreenshotDestination::toolName(tool)))
      names.append(ScreenshotDestination::toolName(tool));
  return names;
}

QStringList ImportCoordinator::otherScreenshotFolders() const {
  const QString visible = cleanPath(visibleFolder_.rootURL);
  QStringList folders;
  for (const ScreenshotToolFolder &tool : location_->toolFolders())
    if (cleanPath(tool.folder) != visible && !tool.tools.isEmpty())
      folders.append(tool.folder);
  return folders;
}

bool ImportCoordinator::movesOriginalsIntoQuorvaneFolder() const {
  return settingsRepo_->load().capture.originalFileBehavior ==
         OriginalFileBehavior::fileIntoQuorvaneFolder;
}

QStringList ImportCoordinator::toolsSavingInto(const QString &folder) const {
  return location_->toolsSavingInto(folder);
}

void ImportCoordinator::offerScreenshotRedirectIfNeeded() {
  QSettings defaults;
  if (!defaults.value(PreferenceKeys::onboardingCompleted, false).toBool())
    return;
  if (defaults.value(PreferenceKeys::offeredScreenshotRedirect, false).toBool())
    return;
  // Only where the desktop's tool has a setting, and only with someone to ask.
  const auto tool = destination_.redirectableTool();
  if (!tool || !askRedirect_)
    return;
  defaults.setValue(PreferenceKeys::offeredScreenshotRedirect,
                    true); // asked at most once, whatever the answer
  if (screenshotDestinationIsQuorvaneFolder() || redirectableToolsElsewhere().isEmpty())
    return;
  const RedirectOffer offer =
      redirectOffer(ScreenshotDestination::toolName(*tool), lastComponent(location_->current()));
  // After start-up has returned.
  QMetaObject::invokeMethod(
      this,
      [this, offer] {
        askRedirect_(offer).then(this, [this](bool accepted) {
          if (accepted)
            setSystemScreenshotDestination(visibleFolder_.rootURL);
        });
      },
      Qt::QueuedConnection);
}

QFuture<bool> ImportCoordinator::redirectScreenshotDestinationToQuorvaneFolder() {
  QSettings().setValue(PreferenceKeys::offeredScreenshotRedirect, true);
  return setSystemScreenshotDestination(visibleFolder_.rootURL);
}

QFuture<bool> ImportCoordinator::setSystemScreenshotDestination(const QString &folder) {
  // The tool's settings file is written and read back off the main thread.
  const ScreenshotDestination destination = destination_;
  return QtConcurrent::run([destination, folder] { return destination.redirect(folder); })
      .then(this, [this, folder](const std::optional<QString> &failure) {
        if (failure) {
          qCWarning(logCapture).noquote() << "Screenshot destination not changed:" << *failure;
          setLastEvent(QStringLiteral("Couldn't change where screenshots are saved: ") + *failure);
          return false;
        }
        setLastEvent(QStringLiteral("Screenshots now save into ") + productName());
        qCInfo(logCapture).noquote() << "Screenshot destination set to" << folder;
        return true;
      });
}

QFuture<void> ImportCoordinator::importExistingScreenshots(int limit) {
  if (watches_.isEmpty() || limit <= 0)
    return QtFuture::makeReadyFuture();
  // Every watched folder, the screenshot folder among them, judged as its watcher judges a new
  // file there. A new library's own folder is empty: what the user already has is elsewhere.
  struct Folder {
    QString path;
    QSet<QString> extensions;
    QStringList ignore;
    bool screenshotsOnly = false;
  };
  QList<Folder> folders;
  for (const auto &watch : std::as_const(watches_))
    if (const FolderWatcher *w = watch->watcher.get())
      folders.append(
          {w->directory(), w->allowedExtensions(), w->ignorePatterns(), w->screenshotsOnly()});

  auto run = std::make_shared<ExistingImport>();
  run->promise.start();
  QFuture<void> done = run->promise.future();
  // Listing and judging read every file's header: off the main thread.
  const QFuture<QStringList> listed = QtConcurrent::run([folders, limit] {
    struct Found {
      QString path;
      QDateTime created;
    };
    QList<Found> found;
    QSet<QString> seen;
    for (const Folder &folder : folders) {
      const QFileInfoList entries =
          QDir(folder.path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
      for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (seen.contains(cleanPath(path)))
          continue;
        if (!ScreenshotHeuristics::evaluate(path, folder.extensions, folder.ignore,
                                            folder.screenshotsOnly)
                 .isCandidate)
          continue;
        seen.insert(cleanPath(path));
        found.append({path, creationTime(path).value_or(QDateTime())});
      }
    }
    // Oldest first, so the library fills in the order the captures were made.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return a.created < b.created; });
    QStringList files;
    for (const Found &f : std::as_const(found)) {
      if (files.size() >= limit)
        break;
      files.append(f.path);
    }
    return files;
  });
  // A watcher rather than then(this): the coordinator may be gone before the listing ends.
  auto *watcher = new QFutureWatcher<QStringList>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run] {
    watcher->deleteLater();
    const QStringList files = watcher->future().result();
    for (const QString &path : files)
      run->waiting.insert(path);
    if (run->waiting.isEmpty()) {
      run->promise.finish();
      return;
    }
    // Every file is in the stored queue before the first is imported: a stop of any kind
    // leaves the rest to the next start.
    for (const QString &path : files)
      if (!queue_.contains(path))
        queue_.insert(path, Queued{existingSourceKey, QDateTime::currentDateTimeUtc(), {}, false});
    queueDirty_ = true;
    writeQueueNow();
    existingRuns_.append(run);
    for (const QString &path : files)
      offer(path, queue_.value(path).source);
  });
  watcher->setFuture(listed);
  return done;
}

// ---- observable setters ----

void ImportCoordinator::setLastEvent(const QString &text) {
  lastEventDescription_ = text;
  emit lastEventDescriptionChanged();
}

void ImportCoordinator::setWatchedPaths(const QStringList &paths) {
  if (paths == watchedPaths_)
    return;
  watchedPaths_ = paths;
  emit watchedPathsChanged();
}

void ImportCoordinator::setWatching(bool watching) {
  if (watching == isWatching_)
    return;
  isWatching_ = watching;
  emit isWatchingChanged();
}

void ImportCoordinator::setScreenshotDirectoryPath(const std::optional<QString> &path) {
  if (path == screenshotDirectoryPath_)
    return;
  screenshotDirectoryPath_ = path;
  emit screenshotDirectoryPathChanged();
}

} // namespace quorvane
