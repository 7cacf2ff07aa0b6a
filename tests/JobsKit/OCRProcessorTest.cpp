/*
 * Runs the text reader on a queue of items and checks what each drain leaves behind: the item's
 * status, title and content flags, the stored text, and the job's status and attempt count. A test
 * queues items with addItem, sets the fake recogniser's answers in outputs before the kick, and
 * looks at the store only after drained() has seen the drain end. Tests that loop over cases call
 * SetUp() again for each one and clear by hand the counters they check. Failures come from a
 * throwing recogniser, SQL triggers that refuse a write, or a damaged store file.
 */
#include "OCRProcessorFixture.h"

// The title is the first line that has more than three user-perceived characters once trimmed, cut
// to 64. In the first case "-" counts 1 and "ab" 2, so both are passed over and "Invoice 2024" is
// taken without its spaces. "abc" has exactly three and gives no title, nor does the last case,
// whose six code points make only three characters. Counting code points instead would break that
// case.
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

// An empty recogniser makes the processor use the real engine, as the "tesseract-" version below
// shows, so this test covers the whole way from pixels to stored text.
TEST_F(OCRProcessorTest, RecognisesARenderedScreenshotEndToEnd) {
  QImage image(900, 220, QImage::Format_RGB32);
  image.fill(QColor(0x1e, 0x1e, 0x1e));
  {
    // The braces end the painter, and with it all drawing on the image, before the image is saved.
    QPainter painter(&image);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(QColor(0xe6, 0xe6, 0xe6));
    // Two characters are too few for a title, so the title has to come from the second line drawn.
    painter.drawText(QPointF(30, 40), QStringLiteral("ab"));
    painter.drawText(QPointF(30, 90), QStringLiteral("Invoice 2024 for Project Atlas"));
    painter.drawText(QPointF(30, 140), QStringLiteral("Total due $1,299.50 by March 3, 2026"));
    painter.drawText(QPointF(30, 190), QStringLiteral("Pay online at https://pay.example.com"));
  }
  // The file must be in place under the name the item gets before the kick, because the engine
  // reads it from disk.
  ASSERT_TRUE(image.save(root + QStringLiteral("/Originals/shot.png")));
  const QUuid id = addItem(QStringLiteral("shot.png"));
  auto processor = makeProcessor({});
  processor->kick(false);
  // The kick only starts the drain and returns; the reading goes on while drained() waits.
  EXPECT_TRUE(processor->isDraining());
  ASSERT_TRUE(drained());

  const ScreenshotItem stored = item(id);
  EXPECT_EQ(stored.ocrStatus(), ProcessingStatus::done);
  EXPECT_EQ(stored.title, QStringLiteral("Invoice 2024 for Project Atlas"));
  EXPECT_EQ(stored.titleProvenanceRaw, QStringLiteral("local"));
  // The total gives the price, "March 3, 2026" the date and the last line the URL; nothing drawn
  // looks like code.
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
  // One block for each of the four lines drawn, the short "ab" included, though it was no use as a
  // title.
  EXPECT_EQ(blocks->size(), 4);
  EXPECT_EQ(job(id).status(), JobStatus::done);
  ASSERT_EQ(processed.size(), 1);
  EXPECT_EQ(processed[0].id, id);
  EXPECT_EQ(processed[0].ocrStatus(), ProcessingStatus::done);
  EXPECT_FALSE(drainingAtCompletion);
}

// A kick that finds no job must still report the end of the drain, or whoever waits for that
// report would wait forever.
TEST_F(OCRProcessorTest, EmptyQueueStillCompletesTheDrain) {
  auto processor = makeProcessor(fake());
  processor->kick(false);
  ASSERT_TRUE(drained());
  EXPECT_FALSE(processor->isDraining());
  EXPECT_FALSE(drainingAtCompletion);
  EXPECT_EQ(calls, 0);
}

// With automatic reading off, a plain kick starts no drain and leaves the job pending; an explicit
// reprocess of the item reads it all the same.
TEST_F(OCRProcessorTest, AutomaticOffOnlyReprocessRecognises) {
  setAutomatic(false);
  const QUuid id = addItem(QStringLiteral("a.png"));
  outputs[QStringLiteral("a.png")] = outputOf({QStringLiteral("Hello world")});
  auto processor = makeProcessor(fake());
  processor->kick(false);
  EXPECT_FALSE(processor->isDraining());
  // Gives queued events a chance to run, so that a drain reported by mistake would be counted
  // before the check.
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
  // This kick comes while the first drain is under way and must join it: one completion, and two
  // calls for two images.
  processor->kick(true);
  ASSERT_TRUE(drained());
  // One more pass of the event loop after the drain, so that a second completion still in the
  // queue would show in drains.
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
  // Read before the item is deleted, since its jobs go with it; the orphan below needs the
  // screenshot's ID.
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
  // The item of a movie ends as skipped while its job ends as cancelled; neither counts as a
  // failure.
  EXPECT_EQ(item(movie).ocrStatus(), ProcessingStatus::skipped);
  EXPECT_EQ(job(movie).status(), JobStatus::cancelled);
  EXPECT_EQ(JobRepository(*stack).find(orphan.id)->status(), JobStatus::cancelled);
  // Only ok.png reaches the recogniser; the movie and the orphan are settled before any read.
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(processed.size(), 1);
  EXPECT_EQ(processed[0].id, image);
}

