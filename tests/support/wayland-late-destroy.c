// Preloaded into the app by the Wayland hide and quit tests. The Wayland client's frame thread is
// slowed at the two places where it meets the main thread over a window's frame answer:
// - a Wayland proxy destroyed on any thread but the main one (the frame callback, as its answer
//   is handled) is held back a while first, so a window hidden or destroyed meanwhile has the
//   same callback released on the main thread;
// - the frame thread's wake of a window's frame wait, the last thing it does with the window
//   after it handed the answer to the main thread, is held back too, so a window destroyed just
//   after its answer arrived is freed under it.
// Either meets the thread in the middle nearly every time, instead of once in many runs.
//
// It also watches the client's frame callbacks. The client keeps one callback per window: a
// frame committed while another is on the way (a draw on an expose) leaves the older one's
// answer to clear the pointer to the newer, which then flies unknown to the client, with the
// window as its listener's data. The answer to such a frame is held back
// (QUORVANE_LATE_ORPHAN_US, default 200 ms); QUORVANE_LATE_TELL_FRAMES=1 tells each frame
// committed while another is on the way (2: every frame). Any answer that finds its window freed
// is told on stderr and aborts the process (the freed window is poisoned memory under ASan).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

struct wl_proxy;
struct wl_callback;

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

// The frame callbacks on the way, each with its window: the latest one per window is the one the
// client knows, unless an older answer cleared its pointer (`lost`).
struct Frame {
  struct wl_proxy *callback;
  void *window;
  int latest;
  int lost;
};
enum { maxFrames = 512 };
static struct Frame frames[maxFrames];
static pthread_mutex_t framesLock = PTHREAD_MUTEX_INITIALIZER;
static const void *clientFrameListener;
static void (*clientFrameDone)(void *, struct wl_callback *, uint32_t);

static struct Frame *frameOf(const struct wl_proxy *callback) {
  for (int i = 0; i < maxFrames; ++i)
    if (frames[i].callback == callback)
      return &frames[i];
  return NULL;
}

static void forget(const struct wl_proxy *proxy) {
  pthread_mutex_lock(&framesLock);
  struct Frame *frame = frameOf(proxy);
  if (frame)
    frame->callback = NULL;
  pthread_mutex_unlock(&framesLock);
}

static int freed(const void *address) {
  static int (*poisoned)(const volatile void *);
  if (!poisoned)
    poisoned = (int (*)(const volatile void *))dlsym(RTLD_DEFAULT, "__asan_address_is_poisoned");
  return poisoned && poisoned(address);
}

static void frameDone(void *window, struct wl_callback *callback, uint32_t time) {
  int orphan = 0;
  pthread_mutex_lock(&framesLock);
  struct Frame *frame = frameOf((struct wl_proxy *)callback);
  if (frame && !frame->latest) {
    // The client's pointer is to the newer frame, and this answer clears it.
    for (int i = 0; i < maxFrames; ++i)
      if (frames[i].callback && frames[i].window == window && frames[i].latest)
        frames[i].lost = 1;
  }
  if (frame && frame->lost)
    orphan = 1;
  pthread_mutex_unlock(&framesLock);
  if (orphan) {
    fprintf(stderr,
            "wayland-late-destroy: the answer to a frame the client lost track of, window %p\n",
            window);
    holdOffMainThread(holdMicroseconds("QUORVANE_LATE_ORPHAN_US", 200000));
  }
  if (freed(window)) {
    fprintf(stderr, "wayland-late-destroy: a frame answered for a freed window %p\n", window);
    abort();
  }
  clientFrameDone(window, callback, time);
}

static const struct {
  void (*done)(void *, struct wl_callback *, uint32_t);
} frameListener = {frameDone};

int wl_proxy_add_listener(struct wl_proxy *proxy, void (**implementation)(void), void *data) {
  static int (*real)(struct wl_proxy *, void (**)(void), void *);
  if (!real) {
    void *library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    real = (int (*)(struct wl_proxy *, void (**)(void), void *))dlsym(library ? library : RTLD_NEXT,
                                                                      "wl_proxy_add_listener");
  }
  if (!clientFrameListener) {
    void *client = dlopen("libQt6WaylandClient.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (client)
      clientFrameListener =
          dlsym(client, "_ZN15QtWaylandClient14QWaylandWindow16callbackListenerE");
  }
  if (!clientFrameListener || (const void *)implementation != clientFrameListener)
    return real(proxy, implementation, data);
  clientFrameDone = *(void (**)(void *, struct wl_callback *, uint32_t))implementation;
  pthread_mutex_lock(&framesLock);
  int inFlight = 0;
  for (int i = 0; i < maxFrames; ++i)
    if (frames[i].callback && frames[i].window == data) {
      frames[i].latest = 0;
      ++inFlight;
    }
  struct Frame *frame = frameOf(NULL);
  if (frame)
    *frame = (struct Frame){proxy, data, 1, 0};
  pthread_mutex_unlock(&framesLock);
  const char *tell = getenv("QUORVANE_LATE_TELL_FRAMES");
  if (tell && (inFlight || atoi(tell) > 1))
    fprintf(stderr, "wayland-late-destroy: a frame committed with %d on the way, window %p\n",
            inFlight, data);
  return real(proxy, (void (**)(void)) & frameListener, data);
}

void wl_proxy_destroy(struct wl_proxy *proxy) {
  static void (*real)(struct wl_proxy *);
  if (!real) {
    // The Qt platform plugin loads libwayland-client privately: ask that library itself.
    void *library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    real = (void (*)(struct wl_proxy *))dlsym(library ? library : RTLD_NEXT, "wl_proxy_destroy");
  }
  holdOffMainThread(destroyHold());
  forget(proxy);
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
