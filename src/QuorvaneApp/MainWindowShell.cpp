#include "MainWindowShell.h"

#include "AppServices.h"
#include "BrowsingQml.h"
#include "FrameQml.h"
#include "ImportCoordinator.h"
#include "MenuCommands.h"
#include "QuorvaneApplication.h"
#include "SearchDebouncer.h"
#include "ViewerWindows.h"
#include "WatchStatusModel.h"

#include "QuorvaneCore/Uuid.h"

#include <QDebug>
#include <QFile>
#include <QFutureWatcher>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace quorvane {

MainWindowShell::MainWindowShell(QuorvaneApplication &app, QQmlEngine &engine,
                                 std::chrono::milliseconds searchDelay, QObject *parent)
    : QObject(parent), app_(app), engine_(engine) {
  SearchDebouncer::SearchFunction searchFunction;
  if (QPointer<AppServices> services = app.services())
    searchFunction = [services](const QString &text) {
      return services ? services->search(text) : QtFuture::makeReadyFuture(QList<SearchHit>());
    };
  search_ = std::make_unique<SearchDebouncer>(&app.model(), searchFunction, searchDelay);
  if (QPointer<AppServices> services = app.services()) {
    // A rebuilt index answers what the rebuilding one could not.
    const auto followIndex = [this, services] {
      app_.model().setSearchIndexRebuilding(services && services->searchIndexRebuilding());
      search_->refresh();
    };
    connect(services, &AppServices::searchIndexRebuildingChanged, this, followIndex);
    app.model().setSearchIndexRebuilding(services->searchIndexRebuilding());
  }
  commands_ = std::make_unique<MenuCommands>(&app.model(), app.services(), app.importer());
  if (QPointer<AppServices> services = app.services()) {
    commands_->enhanceWithAI = [services](const QList<QUuid> &ids) {
      if (services)
        services->enhanceWithAI(ids, true);
    };
    // Whether AI is set up can change in Settings; ask again whenever the selection changes.
    refreshAiConfigured();
    connect(&app.model(), &AppModel::selectedIDsChanged, this,
            &MainWindowShell::refreshAiConfigured);
  }
  watchStatus_ = std::make_unique<WatchStatusModel>(app.importer());
  viewers_ = std::make_unique<ViewerWindows>([this](const QUuid &id) -> QWindow * {
    return createWindow(QStringLiteral("qrc:/quorvane/qml/shell/ViewerWindow.qml"),
                        {{QStringLiteral("itemID"), uuidString(id)}});
  });

  // The view models of the browsing and frame views, once per process.
  static const bool registered = [] {
    registerBrowsingQmlTypes();
    registerFrameQmlTypes();
    return true;
  }();
  Q_UNUSED(registered);

  app.expose(engine);
  QQmlContext *context = engine.rootContext();
  context->setContextProperty(QStringLiteral("windowShell"), this);
  context->setContextProperty(QStringLiteral("menuCommands"), commands_.get());
  context->setContextProperty(QStringLiteral("watchStatus"), watchStatus_.get());
}

MainWindowShell::~MainWindowShell() {
  // The windows' bindings read the objects below; the windows go first.
  delete mainWindow_.data();
  viewers_.reset();
  delete settingsWindow_.data();
}

QQuickWindow *MainWindowShell::createWindow(const QString &qml, const QVariantMap &properties) {
  QQmlComponent component(&engine_, QUrl(qml));
  if (!component.isReady()) {
    qWarning().noquote() << "Cannot load" << qml << component.errorString();
    return nullptr;
  }
  QObject *object = component.createWithInitialProperties(properties, engine_.rootContext());
  auto *window = qobject_cast<QQuickWindow *>(object);
  if (!window) {
    qWarning().noquote() << "Cannot create" << qml << component.errorString();
    delete object;
    return nullptr;
  }
  QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
  return window;
}

QQuickWindow *MainWindowShell::load() {
  if (mainWindow_)
    return mainWindow_;
  mainWindow_ = createWindow(mainQml, {});
  if (mainWindow_) {
    // The library's start-up checks wait until the window is on screen.
    if (AppServices *services = app_.services())
      services->startAfterFirstFrame(mainWindow_);
    mainWindow_->show();
  }
  return mainWindow_;
}

bool MainWindowShell::viewAvailable(const QString &relativePath) const {
  if (relativePath.contains(QStringLiteral("..")))
    return false;
  return QFile::exists(QStringLiteral(":/quorvane/qml/") + relativePath);
}

QUrl MainWindowShell::previewFileUrl(const QString &id) const {
  AppServices *services = app_.services();
  const std::optional<QUuid> uuid = parseUuid(id.toUpper());
  if (!services || !uuid)
    return {};
  try {
    const QList<ScreenshotItem> found = services->items({*uuid});
    if (found.isEmpty())
      return {};
    if (const std::optional<QString> path = services->managedPath(found.first().managedRelPath))
      return QUrl::fromLocalFile(*path);
  } catch (const std::exception &) {
  }
  return {};
}

void MainWindowShell::refreshAiConfigured() {
  AppServices *services = app_.services();
  if (!services)
    return;
  auto *watcher = new QFutureWatcher<bool>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    watcher->deleteLater();
    const QFuture<bool> future = watcher->future();
    if (!future.isCanceled() && future.resultCount() > 0)
      commands_->setAiConfigured(future.result());
  });
  watcher->setFuture(services->ai().aiIsConfigured());
}

void MainWindowShell::openViewer(const QString &id) {
  viewers_->open(id);
}

void MainWindowShell::openSettings() {
  if (!settingsWindow_)
    settingsWindow_ =
        createWindow(QStringLiteral("qrc:/quorvane/qml/shell/SettingsWindow.qml"), {});
  if (!settingsWindow_)
    return;
  settingsWindow_->show();
  settingsWindow_->raise();
  settingsWindow_->requestActivate();
}

void MainWindowShell::raiseMainWindow() {
  if (!mainWindow_)
    return;
  if (mainWindow_->windowStates() & Qt::WindowMinimized)
    mainWindow_->setWindowStates(mainWindow_->windowStates() & ~Qt::WindowMinimized);
  mainWindow_->show();
  mainWindow_->raise();
  mainWindow_->requestActivate();
}

} // namespace quorvane
