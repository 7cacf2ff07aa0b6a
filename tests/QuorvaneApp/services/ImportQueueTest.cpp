// The candidates' road: the stored queue, the scan markers, failures and their retries.

#include "BusyStore.h"
#include "ImportCoordinatorFixture.h"

#include "LibraryKit/FileHasher.h"
#include "QuorvaneApp/shared/WatchStatusModel.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;
using Kind = ImportPipeline::Outcome::Kind;

namespace {
class ImportQueueTest : public ImportCoordinatorFixture {};
} // namespace

TEST_F(ImportQueueTest, DroppedFilesAreImportedAndCounted) {
  ImportCoordinator &c = start();
  const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-5);
  test::writePng(visible() + "/first.png", 1);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].second.kind, Kind::imported);
  EXPECT_EQ(c.status().sessionImportCount(), 1);
  EXPECT_EQ(c.status().lastEventDescription(), QStringLiteral("Imported first.png"));
  ASSERT_EQ(importedIDs.size(), 1);
  const auto item = ScreenshotRepository(*store).find(importedIDs[0]);
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->sourceAppName, QStringLiteral("Editor"));
  EXPECT_EQ(item->sourceBundleID, QStringLiteral("org.example.Editor"));
  // The marker follows the folder's listings, a moment behind.
  const QDateTime markerFloor = before.addMSecs(-ImportCoordinator::markerSlack.count());
  EXPECT_TRUE(test::spinUntil([&] { return *folders()[0].lastScanDate >= markerFloor; }));

  // The same picture under another name, in the screenshot folder: a duplicate.
  frontmost->app.reset();
  test::writePng(shots() + "/Screenshot second.png", 1);
  ASSERT_TRUE(waitHandled(2));
  EXPECT_EQ(handled[1].second.kind, Kind::duplicate);
  EXPECT_EQ(c.status().sessionDuplicateCount(), 1);
  EXPECT_EQ(c.status().sessionImportCount(), 1);
  EXPECT_EQ(c.status().lastEventDescription(),
            QStringLiteral("Skipped duplicate Screenshot second.png"));
  EXPECT_TRUE(test::spinUntil([&] {
    return QSettings().value(PreferenceKeys::screenshotDirectoryLastScan).toDateTime() >=
           markerFloor;
  }));

  // Not a screenshot by name or content: the screenshot folder ignores it.
  test::writePng(shots() + "/holiday.png", 3);
  test::spinFor(300); // long enough for a screenshot to be handled; this one may not be
  EXPECT_EQ(handled.size(), 2);
}

// Files that arrive while another program holds the store neither hold the window nor get
// lost: the queue and the items wait for the store and are written, in order, once it lets go.
TEST_F(ImportQueueTest, FilesFoundWhileTheStoreIsBusyAreImportedOnceItIsLetGo) {
  start();
  {
    test::BusyStore busy(*store);
    test::LoopTicks loop;
    test::writePng(visible() + "/busy one.png", 41);
    test::spinFor(20);
    test::writePng(visible() + "/busy two.png", 42);
    test::spinFor(800);
    EXPECT_TRUE(loop.turned(10));
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_TRUE(alive().isEmpty());
  }
  ASSERT_TRUE(waitHandled(2));
  EXPECT_EQ(handled[0].first, "busy one.png");
  EXPECT_EQ(handled[0].second.kind, Kind::imported);
  EXPECT_EQ(handled[1].first, "busy two.png");
  EXPECT_EQ(handled[1].second.kind, Kind::imported);
  EXPECT_EQ(namesOf(*store, importedIDs), QStringList({"busy one.png", "busy two.png"}));
  EXPECT_TRUE(test::spinUntil([&] { return storedQueue().isEmpty(); }));
}

