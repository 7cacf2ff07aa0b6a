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
  // A hub whose start-up task has not run yet (the fixture's hub is released first).
  std::unique_ptr<AppServices> unstartedHub() {
    hub.reset();
    AppServices::Options options;
    options.libraryRoot = root();
    options.cachesRoot = temp.path("caches");
    options.desktop = std::make_unique<test::RecordingDesktop>();
    return std::make_unique<AppServices>(*store, std::move(options));
  }
  qsizetype suggestedStacks() { return hub->stacks().fetchAll(false).size(); }
};

TEST_F(AppServicesTest, StartupRebuildsAnEmptyIndexAndCatchesUpAKeptOne) {
  const QUuid alpha = addItem(QStringLiteral("alpha note"));
  const QUuid beta = addItem(QStringLiteral("beta note"));
  const QUuid gone = addItem(QStringLiteral("gamma note"));
  hub->screenshots().softDelete(gone);
  EXPECT_EQ(indexCount(), 0);

  hub.reset();
  makeHub();
  EXPECT_EQ(indexCount(), 2);
  EXPECT_EQ(searchIDs(QStringLiteral("gamma")), QList<QUuid>());

  // A kept index makes again what writes lost in a crash would leave behind: an item without
  // an entry, an item changed after its entry was made, an entry of an item deleted since.
  const QUuid delta = addItem(QStringLiteral("delta note"));
  hub->screenshots().update(alpha, [](ScreenshotItem &item) {
    item.title = QStringLiteral("renamed");
    item.modifiedDate = QDateTime::currentDateTimeUtc().addSecs(1);
  });
  hub->screenshots().softDelete(beta);
  hub.reset();
  makeHub();
  EXPECT_EQ(searchIDs(QStringLiteral("delta")), QList<QUuid>{delta});
  EXPECT_EQ(searchIDs(QStringLiteral("renamed")), QList<QUuid>{alpha});
  EXPECT_TRUE(searchIDs(QStringLiteral("beta")).isEmpty());
  EXPECT_EQ(indexCount(), 2);

  // Nothing to catch up: the next start writes nothing.
  const QHash<QUuid, qint64> dates = hub->searchIndex().entryDates().result();
  hub.reset();
  makeHub();
  EXPECT_EQ(hub->searchIndex().entryDates().result(), dates);
}

TEST_F(AppServicesTest, AnUnreadableIndexFileIsRecreatedAndRefilled) {
  const QUuid id = addItem(QStringLiteral("kept searchable"));
  hub.reset();
  QFile file(root() + "/" + AppServices::searchIndexFileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray(4096, 'x'));
  file.close();

  makeHub();
  EXPECT_EQ(searchIDs(QStringLiteral("searchable")), QList<QUuid>{id});
}

// A damaged index, found at start or by a search while the app runs, is replaced and rebuilt
// from the library; meanwhile search finds nothing and says that the index is being rebuilt.
// The check of the whole file at start waits for the start-up task (after the window's first
// frame); what reads only undamaged tables works before it.
TEST_F(AppServicesTest, ADamagedIndexIsRebuiltFromTheLibrary) {
  const QUuid id = addItem(QStringLiteral("kept searchable"));
  await(hub->reindex(item(id)));
  const QString path = root() + "/" + AppServices::searchIndexFileName;

  hub.reset();
  test::damageRootPages(path, test::searchIndexRoots);
  {
    auto held = unstartedHub();
    held->holdStartup(std::chrono::hours(1));
    EXPECT_EQ(held->searchIndex().entryDates().result().size(), 1);
    EXPECT_FALSE(QFile::exists(SearchIndex::setAsidePath(path)));
    EXPECT_FALSE(held->searchIndexRebuilding());
    held->releaseStartup();
    await(held->startupFinished());
    ASSERT_TRUE(test::spinUntil([&] { return !held->searchIndexRebuilding(); }, 10000));
    EXPECT_TRUE(QFile::exists(SearchIndex::setAsidePath(path)));
    hub = std::move(held);
    EXPECT_EQ(searchIDs(QStringLiteral("searchable")), QList<QUuid>{id});
  }

  hub.reset();
  QFile::remove(SearchIndex::setAsidePath(path));
  test::damageRootPages(path, test::searchIndexRoots);
  auto starting = unstartedHub();
  QSignalSpy rebuildingChanged(starting.get(), &AppServices::searchIndexRebuildingChanged);
  starting->searchIndex().checkAtOpening();          // as the start-up task does first
  starting->searchIndex().count().waitForFinished(); // after the check
  EXPECT_TRUE(starting->searchIndexRebuilding());
  auto meanwhile = starting->search(QStringLiteral("searchable"));
  EXPECT_TRUE(meanwhile.isFinished());
  EXPECT_TRUE(meanwhile.result().isEmpty());
  await(starting->startupFinished());
  ASSERT_TRUE(test::spinUntil([&] { return rebuildingChanged.size() >= 2; }, 10000));
  EXPECT_FALSE(starting->searchIndexRebuilding());
  EXPECT_TRUE(QFile::exists(SearchIndex::setAsidePath(path)));
  hub = std::move(starting);
  EXPECT_EQ(searchIDs(QStringLiteral("searchable")), QList<QUuid>{id});

  // Damage under the running app is met by the next statement.
  const QUuid later = addItem(QStringLiteral("arrived searchable"));
  await(hub->reindex(item(later)));
  test::damageRootPages(path, test::searchIndexRoots, true);
  EXPECT_TRUE(searchIDs(QStringLiteral("searchable")).isEmpty());
  ASSERT_TRUE(test::spinUntil([&] { return !hub->searchIndexRebuilding(); }, 10000));
  QList<QUuid> found = searchIDs(QStringLiteral("searchable"));
  std::sort(found.begin(), found.end());
  QList<QUuid> both{id, later};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(found, both);
}

