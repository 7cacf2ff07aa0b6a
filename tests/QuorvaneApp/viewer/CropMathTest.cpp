/*
 * Checks the steps that take a crop from a drag to a file: fitting the image into the view,
 * bounding the drag, refusing small selections, mapping to bitmap pixels, then naming and writing
 * the result. The display rectangle links the steps, as it bounds the selection and gives the
 * pixel mapping its origin and scale. Most checks are on plain values; the last test writes into a
 * temporary folder.
 */
#include "QuorvaneApp/viewer/CropMath.h"
#include "QuorvaneApp/viewer/CropFiles.h"

#include "TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

TEST(CropMath, FitsTheImageCentredWithoutAnUpperScale) {
  EXPECT_EQ(CropMath::displayRect({1000, 700}, {1000, 500}), QRectF(0, 100, 1000, 500));
  EXPECT_EQ(CropMath::displayRect({1000, 700}, {2000, 1000}), QRectF(0, 100, 1000, 500));
  // The smaller ratio wins: min(400 / 10, 400 / 20) = 20 gives 200 by 400, centred with 100 free
  // on each side. Small images are enlarged without a cap.
  EXPECT_EQ(CropMath::displayRect({400, 400}, {10, 20}), QRectF(100, 0, 200, 400));
  // A zero side in the view or the image gives a null rectangle; an image side would otherwise be
  // a divisor.
  EXPECT_EQ(CropMath::displayRect({0, 400}, {10, 20}), QRectF());
  EXPECT_EQ(CropMath::displayRect({400, 400}, {0, 20}), QRectF());
}

TEST(CropMath, DragsSelectOnlyWhatLiesOverTheImage) {
  // The drag is put in order, then clipped to this rectangle. From y 20 to 250 only 100 to 250
  // lies over the image, a height of 150.
  const QRectF display(0, 100, 1000, 500);
  struct Case {
    const char *name;
    QPointF start, current;
    QRectF expected;
  } cases[] = {
      {"forwards", {100, 150}, {300, 250}, {100, 150, 200, 100}},
      {"backwards", {300, 250}, {100, 150}, {100, 150, 200, 100}},
      {"from the blank band above", {100, 20}, {300, 250}, {100, 100, 200, 150}},
      {"never meets the image", {100, 10}, {300, 90}, QRectF()},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CropMath::selection(c.start, c.current, display), c.expected) << c.name;
}

TEST(CropMath, OnlyALargeEnoughSelectionCanBeApplied) {
  EXPECT_TRUE(CropMath::isUsable(QRectF(0, 0, 25, 25)));
  // Each side must pass on its own: 24 fails however long the other side is.
  EXPECT_FALSE(CropMath::isUsable(QRectF(0, 0, 24, 100)));
  EXPECT_FALSE(CropMath::isUsable(QRectF(0, 0, 100, 24)));
  EXPECT_FALSE(CropMath::isUsable(QRectF()));
  EXPECT_FALSE(CropMath::isUsable(std::nullopt));
}

TEST(CropMath, SelectionsBecomeFlooredPixelRectangles) {
  // Selections are in view coordinates, so the image's origin is taken off before scaling: y 150
  // gives (150 - 100) * 2 = 100. Width is floored by itself, not from the right edge: 10.9 gives
  // 10. The size limit applies to points after clipping and before flooring, so 8.5 points pass
  // and become 8 pixels.
  const QRectF display(0, 100, 1000, 500);
  struct Case {
    const char *name;
    QRectF selection;
    QSize bitmap;
    std::optional<QRect> expected;
  } cases[] = {
      {"the worked example", {100, 150, 200, 100}, {2000, 1000}, QRect(200, 100, 400, 200)},
      {"floors each value", {0.5, 100.7, 10.9, 10.9}, {1000, 500}, QRect(0, 0, 10, 10)},
      {"clipped to the image", {900, 50, 300, 100}, {1000, 500}, QRect(900, 0, 100, 50)},
      {"8 points after clipping is too small", {0, 92, 100, 16}, {1000, 500}, std::nullopt},
      {"just over 8 points", {0, 91, 100, 17.5}, {1000, 500}, QRect(0, 0, 100, 8)},
      {"no image under it", {0, 0, 100, 90}, {1000, 500}, std::nullopt},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CropMath::pixelRect(c.selection, display, c.bitmap), c.expected) << c.name;
}

TEST(CropFiles, NamesAreCleanedAndCapped) {
  struct Case {
    const char *name;
    std::optional<QString> title;
    QString expected;
  } cases[] = {
      {"separators", QStringLiteral("Notes: 1/2"),
       QStringLiteral("Notes- 1-2 (cropped) ABC123.png")},
      {"no title", std::nullopt, QStringLiteral("Screenshot (cropped) ABC123.png")},
      {"empty title", QString(), QStringLiteral("Screenshot (cropped) ABC123.png")},
      {"hidden and control characters", QStringLiteral("..\tplan\nB"),
       QStringLiteral("planB (cropped) ABC123.png")},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CropFiles::fileName(c.title, QStringLiteral("ABC123")), c.expected) << c.name;

  // Each of these characters takes two bytes in UTF-8, so the limit must count bytes. The title is
  // cut, not the 21-byte ending, which leaves room for at most 117 of them.
  const QString longName = CropFiles::fileName(QString(300, QChar(0x00E9)), "ABC123");
  EXPECT_LE(longName.toUtf8().size(), 255);
  EXPECT_TRUE(longName.endsWith(QStringLiteral(" (cropped) ABC123.png")));
  EXPECT_TRUE(longName.startsWith(QChar(0x00E9)));

  const QString tag = CropFiles::newTag();
  EXPECT_EQ(tag.size(), 6);
  EXPECT_EQ(tag, tag.toUpper());
}

TEST(CropFiles, WritesAWholePngOrNothing) {
  TempHome temp;
  QImage image(30, 20, QImage::Format_RGB32);
  image.fill(Qt::blue);
  const QString folder = temp.path("caches/Crops");
  const std::optional<QString> path = CropFiles::write(
      image, folder, QStringLiteral("A very long title ") + QString(300, QLatin1Char('x')));
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(QFileInfo(*path).absolutePath(), QFileInfo(folder).absoluteFilePath());
  QImageReader reader(*path);
  EXPECT_EQ(reader.format(), QByteArray("png"));
  EXPECT_EQ(reader.read().size(), QSize(30, 20));

  // A folder that cannot be made (a file is in its way) writes nothing and says so.
  QFile blocker(temp.path("blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(CropFiles::write(image, temp.path("blocked/Crops"), std::nullopt).has_value());
  // The folder exists by now, so it is the null image alone that must make this fail.
  EXPECT_FALSE(CropFiles::write(QImage(), folder, std::nullopt).has_value());
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << "no partial or temporary file";
}

} // namespace
} // namespace quorvane::test
