#include "LibraryKit/ImportPipeline.h"
#include "BusyStore.h"
#include "CaptureKit/PipelineStableWait.h"
#include "CaptureKit/StableFileDetector.h"
#include "EventLoop.h"
#include "ImageTestSupport.h"
#include "LibraryKit/FileHasher.h"
#include "LibraryKit/PerceptualHash.h"
#include "PersistenceKit/JobRepository.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "QuorvaneCore/Uuid.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QPromise>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace quorvane {
namespace {

using Outcome = ImportPipeline::Outcome;
using test::writeFile;

// The capture layer's wait, as the application wires it in.

QByteArray pngBytes(const QImage &image, const char *format = "PNG") {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QStringList filesUnder(const QString &folder) {
  QStringList found;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    found << it.next();
  found.sort();
  return found;
}

class ImportPipelineTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    QDir().mkpath(temp.path("store"));
    stack = std::make_unique<PersistenceStack>(false, temp.path("store/Library.store"));
    libraryRoot = temp.path("library");
    visibleRoot = temp.path("Desktop/Quorvane");
    inbox = temp.path("inbox");
    QDir().mkpath(libraryRoot);
    QDir().mkpath(inbox);
    pipeline = makePipeline(VisibleLibraryFolder(visibleRoot));
  }

  std::unique_ptr<ImportPipeline> makePipeline(std::optional<VisibleLibraryFolder> visible) {
    auto made = std::make_unique<ImportPipeline>(LibraryStore(libraryRoot), *stack,
                                                 std::move(visible), capturedFileWait());
    made->setStabilityTiming({20ms, 0.0, 1500ms});
    return made;
  }

  Outcome run(const QString &path, std::optional<ImportPipeline::SourceHint> hint = std::nullopt,
              ImportPipeline *through = nullptr) {
    QFuture<Outcome> future = (through ? through : pipeline.get())->process(path, hint);
    return wait(future);
  }

  static Outcome wait(QFuture<Outcome> future) {
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished() && clock.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(future.isFinished()) << "import did not finish";
    if (!future.isFinished() || future.resultCount() == 0)
      return Outcome::failed({ImportReason::Kind::unexpected, QStringLiteral("<no outcome>")});
    return future.result();
  }

  QString screenshot(const QString &name, int seed = 0, const char *format = "PNG") {
    const QString path = inbox + QLatin1Char('/') + name;
    writeFile(path, pngBytes(test::screenshotImage(640, 400, seed), format));
    return path;
  }

  QStringList managedFiles() const { return filesUnder(libraryRoot); }

  void setBehavior(OriginalFileBehavior behavior) {
    SettingsRepository settings(*stack);
    SettingsData data = settings.load();
    data.capture.originalFileBehavior = behavior;
    settings.save(data);
  }

  std::unique_ptr<PersistenceStack> stack;
  QString libraryRoot, visibleRoot, inbox;
  std::unique_ptr<ImportPipeline> pipeline;
};

TEST_F(ImportPipelineTest, AnImageBecomesAFinishedItemWithItsOcrJobAndFiledOriginal) {
  const QString path = screenshot("Screenshot 1.png");
  const QByteArray bytes = test::readFile(path);
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

  const Outcome outcome =
      run(path, ImportPipeline::SourceHint{QStringLiteral("Firefox"),
                                           QStringLiteral("org.mozilla.firefox")});
  ASSERT_EQ(outcome.kind, Outcome::Kind::imported) << outcome.reason.logText().toStdString();

  ScreenshotRepository repo(*stack);
  const auto item = repo.find(outcome.id);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->originalFilename, "Screenshot 1.png");
  EXPECT_EQ(item->contentHash, FileHasher::sha256(bytes));
  EXPECT_EQ(item->fileSize, bytes.size());
  EXPECT_EQ(item->width, 640);
  EXPECT_EQ(item->height, 400);
  EXPECT_EQ(item->fileType, "png");
  EXPECT_EQ(item->sourceAppName, "Firefox");
  EXPECT_EQ(item->sourceBundleID, "org.mozilla.firefox");
  EXPECT_EQ(item->ocrStatus(), ProcessingStatus::pending);
  EXPECT_EQ(item->markdownStatus(), ProcessingStatus::pending);
  EXPECT_EQ(item->titleProvenanceRaw, "local");
  ASSERT_TRUE(item->title);
  EXPECT_TRUE(item->title->startsWith(QStringLiteral("Firefox \u2014 ")))
      << item->title->toStdString();
  EXPECT_EQ(*item->title, ImportPipeline::defaultTitle(*item));

  // Managed copy, thumbnail and difference hash.
  const LibraryStore library(libraryRoot);
  EXPECT_TRUE(item->managedRelPath.startsWith("Originals/"));
  EXPECT_TRUE(item->managedRelPath.endsWith(".png"));
  EXPECT_EQ(test::readFile(library.absoluteURL(item->managedRelPath)), bytes);
  ASSERT_TRUE(item->thumbnailRelPath);
  EXPECT_TRUE(QImage(library.absoluteURL(*item->thumbnailRelPath)).width() > 0);
  EXPECT_EQ(item->perceptualHash, PerceptualHash::dHash(library.absoluteURL(item->managedRelPath)));
  EXPECT_NE(QFileInfo(item->managedRelPath).baseName(), uuidString(item->id));

  // Everything is committed with the item: a second connection (as after a restart) sees it.
  {
    PersistenceStack reopened(false, temp.path("store/Library.store"));
    const auto stored = ScreenshotRepository(reopened).find(outcome.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, item->title);
    EXPECT_EQ(stored->thumbnailRelPath, item->thumbnailRelPath);
    EXPECT_EQ(stored->perceptualHash, item->perceptualHash);
    EXPECT_EQ(JobRepository(reopened).jobs(outcome.id).size(), 1);
  }

  const QList<ProcessingJob> jobs = JobRepository(*stack).jobs(outcome.id);
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_EQ(jobs[0].jobTypeRaw, "ocr");
  EXPECT_EQ(jobs[0].statusRaw, "pending");
  EXPECT_EQ(jobs[0].maxAttempts, 3);

  // Filed into its month folder by default; the item follows it.
  EXPECT_FALSE(QFile::exists(path));
  ASSERT_TRUE(item->originalSourcePath);
  EXPECT_TRUE(item->originalSourcePath->startsWith(visibleRoot + "/"));
  EXPECT_TRUE(QFile::exists(*item->originalSourcePath));
  EXPECT_EQ(test::readFile(*item->originalSourcePath), bytes);
  EXPECT_GE(item->modifiedDate, item->importDate);
  EXPECT_GE(item->importDate, before);
}

