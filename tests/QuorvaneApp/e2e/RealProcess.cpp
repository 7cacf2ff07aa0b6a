// The real quorvane program, started headless with a private HOME and XDG folders and no AI key:
// screenshots are written into the folders it watches the way screenshot tools write them, the
// program is quit the way a desktop session does (SIGTERM) and started again, and everything
// is checked from the outside, in the files and databases it leaves on disk.

#include "HeicImage.h"
#include "OutsideChecks.h"
#include "RealProcessFixture.h"

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "TempHome.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <sys/prctl.h>
#include <sys/stat.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

struct Shot {
  QString name;
  QString word; // only this screenshot carries it
  WriteStyle style;
  QByteArray bytes;
};

TEST_F(RealProcess, ScreenshotsReachLibraryTextIndexMarkdownAndVisibleFolder) {
  prepareUser(true);
  if (HasFatalFailure())
    return;
  launch();
  if (HasFatalFailure())
    return;

  QList<Shot> shots = {
      {"Screenshot from 2026-12-14 09-00-01.png", "quillfeather", WriteStyle::hiddenRename, {}},
      {"Screenshot from 2026-12-14 09-00-02.png", "marigolds", WriteStyle::chunked, {}},
      {"Screenshot from 2026-12-14 09-00-03.png", "lanternfish", WriteStyle::copiedIn, {}},
  };
  QStringList hashes;
  for (Shot &shot : shots) {
    shot.bytes = screenshotPng({"Release notes for " + shot.word, "Status: ready to ship"});
    hashes << sha256(shot.bytes);
    write(pictures() + "/" + shot.name, shot.bytes, shot.style);
    if (HasFatalFailure())
      return;
  }
  ASSERT_TRUE(waitUntil([&] { return storeHolds(hashes); }, 60000)) << "not all imported";
  // Markdown comes after the text; with it the item is through.
  const bool through = waitUntil(
      [&] {
        OutsideView db(storePath());
        return ocrDrained() &&
               db.value("SELECT count(*) FROM ScreenshotItem WHERE markdownText <> ''") == "3";
      },
      120000);
  ASSERT_TRUE(through) << ocrState() << "; " << dumpThreads();

  // The same bytes again under another name: a duplicate.
  const QString again = "Screenshot from 2026-12-14 09-00-09.png";
  write(pictures() + "/" + again, shots[0].bytes, WriteStyle::copiedIn);
  ASSERT_TRUE(waitUntil([&] { return log().contains("Duplicate skipped: " + again); }, 30000));
  quit();
  if (HasFatalFailure())
    return;

  OutsideView db(storePath());
  ASSERT_TRUE(db.isOpen()) << db.error().toStdString();
  EXPECT_EQ(db.value("SELECT count(*) FROM ScreenshotItem"), "3") << "the duplicate was stored";
  const LibraryOnDisk library{libraryRoot(), pictures(), visible()};
  for (const Shot &shot : shots) {
    SCOPED_TRACE((shot.name + ", " + writeStyleName(shot.style)).toStdString());
    expectImported(library, shot.name, shot.word, shot.bytes);
  }
  std::fprintf(stderr, "[ figures  ] start %lld ms; quit %lld ms\n", startMs, quitMs);
}

// A kill in the middle of a settings write can leave the settings file's lock behind, empty: the
// next start writes its settings at once, and quits in the usual time (Qt alone would wait until
// the lock is 30 s old, holding the window and the quit meanwhile).
TEST_F(RealProcess, ASettingsLockLeftEmptyByAKillHoldsUpNoStartOrQuit) {
  prepareUser(false);
  if (HasFatalFailure())
    return;
  const QString conf = temp.configHome() + "/Quorvane/Quorvane.conf";
  ASSERT_TRUE(writeFile(conf + ".lock", QByteArray()));
  launch();
  if (HasFatalFailure())
    return;
  // Qt alone holds the start's first settings write, the window's layout, until the lock is
  // 30 s old: the folders are watched only after it.
  EXPECT_LT(startMs, 25000) << "the start waited for the settings file's lock";
  EXPECT_TRUE(waitUntil([&] { return readAll(conf).contains("windowLayout="); }, 20000))
      << readAll(conf).toStdString();
  quit();
  if (HasFatalFailure())
    return;
  EXPECT_FALSE(QFileInfo::exists(conf + ".lock"));
}

