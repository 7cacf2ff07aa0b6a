#include "JobRepository.h"

#include "RecordMapping.h"

#include "QuorvaneCore/Uuid.h"

#include <algorithm>

namespace quorvane {

ProcessingJob JobRepository::enqueue(const QUuid &screenshotID, JobType type,
                                     std::int64_t maxAttempts) {
  return stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    if (auto open = Records::fetchOne<ProcessingJob>(
            db,
            QStringLiteral("WHERE screenshotID = ? AND jobTypeRaw = ? "
                           "AND statusRaw IN ('pending', 'running') ORDER BY createdDate, rowid"),
            screenshotID, toString(type)))
      return *open;
    const ProcessingJob job = ProcessingJob::create(newUuid(), screenshotID, type, maxAttempts);
    Records::insert(db, job);
    return job;
  });
}

std::optional<ProcessingJob> JobRepository::nextPending(std::optional<JobType> type) const {
  SqliteDatabase &db = stack_.database();
  if (type)
    return Records::fetchOne<ProcessingJob>(
        db,
        QStringLiteral(
            "WHERE statusRaw = 'pending' AND jobTypeRaw = ? ORDER BY createdDate, rowid"),
        toString(*type));
  return Records::fetchOne<ProcessingJob>(
      db, QStringLiteral("WHERE statusRaw = 'pending' ORDER BY createdDate, rowid"));
}

void JobRepository::change(ProcessingJob &job, const std::function<void(ProcessingJob &)> &apply) {
  job = stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    auto stored = Records::find<ProcessingJob>(db, job.id);
    if (!stored)
      throw StoreError(StoreError::Kind::notFound, uuidString(job.id));
    apply(*stored);
    Records::update(db, *stored);
    return *stored;
  });
}

void JobRepository::markRunning(ProcessingJob &job) {
  change(job, [](ProcessingJob &j) {
    j.setStatus(JobStatus::running);
    j.startedDate = QDateTime::currentDateTimeUtc();
    j.attemptCount += 1;
  });
}

void JobRepository::markCompleted(ProcessingJob &job) {
  change(job, [](ProcessingJob &j) {
    j.setStatus(JobStatus::done);
    j.completedDate = QDateTime::currentDateTimeUtc();
    j.errorMessage.reset();
  });
}

void JobRepository::markFailed(ProcessingJob &job, const QString &message) {
  change(job, [&](ProcessingJob &j) {
    j.errorMessage = message;
    j.setStatus(j.attemptCount < j.maxAttempts ? JobStatus::pending : JobStatus::failed);
  });
}

void JobRepository::cancel(ProcessingJob &job) {
  change(job, [](ProcessingJob &j) { j.setStatus(JobStatus::cancelled); });
}

void JobRepository::markInterrupted(ProcessingJob &job) {
  change(job, [](ProcessingJob &j) {
    // Told more than once, or too late, it gives back no attempt but the running one.
    if (j.status() != JobStatus::running)
      return;
    j.setStatus(JobStatus::pending);
    j.attemptCount = std::max<std::int64_t>(j.attemptCount - 1, 0);
  });
}

std::int64_t JobRepository::resetInterrupted() {
  return stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    // The items of cut-off OCR runs still show "running": nothing else would change that while
    // they wait with automatic recognition off.
    auto items = db.prepare(QStringLiteral(
        "UPDATE ScreenshotItem SET ocrStatusRaw = 'pending', modifiedDate = ? "
        "WHERE ocrStatusRaw = 'running' AND id IN (SELECT screenshotID FROM ProcessingJob "
        "WHERE jobTypeRaw = 'ocr' AND statusRaw = 'running')"));
    items.bindAll(QDateTime::currentDateTimeUtc());
    items.run();
    auto requeue = db.prepare(
        QStringLiteral("UPDATE ProcessingJob SET statusRaw = 'pending', "
                       "attemptCount = MAX(attemptCount - 1, 0) WHERE statusRaw = 'running'"));
    requeue.run();
    return db.changes();
  });
}

std::int64_t JobRepository::pendingCount() const {
  return Records::count<ProcessingJob>(stack_.database(),
                                       QStringLiteral("WHERE statusRaw = 'pending'"));
}

QList<ProcessingJob> JobRepository::jobs(const QUuid &screenshotID) const {
  return Records::fetch<ProcessingJob>(
      stack_.database(), QStringLiteral("WHERE screenshotID = ? ORDER BY createdDate, rowid"),
      screenshotID);
}

std::optional<ProcessingJob> JobRepository::find(const QUuid &id) const {
  return Records::find<ProcessingJob>(stack_.database(), id);
}

void JobRepository::insert(const ProcessingJob &job) {
  stack_.transaction([&] { Records::insert(stack_.database(), job); });
}

} // namespace quorvane
