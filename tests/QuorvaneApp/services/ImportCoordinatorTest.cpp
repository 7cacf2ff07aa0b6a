// What the coordinator itself keeps: the monitoring status, the pause switch, the user's messages,
// the folder choices and the purge at start.

#include "BusyStore.h"
#include "ImportCoordinatorFixture.h"

#include "QuorvaneApp/shared/WatchStatusModel.h"
#include "ReadOnlyStore.h"
#include "ScreenshotDraftBuilder.h"

#include "PersistenceKit/JobRepository.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QPromise>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace quorvane;
using namespace quorvane::test;
using Kind = ImportPipeline::Outcome::Kind;
using namespace std::chrono_literals;

namespace {
class ImportCoordinatorTest : public ImportCoordinatorFixture {};
} // namespace

TEST_F(ImportCoordinatorTest, StatusPrecedence) {
  // A configured screenshot folder that is missing shows even while the fallback is watched.
  desktop = QStringLiteral("KDE");
  QFile rc(temp.configHome() + "/spectaclerc");
  ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
  rc.write(("[ImageSave]\nimageSaveLocation=" + temp.home() + "/Gone/Shots\n").toUtf8());
  rc.close();
  ImportCoordinator &c = start();
  EXPECT_TRUE(c.isWatching());
  EXPECT_EQ(c.status().monitoringStatus(), MonitoringStatus::folderMissing("Shots"));
  EXPECT_EQ(c.status().monitoringStatusName(), "folderMissing");

  // Paused wins over everything.
  c.setPaused(true);
  EXPECT_EQ(c.status().monitoringStatus(), MonitoringStatus::paused());

  // With the setting fixed: active while watching.
  QDir().mkpath(temp.home() + "/Gone/Shots");
  c.setPaused(false);
  EXPECT_EQ(c.status().monitoringStatus(), MonitoringStatus::active());
}

TEST_F(ImportCoordinatorTest, NothingToWatchIsNoFolder) {
  // The visible folder cannot be made (a file is in its way) and the screenshot folder is gone.
  QDir().mkpath(temp.home() + "/Desktop");
  QFile blocker(visible());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QDir(shots()).removeRecursively();
  ImportCoordinator &c = start();
  EXPECT_TRUE(folders().isEmpty());
  EXPECT_TRUE(c.watchedPaths().isEmpty());
  EXPECT_FALSE(c.isWatching());
  EXPECT_EQ(c.status().monitoringStatus(), MonitoringStatus::noFolder());
  // The missing target still counts as the recorded screenshot folder.
  EXPECT_EQ(c.screenshotDirectoryPath(), shots());
}

TEST_F(ImportCoordinatorTest, PausedAtLaunchWatchesNothingAndResumingStoresTheSwitch) {
  SettingsData s;
  s.capture.monitoringPaused = true;
  SettingsRepository(*store).save(s);
  ImportCoordinator &c = start();
  // The status row is told when its texts change, not at every count or event that leaves
  // them as they were (several for each imported file).
  WatchStatusModel row(&c);
  QSignalSpy told(&row, &WatchStatusModel::changed);
  EXPECT_TRUE(c.isPaused());
  EXPECT_FALSE(c.isWatching());
  EXPECT_TRUE(c.watchedPaths().isEmpty());
  EXPECT_FALSE(c.folders().rescanTimerActive());
  EXPECT_EQ(c.status().monitoringStatus(), MonitoringStatus::paused());
  c.reconcileScreenshotDirectoryIfChanged();
  EXPECT_FALSE(c.isWatching());

  emit c.countsChanged();
  EXPECT_EQ(told.count(), 0);
  EXPECT_EQ(row.text(), QStringLiteral("Watching paused"));

  c.setPaused(false);
  EXPECT_FALSE(settings().capture.monitoringPaused);
  EXPECT_TRUE(c.isWatching());
  EXPECT_EQ(c.watchedPaths().size(), 3); // the visible folder, Pictures, Pictures/Screenshots
  EXPECT_EQ(c.status().monitoringStatus(), MonitoringStatus::active());
  EXPECT_GE(told.count(), 1);
  EXPECT_TRUE(row.active());
  told.clear();
  emit c.countsChanged();
  emit c.status().lastEventDescriptionChanged();
  EXPECT_EQ(told.count(), 0);

  c.setPaused(true);
  EXPECT_TRUE(settings().capture.monitoringPaused);
  EXPECT_TRUE(c.watchedPaths().isEmpty());
  EXPECT_FALSE(c.folders().rescanTimerActive());
  EXPECT_EQ(c.status().monitoringStatus(), MonitoringStatus::paused());
}

