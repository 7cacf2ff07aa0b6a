#include "CaptureKit/StableFileDetector.h"

#include "CaptureTestSupport.h"
#include "EventLoop.h"
#include "TempHome.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;
using quorvane::StableFileDetector::Result;
using quorvane::StableFileDetector::waitUntilStable;
using quorvane::test::setModified;
using quorvane::test::writeFile;

namespace {

// Appends to an open file every 2 ms on its own thread until `until` says stop, and keeps the
// longest pause between two writes: a busy machine can hold the thread back for a whole sample
// interval, and then the file really was still.
class Appender {
public:
  Appender(QFile &file, std::function<bool()> until)
      : thread_([this, &file, until = std::move(until)] {
          auto last = std::chrono::steady_clock::now();
          while (!until()) {
            file.write("more");
            file.flush();
            const auto now = std::chrono::steady_clock::now();
            longestPause_ = std::max(longestPause_, now - last);
            last = now;
            std::this_thread::sleep_for(2ms);
          }
        }) {}
  // Waits for the thread; true when it never paused as long as `interval`.
  bool keptPace(std::chrono::milliseconds interval) {
    thread_.join();
    return longestPause_ < interval;
  }

private:
  std::chrono::steady_clock::duration longestPause_{};
  std::thread thread_;
};

// Tries that the machine's load made meaningless are made again, up to this many.
constexpr int paceTries = 10;

} // namespace

namespace {

class StableFileDetectorTest : public quorvane::test::QuorvaneTest {};

TEST_F(StableFileDetectorTest, TimeoutOfZeroOrLessEndsAtOnceWithoutLooking) {
  const QString path = temp.path("done.png");
  ASSERT_TRUE(writeFile(path, "complete"));
  for (const auto timeout : {0ms, -5ms}) {
    auto future = waitUntilStable(path, 10ms, 0, timeout);
    EXPECT_TRUE(future.isFinished()) << timeout.count();
    EXPECT_EQ(future.result(), Result::timedOut);
  }
}

// A file just written needs a second sample; one whose modification time lies a whole
// interval back is settled by the first.
TEST_F(StableFileDetectorTest, SamplesNeededDependOnHowLongTheFileHasBeenStill) {
  struct Case {
    const char *name;
    qint64 modifiedSecondsAgo; // 0: as just written
    std::chrono::milliseconds poll;
    bool oneSample;
  };
  const Case cases[] = {
      {"fresh.png", 0, 1s, false},
      {"old.png", 3600, 10s, true},
  };
  for (const Case &c : cases) {
    const QString path = temp.path(c.name);
    ASSERT_TRUE(writeFile(path, "complete"));
    if (c.modifiedSecondsAgo > 0) {
      ASSERT_TRUE(setModified(path, c.modifiedSecondsAgo));
    }
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(waitUntilStable(path, c.poll, 0, 30s).result(), Result::stable) << c.name;
    if (c.oneSample) {
      EXPECT_LT(clock.elapsed(), c.poll.count()) << c.name;
    } else {
      EXPECT_GE(clock.elapsed(), c.poll.count()) << c.name;
    }
  }
}

// An old file that is written to again (appended, or copied over with its times kept) moves its
// modification time with each write, so the one-sample rule cannot pass it while it grows.
TEST_F(StableFileDetectorTest, OldFileStillBeingWrittenIsStableOnlyAfterWritesStop) {
  for (int attempt = 0; attempt < paceTries; ++attempt) {
    const QString path = temp.path(QStringLiteral("appended-%1.mov").arg(attempt));
    ASSERT_TRUE(writeFile(path, "start"));
    ASSERT_TRUE(setModified(path, 3600));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> stoppedAt = -1;
    Appender writer(file, [&] {
      if (clock.elapsed() < 400)
        return false;
      stoppedAt = clock.elapsed();
      file.close(); // done: a writer that keeps its file open may still write
      return true;
    });
    // Started while the writer is under way: the first sample sees a fresh time.
    while (QFileInfo(path).size() <= 5)
      std::this_thread::sleep_for(1ms);
    const Result result = waitUntilStable(path, 100ms, 0, 30s).result();
    const qint64 settledAt = clock.elapsed();
    if (!writer.keptPace(100ms))
      continue;
    EXPECT_EQ(result, Result::stable);
    EXPECT_GE(settledAt, stoppedAt.load());
    return;
  }
  FAIL() << "the writer was held back in every try";
}

// A writer that pauses keeps the file open: its size and time stand still for the whole pause,
// yet the file is not finished until the writer lets go of it.
TEST_F(StableFileDetectorTest, FileWhoseWriterPausesIsStableOnlyOnceTheWriterClosesIt) {
  const QString path = temp.path("paused.jpg");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(QByteArray(64 * 1024, 'a')), 64 * 1024);
  ASSERT_TRUE(file.flush());
  std::atomic<bool> closed = false;
  std::atomic<qint64> sizeWhenDone = -1;
  std::atomic<bool> closedWhenDone = false;
  QFuture<Result> wait =
      waitUntilStable(path, 20ms, 0, 60s).then(QtFuture::Launch::Sync, [&](Result result) {
        closedWhenDone = closed.load();
        sizeWhenDone = QFileInfo(path).size();
        return result;
      });
  // Many intervals without a write: two samples agree over and over.
  QTest::qWait(600);
  ASSERT_EQ(file.write(QByteArray(64 * 1024, 'b')), 64 * 1024);
  closed = true;
  file.close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return wait.isFinished(); }, 30000));
  EXPECT_EQ(wait.result(), Result::stable);
  EXPECT_TRUE(closedWhenDone.load()) << "stable while the writer still had the file open";
  EXPECT_EQ(sizeWhenDone.load(), 128 * 1024);
}