TEST_F(ImportQueueTest, UnreadableFileIsSkippedWithoutCountingAndFailuresAreReported) {
  ImportCoordinator &c = start();
  QFile junk(visible() + "/.junk");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("definitely not a picture");
  junk.close();
  ASSERT_TRUE(QFile::rename(visible() + "/.junk", visible() + "/broken.png"));
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].second.kind, Kind::skipped);
  EXPECT_EQ(c.status().sessionImportCount(), 0);
  EXPECT_EQ(c.status().lastEventDescription(), std::nullopt);

  stability = [](const QString &) { return ImportPipeline::Stability::timedOut; };
  test::writePng(visible() + "/slow.png", 2);
  ASSERT_TRUE(waitHandled(2));
  EXPECT_EQ(handled[1].second.kind, Kind::failed);
  EXPECT_EQ(c.status().lastEventDescription(),
            QStringLiteral("Import problem: The file never finished being written."));
}

TEST_F(ImportQueueTest, FailedFileIsRetriedAtTheNextRescan) {
  ImportCoordinator &c = start();
  stability = [](const QString &) { return ImportPipeline::Stability::timedOut; };
  test::writePng(visible() + "/late.png", 4);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].second.kind, Kind::failed);

  stability = [](const QString &) { return ImportPipeline::Stability::stable; };
  c.rescanNow();
  ASSERT_TRUE(waitHandled(2));
  EXPECT_EQ(handled[1].first, "late.png");
  EXPECT_EQ(handled[1].second.kind, Kind::imported);
}

TEST_F(ImportQueueTest, ScanMarkerNeverPassesAFailedFileAcrossARestart) {
  start();
  stability = [](const QString &path) {
    return path.endsWith("a.png") ? ImportPipeline::Stability::timedOut
                                  : ImportPipeline::Stability::stable;
  };
  test::writePng(visible() + "/a.png", 5);
  ASSERT_TRUE(waitHandled(1));
  test::spinFor(20); // b.png arrives measurably later than a.png
  test::writePng(visible() + "/b.png", 6);
  ASSERT_TRUE(waitHandled(2));
  EXPECT_EQ(handled[0].second.kind, Kind::failed);
  EXPECT_EQ(handled[1].first, "b.png");
  EXPECT_EQ(handled[1].second.kind, Kind::imported);
  // Kept in the store's queue, which the marker may pass.
  EXPECT_TRUE(test::spinUntil([&] {
    return storedQueue().contains("a.png") && !storedQueue().contains("b.png");
  })) << storedQueue().join(", ").toStdString();

  // Next launch: the failed file is offered again and imported.
  stability = [](const QString &) { return ImportPipeline::Stability::stable; };
  restart();
  ASSERT_TRUE(test::spinUntil([&] {
    return std::any_of(handled.cbegin(), handled.cend(), [](const auto &h) {
      return h.first == "a.png" && h.second.kind == Kind::imported;
    });
  }));
  EXPECT_TRUE(test::spinUntil([&] { return alive().size() == 2 && answered(); }));
  EXPECT_TRUE(test::spinUntil([&] { return storedQueue().isEmpty(); }));

  // Everything handled: the marker moves past all of it and the launch after offers nothing
  // (as long a wait as an offered file would take to be handled).
  restart();
  coordinator->rescanNow();
  test::spinFor(300);
  EXPECT_TRUE(handled.isEmpty());
}

