// Preloaded into the app by the Wayland hide and quit tests. The Wayland client's frame thread is
// slowed at the two places where it meets the main thread over a window's frame answer:
// - a Wayland proxy destroyed on any thread but the main one (the frame callback, as its answer
//   is handled) is held back a while first, so a window hidden or destroyed meanwhile has the
//   same callback released on the main thread;
// - the frame thread's wake of a window's frame wait, the last thing it does with the window
//   after it handed the answer to the main thread, is held back too, so a window destroyed just
//   after its answer arrived is freed under it.
// Either meets the thread in the middle nearly every time, instead of once in many runs.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

struct wl_proxy;

static const long defaultHoldMicroseconds = 20000;

static long holdMicroseconds(const char *variable, long otherwise) {
  const char *text = getenv(variable);
  return text ? atol(text) : otherwise;
}

// The destroy's hold (QUORVANE_LATE_DESTROY_US); the wake's (QUORVANE_LATE_WAKE_US) is the same
// unless set.
static long destroyHold(void) {
  static long hold = -1;
  if (hold < 0)
    hold = holdMicroseconds("QUORVANE_LATE_DESTROY_US", defaultHoldMicroseconds);
  return hold;
}

static long wakeHold(void) {
  static long hold = -1;
  if (hold < 0)
    hold = holdMicroseconds("QUORVANE_LATE_WAKE_US", destroyHold());
  return hold;
}

static void holdOffMainThread(long hold) {
  if (syscall(SYS_gettid) == getpid())
    return;
  const struct timespec pause = {hold / 1000000, (hold % 1000000) * 1000};
  nanosleep(&pause, NULL);
}

void wl_proxy_destroy(struct wl_proxy *proxy) {
  static void (*real)(struct wl_proxy *);
  if (!real) {
    // The Qt platform plugin loads libwayland-client privately: ask that library itself.
    void *library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    real = (void (*)(struct wl_proxy *))dlsym(library ? library : RTLD_NEXT, "wl_proxy_destroy");
  }
  holdOffMainThread(destroyHold());
  real(proxy);
}

// QWaitCondition::wakeAll(), held back only when Qt's Wayland client calls it off the main thread
// (every other wake in the process goes at once).
void _ZN14QWaitCondition7wakeAllEv(void *condition) {
  static void (*real)(void *);
  if (!real)
    real = (void (*)(void *))dlsym(RTLD_NEXT, "_ZN14QWaitCondition7wakeAllEv");
  Dl_info caller;
  if (dladdr(__builtin_return_address(0), &caller) && caller.dli_fname &&
      strstr(caller.dli_fname, "libQt6WaylandClient"))
    holdOffMainThread(wakeHold());
  real(condition);
}
