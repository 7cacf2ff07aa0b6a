#pragma once

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/StackRepository.h"

#include <QString>

namespace quorvane {

// Suggests stacks: chains every live item that is not yet in a stack, and not in a grouping the
// user deleted or dissolved, with StackScorer and stores each chain of two or more as a
// "suggested" stack. Main thread; keeps no state between runs.
class StackDetector {
public:
  explicit StackDetector(PersistenceStack &stack);

  // Never fails: a failed fetch ends the run, a stack that cannot be created is logged and
  // skipped.
  void run() noexcept;

  // "<first item's application, else Related> session · <count> screenshots".
  static QString title(const std::optional<QString> &firstSourceApp, qsizetype count);

private:
  ScreenshotRepository screenshots_;
  StackRepository stacks_;
};

} // namespace quorvane
