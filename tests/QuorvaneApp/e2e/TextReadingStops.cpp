// Text reading stopped in the middle, against the real program: killed and quit while texts are
// read, and a disk that fills up under it and gets space again. No stop costs an attempt, and
// every text is read in the end without anyone starting the program again for it.

#include "OutsideChecks.h"
#include "RealProcessFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/mount.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// A page of text that takes the recogniser a moment. A quit does not wait for the reads under
// way: they stop at their next line, so the program leaves within the usual time (four whole
// reads at once, under the sanitizers on a busy machine, took over 30 s).
QByteArray textPage(int page) {
  QStringList lines;
  for (int line = 0; line < 6; ++line)
    lines << QStringLiteral("Page %1 line %2: harbour schedule review budget invoice %3")
                 .arg(page)
                 .arg(line)
                 .arg(7000 + page * 31 + line);
  return screenshotPng(lines, 1000);
}

QString ocrJobsRunning(const QString &store) {
  return OutsideView(store).value(
      "SELECT count(*) FROM ProcessingJob WHERE jobTypeRaw = 'ocr' AND statusRaw = 'running'");
}

// Every item read, every text job done with the one attempt that read it.
void expectEveryTextReadOnce(const QString &store, int count) {
  OutsideView db(store);
  EXPECT_EQ(db.value("SELECT count(*) FROM ScreenshotItem WHERE ocrStatusRaw = 'done'"),
            QString::number(count));
  EXPECT_EQ(db.value("SELECT count(*) FROM ProcessingJob WHERE jobTypeRaw = 'ocr' AND "
                     "statusRaw = 'done' AND attemptCount = 1"),
            QString::number(count));
  EXPECT_EQ(db.value("SELECT count(*) FROM ProcessingJob WHERE jobTypeRaw = 'ocr' AND "
                     "statusRaw <> 'done'"),
            "0");
}

} // namespace

// Three kills and a quit, each while texts are being read; then one clean start.
TEST_F(KilledProcess, KilledAndQuitWhileTextsAreReadSpendsNoAttempt) {
  prepareUser(false);
  if (HasFatalFailure())
    return;
  constexpr int count = 16;
  QStringList hashes;
  launch();
  if (HasFatalFailure())
    return;
  for (int i = 0; i < count; ++i) {
    const QByteArray bytes = textPage(i);
    hashes << sha256(bytes);
    write(pictures() +
              QStringLiteral("/Screenshot from 2026-12-14 10-00-%1.png").arg(i, 2, 10, QChar('0')),
          bytes, WriteStyle::hiddenRename);
    if (HasFatalFailure())
      return;
  }
  for (int stop = 0; stop < 4; ++stop) {
    SCOPED_TRACE(stop);
    if (stop > 0) {
      launch();
      if (HasFatalFailure())
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return ocrJobsRunning(storePath()).toInt() > 0; }, 300000))
        << "no text was being read: " << ocrState();
    if (stop == 2) {
      // A logout: the reads under way end, their results unstored.
      ASSERT_EQ(::kill(pid_t(app->processId()), SIGTERM), 0);
      ASSERT_TRUE(app->waitForFinished(quitTimeoutMs))
          << "no exit after SIGTERM; " << dumpThreads();
      EXPECT_EQ(app->exitCode(), 0);
      app.reset();
    } else {
      killNow();
    }
    if (HasFatalFailure())
      return;
  }

  launch();
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(waitUntil([&] { return storeHolds(hashes) && ocrDrained(); }, 600000))
      << ocrState() << "; " << dumpThreads();
  quit();
  if (HasFatalFailure())
    return;
  expectEveryTextReadOnce(storePath(), count);
}

namespace {

// The library folder on a small file system of its own, which the test fills up.
class FullDiskProcess : public KilledProcess {
protected:
  void SetUp() override {
    KilledProcess::SetUp();
    ASSERT_TRUE(QDir().mkpath(libraryRoot()));
    if (::mount("tmpfs", libraryRoot().toUtf8().constData(), "tmpfs", 0, "size=48m,mode=0700") != 0)
      GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    mounted = true;
  }
  void TearDown() override {
    KilledProcess::TearDown();
    if (mounted)
      ::umount2(libraryRoot().toUtf8().constData(), MNT_DETACH);
  }

  // Writes a file until the disk takes no more.
  void fill(const QString &path) {
    QFile filler(path);
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray chunk(1 << 16, 'x');
    while (filler.write(chunk) == chunk.size() && filler.flush()) {
    }
    filler.close();
  }

  bool mounted = false;
};

} // namespace

TEST_F(FullDiskProcess, TextReadingGoesOnByItselfOnceTheDiskHasSpaceAgain) {
  prepareUser(false);
  if (HasFatalFailure())
    return;
  launch();
  if (HasFatalFailure())
    return;
  constexpr int count = 10;
  QStringList hashes;
  for (int i = 0; i < count; ++i) {
    const QByteArray bytes = textPage(100 + i);
    hashes << sha256(bytes);
    write(pictures() +
              QStringLiteral("/Screenshot from 2026-12-14 11-00-%1.png").arg(i, 2, 10, QChar('0')),
          bytes, WriteStyle::hiddenRename);
    if (HasFatalFailure())
      return;
  }
  ASSERT_TRUE(waitUntil([&] { return storeHolds(hashes); }, 180000)) << ocrState();
  const qsizetype logStart = log().size();
  const QString filler = libraryRoot() + "/filler";
  fill(filler);
  if (HasFatalFailure())
    return;
  ASSERT_FALSE(ocrDrained()) << "every text was read before the disk filled; nothing to check";
  // Until a read has ended on the full disk, however it was taken.
  ASSERT_TRUE(waitUntil(
      [&] {
        const QString since = log().mid(logStart);
        return since.contains("could not be stored") || since.contains("OCR failed for") ||
               since.contains("OCR queue stopped") || since.contains("takes writes again");
      },
      300000))
      << ocrState();
  ASSERT_TRUE(QFile::remove(filler));

  ASSERT_TRUE(waitUntil([&] { return ocrDrained() && ocrJobsRunning(storePath()) == "0"; }, 180000))
      << ocrState() << "; " << dumpThreads();
  quit();
  if (HasFatalFailure())
    return;
  expectEveryTextReadOnce(storePath(), count);
}
