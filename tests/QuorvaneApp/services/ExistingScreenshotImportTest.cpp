// The import of what the watched folders already hold.

#include "ImportCoordinatorFixture.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;
using Kind = ImportPipeline::Outcome::Kind;

namespace {
class ExistingScreenshotImportTest : public ImportCoordinatorFixture {};
} // namespace

TEST_F(ExistingScreenshotImportTest, ImportExistingScreenshotsTakesTheFirstMatchingFiles) {
  // Files already there at the first start are left alone by the watcher.
  for (int i = 0; i < 3; ++i)
    test::writePng(visible() + QStringLiteral("/old %1.png").arg(i), 20 + i);
  test::writePng(visible() + "/upper.PNG", 30);
  test::writePng(visible() + "/.hidden.png", 31);
  QFile text(visible() + "/notes.txt");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.close();
  ImportCoordinator &c = start();
  ASSERT_EQ(c.watchedPaths().first(), visible());
  test::spinFor(200); // as long as a new file takes to be handled: none of these may be
  ASSERT_TRUE(handled.isEmpty());

  EXPECT_TRUE(c.importExistingScreenshots(0).isFinished());
  auto done = c.importExistingScreenshots(3);
  ASSERT_TRUE(test::spinFuture(done));
  EXPECT_EQ(c.status().sessionImportCount(), 3);
  EXPECT_EQ(importedIDs.size(), 3);
  EXPECT_EQ(c.status().lastEventDescription(), QStringLiteral("Imported existing screenshots"));

  // The originals were filed into month folders; what is left is the upper-case extension.
  done = c.importExistingScreenshots(500);
  ASSERT_TRUE(test::spinFuture(done));
  EXPECT_EQ(c.status().sessionImportCount(), 4);
  QStringList names;
  for (const ScreenshotItem &item : alive())
    names << item.originalFilename;
  EXPECT_TRUE(names.contains("upper.PNG"));
  EXPECT_FALSE(names.contains(".hidden.png"));
  EXPECT_EQ(names.size(), 4);
}

TEST_F(ExistingScreenshotImportTest, ImportExistingTakesTheScreenshotFolderOldestFirst) {
  // A new user: the library's own folder is new and empty, the screenshots are elsewhere.
  // Birth times a measurable time apart.
  test::writePng(shots() + "/Screenshot from 2026-05-02 10-00-00.png", 40);
  test::spinFor(30);
  test::writePng(shots() + "/Screenshot from 2026-05-01 09-00-00.png", 41);
  test::spinFor(30);
  test::writePng(shots() + "/Screenshot from 2026-05-03 08-00-00.png", 42);
  test::writePng(shots() + "/holiday.png", 43); // not a screenshot: left alone
  ImportCoordinator &c = start();
  ASSERT_EQ(c.watchedPaths().first(), visible());
  test::spinFor(200); // as long as a new file takes to be handled: none of these may be
  ASSERT_TRUE(handled.isEmpty());

  auto done = c.importExistingScreenshots(2);
  ASSERT_TRUE(test::spinFuture(done));
  ASSERT_EQ(importedIDs.size(), 2);
  ScreenshotRepository repo(*store);
  EXPECT_EQ(repo.find(importedIDs[0])->originalFilename, "Screenshot from 2026-05-02 10-00-00.png");
  EXPECT_EQ(repo.find(importedIDs[1])->originalFilename, "Screenshot from 2026-05-01 09-00-00.png");
  EXPECT_EQ(c.status().sessionImportCount(), 2);

  done = c.importExistingScreenshots(ImportCoordinator::onboardingImportLimit);
  ASSERT_TRUE(test::spinFuture(done));
  EXPECT_EQ(c.status().sessionImportCount(), 3);
  QStringList names;
  for (const ScreenshotItem &item : alive())
    names << item.originalFilename;
  EXPECT_FALSE(names.contains("holiday.png"));
  EXPECT_EQ(names.size(), 3);
}

// The first-run import makes the oldest capture's item first, whatever the names say.
TEST_F(ExistingScreenshotImportTest, ImportExistingMakesItemsInCaptureOrder) {
  const QStringList byAge = {"c.png", "a.png", "b.png"};
  for (int i = 0; i < byAge.size(); ++i) {
    test::writePng(visible() + "/" + byAge[i], 40 + i);
    QThread::msleep(20); // a later birth time for each
  }
  waitMs = [&](const QString &path) {
    return 30 * (3 - int(byAge.indexOf(QFileInfo(path).fileName())));
  };
  ImportCoordinator &c = start();
  ASSERT_TRUE(test::spinFuture(c.importExistingScreenshots(500)));
  EXPECT_EQ(namesOf(*store, importedIDs), byAge);
}

TEST_F(ExistingScreenshotImportTest, ImportExistingWithoutAWatchedFolderDoesNothing) {
  SettingsData s;
  s.capture.monitoringPaused = true;
  SettingsRepository(*store).save(s);
  ImportCoordinator &c = start();
  EXPECT_TRUE(c.importExistingScreenshots(500).isFinished());
  EXPECT_EQ(c.status().lastEventDescription(), std::nullopt);
}

// The first-run import is stopped after some of its files (a quit, or a kill: everything it
// chose was queued in the store before the first import): the next start imports the rest.
TEST_F(ExistingScreenshotImportTest, FirstRunImportStoppedHalfwayIsFinishedAtTheNextStart) {
  constexpr int count = 8;
  for (int i = 0; i < count; ++i) {
    test::writePng(
        shots() +
            QStringLiteral("/Screenshot from 2026-05-01 09-00-%1.png").arg(i, 2, 10, QChar('0')),
        60 + i);
    test::spinFor(5); // birth times apart
  }
  // Every file waits a while, the first ones less: a few are through when the session ends.
  waitMs = [](const QString &path) {
    return path.endsWith("-00.png") || path.endsWith("-01.png") ? 20 : 60'000;
  };
  ImportCoordinator &c = start();
  auto done = c.importExistingScreenshots(ImportCoordinator::onboardingImportLimit);
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() >= 1; }));
  EXPECT_FALSE(done.isFinished());
  // What a kill now would leave: every file an item or queued in the store.
  QSet<QString> covered;
  for (const QString &name : storedQueue())
    covered.insert(name);
  for (const ScreenshotItem &item : alive())
    covered.insert(item.originalFilename);
  EXPECT_EQ(covered.size(), count);
  const qsizetype before = alive().size();
  ASSERT_LT(before, count);

  waitMs = nullptr;
  restart(); // no second call of the import: the start takes it up
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == count; }));
  test::spinFor(200); // no file may be imported twice
  EXPECT_EQ(alive().size(), count);
  EXPECT_TRUE(test::spinUntil([&] { return storedQueue().isEmpty(); }));
}
