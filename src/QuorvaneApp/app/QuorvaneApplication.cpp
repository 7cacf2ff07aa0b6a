#include "QuorvaneApp/app/QuorvaneApplication.h"
#include "QuorvaneApp/services/PreferenceKeys.h"

#include "QuorvaneApp/app/CrashHandler.h"
#include "QuorvaneApp/app/StoreFailureText.h"
#include "QuorvaneApp/app/ThumbnailImageProvider.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/ImportCoordinator.h"
#include "QuorvaneApp/services/WhenFinished.h"
#include "QuorvaneApp/shared/SystemDialogs.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "LibraryKit/LibraryRebuild.h"
#include "PersistenceKit/ImportStateRepository.h"
#include "PersistenceKit/LibraryLock.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/SettingsRepository.h"
#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/Error.h"
#include "QuorvaneCore/HandOver.h"
#include "QuorvaneCore/Log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlEngine>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

namespace quorvane {

namespace {

QString errorText(const std::exception &error) {
  if (const auto *own = dynamic_cast<const Error *>(&error))
    return own->message();
  return QString::fromUtf8(error.what());
}

// A user who already watches folders has been through onboarding, even if the flag never got
// written (the app was closed during onboarding, or the folders came from an earlier version).
void migrateOnboarding(PersistenceStack &stack) {
  QSettings defaults;
  if (defaults.value(PreferenceKeys::onboardingCompleted, false).toBool())
    return;
  try {
    if (!SettingsRepository(stack).activeWatchedFolders().isEmpty())
      defaults.setValue(PreferenceKeys::onboardingCompleted, true);
  } catch (const std::exception &) {
    // Unknown answer: leave the flag as it is; onboarding simply shows again.
  }
}

} // namespace

QString QuorvaneApplication::defaultLibraryFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
         BrandConfig::productName;
}

QuorvaneApplication::QuorvaneApplication(QObject *parent)
    : QuorvaneApplication(Options(), parent) {}

