// Screenshot tools that write a picture in two opens: half of it, a close, and the rest seconds
// later through a second open of the same name. Against the real program, in the screenshot
// tool's folder (~/Pictures) and in the visible folder (~/Desktop/Quorvane); every original ends
// filed into the visible folder's month folders, whichever it landed in.

#include "HeicImage.h"
#include "OutsideChecks.h"
#include "RealProcessFixture.h"

#include <QDirIterator>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// A screen of text with a grain that does not compress, so that a half is a real half.
QImage grainyScreen(const QString &word) {
  QImage image =
      QImage::fromData(screenshotPng({"Written in two opens: " + word, "Build 4812 passed",
                                      "Deploy to staging", "Status: ready to ship"},
                                     900))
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
  return image;
}

// The picture in the given format ("heic" through libheif, the rest through Qt).
QByteArray encoded(const QImage &image, const QString &extension, const QString &scratch) {
  if (extension == "heic") {
    const QString path = scratch + "/picture.heic";
    EXPECT_TRUE(writeHeic(path, image));
    return readAll(path);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, extension.toUpper().toLatin1().constData(), 90));
  return bytes;
}

// The gaps between the two opens are real seconds; QUORVANE_TEST_GAP_PERCENT shortens them for
// runs repeated many times.
int gapMs(int seconds) {
  const int percent = qEnvironmentVariableIntValue("QUORVANE_TEST_GAP_PERCENT");
  return seconds * 10 * (percent > 0 && percent <= 100 ? percent : 100);
}

struct TwoOpens {
  QString path;
  QByteArray bytes;
  int gapSeconds = 0;
};

bool writeHalf(const TwoOpens &file) {
  QFile out(file.path);
  return out.open(QIODevice::WriteOnly) &&
         out.write(file.bytes.left(file.bytes.size() / 2)) == file.bytes.size() / 2;
}

// The second open: the rest appended, as a tool that keeps its offset writes it.
bool writeRest(const TwoOpens &file) {
  QFile out(file.path);
  const QByteArray rest = file.bytes.mid(file.bytes.size() / 2);
  return out.open(QIODevice::Append) && out.write(rest) == rest.size();
}

// Every file under the folders that is not one of the finished pictures: a half, a rest.
QStringList strayFiles(const QStringList &folders, const QList<TwoOpens> &files) {
  QSet<QByteArray> whole;
  for (const TwoOpens &file : files)
    whole.insert(file.bytes);
  QStringList stray;
  for (const QString &folder : folders) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (!whole.contains(readAll(path)))
        stray << path;
    }
  }
  return stray;
}

class TwoOpenWriters : public KilledProcess {
protected:
  // One picture of each format for each folder and gap, its first half written now.
  QList<TwoOpens> halves(const QList<int> &gaps) {
    QList<TwoOpens> files;
    int n = 0;
    for (const QString &folder : {pictures(), visible()})
      for (const QString extension : {"jpg", "png", "webp", "heic"})
        for (const int gap : gaps) {
          const QString word = QStringLiteral("harbour%1").arg(++n);
          TwoOpens file{folder + QStringLiteral("/Screenshot from 2026-12-15 10-%1-00.%2")
                                     .arg(n, 2, 10, QChar(u'0'))
                                     .arg(extension),
                        encoded(grainyScreen(word), extension, elsewhere()), gap};
          EXPECT_GT(file.bytes.size(), 8000) << file.path.toStdString();
          EXPECT_TRUE(writeHalf(file)) << file.path.toStdString();
          files.append(file);
        }
    return files;
  }

  // One item for each finished picture, its copy and its filed original whole, and nothing
  // else left in the folders: no half, no rest.
  void expectWhole(const QList<TwoOpens> &files) {
    OutsideView db(storePath());
    ASSERT_TRUE(db.isOpen()) << db.error().toStdString();
    EXPECT_EQ(db.value("SELECT count(*) FROM ScreenshotItem"), QString::number(files.size()));
    for (const TwoOpens &file : files) {
      SCOPED_TRACE(file.path.toStdString());
      const QList<QStringList> rows =
          db.rows("SELECT managedRelPath, originalSourcePath, fileSize FROM ScreenshotItem "
                  "WHERE contentHash = ?",
                  {sha256(file.bytes)});
      ASSERT_EQ(rows.size(), 1);
      EXPECT_EQ(readAll(libraryRoot() + "/" + rows[0][0]), file.bytes);
      EXPECT_EQ(readAll(rows[0][1]), file.bytes);
      EXPECT_TRUE(rows[0][1].startsWith(visible() + "/2")) << rows[0][1].toStdString();
      EXPECT_EQ(rows[0][2], QString::number(file.bytes.size()));
      EXPECT_FALSE(QFileInfo::exists(file.path));
    }
    EXPECT_EQ(strayFiles({pictures(), visible()}, files), QStringList());
  }
};

// Gaps of one, three and eight seconds between the two opens; JPEG, PNG, WebP and HEIC; both
// folders. No half becomes an item, and nothing is filed before it is whole.
TEST_F(TwoOpenWriters, PicturesWrittenInTwoOpensBecomeItemsOfTheFinishedFiles) {
  prepareUser(false);
  if (HasFatalFailure())
    return;
  launch();
  if (HasFatalFailure())
    return;
  const QList<TwoOpens> files = halves({1, 3, 8});
  if (HasFailure())
    return;
  QElapsedTimer sinceHalves;
  sinceHalves.start();
  for (const int gap : {1, 3, 8}) {
    ASSERT_TRUE(waitUntil([&] { return sinceHalves.elapsed() >= gapMs(gap); }, 30000));
    for (const TwoOpens &file : files)
      if (file.gapSeconds == gap)
        ASSERT_TRUE(writeRest(file)) << file.path.toStdString();
  }
  QStringList hashes;
  for (const TwoOpens &file : files)
    hashes << sha256(file.bytes);
  ASSERT_TRUE(waitUntil([&] { return storeHolds(hashes); }, 120000)) << "not all imported whole";
  // Longer than a tool's second open could come: nothing else arrives.
  pauseMs(3000);
  quit();
  if (HasFatalFailure())
    return;
  expectWhole(files);
  EXPECT_FALSE(log().contains("Not readable media")) << "a rest was taken for a capture";
}

// Killed while the halves wait for the rest; the rest arrives while nothing runs. The next start
// makes each whole picture one item.
TEST_F(TwoOpenWriters, KilledBetweenTheTwoOpensTheNextStartImportsTheFinishedFiles) {
  prepareUser(false);
  if (HasFatalFailure())
    return;
  launch();
  if (HasFatalFailure())
    return;
  const QList<TwoOpens> files = halves({0});
  if (HasFailure())
    return;
  // Found and waited for (the import queue in the store holds them), then killed.
  ASSERT_TRUE(waitUntil([&] { return log().count("Candidate:") >= files.size(); }, 60000));
  pauseMs(1500);
  killNow();
  if (HasFatalFailure())
    return;
  EXPECT_EQ(storedHashes(), QSet<QString>()) << "a half became an item";
  for (const TwoOpens &file : files)
    ASSERT_TRUE(writeRest(file)) << file.path.toStdString();

  launch();
  if (HasFatalFailure())
    return;
  QStringList hashes;
  for (const TwoOpens &file : files)
    hashes << sha256(file.bytes);
  ASSERT_TRUE(waitUntil([&] { return storeHolds(hashes); }, 120000)) << "not all imported whole";
  quit();
  if (HasFatalFailure())
    return;
  expectWhole(files);
  EXPECT_EQ(strayOrMissing(), QStringList());
}

} // namespace
