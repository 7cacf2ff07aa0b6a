#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class QQmlEngine;

namespace quorvane {

class DockGeometryCheck;
class MenuCommands;
class QuorvaneApplication;
class RecordingWindows;
class SearchDebouncer;
class ViewerWindows;
class WatchStatusModel;

// The C++ side of the windows: the debounced search, the menu commands, the watch status row
// and the viewer windows; QML reaches it and them as the singletons WindowShell, MenuCommands
// and WatchStatus. Main thread only.
class MainWindowShell : public QObject {
  Q_OBJECT
  // The first-run tour is open: the main window's content and commands wait for it.
  Q_PROPERTY(bool tourShown READ tourShown NOTIFY tourShownChanged)

public:
  MainWindowShell(QuorvaneApplication &app, QQmlEngine &engine,
                  std::chrono::milliseconds searchDelay = std::chrono::milliseconds(140),
                  QObject *parent = nullptr);
  ~MainWindowShell() override;

  // Loads the main window; null when it failed to load.
  QQuickWindow *load();
  QQuickWindow *mainWindow() const { return mainWindow_; }

  SearchDebouncer &search() { return *search_; }
  MenuCommands &commands() { return *commands_; }
  ViewerWindows &viewers() { return *viewers_; }
  WatchStatusModel &watchStatus() { return *watchStatus_; }

  // The managed file of an item, for the quick preview; empty when it has none.
  Q_INVOKABLE QUrl previewFileUrl(const QString &id) const;
  // The item's viewer window; Quick Look while this build has no viewer.
  Q_INVOKABLE void openViewer(const QString &id);
  // A new tray popover window (not yet shown); null when it failed to load.
  QQuickWindow *createMenuPanel();
  // Brings the main window forward (another launch asked for it).
  Q_INVOKABLE void raiseMainWindow();
  // Opens the Settings window, or brings the open one forward.
  Q_INVOKABLE void openSettings();
  QQuickWindow *settingsWindow() const { return settingsWindow_; }
  // The onboarding window, modal over the main window while AppModel.showOnboarding is set.
  QQuickWindow *onboardingWindow() const { return onboardingWindow_; }
  bool tourShown() const { return onboardingWindow_ != nullptr; }
  // The hover preview's windows, once it has shown.
  QQuickWindow *previewWindow() const { return previewWindow_; }
  QQuickWindow *scrimWindow() const { return scrimWindow_; }
  // Whether the hover preview must stay away now: a modal window or an in-window modal dialog
  // is open, the tour shows, or a recording is being set up or made.
  bool previewBlocked() const;

signals:
  void tourShownChanged();

private:
  void refreshAiConfigured();
  void updateOnboardingWindow();
  void stackPreviewWindows();
  QQuickWindow *createWindow(const QUrl &qml, const QVariantMap &properties);

  QuorvaneApplication &app_;
  QQmlEngine &engine_;
  std::unique_ptr<SearchDebouncer> search_;
  std::unique_ptr<MenuCommands> commands_;
  std::unique_ptr<WatchStatusModel> watchStatus_;
  std::unique_ptr<ViewerWindows> viewers_;
  std::unique_ptr<RecordingWindows> recordingWindows_;
  std::unique_ptr<DockGeometryCheck> dockCheck_;
  QPointer<QQuickWindow> mainWindow_;
  QPointer<QQuickWindow> previewWindow_;
  QPointer<QQuickWindow> scrimWindow_;
  QPointer<QQuickWindow> settingsWindow_;
  QPointer<QQuickWindow> onboardingWindow_;
};

} // namespace quorvane
