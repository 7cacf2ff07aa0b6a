#include "HubFixture.h"

#include "DamagedPages.h"

#include "../AIKit/LocalHttpServer.h"
#include "AIKit/AnthropicProvider.h"

#include "LibraryKit/FileSystemError.h"
#include "PersistenceKit/JobRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "SearchKit/SearchIndexError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace quorvane;
using quorvane::test::await;

namespace {

class AppServicesTest : public test::HubTest {
protected:
  qsizetype suggestedStacks() { return hub->stacks().fetchAll(false).size(); }
};

TEST_F(AppServicesTest, FailuresOfTheLibraryRootAndOfTheIndexStopConstruction) {
  hub.reset();
  PersistenceStack fresh(true);

  // A library root below a plain file cannot be made: nothing after it is built.
  QFile blocker(temp.path("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  {
    AppServices::Options options;
    options.libraryRoot = temp.path("blocker/library");
    options.cachesRoot = temp.path("caches");
    EXPECT_THROW({ AppServices failed(fresh, std::move(options)); }, FileSystemError);
    EXPECT_TRUE(OrganizationRepository(fresh).fetchCategories(true).isEmpty());
  }

  // An index path that can be neither opened nor removed: the categories were seeded first.
  QDir().mkpath(temp.path("lib2/SearchIndex.sqlite/inside"));
  {
    AppServices::Options options;
    options.libraryRoot = temp.path("lib2");
    options.cachesRoot = temp.path("caches");
    EXPECT_THROW({ AppServices failed(fresh, std::move(options)); }, SearchIndexError);
    EXPECT_FALSE(OrganizationRepository(fresh).fetchCategories(true).isEmpty());
  }
}

TEST_F(AppServicesTest, InterruptedOCRJobsResumeAndFeedMarkdownIndexAndStacks) {
  SettingsRepository settings(*store);
  SettingsData data = settings.load();
  data.markdown.automatic = true;
  settings.save(data);
  const QUuid id = addItem(QStringLiteral("job"));
  JobRepository jobs(*store);
  ProcessingJob job = jobs.enqueue(id, JobType::ocr);
  jobs.markRunning(job);
  hub.reset();

  makeHub(); // resets the job and kicks the queue
  EXPECT_TRUE(test::spinUntil([&] { return jobs.find(job.id)->status() == JobStatus::done; }));
  EXPECT_TRUE(test::spinUntil([&] { return !hub->ocr().isDraining(); }));
  EXPECT_EQ(item(id).ocrStatus(), ProcessingStatus::done);
  EXPECT_EQ(jobs.find(job.id)->attemptCount, 1); // the run the stop cut short cost nothing
  EXPECT_TRUE(item(id).markdownText.value_or(QString()).contains("harbour schedule"));
  EXPECT_EQ(searchIDs(QStringLiteral("harbour")), QList<QUuid>{id});
}

TEST_F(AppServicesTest, AIRunsCutOffByAQuitGoBackToTheirFormerStateAtStart) {
  // The Messages API provider against a local server: the first call is answered, the second
  // never is, and the app quits while it waits.
  test::LocalHttpServer server;
  const QString text = R"({"title":"Harbour","summary":"A timetable.","category":"","tags":[]})";
  const QJsonObject message{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}}};
  server.enqueue({200, QJsonDocument(message).toJson(QJsonDocument::Compact), {}});
  server.enqueue({200, {}, {}, true});
  // The production provider on the hub's own network session, pointed at the local server.
  QSettings().setValue(AnthropicProvider::baseUrlSettingKey, server.baseUrl().toString());
  AICataloguing::Options ai;
  ai.keyReader = [] { return QtFuture::makeReadyFuture(std::optional<QString>("sk-test")); };
  aiOptions = ai;
  hub.reset();
  makeHub();
  SettingsRepository settings(*store);
  SettingsData data = settings.load();
  data.ai.enabled = true;
  data.ai.provider = QStringLiteral("anthropic");
  settings.save(data);

  const QUuid catalogued = addItem(QStringLiteral("a"));
  const QUuid earlier = addItem(QStringLiteral("b"));
  for (const QUuid &id : {catalogued, earlier}) {
    setOCR(id, {QStringLiteral("Harbour ferry timetable")});
    hub->screenshots().update(id,
                              [](ScreenshotItem &i) { i.setOcrStatus(ProcessingStatus::done); });
  }
  test::await(hub->ai().enhanceWithAI({catalogued}, false));
  ASSERT_EQ(item(catalogued).aiStatus(), ProcessingStatus::done);
  // An item cut off in an earlier session, never catalogued.
  hub->screenshots().update(earlier,
                            [](ScreenshotItem &i) { i.setAiStatus(ProcessingStatus::running); });

