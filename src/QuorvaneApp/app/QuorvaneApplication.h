#pragma once

#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppPreferences.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;

namespace quorvane {

class AppServices;
class ImportCoordinator;
class LibraryLock;
class PersistenceStack;

// The application object: builds the store, the service hub, the folder-watch coordinator and
// the UI state in a fixed order and owns them for the life of the process. When the store or
// the hub cannot be made the application still runs, without services, and the main window
// shows the store failure. Main thread only.
class QuorvaneApplication : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool storeFailed READ storeFailed NOTIFY storeFailedChanged)
  Q_PROPERTY(QString libraryFolder READ libraryFolder CONSTANT)
  Q_PROPERTY(QString failureHeadline READ failureHeadline CONSTANT)
  Q_PROPERTY(QString failureMessage READ failureMessage CONSTANT)
  Q_PROPERTY(QString failureSymbol READ failureSymbol CONSTANT)

public:
  // How the parts are made; each has a production default. Tests make them fail.
  struct Options {
    std::function<std::unique_ptr<PersistenceStack>()> openStack;
    std::function<std::unique_ptr<AppServices>(PersistenceStack &)> makeServices;
    std::function<std::unique_ptr<ImportCoordinator>(PersistenceStack &)> makeCoordinator;
    // Where an export is written; default: the desktop's save dialog, when there is one.
    std::function<QFuture<std::optional<QString>>(const QString &suggestedName)> chooseSaveLocation;
    // Where the store lives, for the failure view; default: the default store's folder.
    QString libraryFolder;
    bool installCrashHandler = true;
    // Where a later start can reach this process (its single-instance socket), written beside
    // the library as soon as its lock is taken.
    QString handOverAddress;
  };

  // How long a start waits for the copy that holds the library to write where it can be
  // reached (it writes right after taking the lock).
  static constexpr std::chrono::milliseconds holderAddressWait{3000};

  explicit QuorvaneApplication(QObject *parent = nullptr);
  explicit QuorvaneApplication(Options options, QObject *parent = nullptr);
  ~QuorvaneApplication() override;

  AppModel &model() { return *model_; }
  AppPreferences &preferences() { return *preferences_; }
  PersistenceStack *persistence() const { return persistence_.get(); }
  AppServices *services() const { return services_.get(); }
  ImportCoordinator *importer() const { return importer_.get(); }

  // Also once the store's whole-file check, run after the window is up, found it damaged.
  bool storeFailed() const { return !persistence_ || storeDamaged_; }
  // Another running copy holds the library (the default store only): the store was not opened.
  bool libraryInUse() const { return libraryInUse_; }
  // The library's lock, when this process holds it; the caller records where it can be
  // reached so that a later start hands over to it.
  LibraryLock *libraryLock() const { return libraryLock_.get(); }
  // Where the copy that holds the library can be reached; empty when it did not say.
  QString libraryHolderAddress() const { return libraryHolderAddress_; }
  // The status item may be installed only when the store opened.
  bool statusItemAllowed() const { return persistence_ != nullptr; }
  QString libraryFolder() const { return libraryFolder_; }
  QString failureHeadline() const;
  QString failureMessage() const;
  QString failureSymbol() const;

  // What runs after each import, with the new item's id: its index entry, then the OCR queue.
  void handleImported(const QUuid &id);
  // Kicks the hub's OCR queue (replaceable for tests); unset without a hub.
  std::function<void()> kickOcr;

  // Finishes with the number of items re-created when the store was found missing or empty
  // while the library still held originals; with 0 at once otherwise.
  QFuture<int> libraryRebuilt() const { return rebuilt_; }
  // Finishes with the number of stray copies removed from the library (files that no item
  // records, left by an import that was stopped); with 0 at once when there was no clean-up.
  // The clean-up begins with the hub's start-up task, after the window's first frame.
  QFuture<int> strayCopiesRemoved() const { return strayCopies_; }

  // Gives the engine the thumbnail image provider when the hub has one. The application's
  // objects reach QML as the module's singletons (AppObjects).
  void installImageProvider(QQmlEngine &engine);

  static QString defaultLibraryFolder();

signals:
  void storeFailedChanged();

private:
  void rebuildFromOriginalsIfNeeded();

  std::unique_ptr<LibraryLock> libraryLock_;
  bool libraryInUse_ = false;
  bool storeDamaged_ = false;
  QString libraryHolderAddress_;
  std::unique_ptr<PersistenceStack> persistence_;
  std::unique_ptr<AppServices> services_;
  std::unique_ptr<ImportCoordinator> importer_;
  std::unique_ptr<AppModel> model_;
  std::unique_ptr<AppPreferences> preferences_;
  QString libraryFolder_;
  QFuture<int> rebuilt_ = QtFuture::makeReadyFuture(0);
  QFuture<int> strayCopies_ = QtFuture::makeReadyFuture(0);
  // Unset once the clean-up has begun (or when there is none).
  std::shared_ptr<QPromise<int>> strayCopiesPending_;
};

} // namespace quorvane
