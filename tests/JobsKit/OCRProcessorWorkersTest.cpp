// The text reader's workers: reads at once, their ends, the quit, holding back and the idle
// release of their threads and recognisers.
#include "OCRProcessorFixture.h"

namespace {
class OCRProcessorWorkersTest : public OCRProcessorTest {};
} // namespace

TEST_F(OCRProcessorWorkersTest, ReadsUpToItsWorkerCountAtOnceAndStoresEachResultOnce) {
  for (const int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    SetUp();
    useStoreFile(QStringLiteral("Library-%1.store").arg(workers));
    drains = 0;
    processed.clear();
    const QList<QUuid> ids = addPages(5);
    Gate gate;
    const OCRProcessor::Recognizer inner = fake();
    auto processor = makeProcessor(
        [&](const QString &path, const QStringList &languages) {
          gate.pass();
          return inner(path, languages);
        },
        workers);
    const auto release = qScopeGuard([&] { gate.openWide(); });
    processor->kick(false);
    ASSERT_TRUE(waitFor([&] { return gate.running == workers; }));
    settle();
    EXPECT_EQ(gate.running, workers); // no more are taken while all workers are busy
    EXPECT_EQ(loadedRecognisers, workers);
    EXPECT_TRUE(processed.isEmpty());

    // One ends: its worker takes the next image while the others still read.
    gate.permits.release(1);
    ASSERT_TRUE(waitFor([&] { return processed.size() == 1 && gate.running == workers; }));
    EXPECT_TRUE(processor->isDraining());
    gate.openWide();
    ASSERT_TRUE(drained());
    EXPECT_EQ(gate.mostAtOnce, workers);
    EXPECT_EQ(drains, 1);

    EXPECT_EQ(storedResults(), ids.size());
    QSet<QUuid> seen;
    for (const ScreenshotItem &stored : processed)
      seen.insert(stored.id);
    EXPECT_EQ(processed.size(), ids.size());
    EXPECT_EQ(seen.size(), ids.size());
    for (int i = 0; i < ids.size(); ++i) {
      EXPECT_EQ(item(ids[i]).ocrStatus(), ProcessingStatus::done);
      EXPECT_EQ(item(ids[i]).title, QStringLiteral("Page %1").arg(i));
      EXPECT_EQ(job(ids[i]).status(), JobStatus::done);
      EXPECT_EQ(job(ids[i]).attemptCount, 1);
    }
    // The extra workers' recognisers go with the drain; the kept one stays loaded, and a later
    // drain reads with it again.
    EXPECT_TRUE(waitFor([] { return loadedRecognisers == 1; }));
    processor->reprocess(item(ids[0]));
    ASSERT_TRUE(drained(2));
    EXPECT_EQ(item(ids[0]).ocrStatus(), ProcessingStatus::done);
    EXPECT_EQ(storedResults(), ids.size());
    EXPECT_TRUE(waitFor([] { return loadedRecognisers == 1; }));
    processor.reset();
    EXPECT_TRUE(waitFor([] { return loadedRecognisers == 0; }));
  }
}

