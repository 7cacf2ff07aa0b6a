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

class MenuCommands;
class QuorvaneApplication;
class SearchDebouncer;
class ViewerWindows;
class WatchStatusModel;

// The C++ side of the windows: the debounced search, the menu commands, the watch status row,
// the viewer windows and the Settings window, made reachable from QML as "windowShell",
// "menuCommands" and "watchStatus". Main thread only.
class MainWindowShell : public QObject {
  Q_OBJECT

public:
  static inline const QString mainQml = QStringLiteral("qrc:/quorvane/qml/Main.qml");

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

  // Whether a view of the app's QML exists in this build ("browsing/ContentColumn.qml").
  Q_INVOKABLE bool viewAvailable(const QString &relativePath) const;
  // The managed file of an item, for the quick preview; empty when it has none.
  Q_INVOKABLE QUrl previewFileUrl(const QString &id) const;
  Q_INVOKABLE void openViewer(const QString &id);
  Q_INVOKABLE void openSettings();
  // Brings the main window forward (another launch asked for it).
  Q_INVOKABLE void raiseMainWindow();

private:
  void refreshAiConfigured();
  QQuickWindow *createWindow(const QString &qml, const QVariantMap &properties);

  QuorvaneApplication &app_;
  QQmlEngine &engine_;
  std::unique_ptr<SearchDebouncer> search_;
  std::unique_ptr<MenuCommands> commands_;
  std::unique_ptr<WatchStatusModel> watchStatus_;
  std::unique_ptr<ViewerWindows> viewers_;
  QPointer<QQuickWindow> mainWindow_;
  QPointer<QQuickWindow> settingsWindow_;
};

} // namespace quorvane
