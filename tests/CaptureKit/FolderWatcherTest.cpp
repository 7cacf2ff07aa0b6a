#include "CaptureKit/FolderWatcher.h"
#include "CaptureKit/StableFileDetector.h"
#include "QuorvaneCore/HandOver.h"

#include "CaptureTestSupport.h"
#include "TempHome.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QImage>
#include <QImageWriter>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using quorvane::FolderWatcher;
using quorvane::StableFileDetector::Result;
using quorvane::StableFileDetector::waitUntilStable;
using quorvane::test::arrivedMs;
using quorvane::test::writeFile;

namespace {

class FolderWatcherTest : public quorvane::test::QuorvaneTest {
protected:
  void SetUp() override {
    dir = temp.path("Shots");
    ASSERT_TRUE(QDir().mkpath(dir));
  }

  std::unique_ptr<FolderWatcher> makeWatcher(const QString &directory,
                                             bool screenshotsOnly = true) {
    auto watcher = std::make_unique<FolderWatcher>(directory, QSet<QString>{"PNG", "mov"},
                                                   QStringList{"ignored"}, screenshotsOnly);
    QObject::connect(watcher.get(), &FolderWatcher::fileFound, watcher.get(),
                     [this](const QString &path) {
                       found << QFileInfo(path).fileName();
                       if (QThread::currentThread() != QCoreApplication::instance()->thread())
                         offMainThread = true;
                     });
    QObject::connect(watcher.get(), &FolderWatcher::finished, watcher.get(),
                     [this] { finished = true; });
    return watcher;
  }

  QString file(const QString &name) const { return QDir(dir).filePath(name); }