QuorvaneApplication::QuorvaneApplication(Options options, QObject *parent)
    : QObject(parent), libraryFolder_(options.libraryFolder.isEmpty() ? defaultLibraryFolder()
                                                                      : options.libraryFolder) {
  if (options.installCrashHandler)
    CrashHandler::install();

  if (!options.openStack)
    options.openStack = [this, address = options.handOverAddress] {
      // One process per library: a second copy would report the first one's imports as
      // failures and fight over the same files.
      const QString storePath = PersistenceStack::defaultStoreURL();
      libraryLock_ = std::make_unique<LibraryLock>(storePath);
      if (libraryLock_->isBusy()) {
        QElapsedTimer waited;
        waited.start();
        while ((libraryHolderAddress_ = libraryLock_->holderAddress()).isEmpty() &&
               waited.elapsed() < holderAddressWait.count())
          QThread::msleep(50);
        libraryLock_.reset();
        libraryInUse_ = true;
        throw StoreError(StoreError::Kind::openFailed,
                         tr("%1 is in use by another running copy").arg(storePath));
      }
      if (libraryLock_->isHeld())
        libraryLock_->setAddress(address);
      if (!libraryLock_->isHeld()) {
        qCWarning(logPersistence).noquote()
            << QStringLiteral("Couldn't lock the library at %1: %2")
                   .arg(libraryLock_->lockPath(), libraryLock_->problem());
        libraryLock_.reset();
      }
      // The whole-file check, when the file needs one, runs once the window is up.
      return std::make_unique<PersistenceStack>(false, storePath, nullptr,
                                                PersistenceStack::FileCheck::Deferred);
    };
  if (!options.makeServices)
    options.makeServices = [](PersistenceStack &stack) {
      AppServices::Options servicesOptions;
      // Text leaves the machine only after the user says so in the app's own dialog.
      if (SystemDialogs::available()) {
        servicesOptions.ai.emplace();
        servicesOptions.ai->confirmer = &SystemDialogs::confirmAISend;
      }
      return std::make_unique<AppServices>(stack, std::move(servicesOptions));
    };
  if (!options.chooseSaveLocation && SystemDialogs::available())
    options.chooseSaveLocation = &SystemDialogs::chooseSaveLocation;
  if (!options.makeCoordinator)
    options.makeCoordinator = [this](PersistenceStack &stack) {
      ImportCoordinator::Options coordinatorOptions;
      if (services_)
        coordinatorOptions.filedOriginalsAfter = services_->startupFinished();
      // The desktop's own dialogs answer the redirect offer and the folder questions.
      if (SystemDialogs::available()) {
        coordinatorOptions.askRedirect = &SystemDialogs::askRedirect;
        coordinatorOptions.chooseFolder = &SystemDialogs::chooseFolder;
      }
      return std::make_unique<ImportCoordinator>(stack, std::move(coordinatorOptions));
    };

  try {
    std::unique_ptr<PersistenceStack> stack = options.openStack();
    migrateOnboarding(*stack);
    // On a hub failure the stack goes out of scope here and is not kept.
    std::unique_ptr<AppServices> services = options.makeServices(*stack);
    if (!services->markdown().chooseSaveLocation)
      services->markdown().chooseSaveLocation = options.chooseSaveLocation;
    services->removeLegacySampleRecords();
    persistence_ = std::move(stack);
    services_ = std::move(services);
    // Nothing was written to it: every commit that would have waited for the verdict.
    connect(persistence_.get(), &PersistenceStack::fileDamaged, this, [this] {
      storeDamaged_ = true;
      emit storeFailedChanged();
    });
    rebuildFromOriginalsIfNeeded();
    // How long the work behind the first frame took (index check, stacks), for the log.
    QElapsedTimer began;
    began.start();
    whenFinished(this, services_->startupFinished(), [began] {
      qCInfo(logPersistence, "Start-up work done after %lld ms", began.elapsed());
    });
    QPointer<AppServices> hub = services_.get();
    kickOcr = [hub] {
      if (hub)
        hub->ocr().kick(false);
    };

    try {
      importer_ = options.makeCoordinator(*persistence_);
      if (importer_) {
        importer_->pipeline().holdCopiesUntil(QFuture<void>(strayCopies_));
        importer_->onImported = [this](const QUuid &id) { handleImported(id); };
        importer_->onMessage = [hub](const QString &text) {
          if (hub)
            hub->banner().flash(text);
        };
      }
    } catch (const std::exception &error) {
      // Runs without folder watching; nothing to tell the user at start-up, the log says why.
      qCCritical(logCapture).noquote()
          << QStringLiteral("Folder watching is off: %1").arg(errorText(error));
      importer_.reset();
    }

    QPointer<ImportCoordinator> importer = importer_.get();
    services_->recording()->onRecordingFinished = [importer] {
      if (importer)
        importer->rescanNow();
    };
    // With the folders watched: a recording named now is imported like any other.
    services_->recording()->recoverLeftovers();
    // A burst of captures becomes items first: reading their text would take the same cores
    // and hold several large pictures at once. The text follows as soon as they are in.
    if (importer) {
      services_->ocr().holdBack = [importer] { return importer && importer->isImporting(); };
      connect(importer, &ImportCoordinator::importsSettled, this, [this] {
        if (kickOcr)
          kickOcr();
      });
    }
  } catch (const std::exception &error) {
    qCCritical(logPersistence).noquote()
        << QStringLiteral("Failed to open library store: %1").arg(errorText(error));
    importer_.reset();
    services_.reset();
    persistence_.reset();
  }

  model_ = std::make_unique<AppModel>();
  preferences_ = std::make_unique<AppPreferences>();

  AppObjects &objects = AppObjects::current();
  objects.application = this;
  objects.model = model_.get();
  objects.preferences = preferences_.get();
  objects.services = services_.get();
  objects.store = persistence_.get();
  objects.importer = importer_.get();
}

QuorvaneApplication::~QuorvaneApplication() {
  // A clean-up that never began is not wanted any more (its holds let go); one under way is
  // short, and the library stays locked until it is through.
  if (const std::shared_ptr<QPromise<int>> unstarted = std::move(strayCopiesPending_)) {
    unstarted->future().cancel();
    unstarted->finish();
  }
  strayCopies_.waitForFinished();
  // The coordinator and the hub refer to the stack; they go first.
  importer_.reset();
  services_.reset();
  persistence_.reset();
  libraryLock_.reset(); // last: nothing refers to the store any more
}