TEST_F(ImportCoordinatorTest, AScreenshotWhoseContentIsInRecentlyDeletedSaysSo) {
  ImportCoordinator &c = start();
  QStringList messages;
  c.onMessage = [&](const QString &text) { messages.append(text); };
  test::writePng(visible() + "/kept.png", 21);
  ASSERT_TRUE(waitHandled(1));
  test::writePng(visible() + "/binned.png", 22);
  ASSERT_TRUE(waitHandled(2));
  ASSERT_EQ(importedIDs.size(), 2);
  ScreenshotRepository(*store).softDelete(importedIDs[1]);

  // A duplicate of a live item is nothing to tell.
  test::writePng(shots() + "/Screenshot again.png", 21);
  ASSERT_TRUE(waitHandled(3));
  EXPECT_EQ(handled[2].second.kind, Kind::duplicate);
  EXPECT_TRUE(messages.isEmpty());

  // One of an item in Recently Deleted would seem lost.
  test::writePng(shots() + "/Screenshot once more.png", 22);
  ASSERT_TRUE(waitHandled(4));
  EXPECT_EQ(handled[3].second.kind, Kind::duplicate);
  EXPECT_EQ(messages, QStringList{"This screenshot is already in Recently Deleted."});
  EXPECT_TRUE(ScreenshotRepository(*store).find(importedIDs[1])->deletedDate.has_value());
}

TEST_F(ImportCoordinatorTest, RetentionPurgeRemovesOriginalsAndThumbnails) {
  ScreenshotRepository repo(*store);
  const QString library = temp.path("library");
  auto add = [&](const QString &name, int daysAgo) {
    QDir().mkpath(library + "/Originals/2026/01");
    QDir().mkpath(library + "/Thumbnails");
    const QString original = "Originals/2026/01/" + name + ".png";
    const QString thumbnail = "Thumbnails/" + name + ".jpg";
    QFile(library + "/" + original).open(QIODevice::WriteOnly);
    QFile(library + "/" + thumbnail).open(QIODevice::WriteOnly);
    const QUuid id =
        repo.importScreenshot(
                test::ScreenshotDraftBuilder().named(name + ".png").storedAt(original).hash(name))
            .id;
    repo.update(id, [&](ScreenshotItem &item) {
      item.thumbnailRelPath = thumbnail;
      item.deletedDate = QDateTime::currentDateTime().addDays(-daysAgo);
    });
    return std::pair{library + "/" + original, library + "/" + thumbnail};
  };
  const auto expired = add("old", 40);
  const auto kept = add("recent", 3);
  start();
  EXPECT_FALSE(QFile::exists(expired.first));
  EXPECT_FALSE(QFile::exists(expired.second));
  EXPECT_TRUE(QFile::exists(kept.first));
  EXPECT_TRUE(QFile::exists(kept.second));
  EXPECT_EQ(repo.fetchRecentlyDeleted().size(), 1);
}