  // Creates a marker file and waits until it is reported: everything the watcher reported
  // before it is in `found` then, so absence can be checked without waiting for a time.
  void settle(const QString &marker) {
    ASSERT_TRUE(writeFile(file(marker), "x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return found.contains(marker); }, 5000))
        << found.join(",").toStdString();
  }

  QString dir;
  QStringList found;
  bool offMainThread = false;
  bool finished = false;
};

TEST_F(FolderWatcherTest, FilesPresentAtStartAreKnownAndNewOnesReportedOnce) {
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(
        writeFile(file(QStringLiteral("Screenshot %1.png").arg(i, 2, 10, QChar('0'))), "x"));
  auto watcher = makeWatcher(dir);
  watcher->start(std::nullopt);

  // The 51st, then growth of it: one report.
  ASSERT_TRUE(writeFile(file("Screenshot 51.png"), "x"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !found.isEmpty(); }, 5000));
  QFile grow(file("Screenshot 51.png"));
  ASSERT_TRUE(grow.open(QIODevice::Append));
  grow.write("more");
  grow.close();
  watcher->rescan();
  settle("Screenshot marker.png");

  EXPECT_EQ(found, QStringList({"Screenshot 51.png", "Screenshot marker.png"}));
  EXPECT_FALSE(offMainThread);
}

TEST_F(FolderWatcherTest, CutOffReportsOnlyFilesArrivedStrictlyAfterIt) {
  const QString outside = temp.path("Screenshot moved.png");
  ASSERT_TRUE(writeFile(outside, "x"));
  const QString earlier = temp.path("Screenshot early.png");
  ASSERT_TRUE(writeFile(earlier, "x"));
  ASSERT_TRUE(writeFile(file("Screenshot at.png"), "x"));
  const auto cutoff = arrivedMs(file("Screenshot at.png"));
  ASSERT_TRUE(cutoff);
  QThread::msleep(5); // later files get a later birth time
  ASSERT_TRUE(writeFile(file("Screenshot b.png"), "x"));
  ASSERT_TRUE(writeFile(file("Screenshot a.png"), "x"));
  // Made before the cut-off and moved in after it (a tool's temporary file, a capture moved
  // in while nothing watched): it arrived later, whatever its birth time says.
  ASSERT_TRUE(QFile::rename(earlier, file("Screenshot early.png")));

  auto watcher = makeWatcher(dir);
  watcher->start(QDateTime::fromMSecsSinceEpoch(*cutoff));
  ASSERT_TRUE(QTest::qWaitFor([&] { return found.size() >= 3; }, 5000));
  // Moved in after the start, it keeps its older birth time; events ignore the cut-off.
  ASSERT_TRUE(QFile::rename(outside, file("Screenshot moved.png")));
  settle("Screenshot z.png");
  // In listing order; the file created exactly at the cut-off is known but not reported.
  EXPECT_EQ(found, QStringList({"Screenshot a.png", "Screenshot b.png", "Screenshot early.png",
                                "Screenshot moved.png", "Screenshot z.png"}));
}

TEST_F(FolderWatcherTest, OnlyCandidatesAreReportedOrRemembered) {
  auto watcher = makeWatcher(dir);
  watcher->start(std::nullopt);
  for (const char *name : {".Screenshot hidden.png", "Screenshot.png.download", "Screenshot.jpg",
                           "IMG_0001.png", "Screenshot ignored.png"})
    ASSERT_TRUE(writeFile(file(name), "x"));
  ASSERT_TRUE(QDir().mkpath(file("Screenshot folder.png")));
  settle("Screenshot 1.PNG");
  EXPECT_EQ(found, QStringList({"Screenshot 1.PNG"}));

  // A folder that accepts every file takes the non-screenshot name, since it was never
  // remembered by the other watcher.
  found.clear();
  auto all = makeWatcher(dir, false);
  all->start(QDateTime::fromMSecsSinceEpoch(0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return found.contains("IMG_0001.png"); }, 5000));
  EXPECT_FALSE(found.contains("Screenshot.jpg"));
  EXPECT_FALSE(found.contains("Screenshot ignored.png"));
}

// A folder missing at start: its first listing applies the cut-off, so a folder that shows up
// full of old files does not import them all.
TEST_F(FolderWatcherTest, MissingFolderAppliesCutOffAtFirstListing) {
  const QString staging = temp.path("staging");
  ASSERT_TRUE(QDir().mkpath(staging));
  ASSERT_TRUE(writeFile(QDir(staging).filePath("Screenshot old.png"), "x"));
  const auto oldCreated = arrivedMs(QDir(staging).filePath("Screenshot old.png"));
  ASSERT_TRUE(oldCreated);

  const QString later = temp.path("Later");
  auto watcher = makeWatcher(later);
  watcher->start(QDateTime::fromMSecsSinceEpoch(*oldCreated));
  QThread::msleep(5);
  ASSERT_TRUE(QDir().rename(staging, later)); // keeps the old file's birth time
  dir = later;
  ASSERT_TRUE(writeFile(file("Screenshot new.png"), "x"));
  // Noticed through the parent folder, without a rescan.
  settle("Screenshot zz.png");
  EXPECT_EQ(found, QStringList({"Screenshot new.png", "Screenshot zz.png"}));
}

TEST_F(FolderWatcherTest, MissingFolderWithoutCutOffReportsOnlyFilesAfterStart) {
  const QString staging = temp.path("staging");
  ASSERT_TRUE(QDir().mkpath(staging));
  ASSERT_TRUE(writeFile(QDir(staging).filePath("Screenshot old.png"), "x"));
  QThread::msleep(5);
  const QString later = temp.path("Later");
  auto watcher = makeWatcher(later);
  watcher->start(std::nullopt);
  QThread::msleep(5);
  ASSERT_TRUE(QDir().rename(staging, later));
  dir = later;
  watcher->rescan();
  settle("Screenshot new.png");
  EXPECT_EQ(found, QStringList({"Screenshot new.png"}));
}

TEST_F(FolderWatcherTest, FolderDeletedAndCreatedAgainIsStillWatched) {
  ASSERT_TRUE(writeFile(file("Screenshot 1.png"), "x"));
  auto watcher = makeWatcher(dir);
  watcher->start(std::nullopt);
  ASSERT_TRUE(QDir(dir).removeRecursively());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(dir); }, 1000));
  QThread::msleep(50);
  QCoreApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(dir));
  // Reported without any rescan; a file made again under a known name is a new file.
  ASSERT_TRUE(writeFile(file("Screenshot 1.png"), "x"));
  settle("Screenshot 2.png");
  EXPECT_EQ(found, QStringList({"Screenshot 1.png", "Screenshot 2.png"}));
}

