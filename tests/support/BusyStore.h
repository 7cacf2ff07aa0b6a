#pragma once

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/Sqlite.h"

#include "EventLoop.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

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
    made_.start();
  }
  int ticks = 0;

  // Whether the timer fired `times` times since it was made, before a write waiting on the
  // store's lock would have given up (the store's own wait): a loop such a write holds turns
  // only after that. The turns are waited for rather than counted over a fixed time, which a
  // machine under load may give the test too little of.
  bool turned(int times = 3) {
    const qint64 left = PersistenceStack::busyWait.count() - made_.elapsed();
    return spinUntil([&] { return ticks >= times; }, int(std::max<qint64>(left, 0)));
  }

private:
  QTimer timer_;
  QElapsedTimer made_;
};

// An action taken while another connection holds the store's write lock returns without
// storing anything and leaves the event loop turning (a 5 ms timer keeps firing: a write that
// waited on the lock would have stopped it); what it asked for lands once the lock goes.
inline void expectWaitsForTheStore(const PersistenceStack &stack, const std::function<void()> &act,
                                   const std::function<bool()> &landed) {
  {
    BusyStore busy(stack);
    LoopTicks loop;
    act();
    spinFor(300);
    EXPECT_TRUE(loop.turned()) << "the event loop stood still";
    EXPECT_FALSE(landed()) << "stored while another program held the store";
  }
  EXPECT_TRUE(spinUntil(landed, 10000)) << "not stored once the store was let go";
}

} // namespace quorvane::test
