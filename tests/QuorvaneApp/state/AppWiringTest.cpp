#include "QuorvaneApp/browsing/InboxStats.h"
#include "QuorvaneApp/browsing/RecentlyDeletedModel.h"
#include "QuorvaneApp/frame/TopBarState.h"
#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/shared/ItemListModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "PersistenceKit/ImportStateRepository.h"
#include "PersistenceKit/SettingsRepository.h"

#include "BrowsingFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using K = SidebarItem::Kind;

class AppWiringTest : public test::BrowsingTest {};

TEST_F(AppWiringTest, ViewModelsStartFromTheApplicationsObjects) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  const QUuid kept = add("Kept", base);
  add("Binned", base.addSecs(1),
      [](ScreenshotItem &i) { i.deletedDate = QDateTime::currentDateTimeUtc(); });
  AppModel app;
  app.itemSelection()->setSelectedIDs({kept}, kept);
  {
    AppObjects objects;
    objects.model = &app;
    objects.store = store.get();
    const AppObjects::Scope scope(objects);

    InboxStats stats;
    EXPECT_EQ(stats.alive(), 1);
    TopBarState bar;
    app.setSelection(SidebarItem(K::timeline));
    EXPECT_EQ(bar.title(), "Timeline");
    // Entering Recently Deleted drops the selection of items it does not list.
    RecentlyDeletedModel deleted;
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_TRUE(app.itemSelection()->selectedIDs().isEmpty());

    // A list model queries once complete, not while QML may still be setting its section.
    ItemListModel list;
    EXPECT_EQ(list.count(), 0);
    list.reload();
    EXPECT_EQ(list.ids(), QList<QUuid>{kept});
  }
  // Out of the scope, a new model finds no store.
  InboxStats later;
  EXPECT_EQ(later.alive(), 0);
}

TEST_F(AppWiringTest, PointingElsewhereDropsTheOldObjectsConnections) {
  AppModel first;
  AppModel second;
  TopBarState bar;
  bar.wiring().setAppModel(&first);
  bar.wiring().setAppModel(&second);
  QSignalSpy changes(&bar, &TopBarState::stateChanged);
  first.setSelection(SidebarItem(K::favorites));
  EXPECT_EQ(changes.count(), 0);
  second.setSelection(SidebarItem(K::timeline));
  EXPECT_GE(changes.count(), 1);
  EXPECT_EQ(bar.title(), "Timeline");

  // A store the wiring left no longer reaches the stats.
  InboxStats stats;
  stats.wiring().setStore(store.get());
  stats.wiring().setStore(nullptr);
  QSignalSpy counts(&stats, &InboxStats::countsChanged);
  add("Late", at("2026-03-02T12:00:00Z"));
  settle();
  EXPECT_EQ(counts.count(), 0);
  EXPECT_EQ(stats.alive(), 0);
}

// The watcher notes its scan and stores its queue at every start: the lists, counts and stats
// that compare the stamp must not query the whole library again for that.
TEST_F(AppWiringTest, ScanMarksAndTheStoredImportQueueLeaveTheStampAsItWas) {
  add("Alpha", at("2026-03-02T12:00:00Z"));
  SettingsRepository settings(*store);
  const WatchedFolder folder =
      settings.addWatchedFolder(QStringLiteral("/home/me/Pictures"), QByteArray("mark"), false);
  const auto before = SectionQuery::storeStamp(*store);
  ASSERT_TRUE(before);
  store->transaction([&] {
    ImportStateRepository(*store).saveQueue(QByteArray(R"([{"path":"/home/me/Pictures/a.png"}])"));
    settings.updateWatchedFolder(
        folder.id, [](WatchedFolder &f) { f.lastScanDate = QDateTime::currentDateTimeUtc(); });
  });
  settle();
  EXPECT_EQ(SectionQuery::storeStamp(*store), before);

  add("Beta", at("2026-03-02T12:01:00Z"));
  EXPECT_NE(SectionQuery::storeStamp(*store), before);
}

TEST_F(AppWiringTest, ListRequeriesAnotherStoreThatHappensToHaveTheSameStamp) {
  add("Alpha", at("2026-03-02T12:00:00Z"));
  QDir().mkpath(temp.path("other"));
  PersistenceStack other(false, temp.path("other/Library.store"));
  ScreenshotRepository otherRepo(other);
  // The same writes on a fresh store give the same change counter.
  addTo(otherRepo, "Beta", at("2026-03-02T12:00:00Z"));
  ASSERT_EQ(SectionQuery::storeStamp(*store), SectionQuery::storeStamp(other));

  ItemListModel list;
  list.wiring().setStore(store.get());
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.data(list.index(0), ItemListModel::TitleRole).toString(), "Alpha");
  list.wiring().setStore(&other);
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.data(list.index(0), ItemListModel::TitleRole).toString(), "Beta");
}

} // namespace
} // namespace quorvane
