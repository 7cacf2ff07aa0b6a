// What the application does at start with a store that is gone, empty or damaged.
#include "QuorvaneApp/app/QuorvaneApplication.h"
#include "QuorvaneApp/app/StoreFailureText.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/ImportCoordinator.h"

#include "CoordinatorTestSupport.h"
#include "LibraryKit/FileHasher.h"
#include "LibraryKit/LibraryRebuild.h"
#include "PersistenceKit/ImportStateRepository.h"
#include "PersistenceKit/JobRepository.h"
#include "StartupFixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>

namespace quorvane::test {
namespace {

class StoreRecoveryTest : public StartupTest {
protected:
  // Three screenshots imported by the real pipeline; their items, by content hash.
  QHash<QString, ScreenshotItem> importThree() {
    QHash<QString, ScreenshotItem> items;
    QuorvaneApplication app(options());
    EXPECT_NE(app.importer(), nullptr);
    if (!app.importer())
      return items;
    app.importer()->pipeline().setStabilityTiming(
        {std::chrono::milliseconds(20), 0.0, std::chrono::milliseconds(5000)});
    for (int seed = 1; seed <= 3; ++seed) {
      const QString path = temp.path(QStringLiteral("drops/Screenshot %1.png").arg(seed));
      writePng(path, seed);
      const auto outcome = app.importer()->pipeline().process(path);
      spinFuture(outcome);
      EXPECT_EQ(outcome.result().kind, ImportPipeline::Outcome::Kind::imported);
      const auto item = app.services()->screenshots().find(outcome.result().id);
      EXPECT_TRUE(item.has_value());
      if (item)
        items.insert(item->contentHash, *item);
    }
    await(app.services()->startupFinished());
    return items;
  }

