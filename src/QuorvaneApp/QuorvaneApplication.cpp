#include "QuorvaneApplication.h"

#include "AppServices.h"
#include "CrashHandler.h"
#include "ImportCoordinator.h"
#include "StoreFailureText.h"
#include "SystemDialogs.h"
#include "ThumbnailImageProvider.h"

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/SettingsRepository.h"
#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/Error.h"
#include "QuorvaneCore/Log.h"

#include <QDir>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QStandardPaths>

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
  if (defaults.value(QuorvaneApplication::onboardingCompletedKey, false).toBool())
    return;
  try {
    if (!SettingsRepository(stack).activeWatchedFolders().isEmpty())
      defaults.setValue(QuorvaneApplication::onboardingCompletedKey, true);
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
    options.openStack = [] { return std::make_unique<PersistenceStack>(); };
  if (!options.makeServices)
    options.makeServices = [](PersistenceStack &stack) {
      return std::make_unique<AppServices>(stack);
    };
  if (!options.makeCoordinator)
    options.makeCoordinator = [](PersistenceStack &stack) {
      ImportCoordinator::Options coordinatorOptions;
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
    services->removeLegacySampleRecords();
    persistence_ = std::move(stack);
    services_ = std::move(services);
    QPointer<AppServices> hub = services_.get();
    kickOcr = [hub] {
      if (hub)
        hub->ocr().kick(false);
    };

    try {
      importer_ = options.makeCoordinator(*persistence_);
      if (importer_) {
        importer_->onImported = [this](const QUuid &id) { handleImported(id); };
        importer_->onMessage = [hub](const QString &text) {
          if (hub)
            hub->flash(text);
        };
      }
    } catch (const std::exception &) {
      // Runs without folder watching; nothing to tell the user at start-up.
      importer_.reset();
    }

    QPointer<ImportCoordinator> importer = importer_.get();
    services_->recording()->onRecordingFinished = [importer] {
      if (importer)
        importer->rescanNow();
    };
  } catch (const std::exception &error) {
    qCCritical(logPersistence).noquote()
        << QStringLiteral("Failed to open library store: %1").arg(errorText(error));
    importer_.reset();
    services_.reset();
    persistence_.reset();
  }

  model_ = std::make_unique<AppModel>();
}

QuorvaneApplication::~QuorvaneApplication() {
  // The coordinator and the hub refer to the stack; they go first.
  importer_.reset();
  services_.reset();
  persistence_.reset();
}

QString QuorvaneApplication::failureHeadline() const {
  return StoreFailureText::headline;
}
QString QuorvaneApplication::failureMessage() const {
  return StoreFailureText::message(libraryFolder_);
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
      services_->reindexSoon(found.first());
  } catch (const std::exception &) {
    // The item is skipped; the queue below still runs.
  }
  if (kickOcr)
    kickOcr();
}

void QuorvaneApplication::expose(QQmlEngine &engine) {
  QQmlContext *context = engine.rootContext();
  context->setContextProperty(QStringLiteral("quorvaneApp"), this);
  context->setContextProperty(QStringLiteral("appModel"), model_.get());
  context->setContextProperty(QStringLiteral("appServices"), services_.get());
  context->setContextProperty(QStringLiteral("importCoordinator"), importer_.get());
  context->setContextProperty(QStringLiteral("libraryStore"), persistence_.get());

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
              }
              return std::nullopt;
            }));
  }
}

} // namespace quorvane
