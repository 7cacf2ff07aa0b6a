// The text reader and a store that takes no writes: full, read-only, or held by another
// program.
#include "OCRProcessorFixture.h"

namespace {
class OCRProcessorStoreTest : public OCRProcessorTest {};
} // namespace

TEST_F(OCRProcessorStoreTest, AStoreThatTakesNoWritesCostsNoAttemptAndReadingGoesOnByItself) {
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
       "the disk is full"},
      {"read-only", "PRAGMA query_only = ON", "PRAGMA query_only = OFF",
       "the library can only be read"},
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
TEST_F(OCRProcessorStoreTest, TextsReadWhileTheStoreIsBusyWaitForItWithoutHoldingTheWindow) {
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
    EXPECT_TRUE(loop.turned());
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

// A store that owes its whole-file check (another program changed it since it was closed)
// takes no write from the reader before the verdict: a write would run the check on the
// window's thread, seconds on a large library. Once the verdict is in, the reading the last
// stop cut short goes back to the queue and every text is read once.
TEST_F(OCRProcessorStoreTest, AStoreThatOwesItsFileCheckIsReadOnceTheVerdictIsIn) {
  useStoreFile();
  const QList<QUuid> ids = addPages(2);
  {
    ProcessingJob cutShort = job(ids.first());
    JobRepository(*stack).markRunning(cutShort);
  }
  const QString path = stack->storePath();
  stack.reset();
  ASSERT_TRUE(QFile::copy(path, path + QStringLiteral(".copy")));
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::rename(path + QStringLiteral(".copy"), path));
  stack = std::make_unique<PersistenceStack>(false, path, nullptr,
                                             PersistenceStack::FileCheck::Deferred);
  ASSERT_TRUE(stack->fileCheckPending());

  auto processor = makeProcessor(fake(), 2);
  processor->recoverInterrupted();
  processor->kick(false);
  settle();
  EXPECT_TRUE(stack->fileCheckPending()) << "a write waited for the check";
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(job(ids.first()).status(), JobStatus::running);

  stack->startFileCheck();
  ASSERT_TRUE(drained());
  EXPECT_EQ(calls, ids.size());
  for (const QUuid &id : ids) {
    EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::done);
    EXPECT_EQ(job(id).status(), JobStatus::done);
  }
}
