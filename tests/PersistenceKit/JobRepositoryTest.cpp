/*
 * Exercises the job queue over a real store file: enqueueing, picking the next job, retrying,
 * finishing, and putting back runs that were cut short. Each test gets its own stack and
 * repository from the fixture. Jobs are moved on through the repository's mark methods, which
 * update the object passed in, and the stored row is then read back with find() to check that both
 * agree. Where a test needs a state or a date that enqueue() would not give, it writes the record
 * directly.
 */
#include "PersistenceKit/JobRepository.h"
#include "PersistenceKit/RecordMapping.h"
#include "PersistenceKit/ScreenshotItem.h"

#include "QuorvaneCore/Uuid.h"
#include "TempHome.h"

#include <QDir>

using namespace quorvane;

namespace {

class JobRepositoryTest : public test::QuorvaneTest {
protected:
  // The folder is made before the store is opened in it, and the stack before the repository that
  // is built on it.
  void SetUp() override {
    QDir().mkpath(temp.path(QStringLiteral("lib")));
    stack =
        std::make_unique<PersistenceStack>(false, temp.path(QStringLiteral("lib/Library.store")));
    jobs = std::make_unique<JobRepository>(*stack);
  }
  // Jobs made in one millisecond would tie; spread creation times explicitly where order matters.
  ProcessingJob insertAt(const QUuid &item, JobType type, const char *created,
                         JobStatus status = JobStatus::pending) {
    // Date and status are set before the insert, so a row can start out in any state without
    // passing through enqueue() and its reuse of open jobs.
    ProcessingJob job = ProcessingJob::create(newUuid(), item, type, 3);
    job.createdDate = QDateTime::fromString(QString::fromLatin1(created), Qt::ISODate);
    job.setStatus(status);
    jobs->insert(job);
    return job;
  }
  // Counts stored rows, which tells a reused job from a new one.
  std::int64_t total() { return Records::count<ProcessingJob>(stack->database(), QString()); }

  // Declared before the repository, so it is destroyed after it; the repository is constructed
  // from a reference to this stack.
  std::unique_ptr<PersistenceStack> stack;
  std::unique_ptr<JobRepository> jobs;
};

} // namespace

TEST_F(JobRepositoryTest, EnqueueReusesAnOpenJobAndStartsAfreshAfterAFinalState) {
  const QUuid item = newUuid();
  ProcessingJob first = jobs->enqueue(item, JobType::ocr, 3);
  EXPECT_EQ(first.status(), JobStatus::pending);
  EXPECT_EQ(first.attemptCount, 0);
  EXPECT_EQ(jobs->enqueue(item, JobType::ocr, 7), first); // limit of the open job is kept
  jobs->markRunning(first);
  // A running job still counts as open, so the same id comes back and no row is added.
  EXPECT_EQ(jobs->enqueue(item, JobType::ocr).id, first.id);
  EXPECT_EQ(total(), 1);
  EXPECT_NE(jobs->enqueue(item, JobType::aiCatalog).id, first.id); // another type
  EXPECT_EQ(total(), 2);

  // One way of bringing an open job to a final state, with a name for the trace.
  struct Final {
    const char *name;
    std::function<void(ProcessingJob &)> finish;
  };
  const QList<Final> finals{
      {"done", [&](ProcessingJob &j) { jobs->markCompleted(j); }},
      {"failed",
       [&](ProcessingJob &j) {
         // This job has not been run, so its attempt count is 0. With a limit of 0 the first
         // failure is final; with attempts left, markFailed() would return the job to pending.
         j.maxAttempts = 0;
         // The limit goes into the row too, so that the object and the store agree when
         // markFailed() runs.
         stack->transaction([&] { Records::update(stack->database(), j); });
         jobs->markFailed(j, QStringLiteral("boom"));
       }},
      {"cancelled", [&](ProcessingJob &j) { jobs->cancel(j); }},
  };
  for (const Final &f : finals) {
    SCOPED_TRACE(f.name);
    // The first round picks up the job left running above; later rounds get a new one, as the
    // round before closed its own.
    ProcessingJob open = jobs->enqueue(item, JobType::ocr);
    f.finish(open);
    ProcessingJob fresh = jobs->enqueue(item, JobType::ocr);
    EXPECT_NE(fresh.id, open.id);
    EXPECT_EQ(fresh.attemptCount, 0);
    EXPECT_EQ(fresh.status(), JobStatus::pending);
    EXPECT_TRUE(jobs->find(open.id)); // the old record stays
    jobs->cancel(fresh);              // closes it so the next case starts from no open job
  }
}

