#include "LibraryKit/FileCompleteness.h"

#include "HeicImage.h"
#include "ImageTestSupport.h"
#include "TempHome.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using FileCompleteness::Verdict;

// A screen with text and noise, so that every format's data runs long.
QImage busyScreen() {
  QImage image(480, 300, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb(int(random.bounded(256)), 200, (x * y) % 256));
  QPainter painter(&image);
  painter.setPen(Qt::black);
  painter.drawText(20, 40, QStringLiteral("Release notes: ready to ship"));
  return image;
}

QByteArray encoded(const QImage &image, const char *format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
  return bytes;
}

class FileCompletenessTest : public test::QuorvaneTest {};

// Every format a capture comes in, whole and cut at several places: only the whole file is
// complete, whatever part of its structure a cut falls into (headers, tables, the data, the
// last bytes of the end marker).
TEST_F(FileCompletenessTest, AWholeFileIsCompleteAndEveryCutOneIsCutShort) {
  const QImage screen = busyScreen();
  const QString heicPath = temp.path("screen.heic");
  ASSERT_TRUE(test::writeHeic(heicPath, screen));
  QFile heicFile(heicPath);
  ASSERT_TRUE(heicFile.open(QIODevice::ReadOnly));
  const std::pair<const char *, QByteArray> files[] = {
      {"JPEG", encoded(screen, "JPG", 90)},
      {"PNG", encoded(screen, "PNG")},
      {"WebP", encoded(screen, "WEBP", 80)},
      {"HEIC", heicFile.readAll()},
  };
  for (const auto &[format, bytes] : files) {
    SCOPED_TRACE(format);
    ASSERT_GT(bytes.size(), 1000);
    EXPECT_EQ(FileCompleteness::checkBytes(bytes), Verdict::complete);
    for (const double at : {0.05, 0.25, 0.5, 0.9})
      EXPECT_EQ(FileCompleteness::checkBytes(bytes.left(qsizetype(bytes.size() * at))),
                Verdict::cutShort)
          << at;
    EXPECT_EQ(FileCompleteness::checkBytes(bytes.left(bytes.size() - 1)), Verdict::cutShort);
    // What a tool adds after the end (a camera's trailer) does not make a file unfinished.
    if (QByteArray(format) != "HEIC")
      EXPECT_EQ(FileCompleteness::checkBytes(bytes + QByteArray(64, '\0')), Verdict::complete);
  }
}

// Files whose structure is not looked into, or is too damaged to tell, are left to the other
// rules; a file on disk is read the same way as bytes.
TEST_F(FileCompletenessTest, OtherFilesAreNotKnownAndFilesOnDiskReadAlike) {
  EXPECT_EQ(FileCompleteness::checkBytes("these are notes, not pixels"), Verdict::notKnown);
  EXPECT_EQ(FileCompleteness::checkBytes(encoded(busyScreen(), "TIFF")), Verdict::notKnown);
  EXPECT_EQ(FileCompleteness::checkBytes({}), Verdict::notKnown);
  // A JPEG segment whose length is impossible.
  EXPECT_EQ(FileCompleteness::checkBytes(QByteArray("\xFF\xD8\xFF\xE0\x00\x01", 6)),
            Verdict::notKnown);
  // A movie whose last box runs to the end of the file, its description already there.
  QByteArray movie;
  movie += QByteArray("\x00\x00\x00\x10"
                      "ftypisom"
                      "\x00\x00\x02\x00",
                      16);
  movie += QByteArray("\x00\x00\x00\x08"
                      "moov",
                      8);
  movie += QByteArray("\x00\x00\x00\x00"
                      "mdat"
                      "abcdef",
                      14);
  EXPECT_EQ(FileCompleteness::checkBytes(movie), Verdict::notKnown);
  // Written with its description at the end: cut short until that is there.
  QByteArray moovLast;
  moovLast += QByteArray("\x00\x00\x00\x10"
                         "ftypisom"
                         "\x00\x00\x02\x00",
                         16);
  moovLast += QByteArray("\x00\x00\x00\x0E"
                         "mdat"
                         "abcdef",
                         14);
  EXPECT_EQ(FileCompleteness::checkBytes(moovLast), Verdict::cutShort);
  EXPECT_EQ(FileCompleteness::checkBytes(moovLast + QByteArray("\x00\x00\x00\x08"
                                                               "moov",
                                                               8)),
            Verdict::complete);

  const QByteArray jpeg = encoded(busyScreen(), "JPG", 90);
  const QString whole = temp.path("whole.jpg");
  const QString half = temp.path("half.jpg");
  test::writeFile(whole, jpeg);
  test::writeFile(half, jpeg.left(jpeg.size() / 2));
  EXPECT_EQ(FileCompleteness::check(whole), Verdict::complete);
  EXPECT_EQ(FileCompleteness::check(half), Verdict::cutShort);
  EXPECT_EQ(FileCompleteness::check(temp.path("missing.jpg")), Verdict::notKnown);
}

} // namespace
} // namespace quorvane
