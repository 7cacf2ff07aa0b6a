#pragma once

#include <chrono>

namespace quorvane::HeapRelease {

// How long after a request the heap is handed back: long enough for a movie's player threads
// to have stopped and freed their buffers, well within the half minute users wait.
inline constexpr std::chrono::milliseconds delay{3000};

// Hands the memory the allocator keeps back to the system a moment from now, on a pool thread:
// glibc keeps what a movie or a large picture freed in its arenas until told. Requests within
// the moment share one release. Main thread.
void soon(std::chrono::milliseconds after = delay);

// The release itself, at once: every arena's free pages back to the system.
void now();

} // namespace quorvane::HeapRelease