// A file that keeps failing while it does not change is given up (one log line) but stays listed
// as not imported, by name; a change brings it back, and so does the next start.
TEST_F(ImportQueueTest, AFileThatKeepsFailingUnchangedIsGivenUpButStaysListed) {
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg && text.startsWith("Giving up on stuck.png"))
          warnings.append(text);
      });
  auto o = options();
  o.retryTiming = shortRetries();
  o.retryTiming.backOff = {std::chrono::milliseconds(50)};
  o.retryTiming.limit = 2;
  ImportCoordinator &c = start(std::move(o));
  stability = [](const QString &path) {
    return path.endsWith("stuck.png") ? ImportPipeline::Stability::timedOut
                                      : ImportPipeline::Stability::stable;
  };
  test::writePng(visible() + "/stuck.png", 8);
  auto attempts = [&] {
    return std::count_if(handled.cbegin(), handled.cend(),
                         [](const auto &h) { return h.first == "stuck.png"; });
  };
  // The first attempt and two retries, then nothing more.
  ASSERT_TRUE(test::spinUntil([&] { return attempts() == 3; }));
  test::spinFor(400); // several retry intervals: no fourth attempt may come
  EXPECT_EQ(attempts(), 3);
  qInstallMessageHandler(previous);
  EXPECT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
  EXPECT_EQ(c.failedImportCount(), 1);
  EXPECT_EQ(c.notImportedNames(), QStringList{"stuck.png"});
  WatchStatusModel row(&c);
  EXPECT_EQ(row.failedCount(), "1 not imported");
  EXPECT_TRUE(row.notImportedHelp().contains(
      QString::fromUtf8("\nstuck.png \u2014 The file never finished being written.\n")))
      << row.notImportedHelp().toStdString();

  // The user's retry.
  stability = [](const QString &) { return ImportPipeline::Stability::stable; };
  row.retryNotImported();
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 1 && answered(); }));
  EXPECT_EQ(c.failedImportCount(), 0);
  EXPECT_TRUE(test::spinUntil([&] { return storedQueue().isEmpty(); }));
}

// Given up in one session, offered again at the next start.
TEST_F(ImportQueueTest, AGivenUpFileIsOfferedAgainAtTheNextStart) {
  auto o = options();
  o.retryTiming = shortRetries();
  o.retryTiming.limit = 0;
  start(std::move(o));
  stability = [](const QString &) { return ImportPipeline::Stability::timedOut; };
  test::writePng(visible() + "/stuck.png", 8);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_TRUE(test::spinUntil([&] { return storedQueue().contains("stuck.png"); }));
  test::spinFor(400); // past the first retry's time: none may come
  EXPECT_EQ(handled.size(), 1);

  stability = [](const QString &) { return ImportPipeline::Stability::stable; };
  restart();
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 1 && answered(); }));
  EXPECT_EQ(coordinator->failedImportCount(), 0);
}

TEST_F(ImportQueueTest, ScreenshotFolderMarkerSurvivesARestart) {
  start();
  stability = [](const QString &) { return ImportPipeline::Stability::timedOut; };
  test::writePng(shots() + "/Screenshot pending.png", 7);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_TRUE(test::spinUntil([&] { return storedQueue().contains("Screenshot pending.png"); }));

  stability = [](const QString &) { return ImportPipeline::Stability::stable; };
  restart();
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].second.kind, Kind::imported);
}

// A burst of screenshots moved in at once is handled side by side: each file exactly once, and
// the items made in the order the files were found even when later files are ready first.
TEST_F(ImportQueueTest, ABurstIsImportedOnceEachInTheOrderFound) {
  constexpr int kFiles = ImportCoordinator::maxCandidatesInFlight + 16;
  const QString staging = temp.path("staging");
  QDir().mkpath(staging);
  QStringList names;
  for (int i = 0; i < kFiles; ++i) {
    names << QStringLiteral("Screenshot %1.png").arg(i, 3, 10, QLatin1Char('0'));
    test::writePng(staging + "/" + names.last(), 400 + i);
  }
  // Later files are stable sooner.
  waitMs = [&](const QString &path) {
    return 5 * (kFiles - int(names.indexOf(QFileInfo(path).fileName())));
  };
  ImportCoordinator &c = start();
  for (const QString &name : std::as_const(names))
    ASSERT_TRUE(QFile::rename(staging + "/" + name, visible() + "/" + name));
  // Eighty real imports: under the sanitizers on a busy machine that alone takes about 40 s.
  ASSERT_TRUE(waitHandled(kFiles, 240000)) << handled.size() << " of " << kFiles << " handled";
  c.rescanNow();
  test::spinFor(300); // a rescan that offered a file again would do so within this

  EXPECT_EQ(handled.size(), kFiles);
  EXPECT_EQ(c.status().sessionImportCount(), kFiles);
  EXPECT_EQ(namesOf(*store, importedIDs), names);
  EXPECT_EQ(alive().size(), kFiles);
}