// Removing the folder's parents too (a whole Desktop) leaves only a far ancestor to watch; the
// watch follows each level back down as it is created again.
TEST_F(FolderWatcherTest, FolderRecreatedSeveralLevelsDeepIsWatchedAgain) {
  const QString top = temp.path("Home/Desktop");
  dir = top + "/Work/Shots";
  ASSERT_TRUE(QDir().mkpath(dir));
  auto watcher = makeWatcher(dir);
  watcher->start(std::nullopt);
  ASSERT_TRUE(QDir(top).removeRecursively());
  QThread::msleep(50);
  QCoreApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(top));
  QThread::msleep(50);
  QCoreApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(dir));
  // No rescan: only the watch on the nearest ancestor can notice the levels coming back.
  settle("Screenshot back.png");
  EXPECT_EQ(found, QStringList({"Screenshot back.png"}));
}

TEST_F(FolderWatcherTest, ForgottenPathIsReportedAgain) {
  auto watcher = makeWatcher(dir);
  watcher->start(std::nullopt);
  settle("Screenshot slow.png");
  watcher->forget(file("Screenshot slow.png"));
  watcher->rescan();
  ASSERT_TRUE(QTest::qWaitFor([&] { return found.size() == 2; }, 5000));
  EXPECT_EQ(found, QStringList({"Screenshot slow.png", "Screenshot slow.png"}));
}

TEST_F(FolderWatcherTest, NothingIsReportedAfterStop) {
  auto watcher = makeWatcher(dir);
  watcher->start(std::nullopt);
  ASSERT_TRUE(writeFile(file("Screenshot before.png"), "x"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !found.isEmpty(); }, 5000));
  watcher->rescan(); // may still be pending when the stop comes
  watcher->stop();
  ASSERT_TRUE(writeFile(file("Screenshot after.png"), "x"));
  watcher->rescan();
  watcher->start(std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
  QTest::qWait(200); // a report from the stopped rescan would come within this; none may
  EXPECT_EQ(found, QStringList({"Screenshot before.png"}));
  EXPECT_TRUE(watcher->isStopped());
}

TEST_F(FolderWatcherTest, RescanWithoutStartReportsEverything) {
  ASSERT_TRUE(writeFile(file("Screenshot 1.png"), "x"));
  auto watcher = makeWatcher(dir);
  watcher->rescan();
  ASSERT_TRUE(QTest::qWaitFor([&] { return found.size() == 1; }, 5000));
  EXPECT_EQ(found, QStringList({"Screenshot 1.png"}));
}

// A name is known only while the same file has it: a tool that names by the minute saves a
// second capture under the first one's name once that was moved away, or over it.
TEST_F(FolderWatcherTest, NameUsedAgainForAnotherFileIsReportedAgain) {
  auto watcher = makeWatcher(dir);
  watcher->start(std::nullopt);
  const QString name = "Screenshot 2026-12-14_17-27.png";
  settle(name);
  // Moved away (as an import files it), then a new capture under the same name.
  ASSERT_TRUE(QFile::rename(file(name), temp.path("filed.png")));
  ASSERT_TRUE(writeFile(file(name), "second"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return found.count(name) == 2; }, 5000))
      << found.join(",").toStdString();
  // Replaced in place by a rename over it.
  const QString staged = temp.path("third.png");
  ASSERT_TRUE(writeFile(staged, "third"));
  ASSERT_TRUE(::rename(QFile::encodeName(staged).constData(),
                       QFile::encodeName(file(name)).constData()) == 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return found.count(name) == 3; }, 5000))
      << found.join(",").toStdString();
  // The same file written to again is the same capture.
  QFile grow(file(name));
  ASSERT_TRUE(grow.open(QIODevice::Append));
  grow.write("more");
  grow.close();
  watcher->rescan();
  settle("Screenshot marker.png");
  EXPECT_EQ(found.count(name), 3);
}