  hub->ai().enhanceWithAI({catalogued}, false);
  ASSERT_TRUE(test::spinUntil([&] { return server.requests().size() == 2; }));
  EXPECT_EQ(item(catalogued).aiStatus(), ProcessingStatus::running);
  hub.reset(); // quit during the call
  store.reset();

  store = std::make_unique<PersistenceStack>(false, temp.path("store/Library.store"));
  makeHub();
  EXPECT_EQ(item(catalogued).aiStatus(), ProcessingStatus::done);
  EXPECT_EQ(item(earlier).aiStatus(), ProcessingStatus::skipped);
  EXPECT_EQ(item(catalogued).title, QStringLiteral("Harbour"));
  QSettings().remove(AnthropicProvider::baseUrlSettingKey);
}

TEST_F(AppServicesTest, HubWorksOnAStoreInMemory) {
  hub.reset();
  store = std::make_unique<PersistenceStack>(true);
  makeHub();
  const QUuid id = addItem(QStringLiteral("memory item"));
  hub->searchUpkeep().reindexSoon(item(id));
  EXPECT_EQ(searchIDs(QStringLiteral("memory")), QList<QUuid>{id});
}

TEST_F(AppServicesTest, ShareMessagesBecomeTransientMessages) {
  hub->sharing()->onMessage(QStringLiteral("This screenshot could not be found."));
  EXPECT_EQ(hub->banner().transientMessageText(),
            QStringLiteral("This screenshot could not be found."));
}

TEST_F(AppServicesTest, ItemsKeepTheOrderAndSkipWhatIsMissing) {
  const QUuid a = addItem(QStringLiteral("a"));
  const QUuid b = addItem(QStringLiteral("b"));
  const QUuid missing = newUuid();
  QList<QUuid> got;
  for (const ScreenshotItem &i : hub->items({b, missing, a, b}))
    got.append(i.id);
  EXPECT_EQ(got, (QList<QUuid>{b, a, b}));
  EXPECT_TRUE(hub->items({}).isEmpty());
}

TEST_F(AppServicesTest, StartupTaskCanWaitForTheFirstFrameOrTheLimit) {
  const auto spin = [] {
    for (int i = 0; i < 20; ++i)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  };

  // Held (by the main window until its first frame): nothing starts until released.
  hub = unstartedHub();
  hub->holdStartup(std::chrono::hours(1));
  spin();
  EXPECT_FALSE(hub->startupFinished().isStarted());
  hub->releaseStartup();
  await(hub->startupFinished());

  // A window that never draws holds the task no longer than the limit.
  hub = unstartedHub();
  hub->holdStartup(std::chrono::milliseconds(30));
  await(hub->startupFinished());

  // Without a hold, or once started, the task runs on the next turn as before.
  hub = unstartedHub();
  await(hub->startupFinished());
  hub->holdStartup(std::chrono::milliseconds(30));
  EXPECT_TRUE(hub->startupFinished().isFinished());
}

TEST_F(AppServicesTest, StacksAreSuggestedAfterDrainsAndOnceByTheStartupTask) {
  // Two captures of one application a minute apart belong together.
  const QDateTime morning = QDateTime::currentDateTimeUtc().addDays(-2);
  addItem(QStringLiteral("first"), morning);
  addItem(QStringLiteral("second"), morning.addSecs(60));
  hub->ocr().kick(true);
  ASSERT_TRUE(test::spinUntil([&] { return !hub->ocr().isDraining(); }));
  ASSERT_TRUE(test::spinUntil([&] { return suggestedStacks() == 1; }));

  // While the start-up task waits, a finished drain leaves the detection to it.
  const QDateTime evening = morning.addSecs(8 * 3600);
  addItem(QStringLiteral("third"), evening);
  addItem(QStringLiteral("fourth"), evening.addSecs(60));
  hub = unstartedHub();
  hub->holdStartup(std::chrono::hours(1));
  hub->ocr().kick(true);
  ASSERT_TRUE(test::spinUntil([&] { return !hub->ocr().isDraining(); }));
  EXPECT_EQ(suggestedStacks(), 1);
  hub->releaseStartup();
  await(hub->startupFinished());
  EXPECT_EQ(suggestedStacks(), 2);
}

