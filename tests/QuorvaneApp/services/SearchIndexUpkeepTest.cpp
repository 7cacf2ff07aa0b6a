#include "HubFixture.h"

#include "DamagedPages.h"

#include "SearchKit/SearchIndexError.h"

#include <QFile>
#include <QSignalSpy>

using namespace quorvane;
using quorvane::test::await;

namespace {

// The index kept in step with the library, through the hub that owns it (its start-up task
// asks for the first check).
class SearchIndexUpkeepTest : public test::HubTest {};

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