// Each listing is announced after its reports, with the moment it began: whatever was there
// then has been reported before the announcement.
TEST_F(FolderWatcherTest, ListingIsAnnouncedAfterItsReports) {
  auto watcher = makeWatcher(dir);
  QStringList events;
  QList<QDateTime> listings;
  QObject::connect(watcher.get(), &FolderWatcher::fileFound, watcher.get(),
                   [&](const QString &path) { events << QFileInfo(path).fileName(); });
  QObject::connect(watcher.get(), &FolderWatcher::listed, watcher.get(), [&](const QDateTime &at) {
    events << "listed";
    listings << at;
  });
  const QDateTime before = QDateTime::currentDateTimeUtc();
  ASSERT_TRUE(writeFile(file("Screenshot 1.png"), "x"));
  watcher->start(QDateTime::fromMSecsSinceEpoch(0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !listings.isEmpty(); }, 5000));
  EXPECT_EQ(events.first(), "Screenshot 1.png");
  EXPECT_EQ(events.at(1), "listed");
  EXPECT_GE(listings.first(), before);
  EXPECT_LE(listings.first(), QDateTime::currentDateTimeUtc());
}

// A file that would be a candidate and cannot be imported is announced with why, so that it can
// be logged and shown, never reported as found; the list follows the folder: a name that is not
// valid UTF-8 (judged like any file, the mark read through the name's own bytes), a pipe or a
// link that leads nowhere under a screenshot's name (never opened), a screenshot saved without
// an extension (by its name or its mark). Folders, and files the folder would not take anyway,
// are not announced.
TEST_F(FolderWatcherTest, FilesThatCannotBeImportedAreAnnouncedWithWhy) {
  using K = quorvane::ImportReason::Kind;
  auto watcher = makeWatcher(dir);
  QList<QList<std::pair<QString, K>>> announced;
  QObject::connect(watcher.get(), &FolderWatcher::refusedChanged, watcher.get(),
                   [&](const QList<FolderWatcher::RefusedFile> &files) {
                     QList<std::pair<QString, K>> named;
                     for (const FolderWatcher::RefusedFile &file : files)
                       named.append({QFileInfo(file.shownPath).fileName(), file.reason});
                     announced << named;
                   });
  const QByteArray folder = QFile::encodeName(dir) + '/';
  const auto create = [&](const QByteArray &raw, const QByteArray &bytes) {
    const int fd = ::open((folder + raw).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
  };
  QByteArray marked;
  {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QBuffer buffer(&marked);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setText(QStringLiteral("Software"), QStringLiteral("gnome-screenshot"));
    ASSERT_TRUE(writer.write(image));
  }
  create("Screenshot bad\xff\xfe name.png", "x"); // a screenshot by its name
  create("IMG\xe9 marked.png", marked);           // by its mark
  create("holiday\xe9.png", "x");                 // not a screenshot: not for this folder
  create("Screenshot\xe9 notes.txt", "x");        // not a type that is imported
  ASSERT_EQ(::mkdir((folder + "Screenshot\xe9 folder.png").constData(), 0755), 0);
  ASSERT_EQ(::mkfifo((folder + "Screenshot pipe.png").constData(), 0644), 0);
  ASSERT_EQ(::symlink("Screenshot loop.png", (folder + "Screenshot loop.png").constData()), 0);
  ASSERT_EQ(::symlink("/nowhere/at/all.png", (folder + "Screenshot gone.png").constData()), 0);
  ASSERT_EQ(::mkfifo((folder + "holiday pipe.png").constData(), 0644), 0); // not a screenshot
  create("Screenshot from 2026-12-14 09-00-00", marked); // a picture, a screenshot by name
  create("Screenshot notes", "x");                       // not a picture
  create("\xf0\x9f\x8e\x89", marked);                    // 🎉, by its mark
  create("\xf0\x9f\x8c\xb5", "x");                       // 🌵, not a screenshot
  ASSERT_EQ(::mkdir((folder + "2026").constData(), 0755), 0);
  watcher->start(std::nullopt);
  settle("Screenshot marker.png");
  const QString bad = QString::fromUtf8("Screenshot bad\uFFFD\uFFFD name.png");
  const QString mark = QString::fromUtf8("IMG\uFFFD marked.png");
  const QList<std::pair<QString, K>> all{
      {mark, K::nameNotText},
      {bad, K::nameNotText},
      {"Screenshot from 2026-12-14 09-00-00", K::noExtension},
      {"Screenshot gone.png", K::brokenLink},
      {"Screenshot loop.png", K::brokenLink},
      {"Screenshot pipe.png", K::notAFile},
      {QString::fromUtf8("\U0001F389"), K::noExtension},
  };
  ASSERT_FALSE(announced.isEmpty());
  EXPECT_EQ(announced.last(), all);
  watcher->rescan();
  settle("Screenshot marker 2.png");
  EXPECT_EQ(announced.size(), 1); // unchanged: not announced again
  EXPECT_TRUE(found.filter("pipe").isEmpty() && found.filter("loop").isEmpty());

  // Renamed to a name that is text: found like any file, and no longer announced.
  ASSERT_EQ(::rename((folder + "Screenshot bad\xff\xfe name.png").constData(),
                     (folder + "Screenshot renamed.png").constData()),
            0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return found.contains("Screenshot renamed.png"); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return announced.size() == 2; }, 5000));
  QList<std::pair<QString, K>> left = all;
  left.removeAt(1);
  EXPECT_EQ(announced.last(), left);
  EXPECT_FALSE(found.join(",").contains(QChar(0xFFFD)));
}

} // namespace

