#include "JobsKit/OCRProcessor.h"
#include "OCRKit/OCRError.h"

#include "BusyStore.h"
#include "DamagedPages.h"
#include "EventLoop.h"
#include "ScreenshotDraftBuilder.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPromise>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

using namespace quorvane;

namespace {

bool waitFor(const std::function<bool()> &condition, int milliseconds = 60000) {
  QDeadlineTimer deadline(milliseconds);
  while (!condition()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

OCROutput outputOf(const QStringList &lines, double confidence = 0.9) {
  OCROutput output;
  double y = 0.9;
  for (const QString &line : lines) {
    output.blocks.append(OCRBlock{line, {0.1, y, 0.5, 0.03}, confidence});
    y -= 0.05;
  }
  output.rawText = lines.join(QLatin1Char('\n'));
  output.meanConfidence = lines.isEmpty() ? 0.0 : confidence;
  output.engineVersion = OCREngine::engineVersion();
  return output;
}

// Collects the "ocr" log lines of the test.
struct LogCapture {
  static inline QStringList lines;
  static inline QtMessageHandler previous = nullptr;
  LogCapture() {
    lines.clear();
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
          if (QByteArray(context.category) == "com.quorvane.app.ocr")
            lines.append(
                QStringLiteral("%1 %2").arg(type == QtCriticalMsg ? "error" : "info", message));
        });
  }
  ~LogCapture() { qInstallMessageHandler(previous); }
};

// The recognisers loaded on worker threads: one per thread that has read an image through a
// Gate, freed when that thread ends (as the engine's per-thread recogniser is).
std::atomic<int> loadedRecognisers{0};
struct LoadedRecogniser {
  LoadedRecogniser() { ++loadedRecognisers; }
  ~LoadedRecogniser() { --loadedRecognisers; }
};

// Holds each recognition until the test releases it, noting how many are held at once.
struct Gate {
  QSemaphore permits;
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};

  void pass() {
    thread_local LoadedRecogniser loaded;
    (void)loaded;
    const int now = ++running;
    int most = mostAtOnce;
    while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
    }
    permits.acquire();
    --running;
  }
  void openWide() { permits.release(1000); }
};

class OCRProcessorTest : public quorvane::test::QuorvaneTest {
protected:
  void SetUp() override {
    stack = std::make_unique<PersistenceStack>(true);
    root = temp.path(QStringLiteral("Library"));
    QDir().mkpath(root + QStringLiteral("/Originals"));
  }

  // A fake recogniser that answers from `outputs` by file name (or fails for "bad" names) and
  // counts its calls; it runs on the processor's worker threads, several at once.
  OCRProcessor::Recognizer fake() {
    return [this](const QString &path, const QStringList &languages) {
      ++calls;
      {
        const std::lock_guard lock(languagesMutex);
        lastLanguages = languages;
      }
      if (path.contains(QStringLiteral("bad")))
        throw OCRError(OCRError::Case::unreadableImage);
      return outputs.value(QFileInfo(path).fileName());
    };
  }

  std::unique_ptr<OCRProcessor> makeProcessor(OCRProcessor::Recognizer recognizer,
                                              int workers = OCRProcessor::defaultWorkers()) {
    auto processor =
        std::make_unique<OCRProcessor>(LibraryStore(root), *stack, std::move(recognizer), workers);
    processor->onDrainComplete = [this, p = processor.get()] {
      ++drains;
      drainingAtCompletion = p->isDraining();
    };
    processor->onProcessed = [this](const ScreenshotItem &item) {
      processed.append(item);
      return QFuture<void>();
    };
    return processor;
  }

  QUuid addItem(const QString &fileName, const QString &fileType = QStringLiteral("png")) {
    const QUuid id =
        ScreenshotRepository(*stack)
            .importScreenshot(
                test::ScreenshotDraftBuilder().named(fileName).type(fileType).size(100, 100))
            .id;
    JobRepository(*stack).enqueue(id, JobType::ocr, OCRProcessor::maxAttempts);
    return id;
  }

