#include "QuorvaneApp/app/MainWindowShell.h"

#include "QuorvaneApp/app/MenuCommands.h"
#include "QuorvaneApp/app/QuorvaneApplication.h"
#include "QuorvaneApp/recording/RecordingWindows.h"
#include "QuorvaneApp/services/ActionFailure.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/ImportCoordinator.h"
#include "QuorvaneApp/services/PreferenceKeys.h"
#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/services/WhenFinished.h"
#include "QuorvaneApp/shared/AppModule.h"
#include "QuorvaneApp/shared/HoverPreviewController.h"
#include "QuorvaneApp/shared/QuietHides.h"
#include "QuorvaneApp/shared/WatchStatusModel.h"
#include "QuorvaneApp/shared/WindowActivation.h"
#include "QuorvaneApp/state/AppObjects.h"
#include "QuorvaneApp/state/DockGeometryCheck.h"
#include "QuorvaneApp/state/SearchDebouncer.h"
#include "QuorvaneApp/viewer/ViewerWindows.h"

#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/Uuid.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>
#include <QSettings>

namespace quorvane {

namespace {

// A modal or dimming dialog inside a window, or an open menu: a dialog's popup layer holds the
// dimmer behind it; a menu holds only its own items (as a tooltip does), whose popup is a menu.
bool dimmingPopupOrMenuOpen(QQuickWindow *window) {
  if (!window || !window->isVisible() || !window->contentItem())
    return false;
  for (QQuickItem *layer : window->contentItem()->childItems()) {
    if (!layer->inherits("QQuickOverlay") || !layer->isVisible())
      continue;
    for (QQuickItem *child : layer->childItems()) {
      if (!child->isVisible())
        continue;
      if (!child->inherits("QQuickPopupItem"))
        return true;
      if (child->parent() && child->parent()->inherits("QQuickMenu"))
        return true;
    }
  }
  return false;
}

} // namespace

MainWindowShell::MainWindowShell(QuorvaneApplication &app, QQmlEngine &engine,
                                 std::chrono::milliseconds searchDelay, QObject *parent)
    : QObject(parent), app_(app), engine_(engine) {
  // Closes of the windows wait for their last frames from the first window on.
  QuietHides::instance();
  SearchDebouncer::SearchFunction searchFunction;
  if (QPointer<AppServices> services = app.services())
    searchFunction = [services](const QString &text) {
      return services ? services->searchUpkeep().search(text)
                      : QtFuture::makeReadyFuture(QList<SearchHit>());
    };
  search_ = std::make_unique<SearchDebouncer>(&app.model(), searchFunction, searchDelay);
  if (QPointer<AppServices> services = app.services()) {
    // A rebuilt index answers what the rebuilding one could not.
    const auto followIndex = [this, services] {
      app_.model().search()->setIndexRebuilding(services &&
                                                services->searchUpkeep().searchIndexRebuilding());
      search_->refresh();
    };
    connect(&services->searchUpkeep(), &SearchIndexUpkeep::searchIndexRebuildingChanged, this,
            followIndex);
    app.model().search()->setIndexRebuilding(services->searchUpkeep().searchIndexRebuilding());
  }
  // The tray's popover asks through the model, as it knows no window.
  connect(app.model().docking(), &WindowDocking::mainWindowRequested, this,
          &MainWindowShell::raiseMainWindow);
  commands_ = std::make_unique<MenuCommands>(&app.model(), app.services(), app.importer());
  if (QPointer<AppServices> services = app.services()) {
    commands_->enhanceWithAI = [services](const QList<QUuid> &ids) {
      if (services)
        services->ai().enhanceWithAI(ids, true);
    };
    // Whether AI is set up can change in Settings; ask again whenever the selection changes.
    refreshAiConfigured();
    connect(app.model().itemSelection(), &ItemSelection::selectedIDsChanged, this,
            &MainWindowShell::refreshAiConfigured);
    connect(&services->ai(), &AICataloguing::configurationChanged, this,
            &MainWindowShell::refreshAiConfigured);
  }
  watchStatus_ = std::make_unique<WatchStatusModel>(app.importer());
  viewers_ = std::make_unique<ViewerWindows>([this](const QUuid &id) -> QWindow * {
    return createWindow(AppModule::file(QStringLiteral("viewer/ViewerWindow.qml")),
                        {{QStringLiteral("itemId"), uuidString(id)}});
  });

  // The hover preview's windows are made when it first shows. The scrim lies under the preview
  // and under a docked window kept in front; none shows while a dialog, the tour or a recording
  // is on screen.
  HoverPreviewController *preview = HoverPreviewController::of(&app.model());
  preview->setBlockedFunction([this] { return previewBlocked(); });
  connect(preview, &HoverPreviewController::presentationChanged, this, [this, preview] {
    if (!preview->shown() || previewWindow_)
      return;
    // The scrim first: the preview maps once the scrim has drawn (previewMapped).
    if (preview->translucent())
      scrimWindow_ = createWindow(AppModule::file(QStringLiteral("preview/ScrimWindow.qml")), {});
    if (scrimWindow_)
      connect(
          scrimWindow_.data(), &QQuickWindow::frameSwapped, preview,
          [this, preview] { preview->setScrimDrawn(scrimWindow_ && scrimWindow_->isVisible()); },
          Qt::QueuedConnection);
    previewWindow_ =
        createWindow(AppModule::file(QStringLiteral("preview/HoverPreviewWindow.qml")), {});
    for (QQuickWindow *window : {previewWindow_.data(), scrimWindow_.data()})
      if (window)
        connect(window, &QWindow::visibleChanged, this, &MainWindowShell::stackPreviewWindows);
    stackPreviewWindows();
  });
  // The windows' own bindings follow the same signal: stack again once they have.
  connect(preview, &HoverPreviewController::scrimChanged, this,
          &MainWindowShell::stackPreviewWindows, Qt::QueuedConnection);
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, preview,
          &HoverPreviewController::hideIfBlocked);
  if (AppServices *services = app.services())
    connect(services->recording(), &RecordingController::stateChanged, preview,
            &HoverPreviewController::hideIfBlocked);