// A file counts as being imported from when it is complete to its answer, so a burst holds
// back the reading of text and a file still being written does not; the end is said once.
TEST_F(ImportQueueTest, ABurstIsImportingFromItsFirstCompleteFileToItsLastAnswer) {
  constexpr int kFiles = 5;
  const QString staging = temp.path("staging");
  QDir().mkpath(staging);
  QStringList names;
  for (int i = 0; i < kFiles; ++i) {
    names << QStringLiteral("Shot %1.png").arg(i);
    test::writePng(staging + "/" + names.last(), 100 + i);
  }
  // Each file's wait ends when the test says.
  QList<std::shared_ptr<QPromise<ImportPipeline::Stability>>> waits;
  ImportCoordinator::Options o = options();
  o.stableWait = [&](const QString &, std::chrono::milliseconds, double,
                     std::chrono::milliseconds) {
    auto promise = std::make_shared<QPromise<ImportPipeline::Stability>>();
    promise->start();
    waits.append(promise);
    return promise->future();
  };
  ImportCoordinator &c = start(std::move(o));
  int settled = 0;
  QObject::connect(&c, &ImportCoordinator::importsSettled, &c, [&] { ++settled; });
  const auto complete = [&](int index) {
    waits[index]->addResult(ImportPipeline::Stability::stable);
    waits[index]->finish();
    test::spinFor(20); // its continuation runs: nothing may be handled yet
  };

  for (const QString &name : std::as_const(names))
    ASSERT_TRUE(QFile::rename(staging + "/" + name, visible() + "/" + name));
  ASSERT_TRUE(test::spinUntil([&] { return waits.size() == kFiles; }, 30000));
  test::spinFor(50);             // no file is complete yet, so none may count as importing
  EXPECT_FALSE(c.isImporting()); // all of them still being written
  // The last found is complete first; its item waits for the ones before it.
  for (int i = kFiles - 1; i > 0; --i) {
    complete(i);
    EXPECT_TRUE(c.isImporting()) << i;
  }
  EXPECT_TRUE(handled.isEmpty());
  EXPECT_EQ(settled, 0);
  complete(0);
  ASSERT_TRUE(waitHandled(kFiles));
  EXPECT_TRUE(test::spinUntil([&] { return settled == 1 && !c.isImporting(); }));
  EXPECT_EQ(c.status().sessionImportCount(), kFiles);
  test::spinFor(50); // settled once, not again
  EXPECT_EQ(settled, 1);
}

// A tool that writes its PNG in place, under its final name, at 64 KB/s: the import of the
// half-written file fails, the file's further changes bring it back once the writing has ended,
// and it is imported once, whole.
TEST_F(ImportQueueTest, FileWrittenInPlaceIsImportedOnceAfterTheWritingEnds) {
  auto o = options();
  o.stableWait = nullptr; // the real wait for a finished file, on short timing
  o.stabilityTiming = ImportPipeline::StabilityTiming{std::chrono::milliseconds(50), 0.1,
                                                      std::chrono::milliseconds(3000)};
  o.retryTiming = shortRetries();
  ImportCoordinator &c = start(std::move(o));

  const QByteArray png = noisePng(7);
  const QString path = visible() + "/in-place.png";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  qsizetype written = 0;
  QTimer writer;
  QObject::connect(&writer, &QTimer::timeout, [&] {
    const qsizetype chunk = std::min<qsizetype>(16 * 1024, png.size() - written);
    file.write(png.constData() + written, chunk);
    file.flush();
    written += chunk;
    if (written == png.size()) {
      file.close();
      writer.stop();
    }
  });
  writer.start(250);

  ASSERT_TRUE(test::spinUntil([&] {
    return std::any_of(handled.cbegin(), handled.cend(),
                       [](const auto &h) { return h.second.kind == Kind::imported; });
  }));
  EXPECT_EQ(written, png.size());
  // No second import may follow: the file's last changes would bring it back after the
  // settling time of the retries (1 s).
  test::spinFor(1500);
  const auto imports = std::count_if(handled.cbegin(), handled.cend(), [](const auto &h) {
    return h.second.kind == Kind::imported || h.second.kind == Kind::duplicate;
  });
  EXPECT_EQ(imports, 1);
  ASSERT_EQ(alive().size(), 1);
  EXPECT_EQ(alive().first().contentHash, FileHasher::sha256(png));
  EXPECT_EQ(c.failedImportCount(), 0);
}