TEST_F(RealProcess, AWebmRecordingAndAHeicPictureBecomeItemsAndTheHeicTextIsSearchable) {
  prepareUser(false);
  if (HasFatalFailure())
    return;
  // A GNOME-style screencast (VP9 in WebM) and a HEIC picture of text, made here.
  const QString webmSource = elsewhere() + "/cast.webm";
  QImage frame(320, 240, QImage::Format_RGB32);
  frame.fill(QColor(0x30, 0x60, 0xC0));
  ASSERT_TRUE(frame.save(elsewhere() + "/frame.png"));
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-hide_banner",
                          "-loglevel",
                          "error",
                          "-nostdin",
                          "-y",
                          "-loop",
                          "1",
                          "-framerate",
                          "25",
                          "-i",
                          elsewhere() + "/frame.png",
                          "-t",
                          "2",
                          "-c:v",
                          "libvpx-vp9",
                          "-deadline",
                          "realtime",
                          "-pix_fmt",
                          "yuv420p",
                          "-f",
                          "webm",
                          webmSource});
  ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
      << ffmpeg.readAllStandardError().toStdString();
  const QByteArray webm = readAll(webmSource);
  const QString word = QStringLiteral("heronsbill");
  const QImage text = QImage::fromData(screenshotPng({"Boarding gate for " + word}));
  ASSERT_TRUE(writeHeic(elsewhere() + "/shot.heic", text)) << "no HEVC encoder in libheif";
  const QByteArray heic = readAll(elsewhere() + "/shot.heic");

  launch();
  if (HasFatalFailure())
    return;
  write(pictures() + "/Screencast from 2026-12-14 11-00-00.webm", webm, WriteStyle::copiedIn);
  write(pictures() + "/Screenshot from 2026-12-14 11-00-01.heic", heic, WriteStyle::copiedIn);
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(waitUntil(
      [&] {
        return storeHolds({sha256(webm), sha256(heic)}) && ocrDrained();
      },
      120000))
      << ocrState();
  quit();
  if (HasFatalFailure())
    return;

  OutsideView db(storePath());
  ASSERT_TRUE(db.isOpen()) << db.error().toStdString();
  const auto facts = [&](const QByteArray &bytes) {
    const QList<QStringList> rows =
        db.rows("SELECT fileType, width, height, ocrStatusRaw, thumbnailRelPath, id FROM "
                "ScreenshotItem WHERE contentHash = ?",
                {sha256(bytes)});
    return rows.value(0);
  };
  const QStringList cast = facts(webm);
  ASSERT_EQ(cast.size(), 6);
  EXPECT_EQ(cast.mid(0, 4), (QStringList{"webm", "320", "240", "skipped"}));
  EXPECT_FALSE(QImage(libraryRoot() + "/" + cast[4]).isNull()) << cast[4].toStdString();
  const QStringList picture = facts(heic);
  ASSERT_EQ(picture.size(), 6);
  EXPECT_EQ(picture.mid(0, 4), (QStringList{"heic", QString::number(text.width()),
                                            QString::number(text.height()), "done"}));
  EXPECT_FALSE(QImage(libraryRoot() + "/" + picture[4]).isNull()) << picture[4].toStdString();
  EXPECT_EQ(indexHits(indexPath(), word), QStringList{picture[5]});
}