// A capture is complete when its writer closes it or when it is renamed or moved in: the wait
// for it then ends at once, although the poll interval and the minimum age are far longer than
// the wait's deadline.
TEST_F(FolderWatcherTest, FinishedFileEndsTheStableWaitAtOnce) {
  const QString elsewhere = temp.path("Elsewhere");
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  auto watcher = makeWatcher(dir);
  QHash<QString, QFuture<Result>> waits;
  QObject::connect(watcher.get(), &FolderWatcher::fileFound, watcher.get(),
                   [&](const QString &path) {
                     waits.insert(QFileInfo(path).fileName(), waitUntilStable(path, 60s, 60, 5s));
                   });
  watcher->start(std::nullopt);
  enum class How { writtenInPlace, renamedIn, movedIn };
  const std::pair<How, QString> cases[] = {
      {How::writtenInPlace, "Screenshot in place.png"},
      {How::renamedIn, "Screenshot renamed.png"},
      {How::movedIn, "Screenshot moved.png"},
  };
  for (const auto &[how, name] : cases) {
    const QString target = file(name);
    switch (how) {
    case How::writtenInPlace: {
      // Reported while still open and empty; complete at the close.
      QFile capture(target);
      ASSERT_TRUE(capture.open(QIODevice::WriteOnly));
      ASSERT_TRUE(QTest::qWaitFor([&] { return waits.contains(name); }, 5000));
      capture.write(QByteArray(64 * 1024, 'x'));
      capture.close();
      break;
    }
    case How::renamedIn:
    case How::movedIn: {
      const QString staged =
          how == How::renamedIn ? file(".staged " + name) : QDir(elsewhere).filePath(name);
      ASSERT_TRUE(writeFile(staged, QByteArray(64 * 1024, 'y')));
      ASSERT_TRUE(QFile::rename(staged, target));
      break;
    }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return waits.contains(name); }, 5000)) << name.toStdString();
    QFuture<Result> wait = waits.value(name);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wait.isFinished(); }, 10000)) << name.toStdString();
    EXPECT_EQ(wait.result(), Result::stable) << name.toStdString();
  }
}

