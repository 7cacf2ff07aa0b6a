#pragma once

namespace quorvane::BackgroundPriority {

// How far a background thread stands back from the others (a nice value): the window's thread
// then runs first whenever it has work, and the background work takes the rest of the cores.
inline constexpr int backgroundNice = 10;

// Makes the calling thread a background one, once for the life of the thread (a pool's
// thread that takes many tasks asks once per task; only the first does anything). Qt's own
// thread priorities change nothing for ordinary threads on Linux.
void lowerThisThread() noexcept;

// The nice value of the calling thread (for tests).
int niceOfThisThread() noexcept;

} // namespace quorvane::BackgroundPriority
