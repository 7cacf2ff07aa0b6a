#pragma once

// Where the main thread spends a stall: with QUORVANE_PROBE_STALL_STACKS naming a file, the
// monitor's thread interrupts the main thread while a beat waits, and the stack the signal
// handler finds there is written to that file (the program's id appended), one frame a line as
// "module offset symbol". Frames of the program itself carry no symbol here: scripts/stall-stacks
// names them from its symbol table and counts where the stalls were.

#include <QByteArray>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace quorvane::bench {

class StallStacks {
public:
  // Made on the thread to be sampled.
  StallStacks() : target_(pthread_self()) {
    const QByteArray path = qgetenv("QUORVANE_PROBE_STALL_STACKS");
    if (path.isEmpty())
      return;
    out_ = std::fopen((path + '.' + QByteArray::number(getpid())).constData(), "w");
    if (!out_)
      return;
    void *warm[1];
    backtrace(warm, 1); // loads the unwinder now, not inside the handler
    struct sigaction action = {};
    action.sa_handler = &StallStacks::take;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal(), &action, nullptr);
  }
  ~StallStacks() {
    if (out_)
      std::fclose(out_);
  }

  bool enabled() const { return out_ != nullptr; }

  // Called on the monitor's thread: one sample of the target thread, noted with the time since
  // the monitor began and how late the waiting beat is so far.
  void sample(double atMs, double lateMs) {
    if (!out_)
      return;
    taken_.store(false);
    if (pthread_kill(target_, signal()) != 0)
      return;
    for (int i = 0; i < 200 && !taken_.load(std::memory_order_acquire); ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (!taken_.load(std::memory_order_acquire))
      return;
    std::fprintf(out_, "sample %.0f %.1f\n", atMs, lateMs);
    const int n = depth_.load();
    for (int i = 2; i < n; ++i) { // past the handler and the signal's return
      Dl_info info{};
      if (!dladdr(frames_[i], &info) || !info.dli_fname)
        continue;
      const auto offset = static_cast<const char *>(frames_[i]) -
                          static_cast<const char *>(info.dli_fbase) - 1; // the call, not after it
      int status = 0;
      char *name =
          info.dli_sname ? abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status) : nullptr;
      std::fprintf(out_, "  %s 0x%tx %s\n", info.dli_fname, offset,
                   name ? name : (info.dli_sname ? info.dli_sname : "-"));
      std::free(name);
    }
    std::fflush(out_);
  }

private:
  static int signal() { return SIGRTMIN + 5; }
  static void take(int) {
    depth_.store(backtrace(frames_, maxFrames));
    taken_.store(true, std::memory_order_release);
  }

  static constexpr int maxFrames = 64;
  static inline void *frames_[maxFrames];
  static inline std::atomic<int> depth_{0};
  static inline std::atomic<bool> taken_{false};
  pthread_t target_;
  std::FILE *out_ = nullptr;
};

} // namespace quorvane::bench
