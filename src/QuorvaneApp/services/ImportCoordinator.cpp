#include "QuorvaneApp/services/ImportCoordinator.h"
#include "CaptureKit/PipelineStableWait.h"
#include "QuorvaneApp/services/ImportPaths.h"
#include "QuorvaneApp/services/WhenFinished.h"
#include "QuorvaneApp/services/WriteAccess.h"

#include "CaptureKit/FolderBookmarks.h"
#include "CaptureKit/FolderWatcher.h"
#include "LibraryKit/FileHasher.h"
#include "LibraryKit/FileSystemError.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/Sqlite.h"
#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace quorvane {

namespace {

QString productName() {
  return BrandConfig::productName;
}

using ImportPaths::lastComponent;

// An item whose original lies in the visible folder, with the size and hash it was made from.
struct FiledOriginal {
  QUuid id;
  QString path;
  qint64 size = 0;
  QString contentHash;
};

// The file grew past what its item was made from, and what it begins with is that content: its
// writer went on. A file replaced or rewritten since is not this item's.
bool continuedSince(const FiledOriginal &original) {
  if (QFileInfo(original.path).size() <= original.size)
    return false;
  try {
    return FileHasher::sha256(original.path, original.size) == original.contentHash;
  } catch (const std::exception &) {
    return false; // unreadable now: looked at again at the next rescan
  }
}

// The items whose originals lie in the visible folder, read over a connection of the reading
// thread's own (the main connection for a store in memory).
QList<FiledOriginal> readFiledOriginals(SqliteDatabase &db, const QString &visibleRoot) {
  QList<FiledOriginal> filed;
  SqliteStatement rows =
      db.prepare(QStringLiteral("SELECT id, originalSourcePath, fileSize, contentHash FROM "
                                "ScreenshotItem WHERE deletedDate IS NULL"
                                " AND substr(originalSourcePath, 1, length(?1)) = ?1"));
  rows.bind(1, QDir::cleanPath(visibleRoot) + QLatin1Char('/'));
  while (rows.step())
    filed.append({rows.get<QUuid>(0), rows.text(1), rows.int64(2), rows.text(3)});
  return filed;
}

// The ones among them whose writer went on after filing, or none when they cannot be read.
std::optional<QList<FiledOriginal>> continuedOriginals(std::optional<QList<FiledOriginal>> filed,
                                                       const QString &storePath,
                                                       const QString &visibleRoot) {
  try {
    if (!filed) {
      SqliteDatabase db = PersistenceStack::openReader(storePath);
      filed = readFiledOriginals(db, visibleRoot);
    }
  } catch (const std::exception &error) {
    qCWarning(logCapture).noquote() << "Couldn't read the filed originals:" << error.what();
    return std::nullopt;
  }
  QList<FiledOriginal> found;
  for (const FiledOriginal &original : std::as_const(*filed))
    if (continuedSince(original))
      found.append(original);
  return found;
}

} // namespace

ImportCoordinator::ImportCoordinator(PersistenceStack &stack, QObject *parent)
    : ImportCoordinator(stack, Options(), parent) {}

