#pragma once

#include "PersistenceKit/PersistenceStack.h"

namespace quorvane::test {

// While it lives, the store refuses every write as a store on a read-only disk does: SQLite
// answers SQLITE_READONLY. Reads go on.
class ReadOnlyStore {
public:
  explicit ReadOnlyStore(PersistenceStack &stack) : stack_(stack) {
    stack_.database().exec(QStringLiteral("PRAGMA query_only = ON"));
  }
  ~ReadOnlyStore() { stack_.database().exec(QStringLiteral("PRAGMA query_only = OFF")); }
  ReadOnlyStore(const ReadOnlyStore &) = delete;
  ReadOnlyStore &operator=(const ReadOnlyStore &) = delete;

private:
  PersistenceStack &stack_;
};

} // namespace quorvane::test
