#include "BackgroundPriority.h"

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorvane::BackgroundPriority {

namespace {
pid_t thisThread() {
  return pid_t(::syscall(SYS_gettid));
}
} // namespace

void lowerThisThread() noexcept {
  thread_local bool lowered = false;
  if (lowered)
    return;
  lowered = true;
  // Linux keeps a nice value per thread; a thread already further back (the program started
  // with nice) stays where it is.
  if (niceOfThisThread() < backgroundNice)
    ::setpriority(PRIO_PROCESS, id_t(thisThread()), backgroundNice);
}

int niceOfThisThread() noexcept {
  errno = 0;
  return ::getpriority(PRIO_PROCESS, id_t(thisThread()));
}

} // namespace quorvane::BackgroundPriority
