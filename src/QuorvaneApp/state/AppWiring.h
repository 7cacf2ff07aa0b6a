#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace quorvane {

class AppModel;
class AppServices;
class ChangeBatcher;
class PersistenceStack;

// What a view model reads of the application: the UI state, the service hub and the store.
// Every view model holds one. It starts from the application's own objects (AppObjects);
// tests may point it elsewhere. After each change it drops the connections made for the old
// objects and calls the owner's rewire, which connects to the new ones through track().
class AppWiring {
public:
  explicit AppWiring(std::function<void()> rewire);
  ~AppWiring();
  AppWiring(const AppWiring &) = delete;
  AppWiring &operator=(const AppWiring &) = delete;

  AppModel *appModel() const;
  AppServices *services() const;
  PersistenceStack *store() const;

  void setAppModel(AppModel *model);
  void setServices(AppServices *services);
  void setStore(PersistenceStack *store);

  // A connection that lasts until the wiring changes.
  void track(QMetaObject::Connection connection);
  // Calls `apply` after the changes `store` announces, until the wiring changes: in batches
  // while they follow one another (ChangeBatcher), so a burst of imports costs a view one
  // refresh and one frame per batch rather than one per item.
  void trackStoreChanges(PersistenceStack *store, std::function<void()> apply);
  // The batcher of those changes (none before trackStoreChanges), for tests.
  ChangeBatcher *storeChanges() const { return storeChanges_.get(); }

  // Runs the owner's rewire once for the objects already set (call at the end of the owner's
  // constructor, when its own members exist).
  void start();

private:
  void changed();

  std::function<void()> rewire_;
  QPointer<AppModel> model_;
  QPointer<AppServices> services_;
  QPointer<PersistenceStack> store_;
  QList<QMetaObject::Connection> connections_;
  std::unique_ptr<ChangeBatcher> storeChanges_;
};

} // namespace quorvane
