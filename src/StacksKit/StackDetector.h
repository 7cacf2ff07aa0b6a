#pragma once

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/StackRepository.h"
#include "PersistenceKit/WriteQueue.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

namespace quorvane {

// Suggests stacks: chains every live item that is not yet in a stack, and not in a grouping the
// user deleted or dissolved, with StackScorer and stores each chain of two or more as a
// "suggested" stack. Keeps no state between runs.
//
// The reading and scoring (suggest) touch every live item and may run on another thread over a
// connection of their own; storing the chains (store) is main-thread work on the store.
class StackDetector {
public:
  explicit StackDetector(PersistenceStack &stack);

  // suggest() then store() on the store's own connection. Never fails: a failed read ends the
  // run, a stack that cannot be created is logged and skipped.
  void run() noexcept;

  // The chains among the live, unstacked, not declined items, each oldest first. Reads only
  // what scoring needs (never whole items), in capture order, on the connection given, which
  // no other thread uses meanwhile. Returns nothing once `stopped` says so (asked at every row).
  // Throws StoreError.
  static QList<QList<QUuid>> suggest(SqliteDatabase &db,
                                     const std::function<bool()> &stopped = nullptr);

  // Stores each chain as a suggested stack. Chains may have been read a while ago: a member
  // that has since gone, joined a stack or been declined is left out, and a chain left with
  // fewer than two members is dropped. Main thread; never fails. A store another program holds
  // keeps the chains waiting (from the event loop, for as long as it takes, in order), each
  // looked at again as it is stored; those still waiting when the detector goes are dropped:
  // the next run finds them again.
  void store(const QList<QList<QUuid>> &chains) noexcept;
  // Whether chains wait for the store.
  bool waiting() const { return writes_.waiting(); }
  WriteQueue &writes() { return writes_; } // tests shorten its timing

  // "<first item's application, else Related> session · <count> screenshots".
  static QString title(const std::optional<QString> &firstSourceApp, qsizetype count);

private:
  struct Member {
    QUuid id;
    std::optional<QString> sourceAppName;
  };
  // The chain's members that may still be stacked, in order.
  QList<Member> members(const QList<QUuid> &chain) const;

  PersistenceStack &stack_;
  StackRepository stacks_;
  WriteQueue writes_;
};

} // namespace quorvane
