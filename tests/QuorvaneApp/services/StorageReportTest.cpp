#include "QuorvaneApp/services/StorageReport.h"

#include "CoordinatorTestSupport.h"
#include "HubFixture.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneCore/Uuid.h"
#include "TempHome.h"

#include <QThreadPool>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

ScreenshotItem makeItem(std::int64_t bytes, std::optional<std::int64_t> hash, int daysAgo,
                        int width = 1280, int height = 800, const QString &type = "png") {
  ScreenshotItem item;
  item.id = newUuid();
  item.fileSize = bytes;
  item.perceptualHash = hash;
  item.width = width;
  item.height = height;
  item.fileType = type;
  item.captureDate = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
  return item;
}

void writeBytes(const QString &path, qsizetype size) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(size, 'x'));
}

class StorageReportTest : public test::QuorvaneTest {};

} // namespace

TEST_F(StorageReportTest, EmptyLibrary) {
  const StorageReport report = StorageReport::compute({}, {}, temp.path("missing"));
  EXPECT_EQ(report.totalCount, 0);
  EXPECT_EQ(report.totalBytes, 0);
  EXPECT_EQ(report.thumbnailBytes, 0);
  EXPECT_EQ(report.trashCount, 0);
  EXPECT_EQ(report.trashBytes, 0);
  EXPECT_EQ(report.markdownCount, 0);
  EXPECT_TRUE(report.duplicateGroups.isEmpty());
  EXPECT_TRUE(report.tinyItems.isEmpty());
  EXPECT_EQ(report.recoverableBytes(), 0);
}

TEST_F(StorageReportTest, SumsGroupsAndRecoverableBytes) {
  const ScreenshotItem newer = makeItem(1'000'000, 0x0F0F, 1);
  const ScreenshotItem older = makeItem(2'000'000, 0x0F0F, 2);
  // A near-duplicate that is also tiny: counted once.
  const ScreenshotItem tinyTwin = makeItem(20'000, 0x0F0E, 3);
  ScreenshotItem video = makeItem(10'000, std::nullopt, 4, 1920, 1080, "mov");
  ScreenshotItem unrelated = makeItem(500'000, 0x7FFF'0000'0000'0000, 5);
  unrelated.userEditedMarkdown = QString(""); // present, even empty
  ScreenshotItem withMarkdown = makeItem(400'000, std::nullopt, 6);
  withMarkdown.markdownText = "# Notes";
  ScreenshotItem trashed = makeItem(3'000'000, 0x0F0F, 7, 100, 100);

  const QList<ScreenshotItem> alive{newer, older, tinyTwin, video, unrelated, withMarkdown};
  const StorageReport report = StorageReport::compute(alive, {trashed}, temp.path("none"));
  EXPECT_EQ(report.totalCount, 6);
  EXPECT_EQ(report.totalBytes, 1'000'000 + 2'000'000 + 20'000 + 10'000 + 500'000 + 400'000);
  EXPECT_EQ(report.trashCount, 1);
  EXPECT_EQ(report.trashBytes, 3'000'000);
  EXPECT_EQ(report.markdownCount, 2);

  ASSERT_EQ(report.duplicateGroups.size(), 1);
  const QList<ScreenshotItem> &group = report.duplicateGroups[0];
  ASSERT_EQ(group.size(), 3);
  EXPECT_EQ(group[0].id, newer.id);
  EXPECT_EQ(group[1].id, older.id);
  EXPECT_EQ(group[2].id, tinyTwin.id);

  // The video has no hash and joins no group, but is tiny by size; the trashed item is
  // neither grouped nor tiny.
  ASSERT_EQ(report.tinyItems.size(), 2);
  EXPECT_EQ(report.tinyItems[0].id, tinyTwin.id);
  EXPECT_EQ(report.tinyItems[1].id, video.id);

  EXPECT_EQ(report.recoverableBytes(), 2'000'000 + 20'000 + 10'000 + 3'000'000);
}

TEST_F(StorageReportTest, DirectorySizeSkipsHiddenEntries) {
  const QString folder = temp.path("library/Thumbnails");
  writeBytes(folder + "/a.jpg", 1000);
  writeBytes(folder + "/nested/b.jpg", 250);
  writeBytes(folder + "/.hidden.jpg", 5000);
  writeBytes(folder + "/.cache/c.jpg", 7000);
  EXPECT_EQ(StorageReport::directorySize(folder), 1250);
  EXPECT_EQ(StorageReport::directorySize(temp.path("nothing here")), 0);
}

TEST_F(StorageReportTest, AnalyzeReadsTheStoreAndTheThumbnailFolder) {
  QDir().mkpath(temp.path("store"));
  PersistenceStack stack(false, temp.path("store/Library.store"));
  ScreenshotRepository repo(stack);
  auto add = [&](std::int64_t bytes, std::int64_t hash, bool deleted) {
    ScreenshotDraft draft;
    draft.originalFilename = "x.png";
    draft.managedRelPath = "Originals/2026/12/x.png";
    draft.contentHash = uuidString(newUuid());
    draft.fileSize = bytes;
    draft.width = 1280;
    draft.height = 800;
    draft.fileType = "png";
    draft.captureDate = QDateTime::currentDateTimeUtc();
    const QUuid id = repo.importScreenshot(draft).id;
    repo.update(id, [&](ScreenshotItem &item) { item.perceptualHash = hash; });
    if (deleted)
      repo.softDelete(id);
    return id;
  };
  add(100'000, 1, false);
  add(200'000, 1, false);
  add(300'000, 1, true);
  const QString root = temp.path("library");
  writeBytes(root + "/Thumbnails/one.jpg", 4096);

  QThreadPool pool;
  auto future = StorageReport::analyze(repo, root, &pool);
  ASSERT_TRUE(test::spinFuture(future));
  const StorageReport report = future.result();
  EXPECT_EQ(report.totalCount, 2);
  EXPECT_EQ(report.totalBytes, 300'000);
  EXPECT_EQ(report.trashCount, 1);
  EXPECT_EQ(report.trashBytes, 300'000);
  EXPECT_EQ(report.thumbnailBytes, 4096);
  ASSERT_EQ(report.duplicateGroups.size(), 1);
  EXPECT_EQ(report.duplicateGroups[0].size(), 2);
  EXPECT_EQ(report.recoverableBytes(), report.duplicateGroups[0][1].fileSize + report.trashBytes);
}

namespace {
class HubStorageReportTest : public test::HubTest {};
} // namespace

TEST_F(HubStorageReportTest, HubAnswersWithTheReportOfItsLibrary) {
  addItem(QStringLiteral("One"), QDateTime(), "png", QString(), true);
  const QUuid deleted = addItem(QStringLiteral("Two"));
  hub->screenshots().softDelete(deleted);
  auto future = hub->analyzeStorage();
  test::await(future);
  const AppServices::StorageReport report = future.result();
  EXPECT_EQ(report.totalCount, 1);
  EXPECT_EQ(report.trashCount, 1);
  EXPECT_GT(report.thumbnailBytes, 0);
  EXPECT_EQ(report.tinyItems.size(), 1); // 40 × 30 pixels
}
