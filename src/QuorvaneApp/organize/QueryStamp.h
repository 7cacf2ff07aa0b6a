#pragma once

#include "QuorvaneApp/services/SectionQuery.h"

#include "PersistenceKit/PersistenceStack.h"

#include <QPointer>

#include <optional>

namespace quorvane {

// Tells a list whether its store has had anything written since its last query, so a change
// notice for a commit that wrote nothing costs no new query.
class QueryStamp {
public:
  // True when the list must query: another store, an unknown stamp or something written.
  bool needsQuery(PersistenceStack *store) {
    pending_ = store ? SectionQuery::storeStamp(*store) : std::nullopt;
    return !(pending_ && store == store_ && pending_ == stamp_);
  }
  // The query that needsQuery asked for succeeded.
  void done(PersistenceStack *store) {
    store_ = store;
    stamp_ = pending_;
  }
  // The next needsQuery answers true (the list's own filter changed).
  void forget() { stamp_.reset(); }

private:
  QPointer<PersistenceStack> store_;
  std::optional<SectionQuery::StoreStamp> stamp_;
  std::optional<SectionQuery::StoreStamp> pending_;
};

} // namespace quorvane
