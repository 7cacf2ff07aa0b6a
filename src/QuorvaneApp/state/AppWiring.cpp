#include "QuorvaneApp/state/AppWiring.h"

#include "PersistenceKit/PersistenceStack.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"

namespace quorvane {

AppWiring::AppWiring(std::function<void()> rewire)
    : rewire_(std::move(rewire)), model_(AppObjects::current().model),
      services_(AppObjects::current().services), store_(AppObjects::current().store) {}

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

void AppWiring::start() {
  changed();
}

void AppWiring::changed() {
  for (const QMetaObject::Connection &connection : connections_)
    QObject::disconnect(connection);
  connections_.clear();
  if (rewire_)
    rewire_();
}

} // namespace quorvane