TEST_F(ImportPipelineTest, TheSameContentAgainIsADuplicateEvenInRecentlyDeleted) {
  for (const bool deleteFirst : {false, true}) {
    SCOPED_TRACE(deleteFirst ? "deleted" : "alive");
    const QString first = screenshot(QStringLiteral("a-%1.png").arg(deleteFirst), deleteFirst);
    const QByteArray bytes = test::readFile(first);
    const Outcome imported = run(first);
    ASSERT_EQ(imported.kind, Outcome::Kind::imported) << imported.reason.logText().toStdString();
    if (deleteFirst)
      ScreenshotRepository(*stack).softDelete(imported.id);
    const QStringList filesBefore = managedFiles();

    const QString again = inbox + QStringLiteral("/again-%1.png").arg(deleteFirst);
    writeFile(again, bytes);
    EXPECT_EQ(run(again), Outcome::duplicate(imported.id));
    EXPECT_EQ(managedFiles(), filesBefore);
    EXPECT_TRUE(QFile::exists(again)); // a duplicate's original is left alone
  }
}

TEST_F(ImportPipelineTest, TwoCopiesInFlightAtOnceMakeOneItem) {
  const QString a = screenshot("one.png", 7);
  const QString b = inbox + "/two.png";
  writeFile(b, test::readFile(a));

  QFuture<Outcome> first = pipeline->process(a);
  QFuture<Outcome> second = pipeline->process(b);
  const Outcome x = wait(first), y = wait(second);
  const QList<Outcome> outcomes{x, y};
  const auto imported = std::count_if(outcomes.begin(), outcomes.end(), [](const Outcome &o) {
    return o.kind == Outcome::Kind::imported;
  });
  ASSERT_EQ(imported, 1);
  const Outcome &winner = x.kind == Outcome::Kind::imported ? x : y;
  const Outcome &loser = x.kind == Outcome::Kind::imported ? y : x;
  EXPECT_EQ(loser, Outcome::duplicate(winner.id));
  EXPECT_EQ(ScreenshotRepository(*stack).fetchAlive().size(), 1);
  EXPECT_EQ(managedFiles().size(), 2); // one original, one thumbnail
}

// While the library's stray copies are cleaned up, an import gets as far as its copy and waits
// there: a copy not yet recorded would be taken for a stray.
TEST_F(ImportPipelineTest, NoCopyBeginsWhileCopiesAreHeld) {
  QPromise<void> cleanUp;
  cleanUp.start();
  pipeline->holdCopiesUntil(cleanUp.future());
  QFuture<Outcome> held = pipeline->process(screenshot("held.png", 3));
  // Far longer than the wait, inspection and hash of this small file take.
  QElapsedTimer clock;
  clock.start();
  while (!held.isFinished() && clock.elapsed() < 1500)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(held.isFinished());
  EXPECT_TRUE(managedFiles().isEmpty());
  cleanUp.finish();
  EXPECT_EQ(wait(held).kind, Outcome::Kind::imported);
  EXPECT_EQ(managedFiles().size(), 2); // the original and its thumbnail
}