TEST_F(RealProcess, RestartImportsWhatArrivedWhileClosedAndLosesNothing) {
  prepareUser(false);
  if (HasFatalFailure())
    return;
  // Already in the folder before the first start: older than the cut-off, never imported.
  const QString oldName = "Screenshot from 2026-12-13 08-00-00.png";
  const QByteArray old = screenshotPng({"Taken long ago: tortoises"});
  write(pictures() + "/" + oldName, old, WriteStyle::hiddenRename);
  QThread::msleep(50);

  launch();
  if (HasFatalFailure())
    return;
  const QByteArray before = screenshotPng({"Before the restart: pelicans"});
  write(pictures() + "/Screenshot from 2026-12-14 10-00-00.png", before, WriteStyle::hiddenRename);
  ASSERT_TRUE(waitUntil([&] { return storeHolds({sha256(before)}); }, 60000));
  // Quit at once, maybe in the middle of recognising its text.
  quit();
  if (HasFatalFailure())
    return;

  // While closed: a screenshot in the tool's folder, an image dropped into the visible one.
  QThread::msleep(50);
  const QString closedName = "Screenshot from 2026-12-14 10-05-00.png";
  const QByteArray whileClosed = screenshotPng({"Arrived while closed: walruses"});
  write(pictures() + "/" + closedName, whileClosed, WriteStyle::hiddenRename);
  const QByteArray dropped = screenshotPng({"Dropped in the folder: narwhals"});
  write(visible() + "/diagram.png", dropped, WriteStyle::copiedIn);
  if (HasFatalFailure())
    return;

  launch();
  if (HasFatalFailure())
    return;
  const QStringList hashes = {sha256(before), sha256(whileClosed), sha256(dropped)};
  ASSERT_TRUE(waitUntil([&] { return storeHolds(hashes); }, 60000)) << ocrState();
  ASSERT_TRUE(waitUntil([&] { return ocrDrained(); }, 120000))
      << ocrState() << "; " << dumpThreads();
  quit();
  if (HasFatalFailure())
    return;

  OutsideView db(storePath());
  ASSERT_TRUE(db.isOpen()) << db.error().toStdString();
  EXPECT_EQ(db.value("SELECT count(*) FROM ScreenshotItem"), "3");
  EXPECT_EQ(db.value("SELECT count(*) FROM ScreenshotItem WHERE ocrStatusRaw = 'done'"), "3");
  EXPECT_EQ(db.value("SELECT count(*) FROM ProcessingJob WHERE statusRaw <> 'done'"), "0")
      << ocrState();
  for (const auto &[bytes, word] : {std::pair{before, QStringLiteral("pelicans")},
                                    std::pair{whileClosed, QStringLiteral("walruses")},
                                    std::pair{dropped, QStringLiteral("narwhals")}}) {
    SCOPED_TRACE(word.toStdString());
    expectKeptAndSearchable({libraryRoot(), pictures(), visible()}, word, bytes);
    // Each original sits once in the visible folder, nowhere else in the watched folders.
    EXPECT_EQ(filesWithBytes(visible(), bytes).size(), 1);
    EXPECT_TRUE(filesWithBytes(pictures(), bytes).isEmpty());
  }
  // The old screenshot was left where it was.
  EXPECT_TRUE(indexHits(indexPath(), "tortoises").isEmpty());
  EXPECT_EQ(readAll(pictures() + "/" + oldName), old);
  std::fprintf(stderr, "[ figures  ] second start %lld ms; quit %lld ms\n", startMs, quitMs);
}

// A logout in the middle of a burst: what was still waiting is imported at the next start.
TEST_F(RealProcess, QuitInTheMiddleOfABurstLosesNothingAtRestart) {
  prepareUser(false);
  if (HasFatalFailure())
    return;
  launch();
  if (HasFatalFailure())
    return;
  constexpr int count = 16;
  constexpr int first = 3;
  QHash<QString, QString> wordByHash;
  auto importedCount = [&] {
    return OutsideView(storePath()).value("SELECT count(*) FROM ScreenshotItem").toInt();
  };
  // A few arrive and are imported; the rest come at once and the session ends right after, while
  // they are still being imported side by side.
  for (int i = 0; i < count; ++i) {
    const QString word = QStringLiteral("burst%1").arg(4000 + i * 13);
    const QByteArray bytes = screenshotPng({"Queued " + word}, 520);
    wordByHash.insert(sha256(bytes), word);
    write(pictures() + QStringLiteral("/Screenshot from 2026-12-14 12-00-%1.png")
                           .arg(i, 2, 10, QLatin1Char('0')),
          bytes, i % 2 ? WriteStyle::copiedIn : WriteStyle::hiddenRename);
    if (HasFatalFailure())
      return;
    if (i + 1 == first)
      ASSERT_TRUE(waitUntil([&] { return importedCount() >= first; }, 60000));
  }
  const QStringList hashes = wordByHash.keys();
  quit();
  if (HasFatalFailure())
    return;
  const int beforeRestart = importedCount();
  ASSERT_LT(beforeRestart, count) << "the burst was through before the quit; nothing to check";

  launch();
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(waitUntil([&] { return storeHolds(hashes); }, 120000))
      << importedCount() << " of " << count << " imported";
  ASSERT_TRUE(waitUntil([&] { return ocrDrained(); }, 120000))
      << ocrState() << "; " << dumpThreads();
  quit();
  if (HasFatalFailure())
    return;

  OutsideView db(storePath());
  EXPECT_EQ(db.value("SELECT count(*) FROM ScreenshotItem"), QString::number(count));
  EXPECT_EQ(db.value("SELECT count(*) FROM ScreenshotItem WHERE ocrStatusRaw = 'done'"),
            QString::number(count));
  for (const QString &hash : hashes) {
    const QString id = db.value("SELECT id FROM ScreenshotItem WHERE contentHash = ?", {hash});
    EXPECT_EQ(indexHits(indexPath(), wordByHash.value(hash)), QStringList{id})
        << wordByHash.value(hash).toStdString();
  }
  EXPECT_TRUE(QDir(pictures()).entryList(QDir::Files).isEmpty());
  std::fprintf(stderr, "[ figures  ] %d of %d imported before the quit\n", beforeRestart, count);
}