  if (AppServices *services = app.services()) {
    recordingWindows_ = std::make_unique<RecordingWindows>(*services->recording(), engine);
    services->recording()->setSurfaces(recordingWindows_.get());
    connect(recordingWindows_.get(), &RecordingWindows::regionPickerChanged, preview,
            &HoverPreviewController::hideIfBlocked);
  }

  // A desktop that does not let the window dock says so in the banner, rather than leaving a
  // panel drawn in a corner of a wide window.
  dockCheck_ = std::make_unique<DockGeometryCheck>(app.model());
  connect(dockCheck_.get(), &DockGeometryCheck::refused, this, [this] {
    ActionFailure::report(app_.services(),
                          tr("This desktop keeps the window at a size of its own, so it cannot "
                             "dock as a side panel; it stays a full window."));
  });
  connect(dockCheck_.get(), &DockGeometryCheck::placedByDesktop, this, [this] {
    ActionFailure::report(app_.services(),
                          tr("This desktop places windows itself: the panel stays where it puts "
                             "it rather than at the screen edge, and cannot be kept in front."));
  });

  // Quit in the menu ends the event loop as a termination signal does (even while a window that
  // may not be closed by hand is open), so everything closes in order after the loop.
  connect(
      &engine, &QQmlEngine::quit, QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
      Qt::QueuedConnection);
  app.installImageProvider(engine);
  AppObjects &objects = AppObjects::current();
  objects.shell = this;
  objects.commands = commands_.get();
  objects.watchStatus = watchStatus_.get();
}

MainWindowShell::~MainWindowShell() {
  // A window being destroyed still says it hides: nothing here may answer it then.
  for (QWindow *window :
       {static_cast<QWindow *>(onboardingWindow_.data()),
        static_cast<QWindow *>(settingsWindow_.data()), static_cast<QWindow *>(mainWindow_.data()),
        static_cast<QWindow *>(previewWindow_.data()), static_cast<QWindow *>(scrimWindow_.data())})
    if (window)
      window->disconnect(this);
  // The windows' bindings read the objects below; the windows go first.
  delete onboardingWindow_.data();
  delete settingsWindow_.data();
  delete mainWindow_.data();
  delete previewWindow_.data();
  delete scrimWindow_.data();
  viewers_.reset();
  recordingWindows_.reset();
}

bool MainWindowShell::previewBlocked() const {
  if (QGuiApplication::modalWindow())
    return true;
  if (onboardingWindow_ && onboardingWindow_->isVisible())
    return true;
  if (AppServices *services = app_.services();
      services && services->recording()->state() != RecordingController::Idle)
    return true;
  // Picking a region: the picker takes a still of the screen, and then covers it.
  if (recordingWindows_ && recordingWindows_->regionPickerOpen())
    return true;
  for (QWindow *window : QGuiApplication::topLevelWindows())
    if (dimmingPopupOrMenuOpen(qobject_cast<QQuickWindow *>(window)))
      return true;
  return false;
}

void MainWindowShell::stackPreviewWindows() {
  // Windows that bypass the window manager stack in the order they are raised: the scrim
  // first, then the preview above it.
  if (scrimWindow_ && scrimWindow_->isVisible()) {
    const QRect screen = scrimWindow_->geometry();
    QRegion shown(QRect(QPoint(), screen.size()));
    // A docked window kept in front stays above the dimming: cut it out of the scrim.
    if (mainWindow_ && mainWindow_->isVisible() && app_.model().docking()->windowKeptInFront())
      shown -= mainWindow_->frameGeometry().translated(-screen.topLeft());
    scrimWindow_->setMask(shown);
    scrimWindow_->raise();
  }
  if (previewWindow_ && previewWindow_->isVisible())
    previewWindow_->raise();
}