TEST_F(ImportCoordinatorTest, FolderQuestionsGoThroughTheChooser) {
  auto o = options();
  QList<ImportCoordinator::FolderRequest> asked;
  const QString chosen = temp.home() + "/Chosen";
  QDir().mkpath(chosen);
  o.chooseFolder = [&](const ImportCoordinator::FolderRequest &request) {
    asked.append(request);
    return QtFuture::makeReadyFuture(asked.size() == 1 ? std::optional<QString>()
                                                       : std::optional<QString>(chosen));
  };
  ImportCoordinator &c = start(std::move(o));
  c.folderChoice().chooseFolderInteractively(); // cancelled
  ASSERT_TRUE(test::spinUntil([&] { return asked.size() == 1; }));
  test::spinFor(50); // the cancelled answer's handling: no folder may be added
  EXPECT_EQ(folders().size(), 1);
  c.folderChoice().authorizeScreenshotFolder();
  ASSERT_TRUE(test::spinUntil([&] { return folders().size() == 2; }));
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0].prompt, "Watch This Folder");
  EXPECT_EQ(asked[1].prompt, "Grant Access");
  // A dialog's title is a few words; the sentence is the message inside it.
  EXPECT_EQ(asked[0].title, "Choose Screenshot Folder");
  EXPECT_EQ(asked[1].title, "Screenshot Folder Access");
  EXPECT_TRUE(asked[0].message.startsWith("Choose the folder where"));
  EXPECT_EQ(asked[1].message, "Give Quorvane access to your screenshot folder so new screenshots "
                              "import automatically.");
  EXPECT_EQ(asked[0].initialDirectory, shots());
}

TEST_F(ImportCoordinatorTest, AMovedFolderIsListedAsMissingUntilChosenAgain) {
  const QString projects = temp.home() + "/Projects Shots";
  const QString renamed = temp.home() + "/Project Shots 2026";
  QDir().mkpath(projects);
  auto o = options();
  QList<ImportCoordinator::FolderRequest> asked;
  o.chooseFolder = [&](const ImportCoordinator::FolderRequest &request) {
    asked.append(request);
    return QtFuture::makeReadyFuture(std::optional<QString>(renamed));
  };
  ImportCoordinator &c = start(std::move(o));
  c.folderChoice().addWatchedFolder(projects);
  ASSERT_TRUE(c.watchedPaths().contains(projects));
  EXPECT_TRUE(c.folderChoice().missingFolderPaths().isEmpty());

  // Renamed while the app was closed: its bookmark no longer resolves.
  coordinator.reset();
  ASSERT_TRUE(QDir().rename(projects, renamed));
  auto again = options();
  again.chooseFolder = [&](const ImportCoordinator::FolderRequest &request) {
    asked.append(request);
    return QtFuture::makeReadyFuture(std::optional<QString>(renamed));
  };
  ImportCoordinator &d = start(std::move(again));
  EXPECT_EQ(d.folderChoice().missingFolderPaths(), QStringList{projects});
  EXPECT_FALSE(d.watchedPaths().contains(renamed));

  QSignalSpy listed(&d, &ImportCoordinator::missingFoldersChanged);
  d.folderChoice().chooseMissingFolderAgain(0);
  ASSERT_TRUE(test::spinUntil([&] { return d.watchedPaths().contains(renamed); }));
  EXPECT_TRUE(d.folderChoice().missingFolderPaths().isEmpty());
  EXPECT_EQ(listed.count(), 1);
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].initialDirectory, temp.home());
  EXPECT_EQ(folders().size(), 2); // the same record, now at the new place
  test::writePng(renamed + "/Screenshot from 2026-06-01 10-00-00.png", 50);
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 1; }));
}

