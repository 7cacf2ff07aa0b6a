// The folders watched: which, with how many watchers, and the periodic rescan.

#include "ImportCoordinatorFixture.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;
using Kind = ImportPipeline::Outcome::Kind;

namespace {
class FolderWatchingTest : public ImportCoordinatorFixture {};
} // namespace

TEST_F(FolderWatchingTest, FirstStartWatchesTheVisibleFolderAndTheScreenshotFolder) {
  test::writePng(shots() + "/Screenshot old.png", 1);
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
  ImportCoordinator &c = start();

  const QList<WatchedFolder> watched = folders();
  ASSERT_EQ(watched.size(), 1);
  EXPECT_EQ(watched[0].displayPath, visible());
  ASSERT_TRUE(watched[0].lastScanDate.has_value());
  EXPECT_GE(*watched[0].lastScanDate, before);
  // Pictures, and its "Screenshots" folder before a tool makes it.
  EXPECT_EQ(c.watchedPaths(), (QStringList{visible(), shots(), shots() + "/Screenshots"}));
  EXPECT_EQ(watcherScreenshotsOnly(c), (QList<bool>{false, true, true}));
  EXPECT_TRUE(
      QSettings().value(PreferenceKeys::screenshotDirectoryLastScan).toDateTime().isValid());
  EXPECT_EQ(c.screenshotDirectoryPath(), shots());
  EXPECT_TRUE(c.isWatching());
  EXPECT_EQ(c.status().monitoringStatus(), MonitoringStatus::active());
  EXPECT_TRUE(c.folders().rescanTimerActive());
  EXPECT_EQ(c.folders().rescanInterval(), ImportCoordinator::defaultRescanInterval);

  // What was there before is not imported, even after a rescan.
  c.rescanNow();
  test::spinFor(300); // as long as a new file takes to be handled: none may be
  EXPECT_TRUE(handled.isEmpty());
  EXPECT_TRUE(alive().isEmpty());
}

TEST_F(FolderWatchingTest, ScreenshotFolderThatIsAWatchedFolderGetsOneWatcher) {
  desktop = QStringLiteral("KDE");
  QDir().mkpath(visible());
  QFile rc(temp.configHome() + "/spectaclerc");
  ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
  rc.write(("[ImageSave]\nimageSaveLocation=file://" + visible() + "\n").toUtf8());
  rc.close();
  ImportCoordinator &c = start();
  EXPECT_EQ(c.watchedPaths(), (QStringList{visible(), shots() + "/Screenshots"}));
  EXPECT_EQ(watcherScreenshotsOnly(c), (QList<bool>{false, true}));
  EXPECT_EQ(c.screenshotDirectoryPath(), visible());
  EXPECT_TRUE(c.redirect().savesIntoVisibleFolder());
}

TEST_F(FolderWatchingTest, AddingAFolderSkipsWhatIsThereAndWatchesForNewFiles) {
  ImportCoordinator &c = start();
  const QString extra = temp.home() + "/Shots";
  test::writePng(extra + "/Screenshot existing.png", 8);
  c.folderChoice().addWatchedFolder(extra);
  EXPECT_EQ(c.status().lastEventDescription(), QStringLiteral("Watching Shots"));
  EXPECT_TRUE(c.watchedPaths().contains(extra));
  EXPECT_EQ(folders().size(), 2);

  test::writePng(extra + "/Screenshot new.png", 9);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].first, "Screenshot new.png");
  test::spinFor(200); // the file that was there before may not follow
  EXPECT_EQ(handled.size(), 1);

  c.folderChoice().addWatchedFolder(temp.home() + "/does-not-exist");
  EXPECT_EQ(c.status().lastEventDescription(), QStringLiteral("Couldn't watch that folder"));
  EXPECT_EQ(folders().size(), 2);
}

TEST_F(FolderWatchingTest, RescanTimerUsesTheInjectedInterval) {
  auto o = options();
  o.rescanInterval = std::chrono::milliseconds(50);
  ImportCoordinator &c = start(std::move(o));
  EXPECT_EQ(c.folders().rescanInterval(), std::chrono::milliseconds(50));
  stability = [](const QString &) { return ImportPipeline::Stability::timedOut; };
  test::writePng(visible() + "/retry.png", 12);
  ASSERT_TRUE(waitHandled(1));
  // The timer's rescan offers the failed file again without anyone asking (a rescan already
  // under way may still see it unfinished first).
  stability = [](const QString &) { return ImportPipeline::Stability::stable; };
  ASSERT_TRUE(test::spinUntil([&] {
    return std::any_of(handled.cbegin(), handled.cend(),
                       [](const auto &h) { return h.second.kind == Kind::imported; });
  }));
  for (const auto &[name, outcome] : std::as_const(handled))
    EXPECT_EQ(name, "retry.png");
  EXPECT_EQ(alive().size(), 1);
}

// The watched folder's parents removed and made again (a whole Desktop): the folder is watched
// again once it is back, without a restart or a rescan.
TEST_F(FolderWatchingTest, FolderRecreatedTwoLevelsDeepIsWatchedAgain) {
  ImportCoordinator &c = start();
  ASSERT_TRUE(c.isWatching());
  const QString desktop = temp.home() + "/Desktop";
  // One step at a time, each seen by the watcher before the next.
  ASSERT_TRUE(QDir(desktop).removeRecursively());
  test::spinFor(100);
  ASSERT_TRUE(QDir().mkpath(desktop));
  test::spinFor(100);
  ASSERT_TRUE(QDir().mkpath(visible()));
  test::spinFor(100);
  test::writePng(visible() + "/back.png", 21);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].first, "back.png");
  EXPECT_EQ(handled[0].second.kind, Kind::imported);
}