  ScreenshotItem item(const QUuid &id) { return *ScreenshotRepository(*stack).find(id); }
  ProcessingJob job(const QUuid &itemID) { return JobRepository(*stack).jobs(itemID).last(); }

  void setAutomatic(bool automatic) {
    SettingsRepository settings(*stack);
    SettingsData data = settings.load();
    data.ocr.automatic = automatic;
    settings.save(data);
  }

  bool drained(int count = 1) {
    return waitFor([&] { return drains >= count; });
  }

  // A store file in the temp folder, in place of the in-memory one.
  void useStoreFile(const QString &name = QStringLiteral("Library.store")) {
    stack.reset();
    stack = std::make_unique<PersistenceStack>(false, temp.path(name));
  }

  std::int64_t storedResults() {
    SqliteStatement count =
        stack->database().prepare(QStringLiteral("SELECT COUNT(*) FROM OCRResult"));
    return count.step() ? count.int64(0) : -1;
  }

  // `count` items 0.png … whose recognition reads "Page <n>".
  QList<QUuid> addPages(int count) {
    QList<QUuid> ids;
    for (int i = 0; i < count; ++i) {
      const QString name = QStringLiteral("%1.png").arg(i);
      outputs[name] = outputOf({QStringLiteral("Page %1").arg(i)});
      ids.append(addItem(name));
    }
    return ids;
  }

  // Lets queued work run for a while without waiting for anything in particular.
  static void settle() {
    for (int i = 0; i < 20; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(5);
    }
  }

  std::unique_ptr<PersistenceStack> stack;
  QString root;
  QHash<QString, OCROutput> outputs;
  std::atomic<int> calls{0};
  std::mutex languagesMutex;
  QStringList lastLanguages;
  int drains = 0;
  bool drainingAtCompletion = true;
  QList<ScreenshotItem> processed;
};

} // namespace

TEST(OCRProcessorTitle, FirstLineOfMoreThanThreeCharacters) {
  const struct {
    QString text;
    std::optional<QString> title;
  } cases[] = {
      {QStringLiteral(" - \nab\n  Invoice 2024  "), QStringLiteral("Invoice 2024")},
      {QStringLiteral("\n\n\tabcd\t"), QStringLiteral("abcd")},
      {QStringLiteral("abc\n-\n"), std::nullopt},
      {QString(), std::nullopt},
      {QString(QLatin1Char('x')).repeated(100), QString(QLatin1Char('x')).repeated(64)},
      // Four user-perceived characters, five code points.
      {QStringLiteral("cafe\u0301"), QStringLiteral("cafe\u0301")},
      {QStringLiteral("e\u0301e\u0301e\u0301"), std::nullopt},
  };
  for (const auto &c : cases)
    EXPECT_EQ(OCRProcessor::derivedTitle(c.text), c.title) << c.text.toStdString();
}