TEST_F(JobRepositoryTest, NextPendingIsOldestFirstWithAStableTieBreak) {
  const QUuid item = newUuid();
  EXPECT_FALSE(jobs->nextPending());
  insertAt(item, JobType::ocr, "2024-01-01T00:00:05Z", JobStatus::running);
  // The finished jobs are older than the valid pending ones below, so a selection that ignored
  // status would return one of them.
  insertAt(item, JobType::ocr, "2024-01-01T00:00:01Z", JobStatus::done);
  insertAt(item, JobType::ocr, "2024-01-01T00:00:01Z", JobStatus::failed);
  insertAt(item, JobType::ocr, "2024-01-01T00:00:01Z", JobStatus::cancelled);
  const ProcessingJob otherType = insertAt(item, JobType::aiCatalog, "2024-01-01T00:00:02Z");
  // This job and the next share a creation time, and the one inserted first has to win.
  const ProcessingJob tieFirst = insertAt(item, JobType::ocr, "2024-01-01T00:00:03Z");
  insertAt(item, JobType::ocr, "2024-01-01T00:00:03Z");
  // Dated a year before the rest, so it would come first if its status text were matched loosely.
  ProcessingJob odd = insertAt(item, JobType::ocr, "2023-01-01T00:00:00Z");
  odd.statusRaw = QStringLiteral("Pending"); // not a case name: reads pending, never handed out
  stack->transaction([&] { Records::update(stack->database(), odd); });

  // Among OCR jobs the oldest pending time is second 3, shared by the tied pair. Without a type
  // the aiCatalog job at second 2 comes first.
  EXPECT_EQ(jobs->nextPending(JobType::ocr)->id, tieFirst.id);
  EXPECT_EQ(jobs->nextPending()->id, otherType.id);
  EXPECT_EQ(jobs->find(odd.id)->status(), JobStatus::pending);
  // The aiCatalog job and the tied pair; the row with the odd status text is not counted, although
  // status() reads it as pending.
  EXPECT_EQ(jobs->pendingCount(), 3);

  ProcessingJob badType = odd;
  // Changed in memory only: an unknown type text reads as importFile instead of failing.
  badType.jobTypeRaw = QStringLiteral("thumbnails");
  EXPECT_EQ(badType.jobType(), JobType::importFile);
}

TEST_F(JobRepositoryTest, RetriesUpToTheAttemptLimit) {
  ProcessingJob job = jobs->enqueue(newUuid(), JobType::ocr, 3);
  // The status after each failed run with a limit of 3: two failures leave attempts over, the
  // third uses up the last.
  const QList<JobStatus> expected{JobStatus::pending, JobStatus::pending, JobStatus::failed};
  for (int run = 0; run < 3; ++run) {
    jobs->markRunning(job);
    EXPECT_EQ(job.status(), JobStatus::running);
    EXPECT_TRUE(job.startedDate);
    jobs->markFailed(job, QStringLiteral("failure %1").arg(run + 1));
    EXPECT_EQ(job.status(), expected[run]) << run;
    if (job.status() == JobStatus::pending) {
      EXPECT_EQ(jobs->nextPending(JobType::ocr)->id, job.id); // straight back to the head
    }
  }
  EXPECT_EQ(job.attemptCount, 3);
  EXPECT_EQ(job.errorMessage, QStringLiteral("failure 3"));
  // Compares the whole record, so the object that was passed through every step must not have
  // drifted from its row.
  EXPECT_EQ(*jobs->find(job.id), job);

  // A success after a failure: both runs count, giving 2 attempts, and completing clears the
  // message of the earlier failure.
  ProcessingJob retried = jobs->enqueue(newUuid(), JobType::ocr, 3);
  jobs->markRunning(retried);
  jobs->markFailed(retried, QStringLiteral("once"));
  jobs->markRunning(retried);
  jobs->markCompleted(retried);
  EXPECT_EQ(retried.status(), JobStatus::done);
  EXPECT_EQ(retried.attemptCount, 2);
  EXPECT_FALSE(retried.errorMessage);
  EXPECT_TRUE(retried.completedDate);
}

