#include "SerialOpenMp.h"

#include <dlfcn.h>

// libgomp's entry points for `parallel` and `parallel sections`, as GCC calls them. They are
// defined here, in the program, so they come before libgomp's for every library; a thread that
// has not asked for inline regions goes on to libgomp's own.

namespace quorvane::SerialOpenMp {

namespace {

thread_local bool inlineRegions = false;
// The sections of the innermost inline `parallel sections` region of this thread.
struct Sections {
  bool active = false;
  unsigned next = 1;
  unsigned count = 0;
};
thread_local Sections sections;

template <typename Function> Function libgomp(const char *name, const char *version) {
  return reinterpret_cast<Function>(dlvsym(RTLD_NEXT, name, version));
}

} // namespace

void runInlineOnThisThread() {
  inlineRegions = true;
}

bool runsInlineOnThisThread() {
  return inlineRegions;
}

} // namespace quorvane::SerialOpenMp

using quorvane::SerialOpenMp::inlineRegions;
using quorvane::SerialOpenMp::sections;
using quorvane::SerialOpenMp::Sections;

extern "C" {

void GOMP_parallel(void (*fn)(void *), void *data, unsigned numThreads, unsigned flags) {
  if (inlineRegions) {
    fn(data);
    return;
  }
  using Entry = void (*)(void (*)(void *), void *, unsigned, unsigned);
  static const auto next = quorvane::SerialOpenMp::libgomp<Entry>("GOMP_parallel", "GOMP_4.0");
  if (next)
    next(fn, data, numThreads, flags);
  else
    fn(data);
}

void GOMP_parallel_sections(void (*fn)(void *), void *data, unsigned numThreads, unsigned count,
                            unsigned flags) {
  if (inlineRegions) {
    // The region's body asks for its sections one by one: all of them, in order.
    const Sections outer = sections;
    sections = Sections{true, 1, count};
    fn(data);
    sections = outer;
    return;
  }
  using Entry = void (*)(void (*)(void *), void *, unsigned, unsigned, unsigned);
  static const auto next =
      quorvane::SerialOpenMp::libgomp<Entry>("GOMP_parallel_sections", "GOMP_4.0");
  if (next)
    next(fn, data, numThreads, count, flags);
}

unsigned GOMP_sections_next() {
  if (sections.active)
    return sections.next <= sections.count ? sections.next++ : 0;
  using Entry = unsigned (*)();
  static const auto next = quorvane::SerialOpenMp::libgomp<Entry>("GOMP_sections_next", "GOMP_1.0");
  return next ? next() : 0;
}

void GOMP_sections_end_nowait() {
  if (sections.active)
    return;
  using Entry = void (*)();
  static const auto next =
      quorvane::SerialOpenMp::libgomp<Entry>("GOMP_sections_end_nowait", "GOMP_1.0");
  if (next)
    next();
}

} // extern "C"
