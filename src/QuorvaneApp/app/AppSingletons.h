#pragma once

#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/app/MenuCommands.h"
#include "QuorvaneApp/app/QuorvaneApplication.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/ImportCoordinator.h"
#include "QuorvaneApp/shared/QuietHides.h"
#include "QuorvaneApp/shared/WatchStatusModel.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"
#include "QuorvaneApp/state/AppPreferences.h"

#include "PersistenceKit/PersistenceStack.h"

#include <QJSEngine>
#include <QtQml/qqmlregistration.h>

// The application's own objects as QML singletons of the module. Each create() hands out the
// instance the application registered in AppObjects (owned by C++, never by the engine), so
// views and tests see exactly the objects the application made.

namespace quorvane::qml {

template <typename T> T *appOwned(T *object, QJSEngine *engine) {
  if (object) {
    Q_ASSERT(engine->thread() == object->thread());
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  }
  return object;
}

struct QuorvaneAppSingleton {
  Q_GADGET
  QML_FOREIGN(quorvane::QuorvaneApplication)
  QML_NAMED_ELEMENT(QuorvaneApp)
  QML_SINGLETON
public:
  static QuorvaneApplication *create(QQmlEngine *, QJSEngine *engine) {
    return appOwned(AppObjects::current().application.data(), engine);
  }
};

struct QuietHidesSingleton {
  Q_GADGET
  QML_FOREIGN(quorvane::QuietHides)
  QML_NAMED_ELEMENT(QuietHides)
  QML_SINGLETON
public:
  static QuietHides *create(QQmlEngine *, QJSEngine *engine) {
    return appOwned(&QuietHides::instance(), engine);
  }
};

struct AppModelSingleton {
  Q_GADGET
  QML_FOREIGN(quorvane::AppModel)
  QML_NAMED_ELEMENT(AppModel)
  QML_SINGLETON
public:
  static AppModel *create(QQmlEngine *, QJSEngine *engine) {
    return appOwned(AppObjects::current().model.data(), engine);
  }
};

struct AppPreferencesSingleton {
  Q_GADGET
  QML_FOREIGN(quorvane::AppPreferences)
  QML_NAMED_ELEMENT(AppPreferences)
  QML_SINGLETON
public:
  static AppPreferences *create(QQmlEngine *, QJSEngine *engine) {
    return appOwned(AppObjects::current().preferences.data(), engine);
  }
};

struct AppServicesSingleton {
  Q_GADGET
  QML_FOREIGN(quorvane::AppServices)
  QML_NAMED_ELEMENT(AppServices)
  QML_SINGLETON
public:
  static AppServices *create(QQmlEngine *, QJSEngine *engine) {
    return appOwned(AppObjects::current().services.data(), engine);
  }
};

// The hub's services the views call, each the instance the hub owns (none before it exists).
template <typename T> T *servicePart(T &(AppServices::*part)(), QJSEngine *engine) {
  AppServices *services = AppObjects::current().services.data();
  return appOwned(services ? &(services->*part)() : nullptr, engine);
}

struct BannerSingleton {
  Q_GADGET
  QML_FOREIGN(quorvane::Banner)
  QML_NAMED_ELEMENT(Banner)
  QML_SINGLETON
public:
  static Banner *create(QQmlEngine *, QJSEngine *engine) {
    return servicePart(&AppServices::banner, engine);
  }
};

struct ItemDragSingleton {
  Q_GADGET
  QML_FOREIGN(quorvane::ItemDrag)
  QML_NAMED_ELEMENT(ItemDrag)
  QML_SINGLETON
public:
  static ItemDrag *create(QQmlEngine *, QJSEngine *engine) {
    return servicePart(&AppServices::drag, engine);
  }
};

struct ItemActionsSingleton {
  Q_GADGET
  QML_FOREIGN(quorvane::ItemActions)
  QML_NAMED_ELEMENT(ItemActions)
  QML_SINGLETON
public:
  static ItemActions *create(QQmlEngine *, QJSEngine *engine) {
    return servicePart(&AppServices::itemActions, engine);
  }
};

struct LibraryStoreSingleton {
  Q_GADGET
  QML_FOREIGN(quorvane::PersistenceStack)
  QML_NAMED_ELEMENT(LibraryStore)
  QML_SINGLETON
public:
  static PersistenceStack *create(QQmlEngine *, QJSEngine *engine) {
    return appOwned(AppObjects::current().store.data(), engine);
  }
};

struct ImportCoordinatorSingleton {
  Q_GADGET
  QML_FOREIGN(quorvane::ImportCoordinator)
  QML_NAMED_ELEMENT(ImportCoordinator)
  QML_SINGLETON
public:
  static ImportCoordinator *create(QQmlEngine *, QJSEngine *engine) {
    return appOwned(AppObjects::current().importer.data(), engine);
  }
};

struct WindowShellSingleton {
  Q_GADGET
  QML_FOREIGN(quorvane::MainWindowShell)
  QML_NAMED_ELEMENT(WindowShell)
  QML_SINGLETON
public:
  static MainWindowShell *create(QQmlEngine *, QJSEngine *engine) {
    return appOwned(AppObjects::current().shell.data(), engine);
  }
};

struct MenuCommandsSingleton {
  Q_GADGET
  QML_FOREIGN(quorvane::MenuCommands)
  QML_NAMED_ELEMENT(MenuCommands)
  QML_SINGLETON
public:
  static MenuCommands *create(QQmlEngine *, QJSEngine *engine) {
    return appOwned(AppObjects::current().commands.data(), engine);
  }
};

struct WatchStatusSingleton {
  Q_GADGET
  QML_FOREIGN(quorvane::WatchStatusModel)
  QML_NAMED_ELEMENT(WatchStatus)
  QML_SINGLETON
public:
  static WatchStatusModel *create(QQmlEngine *, QJSEngine *engine) {
    return appOwned(AppObjects::current().watchStatus.data(), engine);
  }
};

} // namespace quorvane::qml