// A screenshot of a line of text with a faint grain, in the given format: large, since the grain
// does not compress, yet as quick to recognise as the text alone.
QByteArray textPicture(const char *format, const QString &word) {
  QImage image = QImage::fromData(screenshotPng({"Written with a pause: " + word}, 1200))
                     .convertToFormat(QImage::Format_RGB32);
  QRandomGenerator random(qHash(word));
  for (int y = 0; y < image.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int grain = int(random.bounded(9)) - 4;
      const auto shade = [grain](int value) { return std::clamp(value + grain, 0, 255); };
      line[x] = qRgb(shade(qRed(line[x])), shade(qGreen(line[x])), shade(qBlue(line[x])));
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, 100);
  return bytes;
}

// A screenshot tool that writes 8 KB every 50 ms keeps its file open and pauses for three
// seconds halfway: the file stands still all that time, and yet only the finished file may become
// the item, one item for each, its library copy and its filed original equal to what was written.
TEST_F(RealProcess, AJpegAndAPngWhoseWriterPausesHalfwayBecomeItemsOfTheFinishedFiles) {
  prepareUser(false);
  if (HasFatalFailure())
    return;
  launch();
  if (HasFatalFailure())
    return;
  struct Paused {
    QString name;
    QByteArray bytes;
  };
  const QList<Paused> files = {
      {"Screenshot from 2026-12-15 08-00-00.jpg", textPicture("JPG", "albatross")},
      {"Screenshot from 2026-12-15 08-00-01.png", textPicture("PNG", "puffins")},
  };
  QStringList hashes;
  for (const Paused &paused : files) {
    hashes << sha256(paused.bytes);
    QFile file(pictures() + "/" + paused.name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    constexpr qsizetype chunk = 8 * 1024;
    ASSERT_GT(paused.bytes.size(), 4 * chunk);
    bool paused3s = false;
    for (qsizetype at = 0; at < paused.bytes.size(); at += chunk) {
      ASSERT_TRUE(file.write(paused.bytes.mid(at, chunk)) > 0 && file.flush());
      if (!paused3s && at >= paused.bytes.size() / 2) {
        paused3s = true;
        pauseMs(3000);
      } else {
        pauseMs(50);
      }
    }
    file.close();
  }
  ASSERT_TRUE(waitUntil([&] { return storeHolds(hashes); }, 60000)) << "not imported whole";
  quit();
  if (HasFatalFailure())
    return;

  OutsideView db(storePath());
  ASSERT_TRUE(db.isOpen()) << db.error().toStdString();
  EXPECT_EQ(db.value("SELECT count(*) FROM ScreenshotItem"), "2") << "a cut file became an item";
  for (const Paused &paused : files) {
    SCOPED_TRACE(paused.name.toStdString());
    const QList<QStringList> rows =
        db.rows("SELECT managedRelPath, originalSourcePath, fileSize FROM ScreenshotItem WHERE "
                "contentHash = ?",
                {sha256(paused.bytes)});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(readAll(libraryRoot() + "/" + rows[0][0]), paused.bytes);
    EXPECT_EQ(readAll(rows[0][1]), paused.bytes);
    EXPECT_TRUE(rows[0][1].startsWith(visible() + "/")) << rows[0][1].toStdString();
    EXPECT_EQ(rows[0][2], QString::number(paused.bytes.size()));
  }
  EXPECT_FALSE(log().contains("Duplicate skipped"));
}

// A kill after the item was saved and before its original was filed leaves the file where it
// landed. Offered again at the next start, it is filed into its month folder and its item follows;
// it is not a duplicate of itself.
TEST_F(RealProcess, AnOriginalLeftUnfiledByAKillIsFiledAtTheNextStart) {
  prepareUser(false);
  if (HasFatalFailure())
    return;
  launch();
  if (HasFatalFailure())
    return;
  const QString name = "Screenshot from 2026-12-15 09-00-00.png";
  const QByteArray bytes = screenshotPng({"Left behind: cormorants"});
  const QString landed = visible() + "/" + name;
  write(landed, bytes, WriteStyle::hiddenRename);
  if (HasFatalFailure())
    return;
  const auto originalPath = [&] {
    return OutsideView(storePath())
        .value("SELECT originalSourcePath FROM ScreenshotItem WHERE contentHash = ?",
               {sha256(bytes)});
  };
  ASSERT_TRUE(waitUntil([&] { return originalPath().startsWith(visible() + "/2"); }, 60000));
  const QString filed = originalPath();
  quit();
  if (HasFatalFailure())
    return;

  // What the kill leaves: the item saved with the place where the file landed, the file there.
  ASSERT_TRUE(QFile::rename(filed, landed));
  {
    PersistenceStack stack(false, storePath());
    ScreenshotRepository screenshots(stack);
    const std::optional<ScreenshotItem> item = screenshots.findByContentHash(sha256(bytes));
    ASSERT_TRUE(item);
    screenshots.update(item->id,
                       [&](ScreenshotItem &changed) { changed.originalSourcePath = landed; });
  }

  const qsizetype logStart = log().size();
  launch();
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(waitUntil([&] { return originalPath() == filed; }, 60000))
      << "still at " << originalPath().toStdString();
  EXPECT_EQ(readAll(filed), bytes);
  EXPECT_FALSE(QFileInfo::exists(landed));
  quit();
  if (HasFatalFailure())
    return;
  EXPECT_EQ(OutsideView(storePath()).value("SELECT count(*) FROM ScreenshotItem"), "1");
  EXPECT_FALSE(log().mid(logStart).contains("Duplicate")) << "counted a duplicate of itself";
}

// A quit in the same instant as a recording's stop leaves the finished movie under its hidden
// name in the visible folder. The next start gives it its name, and it becomes an item.
TEST_F(RealProcess, ARecordingLeftHiddenByAQuitIsImportedAtTheNextStart) {
  prepareUser(false);
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(QDir().mkpath(visible()));
  const QString hidden = visible() + "/.recording-" +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".mov";
  QImage frame(320, 240, QImage::Format_RGB32);
  frame.fill(QColor(0xC0, 0x60, 0x30));
  ASSERT_TRUE(frame.save(elsewhere() + "/frame.png"));
  // Written the way the recorder writes its movies: H.264 in fragmented QuickTime.
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-hide_banner",
                          "-loglevel",
                          "error",
                          "-nostdin",
                          "-y",
                          "-loop",
                          "1",
                          "-framerate",
                          "25",
                          "-i",
                          elsewhere() + "/frame.png",
                          "-t",
                          "2",
                          "-c:v",
                          "libx264",
                          "-preset",
                          "ultrafast",
                          "-pix_fmt",
                          "yuv420p",
                          "-movflags",
                          "frag_keyframe+empty_moov",
                          "-f",
                          "mov",
                          hidden});
  ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
      << ffmpeg.readAllStandardError().toStdString();
  const QByteArray movie = readAll(hidden);
  ASSERT_FALSE(movie.isEmpty());

  launch();
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(waitUntil([&] { return storeHolds({sha256(movie)}); }, 60000))
      << "the recording was not imported";
  quit();
  if (HasFatalFailure())
    return;
  EXPECT_FALSE(QFileInfo::exists(hidden));
  OutsideView db(storePath());
  EXPECT_EQ(db.value("SELECT fileType FROM ScreenshotItem WHERE contentHash = ?", {sha256(movie)}),
            "mov");
  const QString original = db.value(
      "SELECT originalSourcePath FROM ScreenshotItem WHERE contentHash = ?", {sha256(movie)});
  EXPECT_TRUE(QFileInfo(original).fileName().startsWith("Screen Recording "))
      << original.toStdString();
  EXPECT_EQ(readAll(original), movie);
}