ImportCoordinator::ImportCoordinator(PersistenceStack &stack, Options options, QObject *parent)
    : QObject(parent), stack_(stack),
      visibleFolder_(options.visibleFolderRoot ? *options.visibleFolderRoot
                                               : VisibleLibraryFolder::defaultRoot()),
      location_(options.screenshotLocation ? std::move(options.screenshotLocation)
                                           : std::make_shared<ScreenshotLocation>()),
      chooseFolder_(std::move(options.chooseFolder)) {
  // Throws when the managed root cannot be made; nothing below happens then.
  libraryRoot_ = options.libraryRoot ? *options.libraryRoot : LibraryStore::defaultRoot();
  if (options.libraryRoot && !QDir().mkpath(libraryRoot_))
    throw FileSystemError(FileSystemError::Action::createFolder, libraryRoot_,
                          FileSystemError::folderNotMade());

  pipeline_ = std::make_unique<ImportPipeline>(LibraryStore(libraryRoot_), stack_, visibleFolder_,
                                               options.stableWait ? std::move(options.stableWait)
                                                                  : capturedFileWait());
  if (options.stabilityTiming)
    pipeline_->setStabilityTiming(*options.stabilityTiming);
  settingsRepo_ = std::make_unique<SettingsRepository>(stack_);
  queue_ = std::make_unique<ImportQueue>(
      stack_, *settingsRepo_, *pipeline_,
      ImportQueue::Options{options.frontmostApp
                               ? std::move(options.frontmostApp)
                               : std::shared_ptr<FrontmostAppProvider>(makeFrontmostAppProvider()),
                           libraryRoot_, std::move(options.retryTiming), options.queueWriteDelay});
  connect(queue_.get(), &ImportQueue::candidateFinished, this, &ImportCoordinator::reportOutcome);
  connect(queue_.get(), &ImportQueue::changed, this, &ImportCoordinator::countsChanged);
  connect(queue_.get(), &ImportQueue::candidateSettled, this,
          [this](const QString &path, const ImportPipeline::Outcome &outcome) {
            existing_->handled(path);
            emit candidateHandled(path, outcome);
          });
  connect(pipeline_.get(), &ImportPipeline::idle, this, &ImportCoordinator::importsSettled);
  // An item made again from the rest of its file: indexed and read again like a new one.
  connect(pipeline_.get(), &ImportPipeline::remade, this, [this](const QUuid &id) {
    if (onImported)
      onImported(id);
  });
  checkPool_.setMaxThreadCount(1);

  folders_ = std::make_unique<FolderWatching>(*settingsRepo_, location_, visibleFolder_.rootURL,
                                              options.rescanInterval);
  connect(folders_.get(), &FolderWatching::fileFound, queue_.get(), &ImportQueue::offer);
  connect(folders_.get(), &FolderWatching::listed, queue_.get(), &ImportQueue::folderListed);
  connect(folders_.get(), &FolderWatching::rescanned, queue_.get(), [this] {
    queue_->offerQueued(false);
    checkFiledOriginals();
  });
  connect(folders_.get(), &FolderWatching::refusedChanged, this, &ImportCoordinator::countsChanged);
  connect(folders_.get(), &FolderWatching::watchedPathsChanged, this,
          &ImportCoordinator::watchedPathsChanged);
  connect(folders_.get(), &FolderWatching::isWatchingChanged, this,
          &ImportCoordinator::isWatchingChanged);
  connect(folders_.get(), &FolderWatching::screenshotDirectoryPathChanged, this,
          &ImportCoordinator::screenshotDirectoryPathChanged);
  connect(folders_.get(), &FolderWatching::missingFoldersChanged, this,
          &ImportCoordinator::missingFoldersChanged);

  redirect_ = std::make_unique<ScreenshotRedirect>(
      location_, options.destination ? std::move(*options.destination) : ScreenshotDestination(),
      visibleFolder_.rootURL, std::move(options.askRedirect));
  connect(redirect_.get(), &ScreenshotRedirect::event, this, &ImportCoordinator::setLastEvent);

  existing_ = std::make_unique<ExistingScreenshotImport>(*folders_, *queue_);
  connect(existing_.get(), &ExistingScreenshotImport::runFinished, this,
          [this] { setLastEvent(tr("Imported existing screenshots")); });

  const SettingsData settings = settingsRepo_->load();
  isPaused_ = settings.capture.monitoringPaused;
  if (const auto problem = WriteAccess::problem(stack_.storePath(), libraryRoot_)) {
    // Every import would fail one by one; say it once instead, and look again now and then:
    // once the store and the library can be written, watching starts by itself.
    blockedReason_ = *problem;
    qCCritical(logCapture).noquote() << "Imports paused:" << *problem;
    writeAccessCheck_.start(options.writeAccessPoll);
  }
  // Imports held because the library could not be written start once it can be.
  const auto checkWriteAccess = [this] {
    if (blockedReason_.isEmpty()) {
      writeAccessCheck_.stop();
      return;
    }
    if (const auto problem = WriteAccess::problem(stack_.storePath(), libraryRoot_)) {
      if (*problem != blockedReason_) {
        blockedReason_ = *problem;
        qCCritical(logCapture).noquote() << "Imports paused:" << *problem;
        updateStatus();
      }
      return;
    }
    writeAccessCheck_.stop();
    blockedReason_.clear();
    qCInfo(logCapture).noquote() << "Imports resumed: the library can be written again";
    queue_->setHeld(isPaused_);
    restartWatching();
    checkFiledOriginals();
  };
  connect(&writeAccessCheck_, &QTimer::timeout, this, checkWriteAccess);
  queue_->setHeld(isPaused_ || !blockedReason_.isEmpty());

  purgeExpired(settings);
  ensureQuorvaneFolderSetup();
  startWatchingConfiguredFolders();
  checkFiledOriginals();

  if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
    activationObserver_ = connect(app, &QGuiApplication::applicationStateChanged, this,
                                  [this, checkWriteAccess](Qt::ApplicationState state) {
                                    if (state != Qt::ApplicationActive)
                                      return;
                                    checkWriteAccess();
                                    reconcileScreenshotDirectoryIfChanged();
                                  });
  }
}