TEST_F(OCRProcessorTest, StoresResultsTitlesAndReviewFlags) {
  const QUuid empty = addItem(QStringLiteral("empty.png"));
  const QUuid edge = addItem(QStringLiteral("edge.png"));
  const QUuid low = addItem(QStringLiteral("low.png"));
  const QUuid named = addItem(QStringLiteral("named.png"));
  // A title with the provenance "user" must survive the reading, while the recognised text is
  // stored as usual.
  ScreenshotRepository(*stack).update(named, [](ScreenshotItem &stored) {
    stored.title = QStringLiteral("My own title");
    stored.titleProvenanceRaw = QStringLiteral("user");
  });
  // No lines at all is a valid reading, not a failure: the item ends done with an empty text, an
  // empty block list and no title. Its mean confidence of 0.0 marks it for review.
  outputs[QStringLiteral("empty.png")] = outputOf({});
  // Exactly on the limit for review: a mean of 0.5 passes, while the 0.49 of low.png does not.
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
  // Stands in for a title set from the cloud between the two readings. Unlike a "user" title, it
  // gives way to the one derived from the new text.
  ScreenshotRepository(*stack).update(id, [](ScreenshotItem &stored) {
    stored.title = QStringLiteral("From the AI");
    stored.titleProvenanceRaw = QStringLiteral("cloud");
  });

  // Keeps the two processing dates apart; read too quickly, they could be equal and the EXPECT_GT
  // below would fail.
  QThread::msleep(5);
  outputs[QStringLiteral("a.png")] = outputOf({QStringLiteral("Second reading")});
  processor->reprocess(item(id));
  // The item is pending as soon as reprocess returns, before the event loop has run.
  EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::pending);
  // The count of drains goes on from the first one, so the second drain is awaited as 2.
  ASSERT_TRUE(drained(2));
  const OCRResult second = *ScreenshotRepository(*stack).ocrResult(id);
  // The same ID shows that the row was overwritten in place and no second result was added for the
  // item.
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
  // Lives on the main thread, so calls invoked on it run there.
  QObject context;
  auto processor = makeProcessor([&](const QString &path, const QStringList &languages) {
    // The worker waits here until the main thread has read the status, so the item cannot move on
    // in between and the list needs no lock. It relies on the main thread running its event loop,
    // which it does inside drained(); called from the main thread itself, this would deadlock.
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
  // Compares the whole log: exactly one line for each attempt, and nothing besides.
  EXPECT_EQ(LogCapture::lines,
            QStringList(3, QStringLiteral("error OCR failed for bad.png: ") + message));
  EXPECT_TRUE(processed.isEmpty());
}

TEST_F(OCRProcessorTest, AFailedAttemptWithAttemptsLeftIsRetried) {
  const QUuid id = addItem(QStringLiteral("flaky.png"));
  // A recogniser that fails once and then reads text.
  std::atomic<int> attempts{0};
  auto processor = makeProcessor([&](const QString &, const QStringList &) {
    // Counted atomically because the recogniser runs on a worker thread while the test reads the
    // count on its own.
    if (attempts++ == 0)
      throw RecognitionError(QStringLiteral("Text recognition failed."));
    return outputOf({QStringLiteral("Second try works")});
  });
  QList<QString> statuses;
  // Notes the status at each change of the store, since "running" is long gone by the time the
  // drain has ended.
  QObject::connect(stack.get(), &PersistenceStack::changed,
                   [&] { statuses.append(item(id).ocrStatusRaw); });
  processor->kick(false);
  ASSERT_TRUE(drained());
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::done);
  EXPECT_EQ(job(id).status(), JobStatus::done);
  // The failed attempt stays counted: one failure and one success make 2, and the job still ends
  // done.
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
      // A default-constructed future counts as finished, so the second item holds nothing up.
      if (processed.size() > 1)
        return QFuture<void>();
      promise.start();
      if (!continuation)
        return promise.future();
      // The continuation returns a future itself, and unwrap() flattens the two into one that
      // finishes only after both. Until the promise finishes it is neither started nor finished,
      // so a wait that took "not running" for "over" would go on too early.
      return promise.future().then(&context, [] { return QtFuture::makeReadyFuture(); }).unwrap();
    };
    processor->kick(false);
    ASSERT_TRUE(waitFor([&] { return processed.size() == 1; }));
    // Leaves the worker 100 ms or more, with events running, to take the second job by mistake;
    // calls must still be 1 afterwards.
    for (int i = 0; i < 20; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(5);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(drains, 0);
    EXPECT_TRUE(processor->isDraining());
    // Ends the wait for the first item, and only now may the one worker read the second.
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
  // The code arrives just as the settings hold it; "en-US" is not rewritten on its way to the
  // recogniser.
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
      // The screenshot ID is random and belongs to no item, so the drain tries to cancel this job
      // instead of marking it running.
      const ProcessingJob orphan =
          ProcessingJob::create(QUuid::createUuid(), QUuid::createUuid(), JobType::ocr, 3);
      JobRepository(*stack).insert(orphan);
      jobID = orphan.id;
    }
    // Refuses any update of a job row, which blocks cancelling and marking running alike. Reading
    // the queue still works, so the drain keeps finding the same pending job.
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
      // Holds only the doomed image's read open until the test lets it go; next.png passes
      // straight through.
      if (path.contains(QStringLiteral("doomed"))) {
        started = true;
        while (!release)
          QThread::msleep(1);
      }
      return inner(path, languages);
    });
    processor->kick(false);
    // The deletion must fall in the middle of the read. Done before the job was taken, it would
    // leave no job to read and the test would show nothing.
    ASSERT_TRUE(waitFor([&] { return started.load(); }));
    ScreenshotRepository(*stack).permanentlyDelete(doomed); // its jobs go with it
    release = true;
    // The read now ends with neither an item nor a job to write to, whether it brought text or
    // failed, and the drain must still go on to next.png.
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
    // The second trigger refuses only the change to "done", so the item can still be marked
    // running and, in the end, failed. To SQLite a RAISE(ABORT) is a constraint error whatever its
    // message says, so "disk full" here is not taken for a store that is really full, and each
    // refusal costs an attempt.
    stack->database().exec(QString::fromLatin1(test.trigger));
    auto processor = makeProcessor(fake());
    processor->kick(false);
    ASSERT_TRUE(drained());
    // The text of a refused attempt is not kept for the next one: three attempts mean three reads.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(job(id).status(), JobStatus::failed);
    EXPECT_TRUE(
        job(id).errorMessage.value_or(QString()).contains(QStringLiteral("refused a change")))
        << job(id).errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::failed);
    // In the second case the text row had been written before the item's update was refused, so
    // its absence shows that both belong to one transaction.
    EXPECT_FALSE(ScreenshotRepository(*stack).ocrResult(id).has_value());
    EXPECT_FALSE(item(id).title.has_value());
    EXPECT_TRUE(processed.isEmpty());
  }
}

