#pragma once

#include <QPointer>

namespace quorvane {

class AppModel;
class AppPreferences;
class AppServices;
class ImportCoordinator;
class MainWindowShell;
class MenuCommands;
class PersistenceStack;
class QuorvaneApplication;
class WatchStatusModel;

// The objects the application owns for the life of the process, as QML singletons and view
// models find them. The application fills it in as it makes them; each is null when absent (no
// store, no hub). Tests point it at their own objects with a Scope. Main thread only.
struct AppObjects {
  QPointer<QuorvaneApplication> application;
  QPointer<AppModel> model;
  QPointer<AppPreferences> preferences;
  QPointer<AppServices> services;
  QPointer<PersistenceStack> store;
  QPointer<ImportCoordinator> importer;
  QPointer<MainWindowShell> shell;
  QPointer<MenuCommands> commands;
  QPointer<WatchStatusModel> watchStatus;

  static AppObjects &current();

  class Scope;
};

// Replaces the current objects for its lifetime and puts the previous ones back after.
class AppObjects::Scope {
public:
  explicit Scope(const AppObjects &objects);
  ~Scope();
  Scope(const Scope &) = delete;
  Scope &operator=(const Scope &) = delete;

private:
  AppObjects previous_;
};

} // namespace quorvane