// A store or a library folder that cannot be written: said once at start, in the status row,
// and nothing is watched or imported, rather than every import failing on its own.
TEST_F(ImportCoordinatorTest, UnwritableStoreOrLibraryPausesImportsWithTheReason) {
  for (const bool storeReadOnly : {true, false}) {
    SCOPED_TRACE(storeReadOnly ? "read-only store" : "read-only library folder");
    const QString folder = temp.path("library");
    const QString storeFile = temp.path("store/Library.store");
    std::unique_ptr<ReadOnlyFile> readOnlyStore;
    std::unique_ptr<ReadOnlyFolder> readOnlyLibrary;
    if (storeReadOnly) {
      store.reset();
      readOnlyStore = std::make_unique<ReadOnlyFile>(storeFile);
      if (!readOnlyStore->usable())
        GTEST_SKIP() << "the store file cannot be made read-only here";
      store = std::make_unique<PersistenceStack>(false, storeFile); // opens, read-only
    } else {
      readOnlyLibrary = std::make_unique<ReadOnlyFolder>(folder, [] {});
      if (!readOnlyLibrary->usable())
        GTEST_SKIP() << "no read-only mount and permissions do not bind";
    }

    LogCount said(QStringLiteral("Imports paused:"));
    ImportCoordinator &c = start();
    EXPECT_TRUE(c.pausedReason().contains(storeReadOnly ? storeFile : folder))
        << c.pausedReason().toStdString();
    EXPECT_EQ(said.value(), 1);
    EXPECT_EQ(c.status().monitoringStatusName(), QStringLiteral("paused"));
    EXPECT_FALSE(c.isWatching());
    EXPECT_FALSE(c.isPaused()); // the user's switch is left alone
    WatchStatusModel row(&c);
    EXPECT_EQ(row.text(), QStringLiteral("Imports paused: ") + c.pausedReason());
    // Resuming does not start what cannot work.
    row.activate();
    c.setPaused(false);
    EXPECT_FALSE(c.isWatching());

    test::writePng(visible() + QStringLiteral("/while-paused-%1.png").arg(int(storeReadOnly)), 20);
    test::spinFor(300); // as long as a new file takes to be handled: none may be
    EXPECT_TRUE(handled.isEmpty());
    coordinator.reset();
    handled.clear();
    if (storeReadOnly) {
      store.reset();
      readOnlyStore.reset();
      store = std::make_unique<PersistenceStack>(false, storeFile);
    }
  }
}

