#include "LibraryKit/ImageSource.h"
#include "LibraryKit/DecodeBudget.h"
#include "LibraryKit/PerceptualHash.h"

#include "ImageTestSupport.h"
#include "TempHome.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

using namespace quorvane;
using quorvane::test::QuorvaneTest;

namespace {

// A page captured as a window with its shadow: opaque inside, a soft translucent margin, fully
// transparent at the edge, and some translucent marks over the page.
QImage windowCapture(int width, int height) {
  QImage image =
      quorvane::test::screenshotImage(width, height, 3).convertToFormat(QImage::Format_ARGB32);
  const int margin = std::min(width, height) / 12;
  for (int y = 0; y < height; ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
      if (edge < margin)
        line[x] = qRgba(0, 0, 0, edge * 100 / margin);
      else if ((x / 7 + y / 5) % 11 == 0)
        line[x] = qRgba(220, 40, 30, (x + y) % 256);
    }
  }
  return image;
}

bool sameBytes(const QImage &a, const QImage &b) {
  if (a.format() != b.format() || a.size() != b.size())
    return false;
  const qsizetype rowBytes = qsizetype(a.width()) * a.depth() / 8;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(rowBytes)) != 0)
      return false;
  return true;
}

// Overwrites the file's pixel data with zeros in place and puts its modification time back: the
// same inode, size and time, content that no longer decodes to the same picture.
void spoilInPlace(const QString &path) {
  struct stat before;
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const qint64 start = 64;
  ASSERT_TRUE(file.seek(start));
  ASSERT_EQ(file.write(QByteArray(int(file.size() - start - 16), '\0')), file.size() - start - 16);
  file.close();
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

struct Difference {
  int largest = 0; // of any channel of any pixel
  double mean = 0; // over every channel of every pixel
};

Difference differenceOf(const QImage &a, const QImage &b) {
  const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  Difference difference;
  qint64 total = 0;
  for (int y = 0; y < left.height(); ++y) {
    const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
    const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
    for (int x = 0; x < left.width(); ++x) {
      for (const int d :
           {std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
            std::abs(qBlue(l[x]) - qBlue(r[x])), std::abs(qAlpha(l[x]) - qAlpha(r[x]))}) {
        difference.largest = std::max(difference.largest, d);
        total += d;
      }
    }
  }
  difference.mean = double(total) / (4.0 * left.width() * left.height());
  return difference;
}

} // namespace

class ImageSourceTest : public QuorvaneTest {};

// One decode of a PNG gives its thumbnail and its hash image; the hash image is the very one a
// decode at the hash's size gives (so stored hashes do not depend on which way it was made),
// whatever kind of PNG it is.
TEST_F(ImageSourceTest, TheThumbnailsDecodeGivesTheHashImageOfAFreshDecode) {
  const QImage page = quorvane::test::screenshotImage(1500, 900, 7);
  const std::pair<const char *, QImage> cases[] = {
      {"opaque.png", page},
      {"alpha.png", windowCapture(1500, 900)},
      {"odd-size.png", quorvane::test::screenshotImage(1279, 719, 2)},
      {"tall-alpha.png", windowCapture(333, 1001)},
      {"grey.png", page.convertToFormat(QImage::Format_Grayscale8)},
      {"indexed.png", page.convertToFormat(QImage::Format_Indexed8)},
      {"deep.png", page.convertToFormat(QImage::Format_RGBA64)},
      {"small-alpha.png", windowCapture(60, 40)},
  };
  for (const auto &[name, image] : cases) {
    const QString path = temp.path(name);
    ASSERT_TRUE(image.save(path)) << name;
    const auto fresh = ImageSource::decodeScaled(path, ImageSource::hashSourceSize, false);
    ASSERT_TRUE(fresh) << name;

    ASSERT_TRUE(ImageSource::decodeForThumbnail(path, 512)) << name;
    spoilInPlace(path);
    const auto kept = ImageSource::decodeForHash(path);

    ASSERT_TRUE(kept) << name << ": decoded again instead of kept";
    EXPECT_TRUE(sameBytes(*kept, *fresh)) << name;
    // Each kept image is used once; later the (spoilt) file itself is read.
    const auto again = ImageSource::decodeForHash(path);
    EXPECT_FALSE(again && sameBytes(*again, *fresh)) << name;
  }
}