TEST_F(RealProcess, ThreeHundredScreenshotsInAFewSecondsAreEachImportedOnceAndSearchable) {
  prepareUser(false);
  if (HasFatalFailure())
    return;
  constexpr int count = 300;
  QHash<QString, QString> wordByHash;
  QList<QByteArray> images;
  for (int i = 0; i < count; ++i) {
    const QString word = QStringLiteral("code%1").arg(1000 + i * 7);
    images << screenshotPng({"Build " + word + " passed"}, 520);
    wordByHash.insert(sha256(images.last()), word);
  }
  ASSERT_EQ(wordByHash.size(), count);

  launch();
  if (HasFatalFailure())
    return;
  const MemoryFigures idle = memoryOf(app->processId());
  rssSamples.clear();

  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < count; ++i) {
    write(pictures() + QStringLiteral("/Screenshot from 2026-12-14 11-%1-%2.png")
                           .arg(i / 60, 2, 10, QLatin1Char('0'))
                           .arg(i % 60, 2, 10, QLatin1Char('0')),
          images[i], i % 3 == 0 ? WriteStyle::copiedIn : WriteStyle::hiddenRename);
    if (HasFatalFailure())
      return;
  }
  const qint64 writingMs = clock.elapsed();
  EXPECT_LT(writingMs, 10000);

  const QStringList hashes = wordByHash.keys();
  const bool imported = waitUntil([&] { return storeHolds(hashes); }, 400000);
  const qint64 importedMs = clock.elapsed();
  ASSERT_TRUE(imported)
      << OutsideView(storePath()).value("SELECT count(*) FROM ScreenshotItem").toStdString()
      << " imported";
  ASSERT_TRUE(waitUntil([&] { return ocrDrained(); }, 300000))
      << ocrState() << "; " << dumpThreads();
  const qint64 drainedMs = clock.elapsed();
  const MemoryFigures end = memoryOf(app->processId());
  quit();
  if (HasFatalFailure())
    return;

  std::fprintf(stderr,
               "[ figures  ] start %lld ms; writing %lld ms; all imported %lld ms; OCR drained "
               "%lld ms; quit %lld ms; RSS idle %lld KiB, max sampled %lld KiB, peak (VmHWM) "
               "%lld KiB\n",
               startMs, writingMs, importedMs, drainedMs, quitMs, idle.rssKiB, maxSampledRssKiB,
               end.peakKiB);
  // The resident size over the run in tenths, to tell a plateau from steady growth.
  QStringList tenths;
  for (int i = 1; i <= 10 && !rssSamples.isEmpty(); ++i)
    tenths << QString::number(
        rssSamples[qMin(rssSamples.size() - 1, qsizetype(i * rssSamples.size() / 10))] / 1024);
  std::fprintf(stderr, "[ figures  ] RSS MiB by tenth of the run: %s\n",
               tenths.join(' ').toUtf8().constData());
  EXPECT_LT(end.peakKiB, memoryBoundKiB);
  EXPECT_LT(maxSampledRssKiB, memoryBoundKiB);

  OutsideView db(storePath());
  const QList<QStringList> rows =
      db.rows("SELECT id, contentHash, ocrStatusRaw FROM ScreenshotItem");
  ASSERT_EQ(rows.size(), count) << db.error().toStdString();
  OutsideView index(indexPath());
  EXPECT_EQ(index.value("SELECT count(*) FROM fts"), QString::number(count));
  QStringList unreadable;
  QSet<QString> seen;
  for (const QStringList &row : rows) {
    ASSERT_TRUE(wordByHash.contains(row[1]));
    seen.insert(row[1]);
    EXPECT_EQ(row[2], "done");
    QStringList ids;
    for (const QStringList &hit : index.rows("SELECT screenshot_id FROM fts WHERE fts MATCH ?",
                                             {'"' + wordByHash.value(row[1]) + '"'}))
      ids << hit.first();
    if (ids != QStringList{row[0]})
      unreadable << wordByHash.value(row[1]);
  }
  EXPECT_EQ(seen.size(), count);
  EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(", ").toStdString();

  // Every original was filed once into the visible folder; none is left behind.
  QHash<QString, int> filed;
  QDirIterator it(visible(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    ++filed[sha256(readAll(it.next()))];
  for (const QString &hash : hashes)
    EXPECT_EQ(filed.value(hash), 1) << wordByHash.value(hash).toStdString();
  EXPECT_TRUE(QDir(pictures()).entryList(QDir::Files).isEmpty());
}

} // namespace