// Imports run side by side, but their items are created in the order the imports began: files
// whose waits end first are held until every earlier import has its item or has ended.
TEST_F(ImportPipelineTest, ItemsAreCreatedInTheOrderTheImportsBeganWhateverFinishesFirst) {
  for (const auto firstEnds :
       {ImportPipeline::Stability::stable, ImportPipeline::Stability::vanished}) {
    SCOPED_TRACE(int(firstEnds));
    QHash<QString, std::shared_ptr<QPromise<ImportPipeline::Stability>>> waits;
    ImportPipeline held(
        LibraryStore(libraryRoot), *stack, std::nullopt,
        [&](const QString &path, std::chrono::milliseconds, double, std::chrono::milliseconds) {
          auto promise = std::make_shared<QPromise<ImportPipeline::Stability>>();
          promise->start();
          waits.insert(path, promise);
          return promise->future();
        });
    const auto release = [&](const QString &path, ImportPipeline::Stability stability) {
      waits[path]->addResult(stability);
      waits[path]->finish();
    };
    QStringList paths;
    QList<QFuture<Outcome>> outcomes;
    QList<int> createdOrder;
    QObject context;
    const int seedBase = firstEnds == ImportPipeline::Stability::stable ? 100 : 200;
    for (int i = 0; i < 4; ++i) {
      paths << screenshot(QStringLiteral("burst %1-%2.png").arg(seedBase).arg(i), seedBase + i);
      outcomes << held.process(paths.last());
      outcomes.last().then(&context, [&createdOrder, i](const Outcome &) { createdOrder << i; });
    }
    const qsizetype filesBefore = managedFiles().size();
    // The later three are ready first, last one first.
    for (int i = 3; i >= 1; --i)
      release(paths[i], ImportPipeline::Stability::stable);
    ASSERT_TRUE(test::spinUntil([&] { return managedFiles().size() == filesBefore + 6; }));
    test::spinFor(100); // their steps come back to the main thread
    EXPECT_TRUE(createdOrder.isEmpty());
    for (const auto &outcome : outcomes)
      EXPECT_FALSE(outcome.isFinished());

    release(paths[0], firstEnds);
    for (const auto &outcome : outcomes)
      wait(outcome);
    ASSERT_TRUE(test::spinUntil([&] { return createdOrder.size() == 4; }));
    EXPECT_EQ(createdOrder, QList<int>({0, 1, 2, 3}));
    const Outcome first = outcomes[0].result();
    EXPECT_EQ(first.kind, firstEnds == ImportPipeline::Stability::stable ? Outcome::Kind::imported
                                                                         : Outcome::Kind::skipped);
    QDateTime previous;
    for (int i = 1; i < 4; ++i) {
      const Outcome outcome = outcomes[i].result();
      ASSERT_EQ(outcome.kind, Outcome::Kind::imported) << i;
      const QDateTime imported = ScreenshotRepository(*stack).find(outcome.id)->importDate;
      EXPECT_LE(previous, imported) << i;
      previous = imported;
    }
  }
}

TEST_F(ImportPipelineTest, FilesThatAreNotForTheLibraryAreSkippedOrFailedWithTheirReasons) {
  // Gone while the wait still watches it (it is never old enough to count as finished).
  const QString leaving = screenshot("leaving.png");
  pipeline->setStabilityTiming({20ms, 3600.0, 5000ms});
  QTimer::singleShot(150, [&] { QFile::remove(leaving); });
  EXPECT_EQ(run(leaving), Outcome::skipped({ImportReason::Kind::vanished}));
  pipeline->setStabilityTiming({20ms, 0.0, 400ms});
  // Gone before the wait first looked (a machine under load looks late): gone all the same,
  // never "still being written".
  EXPECT_EQ(run(inbox + "/gone before the look.png"),
            Outcome::skipped({ImportReason::Kind::vanished}));

  // Never non-empty within the deadline: named for what it is.
  const QString empty = inbox + "/empty.png";
  writeFile(empty, {});
  EXPECT_EQ(run(empty), Outcome::failed({ImportReason::Kind::empty}));

  // Not readable by us (permissions do not bind for root).
  if (::geteuid() != 0) {
    const QString locked = screenshot("locked.png", 3);
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    EXPECT_EQ(run(locked), Outcome::failed({ImportReason::Kind::readFailed, "Permission denied"}));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }

  // Text under an image name.
  const QString notes = inbox + "/notes.png";
  writeFile(notes, "these are notes, not pixels\n");
  EXPECT_EQ(run(notes), Outcome::skipped({ImportReason::Kind::unreadable}));

  EXPECT_TRUE(ScreenshotRepository(*stack).fetchAlive().isEmpty());
  EXPECT_TRUE(managedFiles().isEmpty());
  EXPECT_TRUE(QFile::exists(notes)); // nothing is filed for a skipped file
}

TEST_F(ImportPipelineTest, AThumbnailFailureRemovesTheCopyAndFails) {
  // A file where the thumbnail folder should be.
  writeFile(libraryRoot + "/Thumbnails", "in the way");
  const QString path = screenshot("shot.png");
  const Outcome outcome = run(path);
  EXPECT_EQ(outcome.kind, Outcome::Kind::failed);
  EXPECT_EQ(outcome.reason.kind, ImportReason::Kind::libraryFiles);
  EXPECT_EQ(managedFiles(), QStringList{libraryRoot + "/Thumbnails"});
  EXPECT_TRUE(ScreenshotRepository(*stack).fetchAlive().isEmpty());
  EXPECT_TRUE(QFile::exists(path));
}