TEST_F(OCRProcessorTest, RecognisesARenderedScreenshotEndToEnd) {
  QImage image(900, 220, QImage::Format_RGB32);
  image.fill(QColor(0x1e, 0x1e, 0x1e));
  {
    QPainter painter(&image);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(QColor(0xe6, 0xe6, 0xe6));
    painter.drawText(QPointF(30, 40), QStringLiteral("ab"));
    painter.drawText(QPointF(30, 90), QStringLiteral("Invoice 2024 for Project Atlas"));
    painter.drawText(QPointF(30, 140), QStringLiteral("Total due $1,299.50 by March 3, 2026"));
    painter.drawText(QPointF(30, 190), QStringLiteral("Pay online at https://pay.example.com"));
  }
  ASSERT_TRUE(image.save(root + QStringLiteral("/Originals/shot.png")));
  const QUuid id = addItem(QStringLiteral("shot.png"));
  auto processor = makeProcessor({});
  processor->kick(false);
  EXPECT_TRUE(processor->isDraining());
  ASSERT_TRUE(drained());

  const ScreenshotItem stored = item(id);
  EXPECT_EQ(stored.ocrStatus(), ProcessingStatus::done);
  EXPECT_EQ(stored.title, QStringLiteral("Invoice 2024 for Project Atlas"));
  EXPECT_EQ(stored.titleProvenanceRaw, QStringLiteral("local"));
  EXPECT_TRUE(stored.containsPrice);
  EXPECT_TRUE(stored.containsDate);
  EXPECT_TRUE(stored.containsURL);
  EXPECT_FALSE(stored.containsCode);
  const OCRResult result = *ScreenshotRepository(*stack).ocrResult(id);
  EXPECT_TRUE(result.rawText.contains(QStringLiteral("Total due $1,299.50")));
  EXPECT_EQ(result.cleanText, result.rawText);
  EXPECT_TRUE(result.engineVersion.startsWith(QStringLiteral("tesseract-")));
  EXPECT_FALSE(result.needsReview);
  const auto blocks = OCRBlock::decodeList(result.blocksJSON);
  ASSERT_TRUE(blocks);
  EXPECT_EQ(blocks->size(), 4);
  EXPECT_EQ(job(id).status(), JobStatus::done);
  ASSERT_EQ(processed.size(), 1);
  EXPECT_EQ(processed[0].id, id);
  EXPECT_EQ(processed[0].ocrStatus(), ProcessingStatus::done);
  EXPECT_FALSE(drainingAtCompletion);
}

TEST_F(OCRProcessorTest, EmptyQueueStillCompletesTheDrain) {
  auto processor = makeProcessor(fake());
  processor->kick(false);
  ASSERT_TRUE(drained());
  EXPECT_FALSE(processor->isDraining());
  EXPECT_FALSE(drainingAtCompletion);
  EXPECT_EQ(calls, 0);
}

TEST_F(OCRProcessorTest, AutomaticOffOnlyReprocessRecognises) {
  setAutomatic(false);
  const QUuid id = addItem(QStringLiteral("a.png"));
  outputs[QStringLiteral("a.png")] = outputOf({QStringLiteral("Hello world")});
  auto processor = makeProcessor(fake());
  processor->kick(false);
  EXPECT_FALSE(processor->isDraining());
  QCoreApplication::processEvents();
  EXPECT_EQ(drains, 0);
  EXPECT_EQ(job(id).status(), JobStatus::pending);

  processor->reprocess(item(id));
  ASSERT_TRUE(drained());
  EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::done);
  EXPECT_EQ(JobRepository(*stack).jobs(id).size(), 1); // the open job was reused
}

TEST_F(OCRProcessorTest, TwoKicksStartOneDrainThatTakesJobsOldestFirst) {
  const QUuid first = addItem(QStringLiteral("1.png"));
  const QUuid second = addItem(QStringLiteral("2.png"));
  outputs[QStringLiteral("1.png")] = outputOf({QStringLiteral("First capture")});
  outputs[QStringLiteral("2.png")] = outputOf({QStringLiteral("Second capture")});
  // One worker: with more, the second result may be stored before the first.
  auto processor = makeProcessor(fake(), 1);
  processor->kick(false);
  processor->kick(true);
  ASSERT_TRUE(drained());
  QCoreApplication::processEvents();
  EXPECT_EQ(drains, 1);
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(processed.size(), 2);
  EXPECT_EQ(processed[0].id, first);
  EXPECT_EQ(processed[1].id, second);
}

