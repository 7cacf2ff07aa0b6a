#include "JobsKit/ReaderCrashNote.h"
#include "JobsKit/OCRProcessor.h"

#include "ScreenshotDraftBuilder.h"
#include "TempHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/prctl.h>

using namespace quorvane;

namespace {

// A program that reads the queue of a store in the temp folder, steered by file names (see
// reader/ReaderProcessMain.cpp), and the store's state seen from outside it.
class ReaderProcess : public test::QuorvaneTest {
protected:
  void SetUp() override {
    root = temp.path(QStringLiteral("Library"));
    store = root + QStringLiteral("/Library.store");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Originals")));
  }

  void TearDown() override {
    if (HasFailure()) {
      QFile log(temp.path(QStringLiteral("reader.log")));
      if (log.open(QIODevice::ReadOnly))
        std::fprintf(stderr, "--- reader log ---\n%s\n", log.readAll().right(8000).constData());
    }
  }

  QUuid addItem(const QString &fileName) {
    PersistenceStack stack(false, store);
    const QUuid id =
        ScreenshotRepository(stack)
            .importScreenshot(test::ScreenshotDraftBuilder().named(fileName).size(100, 100))
            .id;
    JobRepository(stack).enqueue(id, JobType::ocr, OCRProcessor::maxAttempts);
    return id;
  }

  ProcessingJob job(const QUuid &itemID) {
    PersistenceStack stack(false, store);
    return JobRepository(stack).jobs(itemID).last();
  }
  ScreenshotItem item(const QUuid &id) {
    PersistenceStack stack(false, store);
    return *ScreenshotRepository(stack).find(id);
  }

  std::unique_ptr<QProcess> start() {
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral(OCR_READER_PROCESS));
    process->setArguments({store, root});
    // The sanitizers' reports of the crashes the test asks for go to a file, shown on failure.
    process->setStandardErrorFile(temp.path(QStringLiteral("reader.log")), QIODevice::Append);
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process->start();
    EXPECT_TRUE(process->waitForStarted(30000));
    return process;
  }

  // Waits until the program says it is reading the slow image.
  static bool reading(QProcess &process) {
    QByteArray said;
    QDeadlineTimer deadline(120000);
    while (!said.contains("reading") && !deadline.hasExpired() &&
           process.state() == QProcess::Running) {
      process.waitForReadyRead(100);
      said += process.readAllStandardOutput();
    }
    return said.contains("reading");
  }

  static void finish(QProcess &process) { ASSERT_TRUE(process.waitForFinished(120000)); }

  QString root;
  QString store;
};

TEST_F(ReaderProcess, AReadThatCrashesTheProcessSpendsItsAttemptsAndTheQueueGoesOn) {
  // A file that brings the recogniser down must not do so at every start: each crash is a failed
  // attempt, and after the last one the next image is read.
  for (const char *kind : {"crash", "abort"}) {
    SCOPED_TRACE(kind);
    SetUp();
    const QUuid bad = addItem(QString::fromLatin1(kind) + QStringLiteral(".png"));
    const QUuid fine = addItem(QStringLiteral("fine.png"));
    for (int run = 1; run <= 3; ++run) {
      const auto process = start();
      finish(*process);
      EXPECT_EQ(process->exitStatus(), QProcess::CrashExit);
      EXPECT_EQ(job(bad).status(), JobStatus::running);
      EXPECT_EQ(job(bad).attemptCount, run);
      EXPECT_TRUE(QFile::exists(ReaderCrashNote::pathFor(store)));
    }
    const auto process = start();
    finish(*process);
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);
    const ProcessingJob failed = job(bad);
    EXPECT_EQ(failed.status(), JobStatus::failed);
    EXPECT_EQ(failed.attemptCount, OCRProcessor::maxAttempts);
    EXPECT_EQ(failed.errorMessage,
              QStringLiteral("The text reader crashed while reading this image."));
    EXPECT_EQ(item(bad).ocrStatus(), ProcessingStatus::failed);
    EXPECT_EQ(job(fine).status(), JobStatus::done);
    EXPECT_EQ(job(fine).attemptCount, 1);
    EXPECT_EQ(item(fine).ocrStatus(), ProcessingStatus::done);
    EXPECT_FALSE(QFile::exists(ReaderCrashNote::pathFor(store)));
  }
}

TEST_F(ReaderProcess, KillsAndAQuitInTheMiddleOfAReadSpendNoAttempt) {
  const QUuid slow = addItem(QStringLiteral("hang.png"));
  QFile hold(root + QStringLiteral("/hold"));
  ASSERT_TRUE(hold.open(QIODevice::WriteOnly));
  hold.close();
  for (int kill = 0; kill < 3; ++kill) {
    SCOPED_TRACE(kill);
    const auto process = start();
    ASSERT_TRUE(reading(*process));
    ::kill(pid_t(process->processId()), SIGKILL);
    finish(*process);
    EXPECT_EQ(job(slow).status(), JobStatus::running); // nothing could say otherwise
  }
  {
    // A quit (as a logout ends it) puts the read it cut short back at once.
    const auto process = start();
    ASSERT_TRUE(reading(*process));
    ::kill(pid_t(process->processId()), SIGTERM);
    finish(*process);
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);
    EXPECT_EQ(job(slow).status(), JobStatus::pending);
    EXPECT_EQ(job(slow).attemptCount, 0);
    EXPECT_EQ(item(slow).ocrStatus(), ProcessingStatus::pending);
  }
  ASSERT_TRUE(QFile::remove(hold.fileName()));
  const auto process = start();
  finish(*process);
  EXPECT_EQ(process->exitCode(), 0);
  EXPECT_EQ(job(slow).status(), JobStatus::done);
  EXPECT_EQ(job(slow).attemptCount, 1);
  EXPECT_EQ(item(slow).ocrStatus(), ProcessingStatus::done);
  EXPECT_EQ(item(slow).title, QStringLiteral("Text of hang.png"));
}

} // namespace