// The library's disk fills up: the import fails, its reason is logged once however often it is
// tried, the status row counts the file, and once space is freed it is imported without a
// restart. A small tmpfs where the test may mount one; else the library's originals folder is
// blocked by a plain file, which fails the copy the same way.
TEST_F(ImportQueueTest, ImportThatFailedOnAFullDiskIsRetriedOnceSpaceIsFree) {
  const QString library = temp.path("library");
  ASSERT_TRUE(QDir().mkpath(library));
  const bool mounted =
      ::mount("tmpfs", QFile::encodeName(library).constData(), "tmpfs", 0, "size=256k") == 0;
  struct Unmount {
    QString path;
    bool active;
    ~Unmount() {
      if (active)
        ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
  } unmount{library, mounted};
  const QString filler = library + (mounted ? "/filler" : "/Originals");
  {
    QFile file(filler);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray block(16 * 1024, 'x');
    while (mounted && file.write(block) == block.size() && file.flush()) {
    }
  }

  auto o = options();
  o.retryTiming = shortRetries();
  ImportCoordinator &c = start(std::move(o));
  LogCount failures(QStringLiteral("Import failed full.png"));

  const QString incoming = visible() + "/.full.png";
  {
    QFile file(incoming);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(noisePng(11));
  }
  ASSERT_TRUE(QFile::rename(incoming, visible() + "/full.png"));
  ASSERT_TRUE(test::spinUntil([&] {
    return std::count_if(handled.cbegin(), handled.cend(),
                         [](const auto &h) { return h.second.kind == Kind::failed; }) >= 2;
  }));
  EXPECT_EQ(c.failedImportCount(), 1);
  EXPECT_EQ(failures.value(), 1);
  EXPECT_TRUE(alive().isEmpty());

  ASSERT_TRUE(QFile::remove(filler));
  ASSERT_TRUE(test::spinUntil(
      [&] { return !handled.isEmpty() && handled.last().second.kind == Kind::imported; }));
  EXPECT_EQ(handled.last().first, "full.png");
  EXPECT_EQ(alive().size(), 1);
  EXPECT_EQ(c.failedImportCount(), 0);
  EXPECT_EQ(failures.value(), 1);
}

// A recording saved at Stop under its final name keeps its start as birth time, while another
// capture imported meanwhile moved the marker past that; the session ends before the recording
// was even listed. The next start imports it: the marker is compared with its arrival.
TEST_F(ImportQueueTest, CaptureSavedJustBeforeTheEndWithAnOldBirthTimeIsImportedAtStart) {
  start();
  test::writePng(visible() + "/.recording-in-progress.png", 70); // hidden while it records
  test::spinFor(30); // the recording's birth time is before the other capture's
  const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-5);
  test::writePng(visible() + "/during.png", 71);
  ASSERT_TRUE(waitHandled(1));
  // The marker is written past the other capture's listing.
  const QDateTime markerFloor = before.addMSecs(-ImportCoordinator::markerSlack.count());
  ASSERT_TRUE(test::spinUntil(
      [&] { return storedQueue().isEmpty() && folders()[0].lastScanDate >= markerFloor; }));
  ASSERT_TRUE(
      QFile::rename(visible() + "/.recording-in-progress.png", visible() + "/recording.png"));
  coordinator.reset(); // before the watcher's report reaches it
  handled.clear();
  start();
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 2 && answered(); }));
  EXPECT_EQ(handled.size(), 1);
  EXPECT_EQ(handled[0].first, "recording.png");
}