TEST_F(ImportPipelineTest, AFailureAfterCreationLeavesNothingSoARetryImports) {
  // The store refuses the OCR job, which is written in the same transaction as the item.
  stack->database().exec(
      QStringLiteral("CREATE TEMP TRIGGER refuse_jobs BEFORE INSERT ON ProcessingJob "
                     "BEGIN SELECT RAISE(ABORT, 'jobs refused'); END"));
  const QString path = screenshot("retry.png");
  const Outcome failed = run(path);
  ASSERT_EQ(failed.kind, Outcome::Kind::failed);
  EXPECT_TRUE(failed.reason.detail.contains("refused a change"))
      << failed.reason.logText().toStdString();
  EXPECT_TRUE(ScreenshotRepository(*stack).fetchAlive().isEmpty());
  EXPECT_TRUE(ScreenshotRepository(*stack).fetchRecentlyDeleted().isEmpty());
  EXPECT_TRUE(managedFiles().isEmpty());
  EXPECT_TRUE(QFile::exists(path));

  stack->database().exec(QStringLiteral("DROP TRIGGER refuse_jobs"));
  const Outcome retried = run(path);
  EXPECT_EQ(retried.kind, Outcome::Kind::imported) << retried.reason.logText().toStdString();
  EXPECT_EQ(JobRepository(*stack).jobs(retried.id).size(), 1);
}

// The item's commit reached the store but the disk would not sync it: the import fails, and
// nothing is moved or removed on the strength of that commit: the item keeps its copy and
// thumbnail, the original stays where it was.
TEST_F(ImportPipelineTest, ACommitTheDiskCannotSyncFailsTheImportAndMovesNothing) {
  ASSERT_EQ(run(screenshot("first.png", 1)).kind, Outcome::Kind::imported);
  const QString journal = temp.path("store/Library.store-wal");
  ASSERT_TRUE(QFile::exists(journal));
  // The store keeps writing to the file it has open; the name now loops.
  ASSERT_TRUE(QFile::rename(journal, journal + ".moved"));
  ASSERT_TRUE(QFile::link(journal, journal));

  const QString path = screenshot("unsynced.png", 2);
  const Outcome failed = run(path);
  ASSERT_EQ(failed.kind, Outcome::Kind::failed);
  EXPECT_EQ(failed.reason.kind, ImportReason::Kind::store);
  EXPECT_TRUE(QFile::exists(path));
  const QList<ScreenshotItem> items = ScreenshotRepository(*stack).fetchAlive();
  ASSERT_EQ(items.size(), 2);
  const LibraryStore library(libraryRoot);
  for (const ScreenshotItem &item : items) {
    EXPECT_TRUE(QFile::exists(library.absoluteURL(item.managedRelPath)))
        << item.managedRelPath.toStdString();
    ASSERT_TRUE(item.thumbnailRelPath);
    EXPECT_TRUE(QFile::exists(library.absoluteURL(*item.thumbnailRelPath)));
  }

  QFile::remove(journal);
  ASSERT_TRUE(QFile::rename(journal + ".moved", journal));
}

// Another program holding the store holds up neither the window nor anything found: the items
// wait for it in the order their imports began and are made once it lets go. A pipeline that
// goes meanwhile leaves no copies and no item.
TEST_F(ImportPipelineTest, ABusyStoreDelaysItemsInOrderWithoutHoldingTheWindow) {
  QStringList paths;
  for (int i = 0; i < 3; ++i)
    paths << screenshot(QStringLiteral("busy %1.png").arg(i), 400 + i);
  QList<QFuture<Outcome>> outcomes;
  {
    test::BusyStore busy(*stack);
    test::LoopTicks loop;
    for (const QString &path : std::as_const(paths))
      outcomes << pipeline->process(path);
    ASSERT_TRUE(test::spinUntil([&] { return managedFiles().size() == 6; }));
    test::spinFor(400);
    // A loop that waited on the store's lock for each item would not have turned.
    EXPECT_TRUE(loop.turned());
    for (const auto &outcome : outcomes)
      EXPECT_FALSE(outcome.isFinished());
    EXPECT_TRUE(ScreenshotRepository(*stack).fetchAlive().isEmpty());
  }
  QList<QUuid> ids;
  for (const auto &outcome : outcomes) {
    const Outcome done = wait(outcome);
    ASSERT_EQ(done.kind, Outcome::Kind::imported) << done.reason.logText().toStdString();
    ids << done.id;
  }
  QDateTime previous;
  for (int i = 0; i < 3; ++i) {
    const std::optional<ScreenshotItem> item = ScreenshotRepository(*stack).find(ids[i]);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->originalFilename, QFileInfo(paths[i]).fileName());
    EXPECT_LE(previous, item->importDate) << i;
    previous = item->importDate;
    EXPECT_EQ(JobRepository(*stack).jobs(ids[i]).size(), 1);
  }

  const QString late = screenshot("busy at quit.png", 410);
  auto gone = makePipeline(std::nullopt);
  QFuture<Outcome> cut;
  {
    test::BusyStore busy(*stack);
    cut = gone->process(late);
    ASSERT_TRUE(test::spinUntil([&] { return managedFiles().size() == 8; }));
    test::spinFor(100);
    gone.reset();
  }
  EXPECT_TRUE(cut.isCanceled());
  EXPECT_EQ(managedFiles().size(), 6);
  EXPECT_EQ(ScreenshotRepository(*stack).fetchAlive().size(), 3);
  EXPECT_TRUE(QFileInfo::exists(late));
}