TEST_F(OCRProcessorTest, MoviesAndMissingItemsAreCancelledWithoutRecognition) {
  const QUuid movie = addItem(QStringLiteral("clip.mov"), QStringLiteral("mov"));
  const QUuid gone = addItem(QStringLiteral("gone.png"));
  const ProcessingJob goneJob = job(gone);
  ScreenshotRepository(*stack).permanentlyDelete(gone);
  // The item's jobs go with it; a job left behind by an earlier version is still cancelled.
  ProcessingJob orphan =
      ProcessingJob::create(QUuid::createUuid(), goneJob.screenshotID, JobType::ocr, 3);
  JobRepository(*stack).insert(orphan);
  const QUuid image = addItem(QStringLiteral("ok.png"));
  outputs[QStringLiteral("ok.png")] = outputOf({QStringLiteral("Still processed")});
  auto processor = makeProcessor(fake());
  processor->kick(false);
  ASSERT_TRUE(drained());
  EXPECT_EQ(item(movie).ocrStatus(), ProcessingStatus::skipped);
  EXPECT_EQ(job(movie).status(), JobStatus::cancelled);
  EXPECT_EQ(JobRepository(*stack).find(orphan.id)->status(), JobStatus::cancelled);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(processed.size(), 1);
  EXPECT_EQ(processed[0].id, image);
}

TEST_F(OCRProcessorTest, StoresResultsTitlesAndReviewFlags) {
  const QUuid empty = addItem(QStringLiteral("empty.png"));
  const QUuid edge = addItem(QStringLiteral("edge.png"));
  const QUuid low = addItem(QStringLiteral("low.png"));
  const QUuid named = addItem(QStringLiteral("named.png"));
  ScreenshotRepository(*stack).update(named, [](ScreenshotItem &stored) {
    stored.title = QStringLiteral("My own title");
    stored.titleProvenanceRaw = QStringLiteral("user");
  });
  outputs[QStringLiteral("empty.png")] = outputOf({});
  outputs[QStringLiteral("edge.png")] =
      outputOf({QStringLiteral("let a = 1"), QStringLiteral("let b = 2")}, 0.5);
  outputs[QStringLiteral("low.png")] = outputOf({QStringLiteral("blurry words")}, 0.49);
  outputs[QStringLiteral("named.png")] = outputOf({QStringLiteral("Recognised heading")});
  auto processor = makeProcessor(fake());
  processor->kick(false);
  ASSERT_TRUE(drained());

  const OCRResult none = *ScreenshotRepository(*stack).ocrResult(empty);
  EXPECT_EQ(none.rawText, QString());
  EXPECT_EQ(none.blocksJSON, QByteArray("[]"));
  EXPECT_EQ(none.meanConfidence, 0.0);
  EXPECT_TRUE(none.needsReview);
  EXPECT_EQ(item(empty).title, std::nullopt);
  EXPECT_EQ(item(empty).ocrStatus(), ProcessingStatus::done);
  EXPECT_FALSE(item(empty).containsCode || item(empty).containsURL || item(empty).containsDate ||
               item(empty).containsPrice);

  EXPECT_FALSE(ScreenshotRepository(*stack).ocrResult(edge)->needsReview); // 0.5 is enough
  EXPECT_TRUE(item(edge).containsCode);
  EXPECT_EQ(item(edge).title, QStringLiteral("let a = 1"));
  EXPECT_TRUE(ScreenshotRepository(*stack).ocrResult(low)->needsReview);
  EXPECT_EQ(item(named).title, QStringLiteral("My own title"));
  EXPECT_EQ(item(named).titleProvenanceRaw, QStringLiteral("user"));
  EXPECT_EQ(ScreenshotRepository(*stack).ocrResult(named)->rawText,
            QStringLiteral("Recognised heading"));
}

TEST_F(OCRProcessorTest, ReprocessingOverwritesTheOneResultAndReplacesACloudTitle) {
  const QUuid id = addItem(QStringLiteral("a.png"));
  outputs[QStringLiteral("a.png")] = outputOf({QStringLiteral("First reading")});
  auto processor = makeProcessor(fake());
  processor->kick(false);
  ASSERT_TRUE(drained());
  const OCRResult first = *ScreenshotRepository(*stack).ocrResult(id);
  ScreenshotRepository(*stack).update(id, [](ScreenshotItem &stored) {
    stored.title = QStringLiteral("From the AI");
    stored.titleProvenanceRaw = QStringLiteral("cloud");
  });

  QThread::msleep(5);
  outputs[QStringLiteral("a.png")] = outputOf({QStringLiteral("Second reading")});
  processor->reprocess(item(id));
  EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::pending);
  ASSERT_TRUE(drained(2));
  const OCRResult second = *ScreenshotRepository(*stack).ocrResult(id);
  EXPECT_EQ(second.id, first.id);
  EXPECT_EQ(second.rawText, QStringLiteral("Second reading"));
  EXPECT_GT(second.processedDate, first.processedDate);
  EXPECT_EQ(item(id).title, QStringLiteral("Second reading"));
  EXPECT_EQ(item(id).titleProvenanceRaw, QStringLiteral("local"));
}