ImportCoordinator::~ImportCoordinator() {
  disconnect(activationObserver_);
  queue_->writeBeforeQuit();
  // The watchers stop as their part goes, first of the parts (see the members' order).
}

// ---- start-up ----

void ImportCoordinator::purgeExpired(const SettingsData &settings) {
  ScreenshotRepository screenshots(stack_);
  // The purge reports the originals; the thumbnails of the same items go too.
  QHash<QString, std::optional<QString>> thumbnails;
  try {
    for (const ScreenshotItem &item : screenshots.fetchRecentlyDeleted())
      thumbnails.insert(item.managedRelPath, item.thumbnailRelPath);
  } catch (const std::exception &error) {
    // The purge goes on; thumbnails it cannot name stay until the cache is cleaned.
    qCWarning(logCapture) << "Reading Recently Deleted before the purge failed:" << error.what();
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
  } catch (const std::exception &error) {
    qCWarning(logCapture) << "Reading the watched folders failed:" << error.what();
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
  redirect_->offerIfDue();
}

// ---- watching ----

void ImportCoordinator::startWatchingConfiguredFolders() {
  if (isPaused_ || !blockedReason_.isEmpty()) {
    updateStatus();
    return;
  }
  folders_->start();
  updateStatus();
  // What was found before and is not imported yet: after a stop of any kind, or a pause.
  queue_->offerQueued(true);
}

void ImportCoordinator::rescanNow() {
  folders_->rescanAll();
  if (!folders_->isEmpty())
    queue_->offerQueued(false);
  checkFiledOriginals();
}

void ImportCoordinator::checkFiledOriginals() {
  if (checkingOriginals_ || isPaused_ || !blockedReason_.isEmpty())
    return;
  // Every filed item is read, and its file looked at, off the main thread over a connection of
  // its own: a library of a hundred thousand filed originals costs a start or a rescan nothing
  // here. A store in memory has no other connection: read here, looked at there.
  std::optional<QList<FiledOriginal>> inMemory;
  if (stack_.isInMemory()) {
    try {
      inMemory = readFiledOriginals(stack_.database(), visibleFolder_.rootURL);
    } catch (const std::exception &error) {
      qCWarning(logCapture).noquote() << "Couldn't read the filed originals:" << error.what();
      return;
    }
  }
  checkingOriginals_ = true;
  const QFuture<std::optional<QList<FiledOriginal>>> changed = QtConcurrent::run(
      &checkPool_, continuedOriginals, inMemory, stack_.storePath(), visibleFolder_.rootURL);
  whenFinished(this, changed, [this](const std::optional<QList<FiledOriginal>> &read) {
    const QList<FiledOriginal> found = read.value_or(QList<FiledOriginal>());
    auto left = std::make_shared<qsizetype>(found.size());
    auto redone = std::make_shared<QList<QUuid>>();
    const auto ended = [this, left, redone] {
      if (--*left > 0)
        return;
      checkingOriginals_ = false;
      emit filedOriginalsChecked(*redone);
    };
    if (found.isEmpty()) {
      ++*left;
      return ended();
    }
    for (const FiledOriginal &original : found) {
      qCInfo(logCapture).noquote() << "Original changed since its import:" << original.path;
      whenFinished(this, pipeline_->redo(original.id, original.path),
                   [this, ended, redone, original](const ImportPipeline::Outcome &outcome) {
                     if (outcome.kind == ImportPipeline::Outcome::Kind::imported) {
                       redone->append(outcome.id);
                       if (onImported)
                         onImported(outcome.id);
                     } else if (outcome.kind == ImportPipeline::Outcome::Kind::failed) {
                       qCWarning(logCapture).noquote()
                           << QStringLiteral("Couldn't import %1 again: %2")
                                  .arg(lastComponent(original.path), outcome.reason.logText());
                     }
                     ended();
                   });
    }
  });
}

void ImportCoordinator::stopWatching() {
  queue_->stop();
  folders_->stop();
}

void ImportCoordinator::restartWatching() {
  stopWatching();
  startWatchingConfiguredFolders();
}

void ImportCoordinator::setPaused(bool paused) {
  const bool changed = paused != isPaused_;
  isPaused_ = paused;
  queue_->setHeld(isPaused_ || !blockedReason_.isEmpty());
  if (changed)
    emit isPausedChanged();
  SettingsData settings = settingsRepo_->load();
  settings.capture.monitoringPaused = paused;
  try {
    settingsRepo_->save(settings);
  } catch (const std::exception &error) {
    // The switch still applies until the next launch; the user who flipped it is told so.
    qCWarning(logCapture).noquote() << "Couldn't save the pause switch:" << error.what();
    if (onMessage)
      onMessage(paused ? tr("Watching is paused until %1 quits: the setting could not be saved.")
                             .arg(productName())
                       : tr("Watching is on until %1 quits: the setting could not be saved.")
                             .arg(productName()));
  }
  if (paused) {
    stopWatching();
    updateStatus();
  } else {
    restartWatching();
  }
}

void ImportCoordinator::reconcileScreenshotDirectoryIfChanged() {
  if (isPaused_)
    return;
  if (!folders_->followScreenshotFolderChange()) {
    updateStatus();
    return;
  }
  restartWatching();
}

QList<bool> ImportCoordinator::watcherScreenshotsOnly() const {
  QList<bool> result;
  for (const FolderWatcher *watcher : folders_->watchers())
    result.append(watcher && watcher->screenshotsOnly());
  return result;
}

// ---- imports ----

void ImportCoordinator::reportOutcome(const QString &path, const ImportPipeline::Outcome &outcome,
                                      bool existing) {
  using Kind = ImportPipeline::Outcome::Kind;
  const QString name = QFileInfo(path).fileName();
  // The import of existing screenshots counts its imports and says nothing else.
  switch (outcome.kind) {
  case Kind::imported:
    ++sessionImportCount_;
    emit countsChanged();
    if (!existing) {
      setLastEvent(tr("Imported %1").arg(name));
      qCInfo(logCapture).noquote() << "Imported" << name;
    }
    if (onImported)
      onImported(outcome.id);
    break;
  case Kind::duplicate:
    if (existing)
      break;
    if (outcome.isAlreadyImported()) {
      // Its own item, from before a stop: nothing new, nothing skipped.
      qCInfo(logCapture).noquote() << "Already imported:" << name;
      break;
    }
    ++sessionDuplicateCount_;
    emit countsChanged();
    setLastEvent(tr("Skipped duplicate %1").arg(name));
    qCInfo(logCapture).noquote() << "Duplicate:" << name;
    // The new capture would otherwise seem lost: its content sits in Recently Deleted.
    if (onMessage && isInRecentlyDeleted(outcome.id))
      onMessage(inRecentlyDeletedMessage());
    break;
  case Kind::skipped:
    qCInfo(logCapture).noquote()
        << QStringLiteral("Skipped %1: %2").arg(name, outcome.reason.logText());
    break;
  case Kind::failed:
    if (!existing)
      setLastEvent(tr("Import problem: %1").arg(outcome.reason.sentence()));
    break;
  }
}

QList<NotImportedFile> ImportCoordinator::notImported() const {
  QList<NotImportedFile> files = queue_->failures();
  for (const FolderWatcher::RefusedFile &refused : folders_->refusedFiles())
    files.append({QFileInfo(refused.shownPath).fileName(), ImportReason(refused.reason)});
  std::stable_sort(
      files.begin(), files.end(),
      [](const NotImportedFile &a, const NotImportedFile &b) { return a.name < b.name; });
  return files;
}

QStringList ImportCoordinator::notImportedNames() const {
  QStringList names;
  for (const NotImportedFile &file : notImported())
    names.append(file.name);
  return names;
}

void ImportCoordinator::retryNotImported() {
  queue_->retryAll();
  rescanNow();
}

bool ImportCoordinator::isInRecentlyDeleted(const QUuid &id) const {
  try {
    const std::optional<ScreenshotItem> item = ScreenshotRepository(stack_).find(id);
    return item && item->deletedDate.has_value();
  } catch (const std::exception &) {
    return false;
  }
}

QFuture<void> ImportCoordinator::importExistingScreenshots(int limit) {
  return existing_->start(limit);
}

// ---- status ----

void ImportCoordinator::updateStatus() {
  MonitoringStatus status = MonitoringStatus::noFolder();
  if (!blockedReason_.isEmpty())
    status = MonitoringStatus::blocked(blockedReason_);
  else if (isPaused_)
    status = MonitoringStatus::paused();
  else if (const auto missing = location_->configuredButMissingPath())
    status = MonitoringStatus::folderMissing(lastComponent(*missing));
  else if (folders_->isWatching())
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

void ImportCoordinator::setLastEvent(const QString &text) {
  lastEventDescription_ = text;
  emit lastEventDescriptionChanged();
}

// ---- adding folders ----

ImportCoordinator::FolderRequest
ImportCoordinator::chooseFolderRequest(const QString &initialDirectory) {
  return {initialDirectory,
          tr("Choose the folder where your screenshot tool saves your screenshots. %1 watches it "
             "and imports new screenshots automatically.")
              .arg(productName()),
          tr("Watch This Folder"), tr("Choose Screenshot Folder")};
}

ImportCoordinator::FolderRequest
ImportCoordinator::authorizeFolderRequest(const QString &initialDirectory) {
  return {initialDirectory,
          tr("Give %1 access to your screenshot folder so new screenshots import automatically.")
              .arg(productName()),
          tr("Grant Access"), tr("Screenshot Folder Access")};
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
  whenFinished(this, chooseFolder_(request), [this](const std::optional<QString> &chosen) {
    if (chosen && !chosen->isEmpty())
      addWatchedFolder(*chosen);
  });
}

void ImportCoordinator::addWatchedFolder(const QString &path) {
  try {
    const QByteArray bookmark = FolderBookmarks::makeBookmark(path);
    const WatchedFolder folder = settingsRepo_->addWatchedFolder(path, bookmark, false);
    // Files already there are not imported, unless the folder was a screenshot folder: then
    // what arrived since it was last watched is.
    const QDateTime cutoff =
        folders_->screenshotFolderCutoff(path).value_or(QDateTime::currentDateTimeUtc());
    settingsRepo_->updateWatchedFolder(folder.id,
                                       [&cutoff](WatchedFolder &f) { f.lastScanDate = cutoff; });
  } catch (const std::exception &error) {
    qCWarning(logCapture).noquote() << "Failed to add watched folder:" << error.what();
    setLastEvent(tr("Couldn't watch that folder"));
    return;
  }
  restartWatching();
  setLastEvent(tr("Watching %1").arg(lastComponent(path)));
}

QStringList ImportCoordinator::missingFolderPaths() const {
  QStringList paths;
  for (const WatchedFolder &folder : folders_->missingFolders())
    paths.append(folder.displayPath);
  return paths;
}

void ImportCoordinator::chooseMissingFolderAgain(int index) {
  const QList<WatchedFolder> missing = folders_->missingFolders();
  if (!chooseFolder_ || index < 0 || index >= missing.size())
    return;
  const WatchedFolder folder = missing.at(index);
  // Start the search where it was; the nearest folder that still exists.
  QDir start(QFileInfo(folder.displayPath).absolutePath());
  while (!start.exists() && start.cdUp()) {
  }
  whenFinished(
      this,
      chooseFolder_(chooseFolderRequest(start.exists() ? start.absolutePath() : QDir::homePath())),
      [this, id = folder.id](const std::optional<QString> &chosen) {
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
          setLastEvent(tr("Couldn't watch that folder"));
          return;
        }
        restartWatching();
        setLastEvent(tr("Watching %1").arg(lastComponent(*chosen)));
      });
}

// ---- screenshot destination ----

ImportCoordinator::RedirectOffer ImportCoordinator::redirectOffer(const QString &toolName,
                                                                  const QString &currentFolder) {
  return ScreenshotRedirect::offerText(toolName, currentFolder);
}

bool ImportCoordinator::screenshotDestinationIsQuorvaneFolder() const {
  return redirect_->savesIntoVisibleFolder();
}

bool ImportCoordinator::canRedirectScreenshotDestination() const {
  return redirect_->canRedirect();
}

QStringList ImportCoordinator::toolsSavingIntoQuorvaneFolder() const {
  return redirect_->toolsSavingIntoVisibleFolder();
}

QStringList ImportCoordinator::redirectableToolsElsewhere() const {
  return redirect_->redirectableToolsElsewhere();
}

QStringList ImportCoordinator::otherScreenshotFolders() const {
  return redirect_->otherScreenshotFolders();
}

QStringList ImportCoordinator::toolsSavingInto(const QString &folder) const {
  return redirect_->toolsSavingInto(folder);
}

bool ImportCoordinator::movesOriginalsIntoQuorvaneFolder() const {
  return settingsRepo_->load().capture.originalFileBehavior ==
         OriginalFileBehavior::fileIntoQuorvaneFolder;
}

QFuture<bool> ImportCoordinator::redirectScreenshotDestinationToQuorvaneFolder() {
  return redirect_->redirectToVisibleFolder();
}

} // namespace quorvane