// Files that never qualify run into the deadline; which of the rules holds them back differs.
TEST_F(StableFileDetectorTest, FilesThatNeverQualifyTimeOut) {
  struct Case {
    const char *name;
    QByteArray content;
    double minimumAge;
  };
  const Case cases[] = {
      {"empty.png", "", 0},        // 0 bytes never counts as written
      {"young.png", "data", 3600}, // steady but not old enough
  };
  for (const Case &c : cases) {
    const QString path = temp.path(c.name);
    ASSERT_TRUE(writeFile(path, c.content));
    EXPECT_EQ(waitUntilStable(path, 20ms, c.minimumAge, 250ms).result(), Result::timedOut)
        << c.name;
  }
  // Never there at all: a timeout, not "vanished".
  EXPECT_EQ(waitUntilStable(temp.path("never.png"), 20ms, 0, 200ms).result(), Result::timedOut);
}

TEST_F(StableFileDetectorTest, GrowingFileTimesOut) {
  for (int attempt = 0; attempt < paceTries; ++attempt) {
    const QString path = temp.path(QStringLiteral("growing-%1.mov").arg(attempt));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    std::atomic<bool> done = false;
    Appender writer(file, [&] { return done.load(); });
    // Samples 100 ms apart always see a new size (the writer adds every 2 ms).
    const Result result = waitUntilStable(path, 100ms, 0, 600ms).result();
    done = true;
    if (!writer.keptPace(100ms))
      continue;
    EXPECT_EQ(result, Result::timedOut);
    return;
  }
  FAIL() << "the writer was held back in every try";
}

TEST_F(StableFileDetectorTest, FileRemovedAfterFirstSampleVanishes) {
  const QString path = temp.path("brief.png");
  ASSERT_TRUE(writeFile(path, "data"));
  // Too young to qualify, so the wait is still sampling when the file goes.
  auto future = waitUntilStable(path, 20ms, 3600, 10s);
  QThread::msleep(300); // several samples have been taken by now
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_EQ(future.result(), Result::vanished);
}

TEST_F(StableFileDetectorTest, UnreadableFileTimesOutAndReadableOneIsStable) {
  // Searchable by the unprivileged user used when the tests run as root.
  QFile::setPermissions(temp.root(), QFile::permissions(temp.root()) | QFileDevice::ExeOther);
  const QString locked = temp.path("locked.png");
  const QString open = temp.path("open.png");
  ASSERT_TRUE(writeFile(locked, "data"));
  ASSERT_TRUE(writeFile(open, "data"));
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
  ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::ReadOther));

  quorvane::test::AsUnprivilegedUser user;
  auto lockedWait = waitUntilStable(locked, 20ms, 0, 300ms);
  auto openWait = waitUntilStable(open, 20ms, 0, 5s);
  EXPECT_EQ(lockedWait.result(), Result::timedOut);
  EXPECT_EQ(openWait.result(), Result::stable);
}

