#include "LibraryKit/ThumbnailGenerator.h"
#include "LibraryKit/FileSystemError.h"
#include "LibraryKit/LibraryError.h"
#include "LibraryKit/PerceptualHash.h"

#include "ImageTestSupport.h"
#include "TempHome.h"

#include <QImageReader>

using namespace quorvane;
using quorvane::test::isBluish;
using quorvane::test::isReddish;
using quorvane::test::makeMovie;
using quorvane::test::MovieOptions;
using quorvane::test::QuorvaneTest;
using quorvane::test::writeFile;

namespace {

QImage readJpeg(const QString &path) {
  QImageReader reader(path);
  EXPECT_EQ(reader.format(), QByteArray("jpeg")) << path.toStdString();
  return reader.read();
}

template <typename Call> LibraryError expectLibraryError(Call &&call) {
  try {
    call();
  } catch (const LibraryError &error) {
    return error;
  }
  ADD_FAILURE() << "expected a LibraryError";
  return LibraryError::unreadableImage(QString());
}

} // namespace

class ThumbnailGeneratorTest : public QuorvaneTest {
protected:
  QString thumbnails = temp.path("library/Thumbnails");
};

TEST_F(ThumbnailGeneratorTest, ImagesShrinkToTheLongestSideAndAreNeverEnlarged) {
  struct Case {
    QSize source;
    QSize thumbnail;
  } const cases[] = {
      {{3024, 1964}, {512, 333}}, {{300, 200}, {300, 200}}, {{1000, 3000}, {171, 512}},
      {{512, 100}, {512, 100}},   {{5000, 4}, {512, 1}},
  };
  for (const Case &c : cases) {
    const QString source =
        temp.path(QStringLiteral("in/%1x%2.png").arg(c.source.width()).arg(c.source.height()));
    QDir().mkpath(temp.path("in"));
    ASSERT_TRUE(quorvane::test::screenshotImage(c.source.width(), c.source.height()).save(source));
    const QString destination = thumbnails + QStringLiteral("/%1.jpg").arg(c.source.width());

    ThumbnailGenerator::generate(source, destination, ThumbnailGenerator::maxPixelSize);

    EXPECT_EQ(readJpeg(destination).size(), c.thumbnail) << c.source.width();
  }
}

// A large picture is averaged down in steps before the final smooth scale: its colours, and the
// last odd row and column, come out as the picture has them.
TEST_F(ThumbnailGeneratorTest, ALargePictureKeepsItsColoursToTheEdges) {
  QImage picture(3001, 1001, QImage::Format_RGB32);
  const QColor bands[] = {QColor(200, 30, 40), QColor(30, 180, 60), QColor(40, 60, 210)};
  // Three bands of 1000 columns; the odd last column and row belong to the blue band.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, bands[std::min(x / 1000, 2)].rgb());
  const QString source = temp.path("wide.png");
  ASSERT_TRUE(picture.save(source));

  ThumbnailGenerator::generate(source, thumbnails + "/wide.jpg", ThumbnailGenerator::maxPixelSize);

  const QImage thumbnail = readJpeg(thumbnails + "/wide.jpg");
  ASSERT_EQ(thumbnail.size(), QSize(512, 171));
  const struct {
    QPoint at;
    int band;
  } probes[] = {{{85, 85}, 0}, {{256, 85}, 1}, {{426, 85}, 2}, {{511, 170}, 2}, {{0, 170}, 0}};
  for (const auto &probe : probes) {
    const QColor seen = thumbnail.pixelColor(probe.at);
    const QColor &expected = bands[probe.band];
    EXPECT_LE(std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green()) +
                  std::abs(seen.blue() - expected.blue()),
              24)
        << probe.at.x() << "," << probe.at.y() << " " << seen.name().toStdString();
  }
}

TEST_F(ThumbnailGeneratorTest, ExifOrientationIsAppliedToTheThumbnailButNotToTheHash) {
  // Stored landscape, left red and right blue; orientation 6 shows it turned clockwise.
  const QString turned = temp.path("turned.jpg");
  const QString plain = temp.path("plain.jpg");
  ASSERT_TRUE(quorvane::test::halvesImage(800, 400).save(turned, "JPEG", 95));
  ASSERT_TRUE(QFile::copy(turned, plain));
  quorvane::test::setExif(turned, {{"Exif.Image.Orientation", "6"}});

  const QString destination = thumbnails + "/turned.jpg";
  ThumbnailGenerator::generate(turned, destination, 512);
  const QImage thumbnail = readJpeg(destination);
  ASSERT_EQ(thumbnail.size(), QSize(256, 512));
  EXPECT_TRUE(isReddish(thumbnail.pixel(128, 40)));
  EXPECT_TRUE(isBluish(thumbnail.pixel(128, 470)));

  EXPECT_EQ(PerceptualHash::dHash(turned), PerceptualHash::dHash(plain));
}