// A tool that names by the minute saves a second capture under the first one's name after the
// first was filed away: both are imported.
TEST_F(ImportQueueTest, SecondCaptureUnderAReusedNameIsImported) {
  auto o = options();
  start(std::move(o));
  SettingsData s = settings();
  s.capture.originalFileBehavior = OriginalFileBehavior::fileIntoQuorvaneFolder;
  SettingsRepository(*store).save(s);
  const QString name = "2026-12-14_17-27.png";
  test::writePng(visible() + "/" + name, 72);
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 1 && answered(); }));
  ASSERT_TRUE(test::spinUntil([&] { return !QFileInfo::exists(visible() + "/" + name); }));
  test::writePng(visible() + "/" + name, 73);
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 2 && answered(); }));
  restart();
  coordinator->rescanNow();
  test::spinFor(300); // a file offered again would be imported within this
  EXPECT_EQ(alive().size(), 2);
}

// A PNG written in place a piece at a time, closed after each, with pauses longer than the quiet
// time: a half is never taken for finished (its chunks end before IEND), an attempt that runs out
// of time says it waits for the rest, none of those counts against the retry limit, since the
// file changed, and it is imported within a few seconds of its last write.
TEST_F(ImportQueueTest, FileWrittenSlowlyInPlaceIsImportedAfterItsLastWrite) {
  auto o = options();
  o.stableWait = nullptr;
  o.stabilityTiming = ImportPipeline::StabilityTiming{std::chrono::milliseconds(30), 0.05,
                                                      std::chrono::milliseconds(3000)};
  o.retryTiming = shortRetries();
  o.retryTiming.settle = std::chrono::milliseconds(120);
  o.retryTiming.limit = 1;
  ImportCoordinator &c = start(std::move(o));

  const QByteArray png = noisePng(9);
  const QString path = visible() + "/slow.png";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  constexpr int pieces = 12;
  const qsizetype piece = png.size() / pieces + 1;
  qsizetype written = 0;
  QElapsedTimer lastWrite;
  QTimer writer;
  QObject::connect(&writer, &QTimer::timeout, [&] {
    const qsizetype chunk = std::min<qsizetype>(piece, png.size() - written);
    if (!file.open(QIODevice::Append))
      return;
    file.write(png.constData() + written, chunk);
    file.close();
    written += chunk;
    lastWrite.start();
    if (written == png.size())
      writer.stop();
  });
  writer.start(400);

  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 1 && answered(); }, 20000))
      << handled.size() << " attempts";
  EXPECT_EQ(written, png.size());
  // Every retry step is under 1.2 s here: far longer means the last write was missed, not that
  // the machine is busy (8 s were seen under load).
  EXPECT_LT(lastWrite.elapsed(), 15000);
  // Half written, it was never taken for finished: every attempt before the last waited for the
  // rest and said so.
  for (qsizetype i = 0; i + 1 < handled.size(); ++i) {
    const ImportReason::Kind why = handled[i].second.reason.kind;
    EXPECT_TRUE(why == ImportReason::Kind::cutShort || why == ImportReason::Kind::neverFinished ||
                why == ImportReason::Kind::empty)
        << handled[i].second.reason.logText().toStdString();
  }
  EXPECT_EQ(alive().first().contentHash, FileHasher::sha256(png));
  EXPECT_EQ(c.failedImportCount(), 0);
}