// A writer that paused for longer than the wait for a finished file, and then finished the file
// where the import had filed it (same file, new place): the item is made again from the whole
// file at the next rescan, or at the next start, keeping its id.
TEST_F(ImportCoordinatorTest, AnOriginalFinishedAfterItsImportIsImportedAgain) {
  ScreenshotRepository repo(*store);
  for (const bool atStart : {false, true}) {
    SCOPED_TRACE(atStart ? "at the next start" : "at the next rescan");
    // A picture whose lower half is noise, different in each round.
    QImage image(900, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 300; y < 600; ++y)
      for (int x = 0; x < 900; ++x)
        image.setPixel(x, y,
                       qRgb((x * 7 + y) % 256, (x + y * 3 + int(atStart)) % 256, (x ^ y) % 256));
    QByteArray whole;
    QBuffer buffer(&whole);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPEG", 95));
    const qsizetype half = whole.size() / 2;
    const QString wholeHash =
        QString::fromLatin1(QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex());

    // Later than the watch of a new item's file lasts (LateWrites, tested with the pipeline).
    ImportCoordinator::Options o = options();
    ImportPipeline::StabilityTiming timing;
    timing.lateWriteWindow = 0ms;
    o.stabilityTiming = timing;
    ImportCoordinator *c = &start(std::move(o));
    const QString name = QStringLiteral("paused %1.jpg").arg(int(atStart));
    // The writer's first half, then its pause: the wait ends and the half becomes an item.
    {
      QFile part(visible() + "/" + name);
      ASSERT_TRUE(part.open(QIODevice::WriteOnly));
      ASSERT_EQ(part.write(whole.left(half)), half);
    }
    ASSERT_TRUE(waitHandled(1));
    ASSERT_EQ(handled[0].second.kind, Kind::imported)
        << handled[0].second.reason.logText().toStdString();
    const QUuid id = handled[0].second.id;
    const ScreenshotItem before = *repo.find(id);
    ASSERT_EQ(before.fileSize, half);
    ASSERT_TRUE(before.originalSourcePath &&
                before.originalSourcePath->startsWith(visible() + "/2"));
    const QString filed = *before.originalSourcePath;
    const QString library = temp.path("library") + "/";
    const auto bytesAt = [](const QString &path) {
      QFile file(path);
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Its text was read (from the half).
    JobRepository jobs(*store);
    std::optional<ProcessingJob> first = jobs.nextPending(JobType::ocr);
    ASSERT_TRUE(first && first->screenshotID == id);
    jobs.markRunning(*first);
    jobs.markCompleted(*first);
    repo.update(id, [](ScreenshotItem &item) { item.setOcrStatus(ProcessingStatus::done); });

    ASSERT_TRUE(before.thumbnailRelPath);
    const QImage halfThumbnail(library + *before.thumbnailRelPath);
    ASSERT_FALSE(halfThumbnail.isNull());

    // The writer goes on in the file's new place.
    {
      QFile rest(filed);
      ASSERT_TRUE(rest.open(QIODevice::Append));
      ASSERT_EQ(rest.write(whole.mid(half)), whole.size() - half);
    }
    importedIDs.clear();
    if (atStart) {
      restart();
      c = coordinator.get();
    } else {
      c->rescanNow();
    }
    ASSERT_TRUE(test::spinUntil([&] { return importedIDs.contains(id); }));

    const ScreenshotItem after = *repo.find(id);
    EXPECT_EQ(after.contentHash, wholeHash);
    EXPECT_EQ(after.fileSize, whole.size());
    EXPECT_EQ(after.originalSourcePath, filed);
    EXPECT_EQ(after.captureDate, before.captureDate);
    EXPECT_EQ(after.title, before.title);
    EXPECT_EQ(bytesAt(library + after.managedRelPath), whole);
    ASSERT_TRUE(after.thumbnailRelPath && before.thumbnailRelPath);
    EXPECT_NE(after.thumbnailRelPath, before.thumbnailRelPath);
    // Made from the whole picture: its last rows, missing from the first thumbnail, are there.
    const QImage thumbnail =
        QImage(library + *after.thumbnailRelPath).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(thumbnail.size(), halfThumbnail.size());
    const int last = thumbnail.height() - 2;
    const QImage halfRows = halfThumbnail.convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(QByteArray(reinterpret_cast<const char *>(thumbnail.constScanLine(last)),
                         thumbnail.bytesPerLine()),
              QByteArray(reinterpret_cast<const char *>(halfRows.constScanLine(last)),
                         halfRows.bytesPerLine()));
    EXPECT_FALSE(QFile::exists(library + before.managedRelPath));
    EXPECT_FALSE(QFile::exists(library + *before.thumbnailRelPath));
    // Its text is read again.
    EXPECT_EQ(after.ocrStatus(), ProcessingStatus::pending);
    std::optional<ProcessingJob> again = jobs.nextPending(JobType::ocr);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->screenshotID, id);
    EXPECT_NE(again->id, first->id);
    jobs.cancel(*again);

    // Once made again, the next look finds nothing to do.
    QSignalSpy checked(&c->filedOriginals(), &FiledOriginalsCheck::checked);
    c->rescanNow();
    ASSERT_TRUE(test::spinUntil([&] { return checked.count() == 1; }));
    EXPECT_TRUE(checked[0][0].value<QList<QUuid>>().isEmpty());
    EXPECT_EQ(repo.find(id)->contentHash, wholeHash);
    coordinator.reset();
    handled.clear();
    importedIDs.clear();
  }
}