namespace {

// A small PNG unlike any other of another seed: quick to write, hash and import.
QByteArray tinyPng(quint32 seed) {
  QImage image(48, 32, QImage::Format_RGB32);
  quint32 state = seed * 2654435761u + 12345u;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      state = state * 1664525u + 1013904223u;
      image.setPixel(x, y, state >> 8);
    }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

} // namespace

// Twenty bursts of thirty screenshots renamed into the visible folder, each ended by SIGKILL at
// a random moment of its first three seconds; one clean start afterwards. Every screenshot is an
// item with its hash, and no copy in the library lacks its item.
TEST_F(KilledProcess, KilledInTwentyBurstsLosesNothingAndLeavesNoStrayCopies) {
  prepareUser(false);
  if (HasFatalFailure())
    return;
  const quint32 seed = QRandomGenerator::global()->generate();
  QRandomGenerator random(seed);
  SCOPED_TRACE("random seed " + std::to_string(seed));
  constexpr int rounds = 20;
  constexpr int burst = 30;
  QSet<QString> hashes;
  for (int round = 0; round < rounds; ++round) {
    launch();
    if (HasFatalFailure())
      return;
    QElapsedTimer clock;
    clock.start();
    const int killAtMs = int(random.bounded(3000));
    auto shot = [&](int i) {
      const QByteArray bytes = tinyPng(quint32(round * 1000 + i));
      hashes.insert(sha256(bytes));
      write(visible() + QStringLiteral("/shot-%1-%2.png").arg(round).arg(i, 2, 10, QChar('0')),
            bytes, WriteStyle::hiddenRename);
    };
    int i = 0;
    // A kill early in the burst: the rest of it arrives while nothing runs.
    for (; i < burst && clock.elapsed() < killAtMs; ++i) {
      shot(i);
      if (HasFatalFailure())
        return;
    }
    while (clock.elapsed() < killAtMs)
      pauseMs(5);
    killNow();
    for (; i < burst; ++i) {
      shot(i);
      if (HasFatalFailure())
        return;
    }
  }
  ASSERT_EQ(hashes.size(), rounds * burst);

  launch();
  if (HasFatalFailure())
    return;
  // Six hundred imports take their time on a busy machine: the wait is for a stall.
  ASSERT_TRUE(waitWhileImporting([&] { return storedHashes().contains(hashes); }))
      << (hashes - storedHashes()).size() << " of " << hashes.size() << " never imported";
  quit();
  if (HasFatalFailure())
    return;
  EXPECT_EQ(storedHashes(), hashes);
  const QStringList problems = strayOrMissing();
  EXPECT_TRUE(problems.isEmpty()) << problems.mid(0, 20).join('\n').toStdString();
  // Every original was filed by year and month, also those whose item a kill saved just before.
  const QStringList unfiled = QDir(visible()).entryList(QDir::Files);
  EXPECT_TRUE(unfiled.isEmpty()) << unfiled.join('\n').toStdString();
}

