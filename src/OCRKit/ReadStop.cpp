/*
 * Tracks each thread's watched stop flag, nesting guards through saved pointers.
 */
#include "ReadStop.h"

namespace quorvane {

namespace {
thread_local const std::atomic<bool> *watched = nullptr;
} // namespace

ReadStop::ReadStop(const std::atomic<bool> &stop) : previous_(watched) {
  watched = &stop;
}

// Must run innermost first, on the constructing thread.
ReadStop::~ReadStop() {
  watched = previous_;
}

const std::atomic<bool> *ReadStop::current() {
  return watched;
}

} // namespace quorvane