TEST_F(ThumbnailGeneratorTest, UnreadableSourcesAndUnwritableDestinations) {
  writeFile(temp.path("notes.png"), "text");
  writeFile(temp.path("huge.png"), quorvane::test::pngClaimingSize(40000, 40000));
  for (const char *name : {"notes.png", "huge.png", "missing.png"}) {
    const LibraryError error = expectLibraryError(
        [&] { ThumbnailGenerator::generate(temp.path(name), thumbnails + "/x.jpg", 512); });
    EXPECT_EQ(error.kind(), LibraryError::Case::unreadableImage) << name;
    EXPECT_EQ(error.message(), QString(name) + " couldn't be read as an image.");
  }
  EXPECT_FALSE(QFileInfo::exists(thumbnails + "/x.jpg"));

  const QString source = temp.path("shot.png");
  ASSERT_TRUE(quorvane::test::screenshotImage(64, 64).save(source));

  // The destination's name is taken by a folder: the preview cannot be written.
  QDir().mkpath(thumbnails + "/ABC.jpg");
  const LibraryError error = expectLibraryError(
      [&] { ThumbnailGenerator::generate(source, thumbnails + "/ABC.jpg", 512); });
  EXPECT_EQ(error.kind(), LibraryError::Case::thumbnailWriteFailed);
  EXPECT_EQ(error.message(), QStringLiteral("A preview for ABC.jpg couldn't be created."));

  // The folder cannot be made: the file system's own error.
  writeFile(temp.path("blocked"), "a file where a folder should be");
  EXPECT_THROW(ThumbnailGenerator::generate(source, temp.path("blocked/Thumbnails/A.jpg"), 512),
               FileSystemError);
}

TEST_F(ThumbnailGeneratorTest, HeicThumbnail) {
  const QString source = temp.path("IMG_0002.heic");
  if (!quorvane::test::writeHeic(source, quorvane::test::halvesImage(1200, 600)))
    GTEST_SKIP() << "no HEVC encoder in libheif";
  ThumbnailGenerator::generate(source, thumbnails + "/heic.jpg", 512);
  const QImage thumbnail = readJpeg(thumbnails + "/heic.jpg");
  EXPECT_EQ(thumbnail.size(), QSize(512, 256));
  EXPECT_TRUE(isReddish(thumbnail.pixel(40, 128)));
  EXPECT_TRUE(PerceptualHash::dHash(source).has_value());
}

TEST_F(ThumbnailGeneratorTest, MovieFrameIsScaledAndShownUpright) {
  const QString wide = temp.path("wide.mov");
  MovieOptions big;
  big.width = 1280;
  big.height = 720;
  makeMovie(wide, big);
  ThumbnailGenerator::generateVideoThumbnail(wide, thumbnails + "/wide.jpg", 512).waitForFinished();
  const QImage frame = readJpeg(thumbnails + "/wide.jpg");
  EXPECT_EQ(frame.size(), QSize(512, 288));
  EXPECT_TRUE(isReddish(frame.pixel(60, 144)));
  EXPECT_TRUE(isBluish(frame.pixel(450, 144)));

  // Turned a quarter clockwise for display: the left half ends on top. Never enlarged.
  const QString portrait = temp.path("portrait.mp4");
  MovieOptions turned;
  turned.rotate = 90;
  makeMovie(portrait, turned);
  ThumbnailGenerator::generateVideoThumbnail(portrait, thumbnails + "/portrait.jpg", 512)
      .waitForFinished();
  const QImage upright = readJpeg(thumbnails + "/portrait.jpg");
  EXPECT_EQ(upright.size(), QSize(240, 320));
  EXPECT_TRUE(isReddish(upright.pixel(120, 30)));
  EXPECT_TRUE(isBluish(upright.pixel(120, 290)));
}

TEST_F(ThumbnailGeneratorTest, MovieShorterThanTheFrameTimeStillGivesAFrame) {
  const QString brief = temp.path("brief.mov");
  MovieOptions options;
  options.seconds = 0.12;
  makeMovie(brief, options);
  ThumbnailGenerator::generateVideoThumbnailNow(brief, thumbnails + "/brief.jpg", 512);
  EXPECT_EQ(readJpeg(thumbnails + "/brief.jpg").size(), QSize(320, 240));
}

TEST_F(ThumbnailGeneratorTest, NotAMovieFailsThroughTheFuture) {
  writeFile(temp.path("fake.mov"), "not a movie at all");
  auto future =
      ThumbnailGenerator::generateVideoThumbnail(temp.path("fake.mov"), thumbnails + "/f.jpg", 512);
  const LibraryError error = expectLibraryError([&] { future.waitForFinished(); });
  EXPECT_EQ(error.kind(), LibraryError::Case::unreadableImage);
  EXPECT_EQ(error.detail(), QStringLiteral("fake.mov"));
  EXPECT_FALSE(QFileInfo::exists(thumbnails + "/f.jpg"));
}

TEST_F(ThumbnailGeneratorTest, MovieFrameIsTheOneShownAtThreeTenthsOfASecond) {
  // 25 frames per second: red until 0.24 s, blue from 0.28 s (the frame on screen at 0.3 s),
  // green from 0.48 s; a key frame every 4 frames so that the seek matters.
  const QString path = temp.path("colours.mp4");
  QString errors;
  ASSERT_TRUE(quorvane::test::runFfmpeg(
      {"-f", "lavfi", "-i",
       "color=c=red:s=320x240:r=25:d=0.28[a];color=c=blue:s=320x240:r=25:d=0.2[b];"
       "color=c=green:s=320x240:r=25:d=0.52[c];[a][b][c]concat=n=3:v=1:a=0",
       "-c:v", "libx264", "-preset", "ultrafast", "-g", "4", "-pix_fmt", "yuv420p", "-f", "mp4",
       path},
      &errors))
      << errors.toStdString();
  ThumbnailGenerator::generateVideoThumbnailNow(path, thumbnails + "/colours.jpg", 512);
  const QRgb centre = readJpeg(thumbnails + "/colours.jpg").pixel(160, 120);
  EXPECT_TRUE(isBluish(centre)) << std::hex << centre;
}
