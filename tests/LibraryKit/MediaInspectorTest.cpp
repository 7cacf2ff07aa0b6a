/*
 * Checks the facts reported for media files: pixel size, type, duration and capture date. Clips
 * are encoded on the spot with the ffmpeg command-line tool, which must therefore be installed,
 * and stills are drawn with Qt. Each file is then inspected either through inspect and its result
 * or directly through inspectNow. A file that yields no facts gives an empty result, so tests
 * assert that it is present before reading from it.
 */
#include "LibraryKit/MediaInspector.h"

#include "LibraryTestSupport.h"
#include "TempHome.h"

using namespace quorvane;
using quorvane::test::makeMovie;
using quorvane::test::MovieOptions;
using quorvane::test::QuorvaneTest;

class MediaInspectorTest : public QuorvaneTest {};

TEST_F(MediaInspectorTest, MovieFactsWithSizeDurationAndCreationDate) {
  // The extension is upper case here, while the type expected below is lower case.
  const QString path = temp.path("clip.MOV");
  MovieOptions options;
  options.creationTime = QStringLiteral("2024-05-06T07:08:09Z");
  makeMovie(path, options);

  const auto info = MediaInspector::inspect(path).result();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 320);
  EXPECT_EQ(info->height, 240);
  EXPECT_EQ(info->fileType, QStringLiteral("mov"));
  EXPECT_TRUE(info->isVideo());
  ASSERT_TRUE(info->durationSeconds);
  // At 25 frames per second a frame lasts 0.04 s, so the tolerance allows for about two frames of
  // rounding in the container.
  EXPECT_NEAR(*info->durationSeconds, 1.0, 0.1);
  ASSERT_TRUE(info->captureDate);
  // QDateTime equality compares moments in time, so this holds whatever zone the reported value is
  // expressed in.
  EXPECT_EQ(*info->captureDate, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
}

// A name ending in a space keeps its extension: the movie is not taken for an unreadable image.
TEST_F(MediaInspectorTest, MovieWhoseNameEndsInASpaceIsAMovie) {
  const QString path = temp.path("clip.mov ");
  // The helper names the container format to ffmpeg explicitly, so the odd file name doesn't
  // hinder the encoding.
  makeMovie(path);
  const auto info = MediaInspector::inspectNow(path);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->fileType, QStringLiteral("mov"));
  EXPECT_TRUE(info->isVideo());
}

TEST_F(MediaInspectorTest, RotatedMovieReportsItsDisplayedSize) {
  for (int rotate : {90, 180, 270}) {
    const QString path = temp.path(QStringLiteral("portrait-%1.mp4").arg(rotate));
    MovieOptions options;
    // The frames stay encoded as 320 by 240; only the display matrix in the file is patched
    // afterwards.
    options.rotate = rotate;
    makeMovie(path, options);
    const auto info = MediaInspector::inspectNow(path);
    ASSERT_TRUE(info) << rotate;
    // A turn by 90 or 270 degrees swaps the sides, giving 240 by 320, while 180 degrees leaves 320
    // by 240.
    const bool quarterTurn = rotate != 180;
    EXPECT_EQ(info->width, quarterTurn ? 240 : 320) << rotate;
    EXPECT_EQ(info->height, quarterTurn ? 320 : 240) << rotate;
    // The helper writes QuickTime data under this name, so the expected type follows the extension
    // and not the container.
    EXPECT_EQ(info->fileType, QStringLiteral("mp4"));
  }
}

TEST_F(MediaInspectorTest, MovieWithoutCreationDateStillHasItsDuration) {
  const QString path = temp.path("plain.m4v");
  makeMovie(path);
  const auto info = MediaInspector::inspectNow(path);
  ASSERT_TRUE(info);
  // With no creation time set, the helper strips the metadata. The date must then be absent, not
  // filled in from the file's own timestamps.
  EXPECT_FALSE(info->captureDate);
  ASSERT_TRUE(info->durationSeconds);
  EXPECT_GT(*info->durationSeconds, 0.5);
}

TEST_F(MediaInspectorTest, WebmRecordingsHaveTheirSizeAndDuration) {
  // GNOME's screen recorder writes VP8 or VP9 in WebM.
  for (const char *codec : {"libvpx", "libvpx-vp9"}) {
    SCOPED_TRACE(codec);
    const QString path = temp.path(QStringLiteral("Screencast %1.webm").arg(codec));
    MovieOptions options;
    // A codec name starting with "libvpx" also makes the helper switch the container to WebM.
    options.codec = QString::fromLatin1(codec);
    // Differs from the default of one second, so the expected duration depends on this setting.
    options.seconds = 2.0;
    makeMovie(path, options);
    const auto info = MediaInspector::inspectNow(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fileType, QStringLiteral("webm"));
    EXPECT_TRUE(info->isVideo());
    EXPECT_EQ(info->width, 320);
    EXPECT_EQ(info->height, 240);
    ASSERT_TRUE(info->durationSeconds);
    EXPECT_NEAR(*info->durationSeconds, 2.0, 0.2);
  }
}

TEST_F(MediaInspectorTest, WhatIsNoMovieWithVideoIsAbsent) {
  // A valid QuickTime file with an AAC track and no picture: being readable is not enough to count
  // as a movie.
  const QString audio = temp.path("sound.mov");
  ASSERT_TRUE(quorvane::test::runFfmpeg(
      {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", "-f", "mov", audio}));
  quorvane::test::writeFile(temp.path("text.mov"), "not a movie");
  // A playlist named like a movie must not be followed to other files.
  quorvane::test::writeFile(temp.path("list.mp4"),
                            "#EXTM3U\n#EXTINF:1,\n" + QFile::encodeName(audio) + "\n");
  // A still image named like a movie goes the movie road and is not one.
  ASSERT_TRUE(quorvane::test::screenshotImage(64, 48).save(temp.path("still.mov"), "PNG"));

  // The last name was never created, so a missing file must give the same empty result as an
  // unsuitable one.
  for (const char *name : {"sound.mov", "text.mov", "list.mp4", "still.mov", "missing.mov"})
    EXPECT_FALSE(MediaInspector::inspectNow(temp.path(name))) << name;
}

TEST_F(MediaInspectorTest, ImagesGoThroughTheImageInspector) {
  const QString path = temp.path("shot.png");
  ASSERT_TRUE(quorvane::test::screenshotImage(300, 200).save(path));
  const auto info = MediaInspector::inspect(path).result();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 300);
  EXPECT_EQ(info->height, 200);
  EXPECT_EQ(info->fileType, QStringLiteral("png"));
  // Duration is optional and stays unset for a still, rather than being reported as zero.
  EXPECT_FALSE(info->durationSeconds);
  EXPECT_FALSE(info->isVideo());
  // A missing image also ends in an empty result, matching the movie case.
  EXPECT_FALSE(MediaInspector::inspect(temp.path("nothing.png")).result());
}
