#include "HubFixture.h"

#include "DamagedPages.h"

#include "SearchKit/SearchIndexError.h"

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

using namespace quorvane;
using quorvane::test::await;

namespace {

// The index kept in step with the library, through the hub that owns it (its start-up task
// asks for the first check).
class SearchIndexUpkeepTest : public test::HubTest {};

// A rebuild reads the library on the readers' thread, in one pass per table, and this thread
// goes on meanwhile; an item written to the index or removed from it after the read began
// comes out of the rebuild as written.
TEST_F(SearchIndexUpkeepTest, ARebuildReadsOffThisThreadAndKeepsWhatWasWrittenMeanwhile) {
  const QUuid full = addItem(QStringLiteral("harbour chart"));
  setOCR(full, {QStringLiteral("rawtide")}, QStringLiteral("tidal clockwork"));
  hub->organization().addNote(full, QStringLiteral("lighthouse keeper"), QStringLiteral("text"));
  hub->organization().addNote(full, QStringLiteral("foghorn"), QStringLiteral("text"));
  hub->organization().tag(full, QStringLiteral("nautical"));
  hub->organization().tag(full, QStringLiteral("brass"));
  const Project project = hub->organization().createProject(QStringLiteral("Voyages"));
  hub->organization().add(full, project.id);
  const Category category =
      hub->organization().createCategory(QStringLiteral("Cartography"), std::nullopt);
  hub->organization().assign(category.id, full);
  const QUuid plain = addItem(QStringLiteral("plain sketch"));
  const QUuid dropped = addItem(QStringLiteral("doomed sketch"));
  const QUuid binned = addItem(QStringLiteral("binned sketch"));
  hub->screenshots().softDelete(binned);

  QThreadPool readers;
  readers.setMaxThreadCount(1);
  QSemaphore hold;
  readers.start([&hold] { hold.acquire(); });
  SearchIndexUpkeep upkeep(*hub, *store, hub->screenshots(), hub->organization(), readers,
                           std::make_shared<std::atomic_bool>(false),
                           temp.path("Other Search.index"));
  const QFuture<void> rebuilt = upkeep.rebuildIndexIfNeeded();
  test::spinUntil([] { return false; }, 200);
  EXPECT_FALSE(rebuilt.isFinished()) << "the library was read on this thread";
  hold.release();
  readers.waitForDone(); // read; the entries wait for this thread's event loop
  const QUuid added = addItem(QStringLiteral("arrived sketch"));
  upkeep.reindex(item(added));
  hub->screenshots().softDelete(dropped);
  upkeep.removeFromIndex({dropped});
  await(rebuilt);

  const auto found = [&](const QString &text) {
    await(upkeep.index().count());
    QList<QUuid> ids;
    auto hits = upkeep.search(text);
    await(hits); // the answer is handed over on this thread
    for (const SearchHit &hit : hits.result())
      ids.append(hit.id);
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  for (const char *term : {"harbour", "clockwork", "lighthouse", "foghorn", "nautical", "brass",
                           "Voyages", "Cartography"})
    EXPECT_TRUE(found(QString::fromUtf8(term)).contains(full)) << term;
  EXPECT_TRUE(found(QStringLiteral("rawtide")).isEmpty()); // the cleaned text is what shows
  QList<QUuid> sketches{plain, added};
  std::sort(sketches.begin(), sketches.end());
  EXPECT_EQ(found(QStringLiteral("sketch")), sketches);
}

TEST_F(SearchIndexUpkeepTest, StartupRebuildsAnEmptyIndexAndCatchesUpAKeptOne) {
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
  // Many at once (another program's writes) are made again a slice at a time.
  QList<QUuid> bulk;
  for (int i = 0; i < 120; ++i)
    bulk << addItem(QStringLiteral("bulk%1 note").arg(i));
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
  EXPECT_EQ(searchIDs(QStringLiteral("bulk119")), QList<QUuid>{bulk.last()});
  EXPECT_EQ(indexCount(), 122);

  // Nothing to catch up: the next start writes nothing.
  const QHash<QUuid, qint64> dates = hub->searchIndex().entryDates().result();
  hub.reset();
  makeHub();
  EXPECT_EQ(hub->searchIndex().entryDates().result(), dates);
}

TEST_F(SearchIndexUpkeepTest, AnUnreadableIndexFileIsRecreatedAndRefilled) {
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
TEST_F(SearchIndexUpkeepTest, ADamagedIndexIsRebuiltFromTheLibrary) {
  const QUuid id = addItem(QStringLiteral("kept searchable"));
  await(hub->searchUpkeep().reindex(item(id)));
  const QString path = root() + "/" + AppServices::searchIndexFileName;

  hub.reset();
  test::damageRootPages(path, test::searchIndexRoots);
  {
    auto held = unstartedHub();
    held->holdStartup(std::chrono::hours(1));
    EXPECT_EQ(held->searchIndex().entryDates().result().size(), 1);
    EXPECT_FALSE(QFile::exists(SearchIndex::setAsidePath(path)));
    EXPECT_FALSE(held->searchUpkeep().searchIndexRebuilding());
    held->releaseStartup();
    await(held->startupFinished());
    ASSERT_TRUE(
        test::spinUntil([&] { return !held->searchUpkeep().searchIndexRebuilding(); }, 10000));
    EXPECT_TRUE(QFile::exists(SearchIndex::setAsidePath(path)));
    hub = std::move(held);
    EXPECT_EQ(searchIDs(QStringLiteral("searchable")), QList<QUuid>{id});
  }

  hub.reset();
  QFile::remove(SearchIndex::setAsidePath(path));
  test::damageRootPages(path, test::searchIndexRoots);
  auto starting = unstartedHub();
  QSignalSpy rebuildingChanged(&starting->searchUpkeep(),
                               &SearchIndexUpkeep::searchIndexRebuildingChanged);
  starting->searchIndex().checkAtOpening();          // as the start-up task does first
  starting->searchIndex().count().waitForFinished(); // after the check
  EXPECT_TRUE(starting->searchUpkeep().searchIndexRebuilding());
  auto meanwhile = starting->searchUpkeep().search(QStringLiteral("searchable"));
  EXPECT_TRUE(meanwhile.isFinished());
  EXPECT_TRUE(meanwhile.result().isEmpty());
  await(starting->startupFinished());
  ASSERT_TRUE(test::spinUntil([&] { return rebuildingChanged.size() >= 2; }, 10000));
  EXPECT_FALSE(starting->searchUpkeep().searchIndexRebuilding());
  EXPECT_TRUE(QFile::exists(SearchIndex::setAsidePath(path)));
  hub = std::move(starting);
  EXPECT_EQ(searchIDs(QStringLiteral("searchable")), QList<QUuid>{id});

  // Damage under the running app is met by the next statement.
  const QUuid later = addItem(QStringLiteral("arrived searchable"));
  await(hub->searchUpkeep().reindex(item(later)));
  test::damageRootPages(path, test::searchIndexRoots, true);
  EXPECT_TRUE(searchIDs(QStringLiteral("searchable")).isEmpty());
  ASSERT_TRUE(test::spinUntil([&] { return !hub->searchUpkeep().searchIndexRebuilding(); }, 10000));
  QList<QUuid> found = searchIDs(QStringLiteral("searchable"));
  std::sort(found.begin(), found.end());
  QList<QUuid> both{id, later};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(found, both);
}

// An index written by another version is emptied at opening and rebuilt once by the start-up
// task; meanwhile search says it is being rebuilt.
TEST_F(SearchIndexUpkeepTest, AnIndexOfAnotherVersionIsRebuiltOnceAtStart) {
  const QUuid id = addItem(QStringLiteral("kept searchable"));
  await(hub->searchUpkeep().reindex(item(id)));
  hub.reset();
  {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(qPrintable(root() + "/" + AppServices::searchIndexFileName), &db),
              SQLITE_OK);
    sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  auto starting = unstartedHub();
  EXPECT_TRUE(starting->searchUpkeep().searchIndexRebuilding());
  EXPECT_TRUE(starting->searchUpkeep().search(QStringLiteral("searchable")).result().isEmpty());
  await(starting->startupFinished());
  ASSERT_TRUE(
      test::spinUntil([&] { return !starting->searchUpkeep().searchIndexRebuilding(); }, 10000));
  hub = std::move(starting);
  EXPECT_EQ(searchIDs(QStringLiteral("searchable")), QList<QUuid>{id});

  hub.reset();
  auto again = unstartedHub();
  again->searchIndex().count().waitForFinished();
  EXPECT_FALSE(again->searchUpkeep().searchIndexRebuilding());
  hub = std::move(again);
  await(hub->startupFinished());
  EXPECT_EQ(searchIDs(QStringLiteral("searchable")), QList<QUuid>{id});
}

} // namespace