// Waiting holds no thread: with a single pool thread, hundreds of waits still all finish long
// before their deadline.
TEST_F(StableFileDetectorTest, HundredsOfWaitsShareOnePoolThread) {
  QThreadPool pool;
  pool.setMaxThreadCount(1);
  constexpr int kFiles = 300;
  QList<QFuture<Result>> waits;
  for (int i = 0; i < kFiles; ++i) {
    const QString path = temp.path(QStringLiteral("file-%1.png").arg(i));
    ASSERT_TRUE(writeFile(path, "data"));
  }
  for (int i = 0; i < kFiles; ++i)
    waits << waitUntilStable(temp.path(QStringLiteral("file-%1.png").arg(i)), 100ms, 0, 20s, &pool);
  int stable = 0;
  for (auto &wait : waits)
    stable += wait.result() == Result::stable;
  EXPECT_EQ(stable, kFiles);
}

TEST_F(StableFileDetectorTest, CallbackRunsOnTheContextThread) {
  const QString path = temp.path("done.png");
  ASSERT_TRUE(writeFile(path, "complete"));
  QObject context;
  std::optional<Result> result;
  QThread *thread = nullptr;
  waitUntilStable(path, 10ms, 0, 5s, &context, [&](Result r) {
    result = r;
    thread = QThread::currentThread();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
  EXPECT_EQ(*result, Result::stable);
  EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

} // namespace

namespace {

class StableFileDetectorNoteTest : public quorvane::test::QuorvaneTest {};

// The close event can be read before the writer's close has let go of the file, so the first
// look finds it still open for writing. The note must still come once the writer lets go, not
// leave the wait to a poll a minute later.
TEST_F(StableFileDetectorNoteTest, CloseHeardBeforeTheWriterLetGoStillEndsTheWait) {
  const QString path = temp.path("closing.png");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(QByteArray(4096, 'x')), 4096);
  ASSERT_TRUE(file.flush());
  // Far too young for the polling rule, and no second sample within the test.
  QFuture<Result> wait = waitUntilStable(path, 60s, 3600, 50s);
  quorvane::StableFileDetector::noteFinished(path);
  file.close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return wait.isFinished(); }, 20000));
  EXPECT_EQ(wait.result(), Result::stable);
}

// A look at a file holds a read lease on it for an instant. A writer that opens the file in that
// instant breaks the lease, which the kernel announces with SIGIO, by default the end of the
// process: once files have been looked at, such a break must pass unnoticed.
TEST_F(StableFileDetectorNoteTest, AWriterBreakingTheLeaseOfALookDoesNotEndTheProcess) {
  const QString path = temp.path("leased.png");
  ASSERT_TRUE(writeFile(path, "data"));
  ASSERT_EQ(waitUntilStable(path, 10ms, 0, 10s).result(), Result::stable);

  // The instant of a look, made long.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fcntl(fd, F_SETLEASE, F_RDLCK), 0);
  QProcess writer;
  writer.start(QStringLiteral("dd"),
               {QStringLiteral("if=/dev/null"), QStringLiteral("of=") + path,
                QStringLiteral("conv=notrunc"), QStringLiteral("status=none")});
  const QByteArray ours = " " + QByteArray::number(::getpid()) + " ";
  const bool broken = quorvane::test::spinUntil([&] {
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
      return false;
    for (const QByteArray &line : locks.readAll().split('\n'))
      if (line.contains("BREAKING") && line.contains(ours))
        return true;
    return false;
  });
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  ::close(fd);
  ASSERT_TRUE(broken) << "the writer never broke the lease";
  ASSERT_TRUE(writer.waitForFinished(30000));
  EXPECT_EQ(writer.exitCode(), 0);
}

// A wait whose deadline comes before its next sample ends at the deadline.
TEST_F(StableFileDetectorNoteTest, DeadlineBeforeTheNextSampleEndsTheWait) {
  const QString path = temp.path("young.png");
  ASSERT_TRUE(writeFile(path, "data"));
  QFuture<Result> wait = waitUntilStable(path, 60s, 3600, 300ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return wait.isFinished(); }, 20000));
  EXPECT_EQ(wait.result(), Result::timedOut);
}

} // namespace