TEST_F(OCRProcessorTest, UndecodableFileIsTriedThreeTimesThenFails) {
  QFile file(root + QStringLiteral("/Originals/bad.png"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not an image");
  file.close();
  const QUuid id = addItem(QStringLiteral("bad.png"));
  LogCapture log;
  // The real engine, wrapped to note the item's status (read on the main thread) during each
  // attempt.
  QStringList during;
  QObject context;
  auto processor = makeProcessor([&](const QString &path, const QStringList &languages) {
    QMetaObject::invokeMethod(
        &context, [&] { during.append(item(id).ocrStatusRaw); }, Qt::BlockingQueuedConnection);
    return OCREngine::recognize(path, languages);
  });
  processor->kick(false);
  ASSERT_TRUE(drained());
  EXPECT_EQ(during, QStringList(3, QStringLiteral("running")));
  const QString message = QStringLiteral("The image couldn't be read for text recognition.");
  const ProcessingJob failed = job(id);
  EXPECT_EQ(failed.status(), JobStatus::failed);
  EXPECT_EQ(failed.attemptCount, 3);
  EXPECT_EQ(failed.errorMessage, message);
  EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::failed);
  EXPECT_EQ(LogCapture::lines,
            QStringList(3, QStringLiteral("error OCR failed for bad.png: ") + message));
  EXPECT_TRUE(processed.isEmpty());
}

TEST_F(OCRProcessorTest, AFailedAttemptWithAttemptsLeftIsRetried) {
  const QUuid id = addItem(QStringLiteral("flaky.png"));
  // A recogniser that fails once and then reads text.
  std::atomic<int> attempts{0};
  auto processor = makeProcessor([&](const QString &, const QStringList &) {
    if (attempts++ == 0)
      throw RecognitionError(QStringLiteral("Text recognition failed."));
    return outputOf({QStringLiteral("Second try works")});
  });
  QList<QString> statuses;
  QObject::connect(stack.get(), &PersistenceStack::changed,
                   [&] { statuses.append(item(id).ocrStatusRaw); });
  processor->kick(false);
  ASSERT_TRUE(drained());
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::done);
  EXPECT_EQ(job(id).status(), JobStatus::done);
  EXPECT_EQ(job(id).attemptCount, 2);
  EXPECT_TRUE(statuses.contains(QStringLiteral("running")));
}

