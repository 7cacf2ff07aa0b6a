// Preloaded into the app by a quit test: a Wayland proxy destroyed on any thread but the main one
// (the client's frame-callback thread) is held back a while first. A window torn down while the
// compositor's answer to its last frame is being handled then meets that thread in the middle
// of it nearly every time, instead of once in many runs.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

struct wl_proxy;

static const long defaultHoldMicroseconds = 20000;

void wl_proxy_destroy(struct wl_proxy *proxy) {
  static void (*real)(struct wl_proxy *);
  static long hold = -1;
  if (!real) {
    // The Qt platform plugin loads libwayland-client privately: ask that library itself.
    void *library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    real = (void (*)(struct wl_proxy *))dlsym(library ? library : RTLD_NEXT, "wl_proxy_destroy");
  }
  if (hold < 0) {
    const char *text = getenv("QUORVANE_LATE_DESTROY_US");
    hold = text ? atol(text) : defaultHoldMicroseconds;
  }
  if (syscall(SYS_gettid) != getpid()) {
    const struct timespec pause = {hold / 1000000, (hold % 1000000) * 1000};
    nanosleep(&pause, NULL);
  }
  real(proxy);
}