TEST_F(ImportPipelineTest, TheInspectedTypeWinsOverTheExtension) {
  const QString path = inbox + "/photo.jpg";
  writeFile(path, pngBytes(test::screenshotImage(300, 200)));
  const Outcome outcome = run(path);
  ASSERT_EQ(outcome.kind, Outcome::Kind::imported) << outcome.reason.logText().toStdString();
  const auto item = ScreenshotRepository(*stack).find(outcome.id);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->fileType, "png");
  EXPECT_TRUE(item->managedRelPath.endsWith(".png")) << item->managedRelPath.toStdString();
  EXPECT_EQ(item->originalFilename, "photo.jpg");
}

TEST_F(ImportPipelineTest, AnExifDateAtTheEndOfMarchFilesIntoMarchBothPlaces) {
  test::ScopedTimeZone zone("Europe/Berlin");
  const QString path = screenshot("late.jpg", 3, "JPEG");
  test::setExif(path, {{"Exif.Photo.DateTimeOriginal", "2024:03:31 23:59:00"}});
  const Outcome outcome = run(path);
  ASSERT_EQ(outcome.kind, Outcome::Kind::imported) << outcome.reason.logText().toStdString();
  const auto item = ScreenshotRepository(*stack).find(outcome.id);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->captureDate, QDateTime(QDate(2024, 3, 31), QTime(23, 59), Qt::LocalTime).toUTC());
  EXPECT_TRUE(item->managedRelPath.startsWith("Originals/2024/03/"))
      << item->managedRelPath.toStdString();
  EXPECT_EQ(item->originalSourcePath, visibleRoot + "/2024/03/late.jpg");
  EXPECT_TRUE(item->title->endsWith(QStringLiteral("Mar 31, 2024, ") +
                                    QLocale().toString(QTime(23, 59), QLocale::ShortFormat)))
      << item->title->toStdString();
}

TEST_F(ImportPipelineTest, TitleBaseAndMovieRoad) {
  const QString movie = inbox + "/clip.mov";
  test::MovieOptions options;
  options.seconds = 1.0;
  test::makeMovie(movie, options);
  struct Case {
    QString file;
    std::optional<ImportPipeline::SourceHint> hint;
    QString base;
  };
  const QList<Case> cases{
      {screenshot("none.png", 11), std::nullopt, "Screenshot"},
      {screenshot("empty-name.png", 12), ImportPipeline::SourceHint{QString(), std::nullopt},
       "Screenshot"},
      {screenshot("named.png", 13), ImportPipeline::SourceHint{QStringLiteral("Kate"), {}}, "Kate"},
      {movie, ImportPipeline::SourceHint{QString(), std::nullopt}, "Screen Recording"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const Outcome outcome = run(c.file, c.hint);
    ASSERT_EQ(outcome.kind, Outcome::Kind::imported) << outcome.reason.logText().toStdString();
    const auto item = ScreenshotRepository(*stack).find(outcome.id);
    ASSERT_TRUE(item && item->title);
    EXPECT_TRUE(item->title->startsWith(c.base + QStringLiteral(" \u2014 ")))
        << item->title->toStdString();
  }

  const auto items = ScreenshotRepository(*stack).fetchAlive();
  const auto it = std::find_if(items.begin(), items.end(),
                               [](const ScreenshotItem &i) { return i.fileType == "mov"; });
  ASSERT_NE(it, items.end());
  EXPECT_EQ(it->ocrStatus(), ProcessingStatus::skipped);
  EXPECT_EQ(it->markdownStatus(), ProcessingStatus::skipped);
  EXPECT_FALSE(it->perceptualHash);
  EXPECT_EQ(it->width, 320);
  ASSERT_TRUE(it->thumbnailRelPath);
  EXPECT_GT(QImage(LibraryStore(libraryRoot).absoluteURL(*it->thumbnailRelPath)).width(), 0);
  EXPECT_TRUE(JobRepository(*stack).jobs(it->id).isEmpty());
}

TEST_F(ImportPipelineTest, AWebmRecordingBecomesAnItemWithItsPosterFrame) {
  const QString movie = inbox + "/Screencast from 2026-12-14 10-00-00.webm";
  test::MovieOptions options;
  options.codec = QStringLiteral("libvpx-vp9");
  test::makeMovie(movie, options);
  const Outcome outcome = run(movie);
  ASSERT_EQ(outcome.kind, Outcome::Kind::imported) << outcome.reason.logText().toStdString();
  const auto item = ScreenshotRepository(*stack).find(outcome.id);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->fileType, QStringLiteral("webm"));
  EXPECT_EQ(item->width, 320);
  EXPECT_EQ(item->height, 240);
  EXPECT_EQ(item->ocrStatus(), ProcessingStatus::skipped);
  EXPECT_TRUE(item->managedRelPath.endsWith(QStringLiteral(".webm")));
  EXPECT_TRUE(LibraryStore(libraryRoot).fileExists(item->managedRelPath));
  ASSERT_TRUE(item->thumbnailRelPath);
  const QImage poster(LibraryStore(libraryRoot).absoluteURL(*item->thumbnailRelPath));
  ASSERT_FALSE(poster.isNull());
  // The first frame of the halves picture: red on the left, blue on the right.
  EXPECT_TRUE(test::isReddish(poster.pixel(poster.width() / 4, poster.height() / 2)));
  EXPECT_TRUE(test::isBluish(poster.pixel(poster.width() * 3 / 4, poster.height() / 2)));
}

