#pragma once

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/Sqlite.h"

#include <QTimer>

namespace quorvane::test {

// While it holds, a connection of its own keeps the store's write lock, as another program
// writing or inspecting the file does; reads go on.
class BusyStore {
public:
  explicit BusyStore(const PersistenceStack &stack) : db_(stack.storePath(), false) {
    db_.exec(QStringLiteral("BEGIN IMMEDIATE"));
  }
  ~BusyStore() { release(); }
  BusyStore(const BusyStore &) = delete;
  BusyStore &operator=(const BusyStore &) = delete;

  void release() {
    if (!held_)
      return;
    db_.exec(QStringLiteral("COMMIT"));
    held_ = false;
  }

private:
  SqliteDatabase db_;
  bool held_ = true;
};

// Counts the turns of the event loop a timer gets while it lives: a loop that waits on the
// store gets none.
class LoopTicks {
public:
  LoopTicks() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks; });
    timer_.start();
  }
  int ticks = 0;

private:
  QTimer timer_;
};

} // namespace quorvane::test
