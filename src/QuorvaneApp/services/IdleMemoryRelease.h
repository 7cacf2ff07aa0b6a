#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace quorvane {

class OCRProcessor;
class PersistenceStack;
class SearchIndex;
class ThumbnailLoader;

// Gives memory back once the app has been quiet for a while after its work (a drained
// text-reading queue): the text recognisers and their threads, cached pages, the search index's
// cache and file mapping, then the freed heap. Nothing is freed while text is being read.
class IdleMemoryRelease : public QObject {
  Q_OBJECT

public:
  // How long the app stays quiet after its work before it frees what only that work needs.
  static constexpr std::chrono::milliseconds idleReleaseDelay{30000};

  IdleMemoryRelease(OCRProcessor &ocr, ThumbnailLoader &thumbnails, PersistenceStack &stack,
                    SearchIndex &searchIndex, QObject *parent = nullptr);

  // Frees now; runs by itself idleReleaseDelay after workEnded().
  void releaseIdleMemory();
  // Work ended: the wait starts (again).
  void workEnded();
  void setIdleReleaseDelay(std::chrono::milliseconds delay); // tests shorten it
  // Hands the heap the allocator keeps after large work back to the system.
  static void releaseFreedHeap();
  // The same on a pool thread: it walks every arena, a few hundred milliseconds after a
  // backlog of texts, which the window would otherwise wait for.
  static void releaseFreedHeapElsewhere();

private:
  OCRProcessor *ocr_;
  ThumbnailLoader *thumbnails_;
  PersistenceStack &stack_;
  SearchIndex *searchIndex_;
  QTimer idleRelease_;
};

} // namespace quorvane