TEST_F(OCRProcessorWorkersTest, FailuresAmongParallelReadsAreRetriedAsAlone) {
  useStoreFile();
  const QList<QUuid> pages = addPages(4);
  QFile file(root + QStringLiteral("/Originals/bad.png"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not an image");
  file.close();
  const QUuid bad = addItem(QStringLiteral("bad.png"));
  const QUuid flaky = addItem(QStringLiteral("flaky.png"));
  outputs[QStringLiteral("flaky.png")] = outputOf({QStringLiteral("Second try works")});
  std::atomic<int> flakyAttempts{0};
  const OCRProcessor::Recognizer inner = fake();
  auto processor = makeProcessor(
      [&](const QString &path, const QStringList &languages) {
        if (path.contains(QStringLiteral("flaky")) && flakyAttempts++ == 0)
          throw RecognitionError(QStringLiteral("Text recognition failed."));
        return inner(path, languages);
      },
      3);
  processor->kick(false);
  ASSERT_TRUE(drained());
  EXPECT_EQ(drains, 1);
  EXPECT_FALSE(processor->isDraining());

  EXPECT_EQ(job(bad).status(), JobStatus::failed);
  EXPECT_EQ(job(bad).attemptCount, 3);
  EXPECT_EQ(item(bad).ocrStatus(), ProcessingStatus::failed);
  EXPECT_EQ(job(flaky).status(), JobStatus::done);
  EXPECT_EQ(job(flaky).attemptCount, 2);
  EXPECT_EQ(item(flaky).title, QStringLiteral("Second try works"));
  for (const QUuid &id : pages) {
    EXPECT_EQ(job(id).status(), JobStatus::done);
    EXPECT_EQ(job(id).attemptCount, 1);
  }
  EXPECT_EQ(storedResults(), pages.size() + 1);
  EXPECT_EQ(processed.size(), pages.size() + 1);
}

TEST_F(OCRProcessorWorkersTest, QuittingWhileSeveralAreReadLeavesTheirJobsForTheNextStart) {
  useStoreFile();
  const QList<QUuid> ids = addPages(5);
  {
    Gate gate;
    const OCRProcessor::Recognizer inner = fake();
    auto processor = makeProcessor(
        [&](const QString &path, const QStringList &languages) {
          gate.pass();
          return inner(path, languages);
        },
        3);
    const auto release = qScopeGuard([&] { gate.openWide(); });
    processor->kick(false);
    ASSERT_TRUE(waitFor([&] { return gate.running == 3; }));
    // The reads end while the processor goes away: their results are not stored.
    gate.openWide();
    processor.reset();
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(storedResults(), 0);
  // The quit cut the reads short: their jobs wait again, no attempt spent.
  for (const QUuid &id : ids) {
    EXPECT_EQ(job(id).status(), JobStatus::pending);
    EXPECT_EQ(job(id).attemptCount, 0);
    EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::pending);
  }

  // The next start: the store reopened, every page read.
  useStoreFile();
  EXPECT_EQ(JobRepository(*stack).resetInterrupted(), 0);
  drains = 0;
  processed.clear();
  auto processor = makeProcessor(fake(), 3);
  processor->kick(false);
  ASSERT_TRUE(drained());
  EXPECT_EQ(storedResults(), ids.size());
  EXPECT_EQ(processed.size(), ids.size());
  for (int i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(item(ids[i]).ocrStatus(), ProcessingStatus::done);
    EXPECT_EQ(item(ids[i]).title, QStringLiteral("Page %1").arg(i));
    EXPECT_EQ(job(ids[i]).status(), JobStatus::done);
    EXPECT_EQ(job(ids[i]).attemptCount, 1);
  }
}

// A quit does not wait for a whole image to be read: a real read under way, on the worker and
// the thread that helps it with its lines, stops at its next line, and its job waits for the
// next start without an attempt spent.
TEST_F(OCRProcessorWorkersTest, AQuitStopsAReadUnderWayAtItsNextLine) {
  useStoreFile();
  QImage image(900, 12 * 28, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 12; ++line)
      painter.drawText(QPointF(20, 24 + line * 28),
                       QStringLiteral("Ledger row %1 settled with the harbour office").arg(line));
  }
  ASSERT_TRUE(image.save(root + QStringLiteral("/Originals/ledger.png")));
  const QUuid id = addItem(QStringLiteral("ledger.png"));

  std::atomic<bool> started{false};
  std::atomic<bool> stopped{false};
  std::atomic<int> threads{0};
  {
    OCRProcessor processor(
        LibraryStore(root), *stack,
        OCRProcessor::LineRecognizer(
            [&](const QString &path, const QStringList &languages, int lineThreads) {
              threads = lineThreads;
              started = true;
              // The read begins once the quit is under way, so every line is still to read
              // when it asks to stop; without a way to stop, it is read whole after a while.
              QDeadlineTimer patience(20000);
              while (!ReadStop::requested(ReadStop::current()) && !patience.hasExpired())
                QThread::msleep(1);
              try {
                return OCREngine::recognize(path, languages, lineThreads);
              } catch (const ReadStopped &) {
                stopped = true;
                throw;
              }
            }),
        2);
    processor.kick(false);
    ASSERT_TRUE(waitFor([&] { return started.load(); }));
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(threads, 2);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(storedResults(), 0);
  EXPECT_EQ(job(id).status(), JobStatus::pending);
  EXPECT_EQ(job(id).attemptCount, 0);
  EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::pending);

  // The next start reads it whole.
  auto processor = makeProcessor({}, 2);
  processor->kick(false);
  ASSERT_TRUE(drained());
  EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::done);
  const QString text = ScreenshotRepository(*stack).ocrResult(id)->rawText;
  EXPECT_TRUE(text.contains(QStringLiteral("Ledger row 11 settled"))) << text.toStdString();
}