TEST_F(ImportPipelineTest, TheOriginalStaysWhenFilingIsOffImpossibleOrFails) {
  // Another behaviour.
  setBehavior(OriginalFileBehavior::leaveInPlace);
  const QString kept = screenshot("kept.png", 21);
  const Outcome one = run(kept);
  ASSERT_EQ(one.kind, Outcome::Kind::imported);
  EXPECT_TRUE(QFile::exists(kept));
  EXPECT_EQ(ScreenshotRepository(*stack).find(one.id)->originalSourcePath, kept);

  // No visible folder.
  setBehavior(OriginalFileBehavior::fileIntoQuorvaneFolder);
  const auto derived = makePipeline(std::nullopt);
  const QString crop = screenshot("crop.png", 22);
  const Outcome two = run(crop, std::nullopt, derived.get());
  ASSERT_EQ(two.kind, Outcome::Kind::imported);
  EXPECT_TRUE(QFile::exists(crop));

  // Filing fails (the folder's place is taken by a file): still imported, original in place.
  QDir().mkpath(QFileInfo(visibleRoot).path());
  writeFile(visibleRoot, "not a folder");
  const QString stuck = screenshot("stuck.png", 23);
  const Outcome three = run(stuck);
  ASSERT_EQ(three.kind, Outcome::Kind::imported) << three.reason.logText().toStdString();
  EXPECT_TRUE(QFile::exists(stuck));
  EXPECT_EQ(ScreenshotRepository(*stack).find(three.id)->originalSourcePath, stuck);
}

// A stop between saving the item and filing its original leaves the file where it landed, still
// queued; offered again, it is recognised as the item's own file and filed, not called a
// duplicate. The same content under another name is still a duplicate and stays put.
TEST_F(ImportPipelineTest, AFileOfferedAgainAfterItsItemWasSavedIsFiledNotADuplicate) {
  // The item as a stop before the filing leaves it: saved, its original not moved.
  setBehavior(OriginalFileBehavior::leaveInPlace);
  const QString path = screenshot("Screenshot stopped.png", 41);
  const QByteArray bytes = test::readFile(path);
  const Outcome first = run(path);
  ASSERT_EQ(first.kind, Outcome::Kind::imported) << first.reason.logText().toStdString();
  ASSERT_TRUE(QFile::exists(path));
  const QString copy = inbox + "/copy of it.png";
  writeFile(copy, bytes);

  setBehavior(OriginalFileBehavior::fileIntoQuorvaneFolder);
  const Outcome again = run(path);
  EXPECT_EQ(again, Outcome::alreadyImported(first.id));
  EXPECT_TRUE(again.isAlreadyImported());
  const auto item = ScreenshotRepository(*stack).find(first.id);
  ASSERT_TRUE(item && item->originalSourcePath);
  const QDateTime captured = item->captureDate.toLocalTime();
  const QString filed = visibleRoot + QStringLiteral("/%1/%2/Screenshot stopped.png")
                                          .arg(captured.date().year(), 4, 10, QLatin1Char('0'))
                                          .arg(captured.date().month(), 2, 10, QLatin1Char('0'));
  EXPECT_EQ(*item->originalSourcePath, filed);
  EXPECT_EQ(test::readFile(filed), bytes);
  EXPECT_FALSE(QFile::exists(path));

  const Outcome duplicate = run(copy);
  EXPECT_EQ(duplicate, Outcome::duplicate(first.id));
  EXPECT_FALSE(duplicate.isAlreadyImported());
  EXPECT_TRUE(QFile::exists(copy));
  EXPECT_EQ(ScreenshotRepository(*stack).fetchAlive().size(), 1);
  EXPECT_EQ(managedFiles().size(), 2);
}