// A library folder that could not be written at start and can be again: the app that said
// "Imports paused" starts watching by itself, without a restart, and what arrived meanwhile is
// imported.
TEST_F(ImportCoordinatorTest, ALibraryWritableAgainStartsWatchingWithoutARestart) {
  auto readOnly = std::make_unique<ReadOnlyFolder>(temp.path("library"), [] {});
  if (!readOnly->usable())
    GTEST_SKIP() << "no read-only mount and permissions do not bind";
  ImportCoordinator::Options o = options();
  o.writeAccessPoll = 50ms;
  ImportCoordinator &c = start(std::move(o));
  ASSERT_FALSE(c.pausedReason().isEmpty());
  ASSERT_FALSE(c.isWatching());
  test::writePng(visible() + "/while read-only.png", 30);
  test::spinFor(300);
  EXPECT_TRUE(handled.isEmpty());

  readOnly.reset();
  ASSERT_TRUE(test::spinUntil([&] { return c.isWatching(); }, 10000));
  EXPECT_TRUE(c.pausedReason().isEmpty());
  EXPECT_EQ(c.status().monitoringStatusName(), QStringLiteral("active"));
  test::writePng(visible() + "/after.png", 31);
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 2; }));
}

// The user's pause switch that cannot be saved still applies, and the user is told it will not
// outlast this run; nothing is dropped without a word.
TEST_F(ImportCoordinatorTest, APauseSwitchThatCannotBeSavedSaysSo) {
  ImportCoordinator &c = start();
  QStringList told;
  c.onMessage = [&](const QString &text) { told << text; };
  {
    test::ReadOnlyStore refusing(*store);
    c.setPaused(true);
  }
  EXPECT_TRUE(c.isPaused());
  EXPECT_FALSE(c.isWatching());
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains("could not be saved")) << told[0].toStdString();
  EXPECT_FALSE(SettingsRepository(*store).load().capture.monitoringPaused);
  c.setPaused(false); // saved: nothing to say
  EXPECT_EQ(told.size(), 1);
}

// The look for originals whose writer went on after filing reads every filed item: never on the
// main connection, at start or at a rescan.
TEST_F(ImportCoordinatorTest, TheLookAtFiledOriginalsReadsNothingOnTheMainThread) {
  ScreenshotRepository repo(*store);
  for (int i = 0; i < 50; ++i)
    repo.importScreenshot(
        test::ScreenshotDraftBuilder()
            .named(QStringLiteral("filed %1.png").arg(i))
            .hash(QStringLiteral("%1").arg(i, 64, 10, QChar(u'0')))
            .importedFrom(visible() + QStringLiteral("/2026/01/filed %1.png").arg(i))
            .build());
  static QStringList statements;
  statements.clear();
  sqlite3_trace_v2(
      store->database().handle(), SQLITE_TRACE_STMT,
      [](unsigned, void *, void *statement, void *) {
        statements << QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        return 0;
      },
      nullptr);
  ImportCoordinator &c = start();
  QSignalSpy checked(&c.filedOriginals(), &FiledOriginalsCheck::checked);
  ASSERT_TRUE(test::spinUntil([&] { return checked.count() == 1; }));
  c.rescanNow();
  ASSERT_TRUE(test::spinUntil([&] { return checked.count() == 2; }));
  sqlite3_trace_v2(store->database().handle(), 0, nullptr, nullptr);
  EXPECT_TRUE(statements.filter("originalSourcePath, fileSize, contentHash").isEmpty())
      << statements.join("\n").toStdString();
}