namespace {

using quorvane::StableFileDetector::WriterProbe;

class StableFileDetectorProbeTest : public quorvane::test::QuorvaneTest {
protected:
  void TearDown() override { quorvane::StableFileDetector::setWriterProbe({}); }
};

// A refused read lease says a writer has the file open only where the file system's leases
// mean that: on a network file system a server without a delegation (NFSv4) or an oplock (SMB)
// refuses with the same EAGAIN whoever writes, and another owner's file gives no lease at all.
// There the size and time decide; on a local file system the refusal holds the wait.
TEST_F(StableFileDetectorProbeTest, LeaseRefusalsCountOnlyWhereTheFileSystemGivesThemMeaning) {
  constexpr long ext4 = 0xEF53;
  constexpr long nfs = 0x6969;
  constexpr long smb2 = long(0xFE534D42);
  struct Case {
    const char *name;
    int refusal; // errno of the lease request; 0: granted
    std::optional<long> fileSystem;
    Result expected;
  };
  const Case cases[] = {
      {"local, a writer has it open", EAGAIN, ext4, Result::timedOut},
      {"local, no writer", 0, ext4, Result::stable},
      {"NFSv4 without a delegation", EAGAIN, nfs, Result::stable},
      {"SMB without an oplock", EAGAIN, smb2, Result::stable},
      {"a file system not known", EAGAIN, std::nullopt, Result::stable},
      {"another owner's file", EACCES, ext4, Result::stable},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = temp.path(QStringLiteral("probe %1.png").arg(c.name));
    ASSERT_TRUE(writeFile(path, "finished long ago"));
    ASSERT_TRUE(setModified(path, 60));
    quorvane::StableFileDetector::setWriterProbe({[refusal = c.refusal](int) {
                                                    errno = refusal;
                                                    return refusal == 0 ? 0 : -1;
                                                  },
                                                  [type = c.fileSystem](int) { return type; }});
    EXPECT_EQ(waitUntilStable(path, 20ms, 0, 800ms).result(), c.expected);
  }
}

// A tool writes half a picture, closes the file and opens it again seconds later for the rest.
// The close says nothing of that: a file whose own structure ends after its last byte is not
// finished, however long it stands still, and the wait ends with the whole file.
TEST_F(StableFileDetectorProbeTest, APictureClosedHalfWrittenIsFinishedOnlyWhenWhole) {
  QImage screen(480, 300, QImage::Format_RGB32);
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x)
      screen.setPixel(x, y, qRgb((x * 7) % 256, (y * 3) % 256, (x * y) % 256));
  struct Picture {
    const char *format;
    QString path;
    QByteArray bytes;
    QFuture<Result> wait;
  };
  QList<Picture> pictures;
  for (const char *format : {"JPG", "PNG", "WEBP"}) {
    Picture picture{format, temp.path(QStringLiteral("Screenshot half.%1").arg(format)), {}, {}};
    QBuffer buffer(&picture.bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(screen.save(&buffer, format, 90));
    ASSERT_TRUE(writeFile(picture.path, picture.bytes.left(picture.bytes.size() / 2)));
    quorvane::StableFileDetector::noteFinished(picture.path);
    pictures.append(picture);
  }
  for (Picture &picture : pictures)
    picture.wait = waitUntilStable(picture.path, 20ms, 0, 60s);
  QTest::qWait(1500); // many samples that agree, and a close heard
  for (Picture &picture : pictures) {
    SCOPED_TRACE(picture.format);
    EXPECT_FALSE(picture.wait.isFinished());
    QFile file(picture.path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    const QByteArray rest = picture.bytes.mid(picture.bytes.size() / 2);
    ASSERT_EQ(file.write(rest), rest.size());
    file.close();
    quorvane::StableFileDetector::noteFinished(picture.path);
  }
  for (Picture &picture : pictures) {
    SCOPED_TRACE(picture.format);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picture.wait.isFinished(); }, 30000));
    EXPECT_EQ(picture.wait.result(), Result::stable);
    EXPECT_EQ(QFileInfo(picture.path).size(), picture.bytes.size());
  }
}

} // namespace
