#pragma once

#include "PersistenceStack.h"
#include "ProcessingJob.h"

#include <QList>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>

namespace quorvane {

// The persistent job queue. Each operation is one transaction and throws StoreError on
// failure with the store unchanged. Operations that change a job take the caller's copy,
// apply the change to the stored record and hand the stored state back in `job`.
class JobRepository {
public:
  explicit JobRepository(PersistenceStack &stack) : stack_(stack) {}

  static constexpr std::int64_t defaultMaxAttempts = 3;

  // The open (pending or running) job of this item and type, unchanged; otherwise a new
  // pending job, stored.
  ProcessingJob enqueue(const QUuid &screenshotID, JobType type,
                        std::int64_t maxAttempts = defaultMaxAttempts);

  // The oldest pending job (of the type, when given); equal creation times in insertion order.
  std::optional<ProcessingJob> nextPending(std::optional<JobType> type = std::nullopt) const;

  void markRunning(ProcessingJob &job);   // running, startedDate now, one more attempt
  void markCompleted(ProcessingJob &job); // done, completedDate now, error cleared
  // Stores the message; back to pending while attempts are left, else failed.
  void markFailed(ProcessingJob &job, const QString &message);
  void cancel(ProcessingJob &job);
  // A run cut short rather than failed (the process stopping, a store that took no writes):
  // back to pending, and the attempt its start counted is given back.
  void markInterrupted(ProcessingJob &job);

  // Returns the runs the last process left running to the queue as interrupted ones: pending,
  // their attempts given back, as a kill or a quit is no fault of the job. (A run that brought
  // the process down is told apart by its caller and failed before this.) The OCR status of
  // the items of those OCR jobs goes back to pending where it still reads running. Returns how
  // many.
  std::int64_t resetInterrupted();

  std::int64_t pendingCount() const;
  QList<ProcessingJob> jobs(const QUuid &screenshotID) const; // oldest first
  std::optional<ProcessingJob> find(const QUuid &id) const;

  // Stores a job made elsewhere as it is (the record of a finished AI cataloguing run).
  void insert(const ProcessingJob &job);

private:
  void change(ProcessingJob &job, const std::function<void(ProcessingJob &)> &apply);

  PersistenceStack &stack_;
};

} // namespace quorvane