TEST_F(OCRProcessorWorkersTest, AnImageAloneInTheQueueIsReadOnEveryWorkersCore) {
  // Each call notes the threads it was given for its lines.
  std::mutex lock;
  QList<int> given;
  const auto recorder = [&](const QString &path, const QStringList &languages, int lineThreads) {
    {
      const std::lock_guard hold(lock);
      given.append(lineThreads);
    }
    return fake()(path, languages);
  };
  const auto make = [&] {
    auto processor = std::make_unique<OCRProcessor>(LibraryStore(root), *stack,
                                                    OCRProcessor::LineRecognizer(recorder), 4);
    processor->onDrainComplete = [this] { ++drains; };
    return processor;
  };

  addItem(QStringLiteral("alone.png"));
  auto processor = make();
  processor->kick(true);
  ASSERT_TRUE(drained(1));
  EXPECT_EQ(given, QList<int>{4});

  // With others waiting, an image keeps to one core (the last may have them all again).
  given.clear();
  for (int i = 0; i < 3; ++i)
    addItem(QStringLiteral("queued-%1.png").arg(i));
  processor->kick(true);
  ASSERT_TRUE(drained(2));
  ASSERT_EQ(given.size(), 3);
  EXPECT_EQ(given.mid(0, 2), (QList<int>{1, 1}));
}

// While held back (a burst of imports) the reads under way finish and no new one starts; their
// jobs wait, the drain is not reported complete, and the next kick reads every one of them once.
TEST_F(OCRProcessorWorkersTest, HeldBackItStartsNoNewReadAndGoesOnAtTheNextKick) {
  useStoreFile();
  const QList<QUuid> ids = addPages(4);
  Gate gate;
  const OCRProcessor::Recognizer inner = fake();
  auto processor = makeProcessor(
      [&](const QString &path, const QStringList &languages) {
        gate.pass();
        return inner(path, languages);
      },
      2);
  const auto release = qScopeGuard([&] { gate.openWide(); });
  bool held = false;
  processor->holdBack = [&] { return held; };
  processor->kick(false);
  ASSERT_TRUE(waitFor([&] { return gate.running == 2; }));

  held = true;
  gate.permits.release(2);
  ASSERT_TRUE(waitFor([&] { return !processor->isDraining(); }));
  settle();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(drains, 0);
  EXPECT_EQ(processed.size(), 2);
  for (int i = 2; i < ids.size(); ++i) {
    EXPECT_EQ(item(ids[i]).ocrStatus(), ProcessingStatus::pending);
    EXPECT_EQ(job(ids[i]).status(), JobStatus::pending);
  }
  processor->kick(false);
  settle();
  EXPECT_EQ(calls, 2); // still held

  held = false;
  gate.openWide();
  processor->kick(false);
  ASSERT_TRUE(drained());
  EXPECT_EQ(calls, ids.size());
  EXPECT_EQ(storedResults(), ids.size());
  for (int i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(item(ids[i]).ocrStatus(), ProcessingStatus::done);
    EXPECT_EQ(job(ids[i]).attemptCount, 1);
  }
}

TEST_F(OCRProcessorWorkersTest, AnIdleReleaseEndsTheKeptWorkersOnlyBetweenDrains) {
  useStoreFile();
  const QList<QUuid> ids = addPages(3);
  Gate gate;
  const OCRProcessor::Recognizer inner = fake();
  auto processor = makeProcessor(
      [&](const QString &path, const QStringList &languages) {
        gate.pass();
        return inner(path, languages);
      },
      2);
  const auto release = qScopeGuard([&] { gate.openWide(); });
  processor->kick(false);
  ASSERT_TRUE(waitFor([&] { return gate.running == 2; }));
  // Reading: nothing is freed.
  EXPECT_FALSE(processor->releaseIdle().has_value());
  EXPECT_EQ(loadedRecognisers, 2);
  gate.openWide();
  ASSERT_TRUE(drained());
  EXPECT_TRUE(waitFor([] { return loadedRecognisers == 1; }));

  // Between drains the kept worker goes with its recogniser; the next drain reads again.
  EXPECT_TRUE(processor->releaseIdle().has_value());
  // A thread's own recogniser is freed as the thread ends, just after it was joined.
  EXPECT_TRUE(waitFor([] { return loadedRecognisers == 0; }));
  processor->reprocess(item(ids[1]));
  ASSERT_TRUE(drained(2));
  EXPECT_EQ(item(ids[1]).ocrStatus(), ProcessingStatus::done);
  EXPECT_EQ(item(ids[1]).title, QStringLiteral("Page 1"));
  EXPECT_EQ(loadedRecognisers, 1);
}

