#include "Platform/BackgroundPriority.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

using namespace quorvane;

namespace {
int niceIn(auto &&before) {
  int nice = 0;
  std::thread([&] {
    before();
    BackgroundPriority::lowerThisThread();
    BackgroundPriority::lowerThisThread(); // a pool's thread asks once per task
    nice = BackgroundPriority::niceOfThisThread();
  }).join();
  return nice;
}
} // namespace

// Only the calling thread stands back: the one that asked keeps its place, and a thread already
// further back is not brought forward.
TEST(BackgroundPriorityTest, LowersOnlyTheCallingThreadAndNeverRaisesIt) {
  const int mine = BackgroundPriority::niceOfThisThread();
  if (mine >= BackgroundPriority::backgroundNice)
    GTEST_SKIP() << "the test runs with nice " << mine;
  EXPECT_EQ(niceIn([] {}), BackgroundPriority::backgroundNice);
  EXPECT_EQ(BackgroundPriority::niceOfThisThread(), mine);

  const int further = BackgroundPriority::backgroundNice + 5;
  EXPECT_EQ(niceIn([&] { ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), further); }),
            further);
}