// The disk stays full past the retry limit: the file is given up, listed by name, and once space
// is freed it is imported without a restart.
TEST_F(ImportQueueTest, FileGivenUpOnAFullDiskIsImportedWhenSpaceReturns) {
  const QString library = temp.path("library");
  ASSERT_TRUE(QDir().mkpath(library));
  if (::mount("tmpfs", QFile::encodeName(library).constData(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "needs a small tmpfs";
  struct Unmount {
    QString path;
    ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
  } unmount{library};
  const QString filler = library + "/filler";
  {
    QFile file(filler);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray block(16 * 1024, 'x');
    while (file.write(block) == block.size() && file.flush()) {
    }
  }
  auto o = options();
  o.retryTiming = shortRetries();
  o.retryTiming.backOff = {std::chrono::milliseconds(50)};
  o.retryTiming.limit = 1;
  o.retryTiming.spacePoll = std::chrono::milliseconds(100);
  ImportCoordinator &c = start(std::move(o));
  test::writePng(visible() + "/full.png", 74, 900, 700);
  ASSERT_TRUE(test::spinUntil([&] {
    return std::count_if(handled.cbegin(), handled.cend(),
                         [](const auto &h) { return h.second.kind == Kind::failed; }) >= 2;
  }));
  test::spinFor(500); // several retry intervals: no third attempt may come
  const qsizetype attempts = handled.size();
  EXPECT_EQ(attempts, 2); // given up after the limit
  EXPECT_EQ(c.notImportedNames(), QStringList{"full.png"});

  ASSERT_TRUE(QFile::remove(filler));
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 1 && answered(); }));
  EXPECT_EQ(c.failedImportCount(), 0);
}

// Files that are never imported say which and why: a name that is not valid UTF-8 is logged
// once and listed, shown with replacement characters, with its reason, until it is renamed (then
// it is imported). Names the folder would not take anyway are not listed. A name ending in a
// space and scrot's default name in a screenshot folder are imported like any other.
TEST_F(ImportQueueTest, FilesNeverImportedAreListedWithTheirReason) {
  LogCount lines(QStringLiteral("is not valid UTF-8"));
  ImportCoordinator &c = start();
  const auto place = [](const QString &folder, const QByteArray &raw, int seed) {
    test::writePng(folder + "/.incoming.png", seed);
    ASSERT_EQ(::rename(QFile::encodeName(folder + "/.incoming.png").constData(),
                       (QFile::encodeName(folder) + '/' + raw).constData()),
              0);
  };
  place(visible(), "bad\xff\xfe name.png", 75);
  place(visible(), "caf\xe9 two.png", 76);
  place(visible(), "notes\xe9.txt", 77); // not a type that is imported
  place(shots(), "holiday\xe9.png", 78); // not a screenshot, in a folder of screenshots
  test::writePng(visible() + "/trailing space.png ", 79);
  test::writePng(shots() + "/2026-12-16-014221_1600x1000_scrot.png", 80);
  ASSERT_TRUE(test::spinUntil(
      [&] { return alive().size() == 2 && c.failedImportCount() == 2 && answered(); }));
  QStringList imported = namesOf(*store, importedIDs);
  imported.sort();
  EXPECT_EQ(imported,
            QStringList({"2026-12-16-014221_1600x1000_scrot.png", "trailing space.png "}));

  const QString bad = QString::fromUtf8("bad\uFFFD\uFFFD name.png");
  const QString cafe = QString::fromUtf8("caf\uFFFD two.png");
  const QList<NotImportedFile> expected{{bad, {ImportReason::Kind::nameNotText}},
                                        {cafe, {ImportReason::Kind::nameNotText}}};
  EXPECT_EQ(c.notImported(), expected);
  WatchStatusModel row(&c);
  EXPECT_EQ(row.failedCount(), "2 not imported");
  EXPECT_EQ(row.notImportedHelp(),
            QString::fromUtf8("Not imported:\n"
                              "bad\uFFFD\uFFFD name.png \u2014 The name is not valid text: rename "
                              "the file.\n"
                              "caf\uFFFD two.png \u2014 The name is not valid text: rename the "
                              "file.\n"
                              "Click to try again."));
  EXPECT_EQ(lines.value(), 2);

  // A retry lists the folders again: the same two, logged no more.
  row.retryNotImported();
  test::writePng(visible() + "/after retry.png", 81);
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 3 && answered(); }));
  EXPECT_EQ(c.notImported(), expected);
  EXPECT_EQ(lines.value(), 2);

  // Renamed, the file is imported and no longer listed.
  ASSERT_EQ(::rename((QFile::encodeName(visible()) + "/bad\xff\xfe name.png").constData(),
                     QFile::encodeName(visible() + "/bad name.png").constData()),
            0);
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 4 && answered(); }));
  ASSERT_TRUE(test::spinUntil([&] { return c.failedImportCount() == 1; }));
  EXPECT_EQ(c.notImportedNames(), QStringList{cafe});
}