// The pause switch and the folders the user chooses, asked while another program holds the
// store: the switch applies at once and the window goes on; each is stored once the store is
// let go, switches in the order flipped. A store busy to the end says so for each.
TEST_F(ImportCoordinatorTest, SwitchesAndFoldersWaitForABusyStore) {
  const QString chosen = temp.home() + "/Chosen Shots";
  const QString moved = temp.home() + "/Moved Shots";
  QDir().mkpath(chosen);
  const auto withChooser = [&] {
    auto o = options();
    o.chooseFolder = [moved](const ImportCoordinator::FolderRequest &) {
      return QtFuture::makeReadyFuture(std::optional<QString>(moved));
    };
    return o;
  };
  start(withChooser());
  QStringList told;
  coordinator->onMessage = [&](const QString &text) { told << text; };
  const auto waitsNot = [&] { return !coordinator->userWrites().waiting(); };

  struct Case {
    const char *name;
    std::function<std::pair<std::function<void()>, std::function<bool()>>()> make;
  };
  const std::vector<Case> cases = {
      {"the switch flipped three times",
       [&]() -> std::pair<std::function<void()>, std::function<bool()>> {
         return {[&] {
                   coordinator->setPaused(true);
                   coordinator->setPaused(false);
                   coordinator->setPaused(true);
                   EXPECT_TRUE(coordinator->isPaused());
                   EXPECT_FALSE(coordinator->isWatching());
                 },
                 [&] { return waitsNot() && settings().capture.monitoringPaused; }};
       }},
      {"watching resumed",
       [&]() -> std::pair<std::function<void()>, std::function<bool()>> {
         return {[&] {
                   coordinator->setPaused(false);
                   EXPECT_TRUE(coordinator->isWatching());
                 },
                 [&] { return waitsNot() && !settings().capture.monitoringPaused; }};
       }},
      {"a folder chosen",
       [&]() -> std::pair<std::function<void()>, std::function<bool()>> {
         return {[&] { coordinator->folderChoice().addWatchedFolder(chosen); },
                 [&] { return coordinator->watchedPaths().contains(chosen); }};
       }},
      {"a missing folder chosen where it went",
       [&]() -> std::pair<std::function<void()>, std::function<bool()>> {
         // Renamed while the app was closed.
         coordinator.reset();
         EXPECT_TRUE(QDir().rename(chosen, moved));
         start(withChooser());
         coordinator->onMessage = [&](const QString &text) { told << text; };
         EXPECT_EQ(coordinator->folderChoice().missingFolderPaths(), QStringList{chosen});
         return {[&] { coordinator->folderChoice().chooseMissingFolderAgain(0); },
                 [&] { return coordinator->watchedPaths().contains(moved); }};
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto [act, landed] = c.make();
    test::expectWaitsForTheStore(*store, act, landed);
  }
  EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
  EXPECT_EQ(folders().size(), 2); // the visible folder and the one chosen, now where it went

  UserWrites::Timing timing;
  timing.giveUpAfter = std::chrono::milliseconds(200);
  coordinator->userWrites().setTiming(timing);
  const QString another = temp.home() + "/Another";
  QDir().mkpath(another);
  {
    test::BusyStore busy(*store);
    coordinator->setPaused(true);
    coordinator->folderChoice().addWatchedFolder(another);
    ASSERT_TRUE(test::spinUntil(waitsNot, 10000));
  }
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].startsWith("Watching is paused until")) << told[0].toStdString();
  EXPECT_EQ(coordinator->status().lastEventText(), "Couldn't watch that folder");
  EXPECT_TRUE(coordinator->isPaused());
  EXPECT_FALSE(settings().capture.monitoringPaused);
  EXPECT_FALSE(coordinator->watchedPaths().contains(another));
}

// The start's look at filed originals reads every filed item and its file: it waits for the
// start-up work it is given (the app's, behind the first frame) rather than share its cores.
TEST_F(ImportCoordinatorTest, TheStartsLookAtFiledOriginalsWaitsForTheStartUpWork) {
  QPromise<void> startupWork;
  startupWork.start();
  ImportCoordinator::Options o = options();
  o.filedOriginalsAfter = startupWork.future();
  ImportCoordinator &c = start(std::move(o));
  QSignalSpy checked(&c.filedOriginals(), &FiledOriginalsCheck::checked);
  test::spinFor(300);
  EXPECT_EQ(checked.count(), 0);
  startupWork.finish();
  ASSERT_TRUE(test::spinUntil([&] { return checked.count() == 1; }));
}
