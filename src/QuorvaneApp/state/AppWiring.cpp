/*
 * Keeps a view model's connections matched to the objects it reads. The constructor only copies
 * the current pointers; start() and each setter given a different object go through changed(),
 * which disconnects what track() collected, drops the batcher and then runs the owner's rewire to
 * connect anew.
 */
#include "QuorvaneApp/state/AppWiring.h"

#include "PersistenceKit/PersistenceStack.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"
#include "QuorvaneApp/state/ChangeBatcher.h"

namespace quorvane {

AppWiring::AppWiring(std::function<void()> rewire)
    : rewire_(std::move(rewire)), model_(AppObjects::current().model),
      services_(AppObjects::current().services), store_(AppObjects::current().store) {}

// The sender may outlive the owner, whose members the connected slots use, so the connections are
// cut here.
AppWiring::~AppWiring() {
  for (const QMetaObject::Connection &connection : connections_)
    QObject::disconnect(connection);
}

AppModel *AppWiring::appModel() const {
  return model_;
}
AppServices *AppWiring::services() const {
  return services_;
}
PersistenceStack *AppWiring::store() const {
  return store_;
}

void AppWiring::setAppModel(AppModel *model) {
  if (model_ == model)
    return;
  model_ = model;
  changed();
}

void AppWiring::setServices(AppServices *services) {
  if (services_ == services)
    return;
  services_ = services;
  changed();
}

void AppWiring::setStore(PersistenceStack *store) {
  if (store_ == store)
    return;
  store_ = store;
  changed();
}

void AppWiring::track(QMetaObject::Connection connection) {
  connections_.append(std::move(connection));
}

void AppWiring::trackStoreChanges(PersistenceStack *store, std::function<void()> apply) {
  if (!store)
    return;
  // Call this at most once per rewire: the connection below keeps a raw pointer to this batcher,
  // and changed() cuts that connection before it destroys the batcher.
  storeChanges_ = std::make_unique<ChangeBatcher>(std::move(apply));
  track(QObject::connect(store, &PersistenceStack::changed,
                         [batcher = storeChanges_.get()] { batcher->changed(); }));
}

void AppWiring::start() {
  changed();
}

void AppWiring::changed() {
  for (const QMetaObject::Connection &connection : connections_)
    QObject::disconnect(connection);
  connections_.clear();
  // A batch waiting for the old objects is not applied: the rewire shows the new ones anyway.
  storeChanges_.reset();
  if (rewire_)
    rewire_();
}

} // namespace quorvane