// A store that is missing or empty while the library still holds originals lost its records, not
// the files: the items are made again from the originals rather than starting empty over them.
// The rebuild is recorded in the store until it is through, so a stop in the middle resumes it
// at the next start. Otherwise copies that no item records (left by an import that was stopped)
// are removed before any import copies into the library; their files are still queued for
// import.
void QuorvaneApplication::rebuildFromOriginalsIfNeeded() {
  if (persistence_->isInMemory())
    return;
  const LibraryStore library = services_->library();
  ImportStateRepository state(*persistence_);
  const bool resuming = state.rebuildPending();
  if (!resuming && !persistence_->createdAfresh()) {
    // On another core once the window has drawn its first frame, so that the window neither
    // waits for the walk nor shares the cores with it; no copy into the library begins before
    // it is through (see the importer's set-up below).
    auto pending = std::make_shared<QPromise<int>>();
    strayCopiesPending_ = pending;
    strayCopies_ = pending->future();
    pending->start();
    connect(services_.get(), &AppServices::startupStarted, this,
            [this, library, path = persistence_->storePath()] {
              const std::shared_ptr<QPromise<int>> promise = std::move(strayCopiesPending_);
              if (!promise)
                return;
              QThreadPool::globalInstance()->start([promise, library, path] {
                promise->addResult(LibraryRebuild::removeOrphans(library, path));
                promise->finish();
              });
            });
    services_->holdCopiesUntil(QFuture<void>(strayCopies_));
    return;
  }
  if (!resuming) {
    const qsizetype originals = LibraryRebuild::originals(library).size();
    if (originals == 0)
      return;
    qCWarning(logPersistence).noquote()
        << QStringLiteral("The library store was missing or empty; rebuilding it from %1 "
                          "originals in %2")
               .arg(originals)
               .arg(library.rootURL);
    try {
      state.setRebuildPending(true);
    } catch (const std::exception &error) {
      qCWarning(logPersistence).noquote()
          << "The rebuild could not be recorded; it runs once:" << errorText(error);
    }
  } else {
    qCWarning(logPersistence).noquote() << "Resuming the rebuild of the library from its originals";
  }
  // The index still lists the lost items; it is filled again from the rebuilt store.
  handedOver(this, services_->searchIndex().rebuild({})).onFailed([] {});
  QPointer<AppServices> hub = services_.get();
  QPointer<PersistenceStack> stack = persistence_.get();
  // The rebuild ends on this thread, or ends cancelled when this object goes first.
  rebuilt_ = LibraryRebuild::run(library, *persistence_, this).then([hub, stack](int count) {
    if (stack) {
      const auto record = [stack] {
        if (stack)
          ImportStateRepository(*stack).setRebuildPending(false);
      };
      if (hub) {
        // The window goes on drawing while another program holds the store.
        hub->userWrites().run(record, [](const std::optional<QString> &failure) {
          if (failure)
            qCWarning(logPersistence).noquote()
                << "The finished rebuild could not be recorded:" << *failure;
        });
      } else {
        try {
          record();
        } catch (const std::exception &error) {
          qCWarning(logPersistence).noquote()
              << "The finished rebuild could not be recorded:" << errorText(error);
        }
      }
    }
    const QString text = tr("Rebuilt the library from %n originals", nullptr, int(count));
    qCInfo(logPersistence).noquote() << text;
    if (hub) {
      hub->banner().flash(text);
      hub->searchUpkeep().rebuildIndexIfNeeded();
      hub->ocr().kick(false);
    }
    return count;
  });
}

QString QuorvaneApplication::failureHeadline() const {
  return libraryInUse_ ? StoreFailureText::inUseHeadline() : StoreFailureText::headline();
}
QString QuorvaneApplication::failureMessage() const {
  return libraryInUse_ ? StoreFailureText::inUseMessage(libraryFolder_)
                       : StoreFailureText::message(libraryFolder_);
}
QString QuorvaneApplication::failureSymbol() const {
  return StoreFailureText::symbol;
}

void QuorvaneApplication::handleImported(const QUuid &id) {
  if (!services_)
    return;
  try {
    const QList<ScreenshotItem> found = services_->items({id});
    if (!found.isEmpty())
      services_->searchUpkeep().reindexSoon(found.first());
  } catch (const std::exception &) {
    // The item is skipped; the queue below still runs.
  }
  if (kickOcr)
    kickOcr();
}

void QuorvaneApplication::installImageProvider(QQmlEngine &engine) {
  if (services_ && !engine.imageProvider(ThumbnailImageProvider::providerId)) {
    QPointer<AppServices> services = services_.get();
    engine.addImageProvider(
        ThumbnailImageProvider::providerId,
        new ThumbnailImageProvider(
            &services_->thumbnails(), [services](const QUuid &id) -> std::optional<QString> {
              if (!services)
                return std::nullopt;
              try {
                const QList<ScreenshotItem> found = services->items({id});
                if (!found.isEmpty())
                  return found.first().thumbnailRelPath.value_or(found.first().managedRelPath);
              } catch (const std::exception &) {
                // No picture: the card shows its placeholder.
              }
              return std::nullopt;
            }));
  }
}

} // namespace quorvane