// A rebuild of 1 500 originals killed at a random moment finishes at the next start: every
// original is an item with its hash, and nothing else is left in the library.
TEST_F(KilledProcess, KilledDuringARebuildFromOriginalsFinishesAtTheNextStart) {
  prepareUser(false);
  if (HasFatalFailure())
    return;
  constexpr int count = 1500;
  QSet<QString> hashes;
  for (int i = 0; i < count; ++i) {
    const QByteArray bytes = tinyPng(quint32(500000 + i));
    hashes.insert(sha256(bytes));
    const QString path = libraryRoot() +
                         QStringLiteral("/Originals/2026/%1/").arg(1 + i % 12, 2, 10, QChar('0')) +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".png";
    ASSERT_TRUE(writeFile(path, bytes));
  }
  const quint32 seed = QRandomGenerator::global()->generate();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  launch();
  if (HasFatalFailure())
    return;
  // Killed at a random moment once the rebuild has begun to make items.
  ASSERT_TRUE(waitUntil([&] { return !storedHashes().isEmpty(); }, 120000));
  pauseMs(int(QRandomGenerator(seed).bounded(3000)));
  killNow();
  std::fprintf(stderr, "[ figures  ] %lld of %d items when killed\n", qint64(storedHashes().size()),
               count);

  launch();
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(waitForItems(count)) << storedHashes().size() << " of " << count;
  quit();
  if (HasFatalFailure())
    return;
  EXPECT_EQ(storedHashes(), hashes);
  const QStringList problems = strayOrMissing();
  EXPECT_TRUE(problems.isEmpty()) << problems.mid(0, 20).join('\n').toStdString();
}