// A file written to again after it was hashed (its writer went on) is not made an item from the
// copy of what it was: the import fails, leaving nothing, and a retry takes the finished file.
TEST_F(ImportPipelineTest, AFileChangedWhileItWasImportedFailsAndTheRetryTakesTheFinishedFile) {
  QHash<QString, std::shared_ptr<QPromise<ImportPipeline::Stability>>> waits;
  ImportPipeline held(
      LibraryStore(libraryRoot), *stack, std::nullopt,
      [&](const QString &path, std::chrono::milliseconds, double, std::chrono::milliseconds) {
        auto promise = std::make_shared<QPromise<ImportPipeline::Stability>>();
        promise->start();
        waits.insert(path, promise);
        return promise->future();
      });
  const auto release = [&](const QString &path) {
    waits[path]->addResult(ImportPipeline::Stability::stable);
    waits[path]->finish();
  };
  // The earlier import holds the later one's item back once its files are made.
  const QString earlier = screenshot("earlier.png", 51);
  const QString later = screenshot("later.png", 52);
  QFuture<Outcome> first = held.process(earlier);
  QFuture<Outcome> second = held.process(later);
  release(later);
  ASSERT_TRUE(test::spinUntil([&] { return managedFiles().size() == 2; }));
  // The writer goes on.
  const QByteArray finished = pngBytes(test::screenshotImage(640, 400, 53));
  writeFile(later, finished);
  release(earlier);
  EXPECT_EQ(wait(first).kind, Outcome::Kind::imported);
  EXPECT_EQ(wait(second), Outcome::failed({ImportReason::Kind::changed}));
  EXPECT_EQ(managedFiles().size(), 2); // the earlier item's only

  QFuture<Outcome> retry = held.process(later);
  release(later);
  const Outcome retried = wait(retry);
  ASSERT_EQ(retried.kind, Outcome::Kind::imported) << retried.reason.logText().toStdString();
  const auto item = ScreenshotRepository(*stack).find(retried.id);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->contentHash, FileHasher::sha256(finished));
  EXPECT_EQ(test::readFile(libraryRoot + "/" + item->managedRelPath), finished);
}

TEST_F(ImportPipelineTest, AFileAlreadyInItsMonthFolderIsNotMovedOrUpdated) {
  const QDateTime now = QDateTime::currentDateTime();
  const QString month = visibleRoot + QStringLiteral("/%1/%2")
                                          .arg(now.date().year(), 4, 10, QLatin1Char('0'))
                                          .arg(now.date().month(), 2, 10, QLatin1Char('0'));
  const QString path = month + "/in-place.png";
  writeFile(path, pngBytes(test::screenshotImage(200, 100, 31)));
  const Outcome outcome = run(path);
  ASSERT_EQ(outcome.kind, Outcome::Kind::imported);
  const auto item = ScreenshotRepository(*stack).find(outcome.id);
  EXPECT_EQ(item->originalSourcePath, path);
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(item->modifiedDate, item->importDate);
}

TEST_F(ImportPipelineTest, APipelineGoneWhileAWaitIsPendingCancelsItsImportAndStaysQuiet) {
  // The wait runs elsewhere (as the capture layer's does, on the shared pool) and outlives the
  // pipeline, as when the application quits in the middle of a burst of screenshots.
  auto waitDone = std::make_shared<QPromise<ImportPipeline::Stability>>();
  waitDone->start();
  auto gone = std::make_unique<ImportPipeline>(
      LibraryStore(libraryRoot), *stack, VisibleLibraryFolder(visibleRoot),
      [waitDone](const QString &, std::chrono::milliseconds, double, std::chrono::milliseconds) {
        return waitDone->future();
      });
  const QString path = screenshot("Screenshot late.png");
  QFuture<Outcome> outcome = gone->process(path);
  QObject caller;
  bool delivered = false;
  outcome.then(&caller, [&](const Outcome &) { delivered = true; });
  QCoreApplication::processEvents();

  gone.reset();
  EXPECT_TRUE(outcome.isFinished());
  EXPECT_TRUE(outcome.isCanceled());

  // The wait ends afterwards, from another thread: nothing is imported, nothing breaks.
  std::thread([waitDone] {
    waitDone->addResult(ImportPipeline::Stability::stable);
    waitDone->finish();
  }).join();
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(delivered);
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_TRUE(managedFiles().isEmpty());
  EXPECT_EQ(ScreenshotRepository(*stack).fetchAlive().size(), 0);
}

// Quitting while later files of a burst wait for an earlier one: every import ends cancelled and
// the copies already made are removed, since their items never were.
TEST_F(ImportPipelineTest, APipelineGoneWhileReadyImportsWaitTheirTurnLeavesNoCopies) {
  QHash<QString, std::shared_ptr<QPromise<ImportPipeline::Stability>>> waits;
  auto gone = std::make_unique<ImportPipeline>(
      LibraryStore(libraryRoot), *stack, std::nullopt,
      [&](const QString &path, std::chrono::milliseconds, double, std::chrono::milliseconds) {
        auto promise = std::make_shared<QPromise<ImportPipeline::Stability>>();
        promise->start();
        waits.insert(path, promise);
        return promise->future();
      });
  QStringList paths;
  QList<QFuture<Outcome>> outcomes;
  for (int i = 0; i < 3; ++i) {
    paths << screenshot(QStringLiteral("quit %1.png").arg(i), 300 + i);
    outcomes << gone->process(paths.last());
  }
  for (int i = 1; i < 3; ++i) {
    waits[paths[i]]->addResult(ImportPipeline::Stability::stable);
    waits[paths[i]]->finish();
  }
  ASSERT_TRUE(test::spinUntil([&] { return managedFiles().size() == 4; }));
  test::spinFor(50);

  gone.reset();
  for (const auto &outcome : outcomes)
    EXPECT_TRUE(outcome.isCanceled());
  EXPECT_TRUE(managedFiles().isEmpty());
  EXPECT_EQ(ScreenshotRepository(*stack).fetchAlive().size(), 0);
  for (const QString &path : std::as_const(paths))
    EXPECT_TRUE(QFileInfo::exists(path));
}