// A worker thread that ends frees its recogniser first, which may take a while; neither the end
// of a drain nor the idle release waits for that on the thread that asked (the window's).
TEST_F(OCRProcessorWorkersTest, EndingWorkerThreadsDoesNotWaitForThemOnTheAskingThread) {
  const QList<QUuid> ids = addPages(3);
  // A recogniser whose freeing is held until the test lets it go.
  QSemaphore freeing;
  std::atomic<int> ended{0};
  struct SlowToFree {
    QSemaphore *freeing;
    std::atomic<int> *ended;
    ~SlowToFree() {
      freeing->acquire();
      ++*ended;
    }
  };
  Gate gate;
  const OCRProcessor::Recognizer inner = fake();
  auto processor = makeProcessor(
      [&](const QString &path, const QStringList &languages) {
        thread_local SlowToFree slow{&freeing, &ended};
        (void)slow;
        gate.pass();
        return inner(path, languages);
      },
      2);
  // Lets the threads end after a while if this thread waits for them (the fault this finds).
  std::atomic<bool> forced{false};
  QSemaphore done;
  std::thread watchdog([&] {
    if (!done.tryAcquire(1, 10000)) {
      forced = true;
      freeing.release(100);
    }
  });
  const auto release = qScopeGuard([&] {
    gate.openWide();
    done.release();
    watchdog.join();
    freeing.release(100);
  });
  processor->kick(false);
  ASSERT_TRUE(waitFor([&] { return gate.running == 2; }));
  gate.openWide();
  // The drain ends while the extra worker's thread cannot end yet.
  ASSERT_TRUE(drained());
  EXPECT_FALSE(forced);
  EXPECT_EQ(ended, 0);
  // The release may be through already: a pool's join returns before the thread's own objects
  // are freed (Qt marks a thread finished before its thread_local objects go).
  const std::optional<QFuture<void>> idle = processor->releaseIdle();
  ASSERT_TRUE(idle);
  EXPECT_FALSE(forced);
  EXPECT_EQ(ended, 0);

  freeing.release(2);
  EXPECT_TRUE(waitFor([&] { return idle->isFinished(); }));
  // A thread's own objects are freed as it ends, just after it was joined (the release waits
  // for the engine's recognisers by their count; these are not counted).
  EXPECT_TRUE(waitFor([&] { return ended == 2; }));
  processor->reprocess(item(ids[0]));
  ASSERT_TRUE(drained(2));
  EXPECT_EQ(item(ids[0]).ocrStatus(), ProcessingStatus::done);
}

TEST_F(OCRProcessorWorkersTest, AnIdleReleaseFreesEveryLoadedRecogniserAndTheyLoadAgain) {
  // Enough lines that the one image is read on both workers' cores.
  QImage image(760, 220, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 4; ++line)
      painter.drawText(QPointF(30, 40 + line * 48),
                       QStringLiteral("Harbour timetable line %1 for the ferry").arg(line));
  }
  ASSERT_TRUE(image.save(root + QStringLiteral("/Originals/lines.png")));
  const QUuid id = addItem(QStringLiteral("lines.png"));
  auto processor = makeProcessor({}, 2);
  OCREngine::releaseIdleLineHelpers(); // those an earlier test left
  ASSERT_TRUE(waitFor([] { return OCREngine::loadedRecognisers() == 0; }));
  processor->kick(false);
  ASSERT_TRUE(drained());
  const QString text = ScreenshotRepository(*stack).ocrResult(id)->rawText;
  EXPECT_TRUE(text.contains(QStringLiteral("Harbour timetable line 3"))) << text.toStdString();
  // The kept worker's, and the line helper's unless the worker read every line first.
  EXPECT_GE(OCREngine::loadedRecognisers(), 1);

  EXPECT_TRUE(processor->releaseIdle().has_value());
  EXPECT_TRUE(waitFor([] { return OCREngine::loadedRecognisers() == 0; }));

  processor->reprocess(item(id));
  ASSERT_TRUE(drained(2));
  EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::done);
  EXPECT_EQ(ScreenshotRepository(*stack).ocrResult(id)->rawText, text);
  EXPECT_GE(OCREngine::loadedRecognisers(), 1);
}