// A new user's first-run tour, on a real X display and driven with keys the way a person does:
// the screenshot folder already holds 480 screenshots, "import existing" is switched on in the
// tour's folder step, and the program is killed with SIGKILL at a random moment of that import.
// After one clean start every screenshot is an item with its hash, and no copy in the library
// lacks its item.
TEST_F(KilledProcess, KilledDuringTheFirstRunImportFinishesAtTheNextStart) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty())
    GTEST_SKIP() << "needs an X session with a window manager and xdotool";
  onDisplay = true;
  constexpr int count = 480;
  QSet<QString> hashes;
  // Taken the day before, so only the tour's import brings them in.
  const QDateTime taken(QDate(2026, 12, 13), QTime(8, 0));
  for (int i = 0; i < count; ++i) {
    const QByteArray bytes = tinyPng(quint32(900000 + i));
    hashes.insert(sha256(bytes));
    const QString name =
        taken.addSecs(i).toString(QStringLiteral("'Screenshot from 'yyyy-MM-dd hh-mm-ss'.png'"));
    ASSERT_TRUE(writeFile(pictures() + "/" + name, bytes));
  }
  ASSERT_EQ(hashes.size(), count);
  const quint32 seed = QRandomGenerator::global()->generate();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  const int killAfter = 1 + int(QRandomGenerator(seed).bounded(count / 2));

  launch();
  if (HasFatalFailure())
    return;
  // The tour's window, in front: Return leaves the welcome step; in the folder step the second
  // control in the tab order is the "import existing" switch; Return goes on and starts it.
  QProcess find;
  find.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Welcome to "});
  ASSERT_TRUE(find.waitForFinished(60000) && find.exitCode() == 0) << "no tour window";
  const QString window = QString::fromUtf8(find.readAllStandardOutput()).split('\n').first();
  ASSERT_EQ(QProcess::execute("xdotool", {"windowactivate", "--sync", window}), 0);
  ASSERT_EQ(QProcess::execute("xdotool",
                              {"key", "--delay", "150", "Return", "Tab", "Tab", "space", "Return"}),
            0);
  ASSERT_TRUE(waitUntil([&] { return storedHashes().size() >= killAfter; }, 120000))
      << "the tour's import did not start";
  killNow();
  const qsizetype whenKilled = storedHashes().size();
  std::fprintf(stderr, "[ figures  ] %lld of %d items when killed\n", qint64(whenKilled), count);
  ASSERT_LT(whenKilled, count) << "the import was through before the kill; nothing to check";

  launch();
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(waitForItems(count)) << storedHashes().size() << " of " << count;
  quit();
  if (HasFatalFailure())
    return;
  EXPECT_EQ(storedHashes(), hashes);
  const QStringList problems = strayOrMissing();
  EXPECT_TRUE(problems.isEmpty()) << problems.mid(0, 20).join('\n').toStdString();
}