TEST_F(JobRepositoryTest, InterruptedRunsReturnWithTheirAttemptsGivenBack) {
  // A kill or a quit is no fault of the job: the run it cut short costs no attempt, also when
  // it was the last one left.
  ProcessingJob first = jobs->enqueue(newUuid(), JobType::ocr, 3);
  ProcessingJob alsoRunning = jobs->enqueue(newUuid(), JobType::ocr, 3);
  ProcessingJob lastAttempt = jobs->enqueue(newUuid(), JobType::ocr, 3);
  const ProcessingJob waiting = jobs->enqueue(newUuid(), JobType::ocr, 3);
  jobs->markRunning(first);
  jobs->markRunning(alsoRunning);
  // Rounds 0 and 1 run and fail; round 2 only starts, so the job is left running on its third and
  // last attempt.
  for (int i = 0; i < 3; ++i) { // two failed runs, and the third is cut short
    jobs->markRunning(lastAttempt);
    if (i < 2)
      jobs->markFailed(lastAttempt, QStringLiteral("unreadable"));
  }

  // Three jobs were running. The waiting one is not counted, and its record must stay identical.
  EXPECT_EQ(jobs->resetInterrupted(), 3);
  EXPECT_EQ(jobs->find(first.id)->status(), JobStatus::pending);
  EXPECT_EQ(jobs->find(first.id)->attemptCount, 0);
  EXPECT_EQ(jobs->find(alsoRunning.id)->status(), JobStatus::pending);
  EXPECT_EQ(jobs->find(lastAttempt.id)->status(), JobStatus::pending);
  // Two real failures remain charged out of three starts, and the message of the last failure is
  // kept.
  EXPECT_EQ(jobs->find(lastAttempt.id)->attemptCount, 2);
  EXPECT_EQ(jobs->find(lastAttempt.id)->errorMessage, QStringLiteral("unreadable"));
  EXPECT_EQ(*jobs->find(waiting.id), waiting);
  EXPECT_EQ(jobs->resetInterrupted(), 0);

  // Three stops in a row spend nothing; the run after them is the job's first.
  for (int i = 0; i < 3; ++i) {
    // resetInterrupted() takes no job, so this object keeps what it held before the reset. The
    // stored count must still come out as 0 after three rounds.
    jobs->markRunning(first);
    jobs->resetInterrupted();
  }
  EXPECT_EQ(jobs->find(first.id)->attemptCount, 0);
}

TEST_F(JobRepositoryTest, AnInterruptedRunGivesBackOnlyItsOwnAttempt) {
  ProcessingJob job = jobs->enqueue(newUuid(), JobType::ocr, 3);
  jobs->markRunning(job);
  jobs->markFailed(job, QStringLiteral("unreadable"));
  jobs->markRunning(job);
  // The counterpart of resetInterrupted() for one known job; it also updates the object passed in.
  jobs->markInterrupted(job);
  EXPECT_EQ(job.status(), JobStatus::pending);
  // Two runs were started, and only the one that failed is charged.
  EXPECT_EQ(job.attemptCount, 1);
  EXPECT_EQ(job.errorMessage, QStringLiteral("unreadable"));
  // Told again, or about a job no longer running, it changes nothing.
  jobs->markInterrupted(job);
  // A second call must not take the count from 1 down to 0, which would wipe out the real failure.
  EXPECT_EQ(jobs->find(job.id)->attemptCount, 1);
  jobs->markRunning(job);
  jobs->markCompleted(job);
  jobs->markInterrupted(job);
  // A finished job is not reopened, and its 2 attempts (one failed, one completed) stand.
  EXPECT_EQ(jobs->find(job.id)->status(), JobStatus::done);
  EXPECT_EQ(jobs->find(job.id)->attemptCount, 2);
}

