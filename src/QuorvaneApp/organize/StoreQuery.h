#pragma once

#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/state/AppWiring.h"

#include "PersistenceKit/PersistenceStack.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <optional>

namespace quorvane {

// What a model shows of one store query, following the store's commits: the model reloads on
// every change notice of its wiring's store, and the query runs again only when the store has
// had something written since the last one, so a commit that wrote nothing costs no query. A
// query that fails gives the empty value; the next change notice tries again. Main thread only.
template <typename Value> class StoreQuery {
public:
  // Calls owner->reload() on each change notice of the wiring's store (until the wiring
  // changes), and once now. For the owner's rewire.
  template <typename Owner> void follow(AppWiring &wiring, Owner *owner) {
    if (PersistenceStack *store = wiring.store())
      wiring.track(QObject::connect(store, &PersistenceStack::changed, owner, &Owner::reload));
    owner->reload();
  }

  // The query's value when it differs from `shown`; none when it does not, or when nothing was
  // written since the last query. Without a store the value is empty.
  template <typename Query>
  std::optional<Value> refresh(PersistenceStack *store, const Value &shown, Query &&query) {
    if (!needsQuery(store))
      return std::nullopt;
    Value value{};
    if (store) {
      try {
        value = query(*store);
        store_ = store;
        stamp_ = pending_;
      } catch (const std::exception &) {
        value = Value{};
      }
    }
    if (value == shown)
      return std::nullopt;
    return value;
  }

  // The next refresh queries (the model's own filter changed).
  void forget() { stamp_.reset(); }

private:
  // True when the model must query: another store, an unknown stamp or something written.
  bool needsQuery(PersistenceStack *store) {
    pending_ = store ? SectionQuery::storeStamp(*store) : std::nullopt;
    return !(pending_ && store == store_ && pending_ == stamp_);
  }

  QPointer<PersistenceStack> store_;
  std::optional<SectionQuery::StoreStamp> stamp_;
  std::optional<SectionQuery::StoreStamp> pending_;
};

} // namespace quorvane