QQuickWindow *MainWindowShell::createWindow(const QUrl &qml, const QVariantMap &properties) {
  QQmlComponent component(&engine_, qml);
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
  // The window opens on the Inbox: its list is read meanwhile on another core.
  if (PersistenceStack *store = app_.persistence())
    SectionQuery::prefetchInbox(*store);
  mainWindow_ = createWindow(AppModule::file(QStringLiteral("app/Main.qml")), {});
  if (mainWindow_) {
    // The library's start-up checks wait until the window has drawn its first frame.
    if (QPointer<AppServices> services = app_.services()) {
      services->holdStartup();
      // Queued: frameSwapped may come from the render thread, or from inside a frame.
      connect(
          mainWindow_.data(), &QQuickWindow::frameSwapped, services.data(),
          [services] {
            if (services)
              services->releaseStartup();
          },
          static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    // Which windowing system the window reached, for the log of a start on a new desktop.
    connect(
        mainWindow_.data(), &QQuickWindow::frameSwapped, this,
        [] {
          qCInfo(logActions).noquote() << "Main window drawn on" << QGuiApplication::platformName();
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    mainWindow_->show();
    // A dialog opened from the keyboard takes the focus: a preview over it goes.
    connect(mainWindow_.data(), &QQuickWindow::activeFocusItemChanged,
            HoverPreviewController::of(&app_.model()), &HoverPreviewController::hideIfBlocked);
    connect(&app_.model(), &AppModel::showOnboardingChanged, this,
            &MainWindowShell::updateOnboardingWindow);
    updateOnboardingWindow();
  }
  return mainWindow_;
}

void MainWindowShell::openSettings() {
  if (!settingsWindow_)
    settingsWindow_ =
        createWindow(AppModule::file(QStringLiteral("settings/SettingsWindow.qml")), {});
  if (!settingsWindow_)
    return;
  QuietHides::instance().show(settingsWindow_);
  settingsWindow_->raise();
  WindowActivation::request(settingsWindow_);
}

void MainWindowShell::updateOnboardingWindow() {
  // Not over the store-failure view: without a library there is nothing to set up.
  const bool wanted = app_.model().showOnboarding() && mainWindow_ && app_.services();
  if (!wanted) {
    // Each showing starts afresh at the first step.
    if (onboardingWindow_) {
      // Deleted later: its own button may be what asked.
      QuietHides::instance().hide(onboardingWindow_, QuietHides::After::Delete);
      onboardingWindow_.clear();
      commands_->setHeld(false);
      emit tourShownChanged();
    }
    return;
  }
  if (onboardingWindow_)
    return;
  // The first tour runs to its end; one replayed from the menu may be closed.
  const bool dismissible = QSettings().value(PreferenceKeys::onboardingCompleted, false).toBool();
  onboardingWindow_ =
      createWindow(AppModule::file(QStringLiteral("onboarding/OnboardingWindow.qml")),
                   {{QStringLiteral("dismissible"), dismissible}});
  if (!onboardingWindow_)
    return;
  // A window over the main one rather than a sheet in it: the docked window is too narrow. It
  // does not block the main window, whose menu bar keeps Quit; the shell holds the content and
  // the commands there instead.
  onboardingWindow_->setTransientParent(mainWindow_);
  onboardingWindow_->setModality(Qt::NonModal);
  commands_->setHeld(true);
  emit tourShownChanged();
  HoverPreviewController::of(&app_.model())->hideNow();
  const QRect parent = mainWindow_->geometry();
  onboardingWindow_->setPosition(
      parent.center() - QPoint(onboardingWindow_->width() / 2, onboardingWindow_->height() / 2));
  onboardingWindow_->show();
  WindowActivation::request(onboardingWindow_);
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
    if (const std::optional<QString> path =
            services->itemActions().managedPath(found.first().managedRelPath))
      return QUrl::fromLocalFile(*path);
  } catch (const std::exception &) {
    // No file to preview: the preview shows the item as missing.
  }
  return {};
}

void MainWindowShell::refreshAiConfigured() {
  AppServices *services = app_.services();
  if (!services)
    return;
  whenFinished(this, services->ai().aiIsConfigured(),
               [this](bool configured) { commands_->setAiConfigured(configured); });
}

void MainWindowShell::openViewer(const QString &id) {
  viewers_->open(id);
}

QQuickWindow *MainWindowShell::createMenuPanel() {
  return createWindow(AppModule::file(QStringLiteral("tray/MenuPanel.qml")), {});
}

void MainWindowShell::raiseMainWindow() {
  if (!mainWindow_)
    return;
  if (mainWindow_->windowStates() & Qt::WindowMinimized)
    mainWindow_->setWindowStates(mainWindow_->windowStates() & ~Qt::WindowMinimized);
  QuietHides::instance().show(mainWindow_);
  mainWindow_->raise();
  WindowActivation::request(mainWindow_);
}

} // namespace quorvane
