#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>

namespace quorvane {

// Shows store changes that follow one another (a burst of imports, a run of recognised texts) in
// batches: the first change is applied at once, the ones after it at most once per interval, so
// a view inserts and draws a batch of new cards rather than one frame per item. While changes
// keep coming, each batch waits twice as long as the last, up to longestInterval: every batch
// costs the window a frame drawn whole, and a long burst then costs about one a second.
// A change after a quiet interval starts again at the short one. A change that follows the
// user's own input (a key pressed, a click) is the user's own, a delete or a new tag: it is
// applied at once whatever batch waits, so what the user did is drawn in the next frame; the
// changes after it in that window wait a short while only, in case the first was not theirs.
class ChangeBatcher {
public:
  static constexpr std::chrono::milliseconds defaultInterval{250};
  static constexpr std::chrono::milliseconds longestInterval{1000};
  // How long after an input the next change is taken for the user's own.
  static constexpr std::chrono::milliseconds userChangeWindow{1000};
  // Within that window, the longest any change waits once the input's first change was applied:
  // another change (an import's commit) can take the input first, and the user's own commit,
  // which waited for the disk, then comes a little later.
  static constexpr std::chrono::milliseconds userFollowUp{50};

  // With the interval new batchers take (defaultInterval unless set).
  explicit ChangeBatcher(std::function<void()> apply);
  ChangeBatcher(std::function<void()> apply, std::chrono::milliseconds interval);

  // The interval new batchers take: tests that write and then look at once set zero, every
  // change then applied as it comes.
  static void setIntervalForNew(std::chrono::milliseconds interval);
  // The user pressed a key or a button now. The batchers watch the application's input
  // themselves; tests call this instead of sending input.
  static void noteUserInput();

  // A change arrived: applied now, or with the next batch.
  void changed();
  // Whether a batch waits to be applied.
  bool pending() const { return timer_.isActive(); }
  // Tests: a shorter interval applies a waiting batch as soon as the new one has passed.
  void setInterval(std::chrono::milliseconds interval);
  // Tests: how far apart batches grow during a run of changes.
  void setLongestInterval(std::chrono::milliseconds longest) { longest_ = longest; }

private:
  void apply();

  std::function<void()> apply_;
  std::chrono::milliseconds interval_;
  std::chrono::milliseconds current_; // grows while a run of changes lasts
  std::chrono::milliseconds longest_ = longestInterval;
  QElapsedTimer sinceApplied_;
  std::uint64_t inputsApplied_ = 0; // the inputs seen when the last batch was applied
  QTimer timer_;
};

} // namespace quorvane
