#include "QuorvaneApp/services/ImportCoordinator.h"
#include "CaptureKit/PipelineStableWait.h"
#include "QuorvaneApp/services/ActionFailure.h"
#include "QuorvaneApp/services/ImportPaths.h"
#include "QuorvaneApp/services/WhenFinished.h"
#include "QuorvaneApp/services/WriteAccess.h"

#include "CaptureKit/FolderBookmarks.h"
#include "CaptureKit/FolderWatcher.h"
#include "LibraryKit/FileSystemError.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>

#include <algorithm>

namespace quorvane {

namespace {

QString productName() {
  return BrandConfig::productName;
}

using ImportPaths::lastComponent;

// Takes out the items whose time in Recently Deleted is over, with their files; throws what the
// store refused (the items before it are gone with their files, the rest are taken at the next
// try).
void purgeExpired(PersistenceStack &stack, const QString &libraryRoot, std::int64_t days) {
  ScreenshotRepository screenshots(stack);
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
      screenshots.purgeExpired(days, QDateTime::currentDateTime());
  // Only records whose deletion was committed lose their files.
  const LibraryStore library(libraryRoot);
  for (const QString &path : result.removedPaths)
    library.deleteFiles(path, thumbnails.value(path));
  if (result.error)
    throw *result.error;
}

// Makes the visible folder and offers the redirect when due; when no folder is watched, the
// visible one is stored as watched (`stored` follows once it is).
void ensureQuorvaneFolderSetup(VisibleLibraryFolder &visibleFolder, PersistenceStack &stack,
                               WriteQueue &writes, ScreenshotRedirect &redirect,
                               std::function<void()> stored) {
  try {
    visibleFolder.ensureExists();
  } catch (const std::exception &error) {
    qCWarning(logCapture).noquote()
        << QStringLiteral("Couldn't create %1 folder: %2").arg(productName(), error.what());
    return;
  }
  bool none = false;
  try {
    none = SettingsRepository(stack).activeWatchedFolders().isEmpty();
  } catch (const std::exception &error) {
    qCWarning(logCapture) << "Reading the watched folders failed:" << error.what();
  }
  if (none) {
    const QString root = visibleFolder.rootURL;
    const auto added = std::make_shared<bool>(false);
    writes.run(
        [&stack, root, added] {
          // Both or neither, and only while none is watched still (a try after a busy store).
          stack.transaction([&] {
            SettingsRepository settings(stack);
            if (!settings.activeWatchedFolders().isEmpty())
              return;
            const WatchedFolder folder =
                settings.addWatchedFolder(root, FolderBookmarks::makeBookmark(root), false);
            settings.updateWatchedFolder(folder.id, [](WatchedFolder &f) {
              f.lastScanDate = QDateTime::currentDateTimeUtc();
            });
            *added = true;
          });
        },
        [added, stored = std::move(stored)](std::exception_ptr failure) {
          if (failure)
            ActionFailure::logged("Couldn't auto-watch the visible library folder:")(failure);
          else if (*added && stored)
            stored();
        });
  }
  redirect.offerIfDue();
}

bool isInRecentlyDeleted(PersistenceStack &stack, const QUuid &id) {
  try {
    const std::optional<ScreenshotItem> item = ScreenshotRepository(stack).find(id);
    return item && item->deletedDate.has_value();
  } catch (const std::exception &) {
    return false;
  }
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
      status_(new ImportStatus(this)) {
  connect(status_, &ImportStatus::countsChanged, this, &ImportCoordinator::countsChanged);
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
  writes_ = std::make_unique<UserWrites>(stack_);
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

  folders_ = std::make_unique<FolderWatching>(*settingsRepo_, *writes_, location_,
                                              visibleFolder_.rootURL, options.rescanInterval);
  connect(folders_.get(), &FolderWatching::fileFound, queue_.get(), &ImportQueue::offer);
  connect(folders_.get(), &FolderWatching::listed, queue_.get(), &ImportQueue::folderListed);
  connect(folders_.get(), &FolderWatching::rescanned, queue_.get(), [this] {
    queue_->offerQueued(false);
    filedOriginals_->check();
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
  connect(redirect_.get(), &ScreenshotRedirect::event, status_, &ImportStatus::setLastEvent);

  existing_ = std::make_unique<ExistingScreenshotImport>(*folders_, *queue_);
  connect(existing_.get(), &ExistingScreenshotImport::runFinished, this,
          [this] { status_->setLastEvent(tr("Imported existing screenshots")); });

  folderChoice_ = std::make_unique<WatchedFolderChoice>(
      WatchedFolderChoice::Parts{stack_, *settingsRepo_, *writes_, *folders_, *status_, location_,
                                 std::move(options.chooseFolder), [this] { restartWatching(); }});
  filedOriginals_ = std::make_unique<FiledOriginalsCheck>(
      stack_, *pipeline_, visibleFolder_.rootURL,
      [this] { return !isPaused_ && blockedReason_.isEmpty(); },
      [this](const QUuid &id) {
        if (onImported)
          onImported(id);
      });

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
    filedOriginals_->check();
  };
  connect(&writeAccessCheck_, &QTimer::timeout, this, checkWriteAccess);
  queue_->setHeld(isPaused_ || !blockedReason_.isEmpty());

  // The start's own writes wait for a store another program holds without holding the window.
  startWrites_ = std::make_unique<WriteQueue>(stack_);
  WriteQueue::Timing keep;
  keep.giveUpAfter = WriteQueue::never;
  startWrites_->setTiming(keep);
  startWrites_->run(
      [stack = &stack_, root = libraryRoot_, days = settings.storage.recentlyDeletedDays] {
        purgeExpired(*stack, root, days);
      },
      ActionFailure::logged("Retention purge stopped:"));
  // A folder stored only after watching began is watched from then on.
  ensureQuorvaneFolderSetup(visibleFolder_, stack_, *startWrites_, *redirect_,
                            [this, self = QPointer<ImportCoordinator>(this)] {
                              if (self && started_ && !isPaused_ && blockedReason_.isEmpty())
                                restartWatching();
                            });
  startWatchingConfiguredFolders();
  started_ = true;
  // Not beside the window's first frames and the start-up work: on the cores they use, the look
  // at a large library's files and rows put the first cards off by seconds.
  if (options.filedOriginalsAfter.isValid() && !options.filedOriginalsAfter.isFinished())
    whenFinished(this, options.filedOriginalsAfter, [this] { filedOriginals_->check(); });
  else
    filedOriginals_->check();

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
  filedOriginals_->check();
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
  // Switches flipped while the store is busy are saved in the order flipped; each saving
  // reads the settings when it is made, so what was saved meanwhile (AI settings) stays.
  QPointer<ImportCoordinator> self(this);
  writes_->run(
      [stack = &stack_, paused] {
        // Read under the write's lock: the document saved is the one stored now.
        stack->transaction([&] {
          SettingsRepository settings(*stack);
          SettingsData document = settings.load();
          document.capture.monitoringPaused = paused;
          settings.save(document);
        });
      },
      [self, paused](const std::optional<QString> &failure) {
        if (!failure || !self)
          return;
        // The switch still applies until the next launch; the user who flipped it is told so.
        qCWarning(logCapture).noquote() << "Couldn't save the pause switch:" << *failure;
        if (self->onMessage)
          self->onMessage(
              paused ? tr("Watching is paused until %1 quits: the setting could not be saved.")
                           .arg(productName())
                     : tr("Watching is on until %1 quits: the setting could not be saved.")
                           .arg(productName()));
      });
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

// ---- imports ----

void ImportCoordinator::reportOutcome(const QString &path, const ImportPipeline::Outcome &outcome,
                                      bool existing) {
  using Kind = ImportPipeline::Outcome::Kind;
  const QString name = QFileInfo(path).fileName();
  // The import of existing screenshots counts its imports and says nothing else.
  switch (outcome.kind) {
  case Kind::imported:
    status_->countImport();
    if (!existing) {
      status_->setLastEvent(tr("Imported %1").arg(name));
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
    status_->countDuplicate();
    status_->setLastEvent(tr("Skipped duplicate %1").arg(name));
    qCInfo(logCapture).noquote() << "Duplicate:" << name;
    // The new capture would otherwise seem lost: its content sits in Recently Deleted.
    if (onMessage && isInRecentlyDeleted(stack_, outcome.id))
      onMessage(ImportStatus::inRecentlyDeletedMessage());
    break;
  case Kind::skipped:
    qCInfo(logCapture).noquote()
        << QStringLiteral("Skipped %1: %2").arg(name, outcome.reason.logText());
    break;
  case Kind::failed:
    if (!existing)
      status_->setLastEvent(tr("Import problem: %1").arg(outcome.reason.sentence()));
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
  status_->setMonitoringStatus(status);
}

// ---- screenshot destination ----

bool ImportCoordinator::movesOriginalsIntoQuorvaneFolder() const {
  return settingsRepo_->load().capture.originalFileBehavior ==
         OriginalFileBehavior::fileIntoQuorvaneFolder;
}

} // namespace quorvane