TEST_F(OCRProcessorTest, OnProcessedIsAwaitedBeforeTheNextJob) {
  // A started promise's future, and a continuation chained on one (not started until its
  // parent finishes, the way the hub chains its index update).
  for (const bool continuation : {false, true}) {
    SCOPED_TRACE(continuation ? "continuation" : "promise");
    SetUp();
    processed.clear();
    drains = 0;
    calls = 0;
    addItem(QStringLiteral("1.png"));
    addItem(QStringLiteral("2.png"));
    outputs[QStringLiteral("1.png")] = outputOf({QStringLiteral("One")});
    outputs[QStringLiteral("2.png")] = outputOf({QStringLiteral("Two")});
    // Each worker awaits its own item's onProcessed; one worker shows it.
    auto processor = makeProcessor(fake(), 1);
    QPromise<void> promise;
    QObject context;
    processor->onProcessed = [&](const ScreenshotItem &stored) {
      processed.append(stored);
      if (processed.size() > 1)
        return QFuture<void>();
      promise.start();
      if (!continuation)
        return promise.future();
      return promise.future().then(&context, [] { return QtFuture::makeReadyFuture(); }).unwrap();
    };
    processor->kick(false);
    ASSERT_TRUE(waitFor([&] { return processed.size() == 1; }));
    for (int i = 0; i < 20; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(5);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(drains, 0);
    EXPECT_TRUE(processor->isDraining());
    promise.finish();
    ASSERT_TRUE(drained());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(processed.size(), 2);
  }
}

TEST_F(OCRProcessorTest, LanguagesOfTheSettingsReachTheRecogniser) {
  SettingsRepository settings(*stack);
  SettingsData data = settings.load();
  data.ocr.languages = {QStringLiteral("en-US")};
  settings.save(data);
  addItem(QStringLiteral("a.png"));
  auto processor = makeProcessor(fake());
  processor->kick(false);
  ASSERT_TRUE(drained());
  EXPECT_EQ(lastLanguages, QStringList{QStringLiteral("en-US")});
}

TEST_F(OCRProcessorTest, DrainStopsWhenAJobCannotBeChanged) {
  // A job that cannot be cancelled or marked running stays the oldest pending job; taking it
  // again would never end, so the drain stops.
  for (bool itemExists : {false, true}) {
    SCOPED_TRACE(itemExists ? "mark running" : "cancel");
    SetUp();
    drains = 0;
    calls = 0;
    QUuid jobID;
    if (itemExists) {
      jobID = job(addItem(QStringLiteral("a.png"))).id;
    } else {
      const ProcessingJob orphan =
          ProcessingJob::create(QUuid::createUuid(), QUuid::createUuid(), JobType::ocr, 3);
      JobRepository(*stack).insert(orphan);
      jobID = orphan.id;
    }
    stack->database().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON ProcessingJob "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    auto processor = makeProcessor(fake());
    processor->kick(false);
    ASSERT_TRUE(drained());
    EXPECT_FALSE(processor->isDraining());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(JobRepository(*stack).find(jobID)->status(), JobStatus::pending);
  }
}

TEST_F(OCRProcessorTest, AnItemDeletedForGoodDuringItsRecognitionDoesNotStopTheQueue) {
  for (bool recognised : {true, false}) {
    SCOPED_TRACE(recognised ? "recognised" : "failed");
    SetUp();
    drains = 0;
    calls = 0;
    const QUuid doomed =
        addItem(recognised ? QStringLiteral("doomed.png") : QStringLiteral("doomed-bad.png"));
    const QUuid next = addItem(QStringLiteral("next.png"));
    outputs[QStringLiteral("next.png")] = outputOf({QStringLiteral("Next page")});
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    const OCRProcessor::Recognizer inner = fake();
    auto processor = makeProcessor([&](const QString &path, const QStringList &languages) {
      if (path.contains(QStringLiteral("doomed"))) {
        started = true;
        while (!release)
          QThread::msleep(1);
      }
      return inner(path, languages);
    });
    processor->kick(false);
    ASSERT_TRUE(waitFor([&] { return started.load(); }));
    ScreenshotRepository(*stack).permanentlyDelete(doomed); // its jobs go with it
    release = true;
    ASSERT_TRUE(drained());
    EXPECT_EQ(item(next).ocrStatus(), ProcessingStatus::done);
    EXPECT_EQ(job(next).status(), JobStatus::done);
  }
}

TEST_F(OCRProcessorTest, AResultThatCannotBeStoredFailsTheJobAndLeavesNothingHalfWritten) {
  // The text row refused, or the item's "done" refused after the text row was written: either
  // way nothing of the result stays, and the job is retried like any failure.
  const struct {
    const char *name;
    const char *trigger;
  } cases[] = {
      {"text row refused", "CREATE TRIGGER refuse BEFORE INSERT ON OCRResult "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END"},
      {"done refused", "CREATE TRIGGER refuse BEFORE UPDATE ON ScreenshotItem "
                       "WHEN NEW.ocrStatusRaw = 'done' "
                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.name);
    SetUp();
    drains = 0;
    calls = 0;
    processed.clear();
    const QUuid id = addItem(QStringLiteral("a.png"));
    outputs[QStringLiteral("a.png")] = outputOf({QStringLiteral("Invoice 2041 due")});
    stack->database().exec(QString::fromLatin1(test.trigger));
    auto processor = makeProcessor(fake());
    processor->kick(false);
    ASSERT_TRUE(drained());
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(job(id).status(), JobStatus::failed);
    EXPECT_TRUE(job(id).errorMessage.value_or(QString()).contains(QStringLiteral("disk full")));
    EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::failed);
    EXPECT_FALSE(ScreenshotRepository(*stack).ocrResult(id).has_value());
    EXPECT_FALSE(item(id).title.has_value());
    EXPECT_TRUE(processed.isEmpty());
  }
}

TEST_F(OCRProcessorTest, AStoreThatTakesNoWritesCostsNoAttemptAndReadingGoesOnByItself) {
  // The store fills up, or turns read-only, while texts are read: no attempt is spent, no job
  // fails, and once the store takes writes again every text is stored without another kick.
  // Each text is large enough to need new pages of the store.
  const struct {
    const char *name;
    const char *refuse;
    const char *allow;
    const char *reason;
  } cases[] = {
      {"disk full", "PRAGMA max_page_count = 1", "PRAGMA max_page_count = 1073741823",
       "database or disk is full"},
      {"read-only", "PRAGMA query_only = ON", "PRAGMA query_only = OFF", "readonly database"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.name);
    SetUp();
    useStoreFile(QStringLiteral("Library-%1.store").arg(QString::fromLatin1(test.name)));
    drains = 0;
    calls = 0;
    processed.clear();
    QList<QUuid> ids;
    for (int i = 0; i < 4; ++i) {
      const QString name = QStringLiteral("%1.png").arg(i);
      QStringList lines;
      for (int line = 0; line < 120; ++line)
        lines.append(QStringLiteral("Page %1 line %2 of the quarterly report").arg(i).arg(line));
      outputs[name] = outputOf(lines);
      ids.append(addItem(name));
    }
    LogCapture log;
    Gate gate;
    const OCRProcessor::Recognizer inner = fake();
    auto processor = makeProcessor(
        [&](const QString &path, const QStringList &languages) {
          gate.pass();
          return inner(path, languages);
        },
        2);
    const auto release = qScopeGuard([&] { gate.openWide(); });
    processor->setStoreRetryDelays(std::chrono::milliseconds(20), std::chrono::milliseconds(80));
    processor->kick(false);
    ASSERT_TRUE(waitFor([&] { return gate.running == 2; }));
    stack->database().exec(QString::fromLatin1(test.refuse));
    gate.openWide();
    ASSERT_TRUE(waitFor(
        [&] { return processor->isWaitingForStore() && !processor->isDraining() && calls >= 2; }));
    EXPECT_EQ(drains, 0); // not over: it waits
    EXPECT_EQ(storedResults(), 0);
    // A full store still takes the small write that gives the run back; a read-only one owes it.
    for (const QUuid &id : ids) {
      EXPECT_NE(job(id).status(), JobStatus::failed);
      EXPECT_LE(job(id).attemptCount, 1);
    }
    EXPECT_TRUE(LogCapture::lines.join('\n').contains(QString::fromLatin1(test.reason)))
        << LogCapture::lines.join('\n').toStdString();

    stack->database().exec(QString::fromLatin1(test.allow));
    ASSERT_TRUE(drained());
    EXPECT_FALSE(processor->isWaitingForStore());
    EXPECT_EQ(storedResults(), ids.size());
    EXPECT_EQ(processed.size(), ids.size());
    for (const QUuid &id : ids) {
      EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::done);
      EXPECT_EQ(job(id).status(), JobStatus::done);
      EXPECT_EQ(job(id).attemptCount, 1);
    }
  }
}