// Thumbnails of large PNGs are the picture one smooth scale of the whole decoded image gives:
// with alpha exactly that; opaque ones are averaged down in halves first, which moves sharp
// edges by a few levels.
TEST_F(ImageSourceTest, ThumbnailsMatchOneSmoothScaleOfTheWholeImage) {
  const struct {
    const char *name;
    QImage image;
    int largest;
    double mean;
  } cases[] = {
      {"opaque.png", quorvane::test::screenshotImage(2880, 1800, 5), 32, 0.5},
      {"alpha.png", windowCapture(2880, 1800), 0, 0},
      {"odd-alpha.png", windowCapture(2001, 1333), 0, 0},
  };
  for (const auto &c : cases) {
    const QString path = temp.path(c.name);
    ASSERT_TRUE(c.image.save(path)) << c.name;
    const auto thumbnail = ImageSource::decodeForThumbnail(path, 512);
    ASSERT_TRUE(thumbnail) << c.name;
    const QImage whole = QImageReader(path).read();
    const QImage reference = whole.scaled(ImageSource::fitWithin(whole.size(), 512),
                                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_EQ(thumbnail->size(), reference.size()) << c.name;
    EXPECT_EQ(thumbnail->hasAlphaChannel(), c.image.hasAlphaChannel()) << c.name;
    const Difference difference = differenceOf(*thumbnail, reference);
    EXPECT_LE(difference.largest, c.largest) << c.name;
    EXPECT_LE(difference.mean, c.mean) << c.name;
  }
}

// A large plain screenshot, RGB or RGBA with every pixel opaque (as Qt-based tools save them), is
// halved as its rows are read, so its thumbnail never holds the whole picture; an opaque RGBA one
// gets the thumbnail of the same picture saved as RGB. Every other kind of PNG still gets the very
// thumbnail of a whole decode; every kind the hash image of one, so stored hashes do not depend on
// the way taken.
TEST_F(ImageSourceTest, LargeScreenshotsAreThumbnailedWithoutHoldingTheWholePicture) {
  const QImage page = quorvane::test::screenshotImage(2880, 1800, 4);
  QImage tagged = page;
  tagged.setColorSpace(QColorSpace::SRgb);
  const struct {
    const char *name;
    QImage image;
    bool streamed;
  } cases[] = {
      {"opaque.png", page, true},
      {"opaque-rgba.png", page.convertToFormat(QImage::Format_ARGB32), true},
      {"odd-rgba.png",
       quorvane::test::screenshotImage(2049, 1537, 3).convertToFormat(QImage::Format_ARGB32), true},
      {"odd.png", quorvane::test::screenshotImage(2049, 1537, 6), true},
      {"tall.png", quorvane::test::screenshotImage(1001, 4097, 8), true},
      {"colour-space.png", tagged, false},
      {"alpha.png", windowCapture(2880, 1800), false},
      {"grey.png", page.convertToFormat(QImage::Format_Grayscale8), false},
      {"indexed.png", page.convertToFormat(QImage::Format_Indexed8), false},
      {"deep.png", page.convertToFormat(QImage::Format_RGBA64), false},
  };
  for (const auto &c : cases) {
    const QString path = temp.path(c.name);
    ASSERT_TRUE(c.image.save(path)) << c.name;
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QImage whole = reader.read();
    ASSERT_FALSE(whole.isNull()) << c.name;
    const QImage expected = ImageSource::thumbnailOf(
        c.streamed ? whole.convertToFormat(QImage::Format_RGB32) : whole, 512);
    const auto fresh = ImageSource::decodeScaled(path, ImageSource::hashSourceSize, false);
    ASSERT_TRUE(fresh) << c.name;

    DecodeBudget::shared().resetPeak();
    const auto thumbnail = ImageSource::decodeForThumbnail(path, 512);
    const qint64 held = DecodeBudget::shared().peakInFlight();
    const auto kept = ImageSource::decodeForHash(path);

    ASSERT_TRUE(thumbnail) << c.name;
    EXPECT_EQ(thumbnail->size(), ImageSource::fitWithin(whole.size(), 512)) << c.name;
    EXPECT_TRUE(sameBytes(*thumbnail, expected)) << c.name;
    EXPECT_EQ(thumbnail->colorSpace(), expected.colorSpace()) << c.name;
    ASSERT_TRUE(kept) << c.name;
    EXPECT_TRUE(sameBytes(*kept, *fresh)) << c.name;
    EXPECT_EQ(PerceptualHash::dHash(*kept), PerceptualHash::dHash(*fresh)) << c.name;
    const QSize quarter((whole.width() + 1) / 2, (whole.height() + 1) / 2);
    if (c.streamed)
      EXPECT_LE(held, DecodeBudget::estimateFor(quarter)) << c.name;
    else
      EXPECT_EQ(held, DecodeBudget::estimateFor(whole.size())) << c.name;
  }
}

// Plain screenshots, RGB or RGBA, are decoded by rows; whole or scaled, they are the very pixels
// the image reader gives, so previews, the viewer and text recognition see what they always saw.
TEST_F(ImageSourceTest, PlainPngsDecodeToTheReadersOwnPixelsWholeAndScaled) {
  const QImage page = quorvane::test::screenshotImage(1920, 1080, 5);
  const QImage odd = quorvane::test::screenshotImage(1279, 719, 11);
  const struct {
    const char *name;
    QImage image;
    int maxPixelSize;
  } cases[] = {
      {"whole.png", page, 0},
      {"preview.png", page, 1200},
      {"hash.png", page, ImageSource::hashSourceSize},
      {"odd-whole.png", odd, 0},
      {"odd-scaled.png", odd, 700},
      {"tiny.png", odd, 3},
      {"tall-scaled.png", quorvane::test::screenshotImage(317, 4099, 3), 700},
      {"rgba-whole.png", page.convertToFormat(QImage::Format_ARGB32), 0},
      {"rgba-scaled.png", page.convertToFormat(QImage::Format_ARGB32), 1200},
      {"translucent-whole.png", windowCapture(1279, 719), 0},
      {"translucent-scaled.png", windowCapture(1279, 719), 700},
  };
  for (const auto &c : cases) {
    const QString path = temp.path(c.name);
    ASSERT_TRUE(c.image.save(path)) << c.name;
    QImageReader reader(path);
    const QSize target = ImageSource::fitWithin(c.image.size(), c.maxPixelSize);
    if (target != c.image.size())
      reader.setScaledSize(target);
    const QImage expected = reader.read();
    ASSERT_FALSE(expected.isNull()) << c.name;

    DecodeBudget::shared().resetPeak();
    const auto decoded = ImageSource::decodeScaled(path, c.maxPixelSize, true);
    ASSERT_TRUE(decoded) << c.name;
    EXPECT_TRUE(sameBytes(*decoded, expected)) << c.name;
    EXPECT_EQ(decoded->colorSpace(), expected.colorSpace()) << c.name;
    EXPECT_EQ(DecodeBudget::shared().peakInFlight(), DecodeBudget::estimateFor(target)) << c.name;
  }
}

// A file that stops in the middle of its pixels gets no thumbnail, whichever way it is read.
TEST_F(ImageSourceTest, ATruncatedLargeScreenshotHasNoThumbnail) {
  const QString path = temp.path("cut.png");
  ASSERT_TRUE(quorvane::test::screenshotImage(2880, 1800, 9).save(path));
  QFile file(path);
  ASSERT_TRUE(file.resize(file.size() / 2));
  EXPECT_FALSE(ImageSource::decodeForThumbnail(path, 512));
}