TEST_F(JobRepositoryTest, InterruptedOcrRunsNoLongerLeaveTheirItemsRunning) {
  // Stores an item directly with the given OCR status, so an item and its job can be set up
  // independently.
  const auto itemWith = [&](const char *name, ProcessingStatus ocr) {
    ScreenshotItem item = ScreenshotItem::create(
        newUuid(), QString::fromLatin1(name), std::nullopt, QString::fromLatin1(name),
        QString::fromLatin1(name), 1, 1, 1, QStringLiteral("png"), QDateTime::currentDateTimeUtc(),
        QDateTime::currentDateTimeUtc(), std::nullopt, std::nullopt);
    item.setOcrStatus(ocr);
    Records::insert(stack->database(), item);
    return item.id;
  };
  const auto ocrStatus = [&](const QUuid &id) {
    return Records::find<ScreenshotItem>(stack->database(), id)->ocrStatus();
  };
  const QUuid lastAttemptItem = itemWith("last attempt", ProcessingStatus::running);
  const QUuid retriedItem = itemWith("retried", ProcessingStatus::running);
  const QUuid doneItem = itemWith("done", ProcessingStatus::done);
  const QUuid aiItem = itemWith("ai", ProcessingStatus::running);
  // With a limit of 1 this is the only attempt, yet an interrupted run must still send its item
  // back to pending.
  ProcessingJob lastAttempt = jobs->enqueue(lastAttemptItem, JobType::ocr, 1);
  ProcessingJob retried = jobs->enqueue(retriedItem, JobType::ocr, 3);
  // Its job is running while the item is already done; the reset must not undo that result.
  ProcessingJob ofDoneItem = jobs->enqueue(doneItem, JobType::ocr, 1);
  ProcessingJob ai = jobs->enqueue(aiItem, JobType::aiCatalog, 1);
  for (ProcessingJob *job : {&lastAttempt, &retried, &ofDoneItem, &ai})
    jobs->markRunning(*job);

  // The aiCatalog job is among the four put back, though the OCR status of its item is left alone
  // below.
  EXPECT_EQ(jobs->resetInterrupted(), 4);
  EXPECT_EQ(ocrStatus(lastAttemptItem), ProcessingStatus::pending);
  EXPECT_EQ(ocrStatus(retriedItem), ProcessingStatus::pending);
  EXPECT_EQ(ocrStatus(doneItem), ProcessingStatus::done);
  EXPECT_EQ(ocrStatus(aiItem), ProcessingStatus::running); // not an OCR run
}

TEST_F(JobRepositoryTest, JobsOfAnItemAreListedOldestFirstAndChangesToMissingJobsFail) {
  const QUuid item = newUuid();
  const ProcessingJob later = insertAt(item, JobType::ocr, "2024-01-02T00:00:00Z", JobStatus::done);
  // Inserted second but dated a day earlier, so listing by insertion order would fail.
  const ProcessingJob earlier =
      insertAt(item, JobType::aiCatalog, "2024-01-01T00:00:00Z", JobStatus::done);
  insertAt(newUuid(), JobType::ocr, "2024-01-01T00:00:00Z");
  const auto list = jobs->jobs(item);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].id, earlier.id);
  EXPECT_EQ(list[1].id, later.id);
  EXPECT_TRUE(jobs->jobs(newUuid()).isEmpty());

  // Never inserted, so there is no row to update. The call must throw and leave the object's
  // status as it was.
  ProcessingJob ghost = ProcessingJob::create(newUuid(), item, JobType::ocr, 3);
  EXPECT_THROW(jobs->markRunning(ghost), StoreError);
  EXPECT_EQ(ghost.status(), JobStatus::pending);
}