// Another program holding the store's write lock holds up neither the window nor a text read
// meanwhile: the texts wait for the store from the event loop and are stored once it lets go,
// none read twice and no attempt spent.
TEST_F(OCRProcessorTest, TextsReadWhileTheStoreIsBusyWaitForItWithoutHoldingTheWindow) {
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
  processor->setStoreRetryDelays(std::chrono::milliseconds(20), std::chrono::milliseconds(80));
  processor->kick(false);
  ASSERT_TRUE(waitFor([&] { return gate.running == 2; }));
  {
    test::BusyStore busy(*stack);
    test::LoopTicks loop;
    gate.openWide();
    ASSERT_TRUE(waitFor([&] { return calls == 2 && gate.running == 0; }));
    test::spinFor(400);
    EXPECT_GE(loop.ticks, 3);
    EXPECT_EQ(storedResults(), 0);
    EXPECT_TRUE(processor->isDraining());
    EXPECT_EQ(drains, 0);
  }
  ASSERT_TRUE(drained());
  EXPECT_EQ(storedResults(), ids.size());
  EXPECT_EQ(processed.size(), ids.size());
  EXPECT_EQ(calls, ids.size()) << "a text read was lost and read again";
  for (const QUuid &id : ids) {
    EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::done);
    EXPECT_EQ(job(id).status(), JobStatus::done);
    EXPECT_EQ(job(id).attemptCount, 1);
  }
}