// Quitting right after an item was committed, before the store's answer (which waits for the
// journal to reach the disk) came back: the item names its copy and thumbnail, so they stay; the
// original is left where it was, for the next start to find and file.
TEST_F(ImportPipelineTest, APipelineGoneRightAfterItsItemWasCommittedKeepsTheItemsFiles) {
  const QString path = screenshot("Screenshot committed.png", 400);
  QFuture<Outcome> outcome = pipeline->process(path);
  // The store tells of a commit from the event loop, before the sync's answer can come.
  bool gone = false;
  QObject context;
  QObject::connect(stack.get(), &PersistenceStack::changed, &context, [&] {
    if (!gone && !ScreenshotRepository(*stack).fetchAlive().isEmpty()) {
      gone = true;
      pipeline.reset();
    }
  });
  ASSERT_TRUE(test::spinUntil([&] { return gone; }));
  EXPECT_TRUE(outcome.isCanceled());
  const QList<ScreenshotItem> items = ScreenshotRepository(*stack).fetchAlive();
  ASSERT_EQ(items.size(), 1);
  const LibraryStore library(libraryRoot);
  EXPECT_TRUE(QFile::exists(library.absoluteURL(items[0].managedRelPath)));
  ASSERT_TRUE(items[0].thumbnailRelPath);
  EXPECT_TRUE(QFile::exists(library.absoluteURL(*items[0].thumbnailRelPath)));
  EXPECT_TRUE(QFileInfo::exists(path));
}

} // namespace
} // namespace quorvane

namespace quorvane {
namespace {

// Making an item again from its original changes nothing when the file holds the item's own
// content (a size read wrongly is mended), another item's content, or no item is left: only a
// new content is taken in.
TEST_F(ImportPipelineTest, AnItemMadeAgainTakesOnlyANewContentOfItsOriginal) {
  setBehavior(OriginalFileBehavior::leaveInPlace);
  ScreenshotRepository repo(*stack);
  const QString path = screenshot("again.png", 61);
  const Outcome first = run(path);
  ASSERT_EQ(first.kind, Outcome::Kind::imported);
  const Outcome other = run(screenshot("other.png", 62));
  ASSERT_EQ(other.kind, Outcome::Kind::imported);
  const ScreenshotItem made = *repo.find(first.id);
  const QStringList files = managedFiles();

  struct Case {
    const char *what;
    QByteArray content;
    Outcome expected;
  };
  const QList<Case> cases = {
      {"its own content, its size stored wrongly", test::readFile(path),
       Outcome::alreadyImported(first.id)},
      {"another item's content", test::readFile(inbox + "/other.png"),
       Outcome::duplicate(other.id)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    repo.update(first.id, [](ScreenshotItem &item) { item.fileSize = 5; });
    writeFile(path, c.content);
    EXPECT_EQ(wait(pipeline->redo(first.id, path)), c.expected);
    const ScreenshotItem now = *repo.find(first.id);
    EXPECT_EQ(now.contentHash, made.contentHash);
    EXPECT_EQ(now.managedRelPath, made.managedRelPath);
    EXPECT_EQ(now.thumbnailRelPath, made.thumbnailRelPath);
    EXPECT_EQ(managedFiles(), files);
    if (c.expected.isAlreadyImported())
      EXPECT_EQ(now.fileSize, made.fileSize);
  }

  // A new content: a new copy and thumbnail replace the old ones.
  const QByteArray changed = pngBytes(test::screenshotImage(320, 200, 63));
  writeFile(path, changed);
  EXPECT_EQ(wait(pipeline->redo(first.id, path)), Outcome::imported(first.id));
  const ScreenshotItem redone = *repo.find(first.id);
  EXPECT_EQ(redone.contentHash, FileHasher::sha256(changed));
  EXPECT_EQ(redone.width, 320);
  EXPECT_EQ(test::readFile(libraryRoot + "/" + redone.managedRelPath), changed);
  EXPECT_EQ(managedFiles().size(), files.size());
  EXPECT_FALSE(managedFiles().contains(libraryRoot + "/" + made.managedRelPath));

  // Its item deleted for good meanwhile.
  repo.permanentlyDelete(first.id);
  writeFile(path, pngBytes(test::screenshotImage(320, 200, 64)));
  EXPECT_EQ(wait(pipeline->redo(first.id, path)).kind, Outcome::Kind::skipped);
}

} // namespace
} // namespace quorvane