// What the visible folder holds and cannot take is named in the status row with its true reason
// and logged once: a pipe and a link that loops under a picture's name, a picture saved under a
// name of emoji alone, without an extension. A folder is not named.
TEST_F(ImportQueueTest, FilesTheFolderCannotTakeAreNamedWithTheirTrueReason) {
  LogCount lines(QStringLiteral("Can't import"));
  ImportCoordinator &c = start();
  const QByteArray folder = QFile::encodeName(visible()) + '/';
  ASSERT_EQ(::mkfifo((folder + "pipe.png").constData(), 0644), 0);
  ASSERT_EQ(::symlink("loop.png", (folder + "loop.png").constData()), 0);
  const QString emoji = QString::fromUtf8("\U0001F4F8\U0001F389");
  test::writePng(visible() + "/.incoming", 90);
  ASSERT_TRUE(QFile::rename(visible() + "/.incoming", visible() + "/" + emoji));
  ASSERT_TRUE(QDir().mkpath(visible() + "/2026"));
  test::writePng(visible() + "/marker.png", 91);
  ASSERT_TRUE(test::spinUntil(
      [&] { return alive().size() == 1 && c.failedImportCount() == 3 && answered(); }));
  using K = ImportReason::Kind;
  const QList<NotImportedFile> expected{
      {"loop.png", {K::brokenLink}}, {"pipe.png", {K::notAFile}}, {emoji, {K::noExtension}}};
  EXPECT_EQ(c.notImported(), expected);
  EXPECT_EQ(lines.value(), 3);
  WatchStatusModel row(&c);
  EXPECT_EQ(row.notImportedHelp(),
            "Not imported:\n"
            "loop.png \u2014 It is a link that leads nowhere or round in a loop.\n"
            "pipe.png \u2014 It is not a file that can hold a picture (a pipe, a socket or a "
            "device).\n" +
                emoji +
                " \u2014 The name has no extension such as .png: add one to import the file.\n"
                "Click to try again.");

  // Given an extension, the picture is imported and no longer named.
  ASSERT_TRUE(QFile::rename(visible() + "/" + emoji, visible() + "/" + emoji + ".png"));
  ASSERT_TRUE(test::spinUntil(
      [&] { return alive().size() == 2 && c.failedImportCount() == 2 && answered(); }));
}

// At a start that owes the store's whole-file check (another program changed the file), the
// queue and its scan markers are written once the verdict is in: a write before it would run
// the check on the window's thread.
TEST_F(ImportQueueTest, TheQueueWaitsForTheStoresFileCheckWithoutHoldingTheWindow) {
  start();
  test::writePng(visible() + "/before.png", 7);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_TRUE(test::spinUntil([&] { return folders()[0].lastScanDate.has_value(); }));
  const QDateTime firstMarker = *folders()[0].lastScanDate;
  coordinator.reset();
  const QString path = store->storePath();
  store.reset();
  ASSERT_TRUE(QFile::copy(path, path + ".copy"));
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::rename(path + ".copy", path));
  store = std::make_unique<PersistenceStack>(false, path, nullptr,
                                             PersistenceStack::FileCheck::Deferred);
  ASSERT_TRUE(store->fileCheckPending());

  test::spinFor(20);
  handled.clear();
  start();
  test::spinFor(1500);
  EXPECT_TRUE(store->fileCheckPending()) << "a write waited for the check";
  EXPECT_EQ(*folders()[0].lastScanDate, firstMarker);

  // Then the start's listing is written as usual, its marker never behind the stored one.
  store->startFileCheck();
  EXPECT_TRUE(test::spinUntil([&] { return !store->fileCheckPending(); }));
  test::writePng(visible() + "/after.png", 8);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].second.kind, Kind::imported);
  EXPECT_TRUE(test::spinUntil([&] { return *folders()[0].lastScanDate > firstMarker; }));
}