TEST_F(OCRProcessorTest, AnItemWhoseRecordCannotBeReadFailsItsAttemptsInsteadOfBeingCancelled) {
  useStoreFile();
  const QUuid id = addItem(QStringLiteral("a.png"));
  // The items' page of the store is damaged on disk; the queue's page is not.
  stack->database().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
  test::damageRootPages(temp.path(QStringLiteral("Library.store")),
                        {QStringLiteral("ScreenshotItem")}, true);
  ASSERT_THROW(ScreenshotRepository(*stack).find(id), StoreError);
  LogCapture log;
  auto processor = makeProcessor(fake());
  processor->kick(false);
  ASSERT_TRUE(drained());
  EXPECT_EQ(calls, 0);
  const ProcessingJob failed = job(id);
  EXPECT_EQ(failed.status(), JobStatus::failed);
  EXPECT_EQ(failed.attemptCount, OCRProcessor::maxAttempts);
  EXPECT_TRUE(failed.errorMessage.value_or(QString()).contains(QStringLiteral("malformed")))
      << failed.errorMessage.value_or(QString()).toStdString();
  EXPECT_EQ(LogCapture::lines.filter(QStringLiteral("error OCR failed for")).size(),
            OCRProcessor::maxAttempts);
}

TEST_F(OCRProcessorTest, ReadsUpToItsWorkerCountAtOnceAndStoresEachResultOnce) {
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

TEST_F(OCRProcessorTest, FailuresAmongParallelReadsAreRetriedAsAlone) {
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

TEST_F(OCRProcessorTest, QuittingWhileSeveralAreReadLeavesTheirJobsForTheNextStart) {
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

TEST_F(OCRProcessorTest, AnImageAloneInTheQueueIsReadOnEveryWorkersCore) {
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
TEST_F(OCRProcessorTest, HeldBackItStartsNoNewReadAndGoesOnAtTheNextKick) {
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

TEST_F(OCRProcessorTest, AnIdleReleaseEndsTheKeptWorkersOnlyBetweenDrains) {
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
TEST_F(OCRProcessorTest, EndingWorkerThreadsDoesNotWaitForThemOnTheAskingThread) {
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
  const std::optional<QFuture<void>> idle = processor->releaseIdle();
  ASSERT_TRUE(idle);
  EXPECT_FALSE(forced);
  EXPECT_FALSE(idle->isFinished());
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

TEST_F(OCRProcessorTest, AnIdleReleaseFreesEveryLoadedRecogniserAndTheyLoadAgain) {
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