// The start-up task compares every item with the index and chains every item into stacks; those
// reads run over a connection of their own, so the main thread's connection (which the views
// read from) steps through a few rows only, not the library.
TEST_F(AppServicesTest, StartupReadsTheWholeLibraryOffTheMainConnection) {
  // Captures an hour apart, all indexed, and a pair a minute apart: the stack to find.
  constexpr int library = 30;
  const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-10);
  QList<QUuid> ids;
  for (int i = 0; i < library; ++i)
    ids.append(addItem(QStringLiteral("item %1").arg(i), start.addSecs(i * 3600)));
  const QUuid second = addItem(QStringLiteral("second"), start.addDays(5).addSecs(60));
  ids.append(addItem(QStringLiteral("first"), start.addDays(5)));
  ids.append(second);
  // No text to recognise at the next start: the recogniser would read its items from here.
  store->database().exec(QStringLiteral("DELETE FROM ProcessingJob"));
  for (const QUuid &id : std::as_const(ids))
    await(hub->searchUpkeep().reindex(item(id)));
  ASSERT_EQ(suggestedStacks(), 0);

  qint64 rows = 0;
  sqlite3_trace_v2(
      store->database().handle(), SQLITE_TRACE_ROW,
      [](unsigned, void *count, void *, void *) {
        ++*static_cast<qint64 *>(count);
        return 0;
      },
      &rows);
  hub.reset();
  makeHub();
  sqlite3_trace_v2(store->database().handle(), 0, nullptr, nullptr);

  EXPECT_LT(rows, library);
  EXPECT_EQ(suggestedStacks(), 1);
  EXPECT_EQ(searchIDs(QStringLiteral("second")), QList<QUuid>{second});
}

TEST_F(AppServicesTest, LegacySampleRecordsGoWithTheirFilesAndIndexEntries) {
  const QUuid alive = addItem(QStringLiteral("legacy alive"), {}, "png", "sample-001", true);
  const QUuid deleted = addItem(QStringLiteral("legacy deleted"), {}, "png", "sample-002");
  const QUuid kept = addItem(QStringLiteral("legacy kept"), {}, "png", "real-sample-003");
  hub->screenshots().softDelete(deleted);
  const ScreenshotItem aliveItem = item(alive);
  hub->searchUpkeep().reindexSoon(aliveItem);
  hub->searchUpkeep().reindexSoon(item(kept));
  await(hub->thumbnails().thumbnail(alive, aliveItem.thumbnailRelPath));
  ASSERT_TRUE(hub->thumbnails().cached(alive).has_value());

  hub->removeLegacySampleRecords();
  EXPECT_FALSE(hub->screenshots().find(alive).has_value());
  EXPECT_FALSE(hub->screenshots().find(deleted).has_value());
  EXPECT_TRUE(hub->screenshots().find(kept).has_value());
  EXPECT_FALSE(QFile::exists(root() + "/" + aliveItem.managedRelPath));
  EXPECT_FALSE(QFile::exists(root() + "/" + *aliveItem.thumbnailRelPath));
  EXPECT_FALSE(hub->thumbnails().cached(alive).has_value());
  EXPECT_EQ(searchIDs(QStringLiteral("legacy")), QList<QUuid>{kept});
}

TEST_F(AppServicesTest, DerivedImageImportsOnceWithTheSourcesApplication) {
  const QUuid source = addItem(QStringLiteral("source"));
  hub->screenshots().update(source, [](ScreenshotItem &i) {
    i.sourceAppName = QStringLiteral("Browser");
    i.sourceBundleID = QStringLiteral("org.example.browser");
  });
  QImage crop(64, 48, QImage::Format_RGB32);
  crop.fill(Qt::blue);
  const QString path = temp.path("crop.png");
  ASSERT_TRUE(crop.save(path));

  auto first = hub->importDerivedImage(path, source);
  await(first);
  ASSERT_TRUE(first.result().has_value());
  const ScreenshotItem imported = item(*first.result());
  EXPECT_EQ(imported.sourceAppName, QStringLiteral("Browser"));
  EXPECT_EQ(imported.sourceBundleID, QStringLiteral("org.example.browser"));
  EXPECT_TRUE(QFile::exists(path)); // a derived file is never filed away
  EXPECT_EQ(searchIDs(QStringLiteral("Browser")), QList<QUuid>{imported.id});

  auto again = hub->importDerivedImage(path, std::nullopt);
  await(again);
  EXPECT_FALSE(again.result().has_value());
}

TEST_F(AppServicesTest, ProcessedItemGetsAutomaticMarkdownAndItsIndexEntry) {
  SettingsRepository settings(*store);
  SettingsData data = settings.load();
  data.markdown.automatic = true;
  settings.save(data);
  const QUuid id = addItem(QStringLiteral("processed"));
  setOCR(id, {QStringLiteral("Quarterly invoice totals")});

  auto done = hub->handleProcessed(id);
  await(done);
  EXPECT_TRUE(item(id).markdownText.value_or(QString()).contains("Quarterly invoice totals"));
  EXPECT_EQ(item(id).markdownStatus(), ProcessingStatus::done);
  EXPECT_EQ(searchIDs(QStringLiteral("quarterly")), QList<QUuid>{id});

  data.markdown.automatic = false;
  settings.save(data);
  const QUuid other = addItem(QStringLiteral("no markdown"));
  setOCR(other, {QStringLiteral("Untouched words")});
  await(hub->handleProcessed(other));
  EXPECT_FALSE(item(other).markdownText.has_value());
  EXPECT_EQ(searchIDs(QStringLiteral("untouched")), QList<QUuid>{other});
}

} // namespace
