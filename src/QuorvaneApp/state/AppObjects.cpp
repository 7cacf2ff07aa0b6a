/*
 * Keeps the process-wide set in a function-local static, made on first use; nested Scopes must end
 * in reverse order to restore it.
 */
#include "QuorvaneApp/state/AppObjects.h"

#include "PersistenceKit/PersistenceStack.h"
#include "QuorvaneApp/state/AppModel.h"

namespace quorvane {

AppObjects &AppObjects::current() {
  static AppObjects objects;
  return objects;
}

AppObjects::Scope::Scope(const AppObjects &objects) : previous_(current()) {
  current() = objects;
}

AppObjects::Scope::~Scope() {
  current() = previous_;
}

} // namespace quorvane
