#include "QuorvaneApp/services/ImportRetrySchedule.h"

#include "EventLoop.h"
#include "TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

using std::chrono::milliseconds;

class ImportRetryScheduleTest : public QuorvaneTest {
protected:
  ImportRetrySchedule::Timing timing() const {
    ImportRetrySchedule::Timing t;
    t.backOff = {milliseconds(20), milliseconds(40)};
    t.settle = milliseconds(100);
    t.limit = 2;
    return t;
  }
  QString file(const QString &name, const QByteArray &bytes = "x") {
    const QString path = temp.path(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(bytes);
    return path;
  }
};

// Every retry of an unchanged file that fails again is counted; after the limit the file is
// given up, still counted as not imported until something settles it. A change of the file
// brings it back.
TEST_F(ImportRetryScheduleTest, BackOffRetriesStopAtTheLimit) {
  ImportRetrySchedule schedule(timing());
  const QString path = file("a.png");
  int retries = 0;
  std::function<void()> retry = [&] {
    ++retries;
    schedule.started(path);
    EXPECT_FALSE(schedule.failed(path, true, retry)); // logged only the first time
  };
  EXPECT_TRUE(schedule.failed(path, true, retry));
  EXPECT_EQ(schedule.failedCount(), 1);
  ASSERT_TRUE(spinUntil([&] { return schedule.exhausted(path); }, 5000));
  spinFor(200); // longer than the back-off: no further retry may come
  EXPECT_EQ(retries, 2);
  EXPECT_EQ(schedule.failedCount(), 1);

  // A changed file has not failed: it is tried again once quiet, and counts from the start.
  file("a.png", "more");
  ASSERT_TRUE(spinUntil([&] { return retries == 3; }, 5000));
  EXPECT_FALSE(schedule.exhausted(path));

  schedule.settled(path);
  EXPECT_EQ(schedule.failedCount(), 0);
}

// A file that was not readable media yet waits for a change, and then for quiet.
TEST_F(ImportRetryScheduleTest, ChangeBringsARetryOnceTheFileIsQuiet) {
  ImportRetrySchedule schedule(timing());
  const QString path = file("b.png");
  int retries = 0;
  EXPECT_TRUE(schedule.failed(path, false, [&] {
    ++retries;
    schedule.started(path);
  }));
  spinFor(200); // longer than the back-off: no retry without a change
  EXPECT_EQ(retries, 0);
  for (int i = 0; i < 4; ++i) {
    file("b.png", "more");
    spinFor(30); // changes a little apart, as a writer makes them
  }
  // One retry for the whole burst of changes.
  ASSERT_TRUE(spinUntil([&] { return retries == 1; }, 5000));
  spinFor(200); // one retry for the burst: a second would come within this
  EXPECT_EQ(retries, 1);
  // Changes while the retry runs bring one more retry after it failed, not one per change.
  file("b.png", "more");
  file("b.png", "more");
  spinFor(50); // the changes are seen while the retry runs
  schedule.failed(path, false, [&] { ++retries; });
  ASSERT_TRUE(spinUntil([&] { return retries == 2; }, 5000));
  spinFor(200); // and no third
  EXPECT_EQ(retries, 2);
}

} // namespace
} // namespace quorvane::test