// An index written by another version is emptied at opening and rebuilt once by the start-up
// task; meanwhile search says it is being rebuilt.
TEST_F(AppServicesTest, AnIndexOfAnotherVersionIsRebuiltOnceAtStart) {
  const QUuid id = addItem(QStringLiteral("kept searchable"));
  await(hub->reindex(item(id)));
  hub.reset();
  {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(qPrintable(root() + "/" + AppServices::searchIndexFileName), &db),
              SQLITE_OK);
    sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  auto starting = unstartedHub();
  EXPECT_TRUE(starting->searchIndexRebuilding());
  EXPECT_TRUE(starting->search(QStringLiteral("searchable")).result().isEmpty());
  await(starting->startupFinished());
  ASSERT_TRUE(test::spinUntil([&] { return !starting->searchIndexRebuilding(); }, 10000));
  hub = std::move(starting);
  EXPECT_EQ(searchIDs(QStringLiteral("searchable")), QList<QUuid>{id});

  hub.reset();
  auto again = unstartedHub();
  again->searchIndex().count().waitForFinished();
  EXPECT_FALSE(again->searchIndexRebuilding());
  hub = std::move(again);
  await(hub->startupFinished());
  EXPECT_EQ(searchIDs(QStringLiteral("searchable")), QList<QUuid>{id});
}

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
  test::await(hub->enhanceWithAI({catalogued}, false));
  ASSERT_EQ(item(catalogued).aiStatus(), ProcessingStatus::done);
  // An item cut off in an earlier session, never catalogued.
  hub->screenshots().update(earlier,
                            [](ScreenshotItem &i) { i.setAiStatus(ProcessingStatus::running); });

  hub->enhanceWithAI({catalogued}, false);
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
  hub->reindexSoon(item(id));
  EXPECT_EQ(searchIDs(QStringLiteral("memory")), QList<QUuid>{id});
}

TEST_F(AppServicesTest, NewerFlashGetsItsOwnFullDuration) {
  EXPECT_EQ(AppServices::flashDuration, std::chrono::milliseconds(3500));
  const qint64 duration = 1000;
  hub->setFlashDuration(std::chrono::milliseconds(duration));
  QSignalSpy changes(hub.get(), &AppServices::transientMessageChanged);

  hub->flash(QStringLiteral("first"));
  QElapsedTimer sinceFirst;
  sinceFirst.start();
  EXPECT_EQ(hub->transientMessage(), QStringLiteral("first"));
  QTest::qWait(250); // a quarter of the first message's time: the second comes while it shows
  hub->flash(QStringLiteral("second"));
  QElapsedTimer sinceSecond;
  sinceSecond.start();
  EXPECT_EQ(hub->transientMessageText(), QStringLiteral("second"));

  // Past the first message's deadline the second one still shows (when the machine let the
  // second come well before the first's end).
  test::spinUntil([&] { return sinceFirst.elapsed() > duration + 50; }, 5000);
  if (sinceSecond.elapsed() < duration * 9 / 10) {
    EXPECT_EQ(hub->transientMessage(), QStringLiteral("second"));
  }
  EXPECT_TRUE(test::spinUntil([&] { return !hub->transientMessage().has_value(); }));
  EXPECT_GE(sinceSecond.elapsed(), duration * 9 / 10);
  EXPECT_EQ(changes.count(), 3);

  // The same text twice: it stays until a full duration after the second call.
  hub->flash(QStringLiteral("again"));
  QTest::qWait(250); // a quarter of its time: the second call comes while it shows
  hub->flash(QStringLiteral("again"));
  sinceSecond.restart();
  EXPECT_TRUE(test::spinUntil([&] { return !hub->transientMessage().has_value(); }));
  EXPECT_GE(sinceSecond.elapsed(), duration * 9 / 10);

  // Setting the message directly starts no clearing.
  hub->setTransientMessage(QStringLiteral("sticky"));
  QTest::qWait(duration + 200); // longer than a flash's time: a clearing would come within this
  EXPECT_EQ(hub->transientMessage(), QStringLiteral("sticky"));
}

TEST_F(AppServicesTest, ShareMessagesBecomeTransientMessages) {
  hub->sharing()->onMessage(QStringLiteral("This screenshot could not be found."));
  EXPECT_EQ(hub->transientMessageText(), QStringLiteral("This screenshot could not be found."));
}

TEST_F(AppServicesTest, AIStateIsObservable) {
  QSignalSpy errors(hub.get(), &AppServices::lastAIErrorChanged);
  EXPECT_FALSE(hub->aiRunning());
  hub->setProperty("lastAIError", QStringLiteral("The API key was rejected."));
  EXPECT_EQ(hub->lastAIError(), QStringLiteral("The API key was rejected."));
  EXPECT_EQ(errors.count(), 1);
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
    await(hub->reindex(item(id)));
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
  hub->reindexSoon(aliveItem);
  hub->reindexSoon(item(kept));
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