TEST_F(OCRProcessorTest, AnItemWhoseRecordCannotBeReadFailsItsAttemptsInsteadOfBeingCancelled) {
  // The damage is done to the file on disk, so the store has to be a file.
  useStoreFile();
  const QUuid id = addItem(QStringLiteral("a.png"));
  // The items' page of the store is damaged on disk; the queue's page is not.
  stack->database().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
  test::damageRootPages(temp.path(QStringLiteral("Library.store")),
                        {QStringLiteral("ScreenshotItem")}, true);
  // Makes sure the damage took hold: the lookup throws instead of reporting no item. That
  // difference decides the outcome, since a missing item gets its job cancelled, while an
  // unreadable one may be readable later and has its attempts used up first.
  ASSERT_THROW(ScreenshotRepository(*stack).find(id), StoreError);
  LogCapture log;
  auto processor = makeProcessor(fake());
  processor->kick(false);
  ASSERT_TRUE(drained());
  // The item's record names the file to read, so without it no attempt gets as far as the
  // recogniser.
  EXPECT_EQ(calls, 0);
  const ProcessingJob failed = job(id);
  EXPECT_EQ(failed.status(), JobStatus::failed);
  EXPECT_EQ(failed.attemptCount, OCRProcessor::maxAttempts);
  EXPECT_TRUE(failed.errorMessage.value_or(QString()).contains(QStringLiteral("damaged")))
      << failed.errorMessage.value_or(QString()).toStdString();
  // Counts only the reader's own lines, one for each attempt, so other messages about the damaged
  // store do not disturb the check.
  EXPECT_EQ(LogCapture::lines.filter(QStringLiteral("error OCR failed for")).size(),
            OCRProcessor::maxAttempts);
}