// A file that is still being written is not taken as finished, also when an earlier version of
// it was: the wait ends only once the writer has stopped, with the whole file there.
TEST_F(FolderWatcherTest, FileStillBeingWrittenIsNotFinishedEarly) {
  auto watcher = makeWatcher(dir);
  QHash<QString, QFuture<Result>> waits;
  QObject::connect(
      watcher.get(), &FolderWatcher::fileFound, watcher.get(),
      [&](const QString &path) { waits[path] = waitUntilStable(path, 100ms, 0, 20s); });
  watcher->start(std::nullopt);
  // A busy machine can hold the writer back for a whole sampling interval, and then the file
  // really was still: such a try proves nothing and is made again.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const QString path = file(QStringLiteral("Screenshot growing %1.png").arg(attempt));
    ASSERT_TRUE(writeFile(path, "first version, closed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return waits.contains(path); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return waits.value(path).isFinished(); }, 5000));

    QFile growing(path);
    ASSERT_TRUE(growing.open(QIODevice::Append));
    // Already changed from the version that was closed when the wait begins.
    ASSERT_EQ(growing.write(QByteArray(1024, 'z')), 1024);
    ASSERT_TRUE(growing.flush());
    std::atomic<bool> done = false;
    qint64 finalSize = 0;
    std::chrono::steady_clock::duration longestPause{};
    std::thread writer([&] {
      auto last = std::chrono::steady_clock::now();
      for (int i = 0; i < 40; ++i) {
        growing.write(QByteArray(1024, 'z'));
        growing.flush();
        const auto now = std::chrono::steady_clock::now();
        longestPause = std::max(longestPause, now - last);
        last = now;
        std::this_thread::sleep_for(20ms);
      }
      finalSize = growing.size();
      done = true;
      growing.close();
    });
    QFuture<Result> again = waitUntilStable(path, 100ms, 0, 20s);
    qint64 sizeAtResult = -1;
    bool writerDoneAtResult = false;
    QObject context;
    quorvane::handedOver(&context, again).then([&](Result) {
      writerDoneAtResult = done;
      sizeAtResult = QFileInfo(path).size();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sizeAtResult >= 0; }, 20000));
    writer.join();
    if (longestPause >= 100ms)
      continue;
    EXPECT_EQ(again.result(), Result::stable);
    EXPECT_TRUE(writerDoneAtResult);
    EXPECT_EQ(sizeAtResult, finalSize);
    return;
  }
  FAIL() << "the writer was held back in every try";
}

// A file that is a candidate only by what it holds (a screenshot tool's mark in a PNG) cannot
// be judged while it is empty: it is reported when its writer closes it.
TEST_F(FolderWatcherTest, FileJudgedByItsContentsIsReportedWhenClosed) {
  auto watcher = makeWatcher(dir);
  watcher->start(std::nullopt);
  QFile capture(file("IMG_0001.png"));
  ASSERT_TRUE(capture.open(QIODevice::WriteOnly));
  settle("Screenshot marker.png"); // listed while empty: not a candidate yet
  EXPECT_FALSE(found.contains("IMG_0001.png"));
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  QImageWriter writer(&capture, "png");
  writer.setText(QStringLiteral("Software"), QStringLiteral("gnome-screenshot"));
  ASSERT_TRUE(writer.write(image));
  capture.close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return found.contains("IMG_0001.png"); }, 5000))
      << found.join(",").toStdString();
}