  // Every file under the library's originals, with its SHA-256.
  QHash<QString, QString> originals() const {
    QHash<QString, QString> files;
    QDirIterator it(temp.path("library/Originals"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      files.insert(path, FileHasher::sha256(path));
    }
    return files;
  }
};

TEST_F(StoreRecoveryTest, MissingOrEmptyStoreIsRebuiltFromTheOriginals) {
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing store" : "0-byte store");
    QDir(temp.path("library")).removeRecursively();
    for (const char *suffix : {"", "-wal", "-shm"})
      QFile::remove(storePath() + QLatin1String(suffix));

    const QHash<QString, ScreenshotItem> before = importThree();
    ASSERT_EQ(before.size(), 3);
    // A file that is no picture is left where it is and makes no item.
    QDir().mkpath(temp.path("library/Originals/2020/01"));
    QFile notes(temp.path("library/Originals/2020/01/notes.png"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    const QHash<QString, QString> files = originals();
    ASSERT_EQ(files.size(), 4);

    ASSERT_TRUE(QFile::remove(storePath()));
    if (!missing) {
      QFile empty(storePath());
      ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }

    QuorvaneApplication app(options());
    ASSERT_NE(app.services(), nullptr);
    ASSERT_TRUE(spinFuture(app.libraryRebuilt()));
    EXPECT_EQ(app.libraryRebuilt().result(), 3);
    EXPECT_EQ(app.services()->banner().transientMessageText(),
              QStringLiteral("Rebuilt the library from 3 originals"));

    const QList<ScreenshotItem> alive = app.services()->screenshots().fetchAlive();
    ASSERT_EQ(alive.size(), 3);
    QList<QUuid> ids;
    for (const ScreenshotItem &item : alive) {
      ids.append(item.id);
      ASSERT_TRUE(before.contains(item.contentHash)) << item.managedRelPath.toStdString();
      const ScreenshotItem &old = before.value(item.contentHash);
      EXPECT_EQ(item.managedRelPath, old.managedRelPath);
      EXPECT_EQ(item.fileSize, old.fileSize);
      EXPECT_EQ(item.width, old.width);
      EXPECT_EQ(item.fileType, old.fileType);
      ASSERT_TRUE(item.thumbnailRelPath.has_value());
      EXPECT_TRUE(app.services()->library().fileExists(*item.thumbnailRelPath));
      const QList<ProcessingJob> jobs = JobRepository(*app.persistence()).jobs(item.id);
      ASSERT_EQ(jobs.size(), 1);
      EXPECT_EQ(jobs.first().jobType(), JobType::ocr);
    }
    // The originals are the same files, unchanged, and nothing was added beside them.
    EXPECT_EQ(originals(), files);

    // The index answers with the new items only, not with the ones the old store held.
    ASSERT_TRUE(spinUntil([&] {
      const auto hits = app.services()->searchUpkeep().search(QStringLiteral("Screenshot"));
      spinFuture(hits);
      QList<QUuid> found;
      for (const SearchHit &hit : hits.result())
        found.append(hit.id);
      std::sort(found.begin(), found.end());
      std::sort(ids.begin(), ids.end());
      return found == ids;
    }));

    // Dropping one of them again finds it in the library.
    ASSERT_NE(app.importer(), nullptr);
    app.importer()->pipeline().setStabilityTiming(
        {std::chrono::milliseconds(20), 0.0, std::chrono::milliseconds(5000)});
    const QString again = temp.path("drops/again.png");
    QFile::remove(again);
    writePng(again, 2); // the same bytes as the second screenshot
    const auto outcome = app.importer()->pipeline().process(again);
    ASSERT_TRUE(spinFuture(outcome));
    EXPECT_EQ(outcome.result().kind, ImportPipeline::Outcome::Kind::duplicate);
    EXPECT_EQ(app.services()->screenshots().fetchAlive().size(), 3);
    await(app.services()->startupFinished());
  }
}

// A rebuild stopped after part of the originals (a kill, a quit): the store has its schema and
// some items, and the next start finishes the rebuild rather than leaving the rest for good.
TEST_F(StoreRecoveryTest, InterruptedRebuildIsFinishedAtTheNextStart) {
  const QHash<QString, ScreenshotItem> before = importThree();
  ASSERT_EQ(before.size(), 3);
  for (const char *suffix : {"", "-wal", "-shm"})
    QFile::remove(storePath() + QLatin1String(suffix));
  {
    // What the stopped rebuild left: its mark and the items of its first step.
    PersistenceStack stack(false, storePath());
    ImportStateRepository(stack).setRebuildPending(true);
    const LibraryStore library(temp.path("library"));
    const QStringList all = LibraryRebuild::originals(library);
    ASSERT_EQ(all.size(), 3);
    const auto first = LibraryRebuild::inspect(library, all.first());
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(LibraryRebuild::createItems(stack, {*first}), 1);
  }
  {
    QuorvaneApplication app(options());
    ASSERT_NE(app.services(), nullptr);
    ASSERT_TRUE(spinFuture(app.libraryRebuilt()));
    // The user hears of every original rebuilt, the first start's ones included.
    EXPECT_EQ(app.libraryRebuilt().result(), 3);
    EXPECT_EQ(app.services()->banner().transientMessageText(),
              QStringLiteral("Rebuilt the library from 3 originals"));
    const QList<ScreenshotItem> alive = app.services()->screenshots().fetchAlive();
    ASSERT_EQ(alive.size(), 3);
    for (const ScreenshotItem &item : alive)
      EXPECT_TRUE(before.contains(item.contentHash));
    EXPECT_FALSE(ImportStateRepository(*app.persistence()).rebuildPending());
    EXPECT_EQ(ImportStateRepository(*app.persistence()).rebuiltCount(), 0);
    await(app.services()->startupFinished());
  }
  // Through: the start after it rebuilds nothing.
  QuorvaneApplication app(options());
  ASSERT_TRUE(app.libraryRebuilt().isFinished());
  EXPECT_EQ(app.libraryRebuilt().result(), 0);
  EXPECT_EQ(app.services()->screenshots().fetchAlive().size(), 3);
  await(app.services()->startupFinished());
}

// Copies that an import stopped before its item was made leave behind are removed at start,
// once the window has drawn its first frame (the hub's start-up task begins); the items' own
// files stay, and so do those of a capture imported while the clean-up waits or runs.
TEST_F(StoreRecoveryTest, CopiesWithoutAnItemAreRemovedAtStart) {
  const QHash<QString, ScreenshotItem> items = importThree();
  ASSERT_EQ(items.size(), 3);
  const QString strayOriginal =
      temp.path("library/Originals/2026/12/0D4C7E32-7A43-4F55-9F4B-8D1C1B7A2E10.png");
  const QString strayThumbnail =
      temp.path("library/Thumbnails/0D4C7E32-7A43-4F55-9F4B-8D1C1B7A2E10.jpg");
  writePng(strayOriginal, 9);
  writePng(strayThumbnail, 9);
  const QString fresh = temp.path("drops/Screenshot 4.png");
  writePng(fresh, 4);
  QuorvaneApplication app(options());
  ASSERT_NE(app.services(), nullptr);
  ASSERT_NE(app.importer(), nullptr);
  app.importer()->pipeline().setStabilityTiming(
      {std::chrono::milliseconds(20), 0.0, std::chrono::milliseconds(5000)});
  app.services()->holdStartup(std::chrono::hours(1)); // as the window does until it is drawn
  const auto imported = app.importer()->pipeline().process(fresh);
  QElapsedTimer held;
  held.start();
  while (held.elapsed() < 300)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(app.strayCopiesRemoved().isFinished());
  EXPECT_TRUE(QFileInfo::exists(strayOriginal));
  EXPECT_FALSE(imported.isFinished());
  app.services()->releaseStartup();
  ASSERT_TRUE(spinFuture(app.strayCopiesRemoved()));
  EXPECT_EQ(app.strayCopiesRemoved().result(), 2);
  ASSERT_TRUE(spinFuture(imported));
  ASSERT_EQ(imported.result().kind, ImportPipeline::Outcome::Kind::imported);
  EXPECT_FALSE(QFileInfo::exists(strayOriginal));
  EXPECT_FALSE(QFileInfo::exists(strayThumbnail));
  QList<ScreenshotItem> kept = items.values();
  kept.append(*app.services()->screenshots().find(imported.result().id));
  for (const ScreenshotItem &item : kept) {
    EXPECT_TRUE(app.services()->library().fileExists(item.managedRelPath));
    ASSERT_TRUE(item.thumbnailRelPath.has_value());
    EXPECT_TRUE(app.services()->library().fileExists(*item.thumbnailRelPath));
  }
  EXPECT_EQ(app.libraryRebuilt().result(), 0);
  await(app.services()->startupFinished());
}

TEST_F(StoreRecoveryTest, NewLibraryWithoutOriginalsStartsEmptyWithoutARebuild) {
  QuorvaneApplication app(options());
  ASSERT_NE(app.services(), nullptr);
  ASSERT_TRUE(app.libraryRebuilt().isFinished());
  EXPECT_EQ(app.libraryRebuilt().result(), 0);
  EXPECT_TRUE(app.services()->banner().transientMessageText().isEmpty());
  await(app.services()->startupFinished());
}

// A page of the store overwritten, one that opening reads and one that only a later query would:
// the window shows the failure (for the second, once the whole-file check that runs after the
// window is up has found it), names the store and says that nothing was changed, and the file
// keeps every byte, though the start went on and a write was asked meanwhile.
TEST_F(StoreRecoveryTest, DamagedStoreIsLeftUntouched) {
  const QHash<QString, ScreenshotItem> three = importThree();
  ASSERT_EQ(three.size(), 3);
  const QUuid anyItem = three.begin()->id;
  const QByteArray intact = [&] {
    QFile file(storePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  const qint64 pageSize = 4096;
  ASSERT_GT(intact.size(), 8 * pageSize);
  for (const qint64 page : {qint64(2), intact.size() / pageSize - 1}) {
    SCOPED_TRACE(page);
    QByteArray damaged = intact;
    for (qint64 i = 0; i < pageSize; ++i)
      damaged[page * pageSize + i] = char((i * 7919 + 0x42) % 251);
    {
      QFile file(storePath());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(damaged);
    }
    const auto originalsBefore = originals();

    {
      QuorvaneApplication app(options());
      if (app.services()) {
        EXPECT_THROW(app.services()->screenshots().softDelete(anyItem), StoreError);
        await(app.services()->startupFinished());
      }
      EXPECT_TRUE(test::spinUntil([&] { return app.storeFailed(); }, 30000));
      EXPECT_TRUE(app.failureMessage().contains(
          StoreFailureText::libraryFolderForDisplay(temp.path("store")) + "/Library.store"));
      EXPECT_TRUE(app.failureMessage().contains(QStringLiteral("Nothing was changed")));
    }
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == damaged);
    EXPECT_EQ(originals(), originalsBefore);
  }
}

} // namespace
} // namespace quorvane::test
