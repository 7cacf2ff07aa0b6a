#include "QuorvaneApp/services/IdleMemoryRelease.h"

#include "QuorvaneApp/services/ThumbnailLoader.h"
#include "QuorvaneApp/services/WhenFinished.h"

#include "JobsKit/OCRProcessor.h"
#include "PersistenceKit/PersistenceStack.h"
#include "SearchKit/SearchIndex.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QThreadPool>

#include <sqlite3.h>

namespace quorvane {

IdleMemoryRelease::IdleMemoryRelease(OCRProcessor &ocr, ThumbnailLoader &thumbnails,
                                     PersistenceStack &stack, SearchIndex &searchIndex,
                                     QObject *parent)
    : QObject(parent), ocr_(&ocr), thumbnails_(&thumbnails), stack_(stack),
      searchIndex_(&searchIndex) {
  idleRelease_.setSingleShot(true);
  idleRelease_.setInterval(idleReleaseDelay);
  connect(&idleRelease_, &QTimer::timeout, this, &IdleMemoryRelease::releaseIdleMemory);
}

void IdleMemoryRelease::workEnded() {
  idleRelease_.start();
}

void IdleMemoryRelease::setIdleReleaseDelay(std::chrono::milliseconds delay) {
  idleRelease_.setInterval(delay);
}

// Large work (a drained backlog, the stack detection) freed memory in several threads' arenas;
// the allocator keeps it unless told.
void IdleMemoryRelease::releaseFreedHeap() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

void IdleMemoryRelease::releaseFreedHeapElsewhere() {
  QThreadPool::globalInstance()->start(&IdleMemoryRelease::releaseFreedHeap);
}

void IdleMemoryRelease::releaseIdleMemory() {
  // A drain that started meanwhile starts the wait again when it ends.
  const std::optional<QFuture<void>> workersEnded = ocr_->releaseIdle();
  if (!workersEnded)
    return;
  thumbnails_->releaseUnshown();
  if (!stack_.isInMemory())
    sqlite3_db_release_memory(stack_.database().handle());
  // The text readers' threads end on a thread of their own and the index lets go on its own;
  // the heap is given back once both are through, off this thread too (it walks every arena).
  whenFinished(this, *workersEnded, [this] {
    whenFinished(this, searchIndex_->releaseMemory(), [] { releaseFreedHeapElsewhere(); });
  });
}

} // namespace quorvane
