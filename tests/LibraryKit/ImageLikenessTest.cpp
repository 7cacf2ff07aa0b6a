#include "LibraryKit/ImageLikeness.h"
#include "LibraryKit/PerceptualHash.h"
#include "LibraryKit/ThumbnailGenerator.h"

#include "LookAlikeScreens.h"
#include "RenderedScreens.h"
#include "TempHome.h"

#include <iostream>

using namespace quorvane;

class ImageLikenessTest : public test::QuorvaneTest {
protected:
  struct Shot {
    qint64 hash = 0;
    QImage copy;
  };
  // The capture saved as the import finds it, hashed and given its thumbnail by the import's
  // code, and the grey copy read back from that thumbnail.
  Shot shot(const QString &name, const QImage &image, const char *format = "PNG",
            int quality = -1) {
    const QString path = temp.path(name);
    EXPECT_TRUE(image.save(path, format, quality));
    const QString thumbnail = temp.path("Thumbnails/" + name + ".jpg");
    ThumbnailGenerator::generate(path, thumbnail, ThumbnailGenerator::maxPixelSize);
    Shot made;
    made.hash = PerceptualHash::dHash(path).value_or(0);
    made.copy = ImageLikeness::greyCopy(thumbnail).value_or(QImage());
    EXPECT_FALSE(made.copy.isNull()) << qPrintable(name);
    return made;
  }
};

TEST_F(ImageLikenessTest, TrueCopiesAgreeOtherScreensDoNotWhateverTheirHashes) {
  const QImage page = test::documentScreen(0);
  const Shot original = shot("page.png", page);
  QImage touched = page;
  QPainter(&touched).fillRect(QRect(1100, 700, 6, 5), Qt::red);
  // Resized and re-encoded copies stay far inside the limit; a small edit agrees too.
  const struct {
    const char *name;
    Shot made;
    int within = ImageLikeness::agreementLimit / 2;
  } copies[] = {
      {"narrower by a pixel", shot("narrower.png", page.scaled(1279, 800, Qt::IgnoreAspectRatio,
                                                               Qt::SmoothTransformation))},
      {"larger by a pixel",
       shot("larger.png", page.scaled(1281, 801, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))},
      {"JPEG 85", shot("page85.jpg", page, "JPEG", 85)},
      {"JPEG 60", shot("page60.jpg", page, "JPEG", 60)},
      {"a few pixels painted over", shot("touched.png", touched), ImageLikeness::agreementLimit},
  };
  for (const auto &c : copies) {
    SCOPED_TRACE(c.name);
    EXPECT_LE(PerceptualHash::hammingDistance(original.hash, c.made.hash), 8);
    EXPECT_LE(ImageLikeness::difference(original.copy, c.made.copy), c.within);
  }

  // Pages of the same window with other text: most hash within the threshold of each other,
  // none agrees in the picture, by a wide margin.
  QList<Shot> pages{original};
  for (int i = 1; i < 10; ++i)
    pages.append(shot(QStringLiteral("page%1.png").arg(i), test::documentScreen(i)));
  int nearHashes = 0;
  for (qsizetype i = 0; i < pages.size(); ++i)
    for (qsizetype j = i + 1; j < pages.size(); ++j) {
      SCOPED_TRACE(QStringLiteral("pages %1 and %2").arg(i).arg(j).toStdString());
      nearHashes += PerceptualHash::hammingDistance(pages[i].hash, pages[j].hash) <= 8;
      EXPECT_GE(ImageLikeness::difference(pages[i].copy, pages[j].copy),
                ImageLikeness::agreementLimit * 2);
    }
  EXPECT_GE(nearHashes, 20) << "the layout alone makes the hashes alike";

  // A flat black screen and a top-to-bottom gradient: the same hash, nothing alike.
  const Shot black = shot("black.png", test::flatScreen(Qt::black));
  const Shot gradient = shot("gradient.png", test::verticalGradientScreen());
  EXPECT_EQ(black.hash, gradient.hash);
  EXPECT_FALSE(ImageLikeness::agree(black.copy, gradient.copy));
  EXPECT_TRUE(ImageLikeness::agree(
      black.copy, shot("black again.jpg", test::flatScreen(Qt::black), "JPEG", 60).copy));
}

TEST_F(ImageLikenessTest, WhatCannotBeComparedNeverAgrees) {
  EXPECT_FALSE(ImageLikeness::greyCopy(temp.path("missing.jpg")));
  const QString notAnImage = temp.path("notes.jpg");
  QFile file(notAnImage);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("plain text");
  file.close();
  EXPECT_FALSE(ImageLikeness::greyCopy(notAnImage));
  const QImage copy = ImageLikeness::greyCopy(test::flatScreen(Qt::white));
  EXPECT_EQ(copy.size(), QSize(ImageLikeness::copyWidth, ImageLikeness::copyHeight));
  EXPECT_TRUE(ImageLikeness::agree(copy, copy));
  EXPECT_FALSE(ImageLikeness::agree(copy, QImage()));
  EXPECT_FALSE(ImageLikeness::agree(copy, test::flatScreen(Qt::white)))
      << "only grey copies compare";
  // A transparent capture reads as black, as its hash does.
  QImage clear(300, 200, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  EXPECT_TRUE(
      ImageLikeness::agree(ImageLikeness::greyCopy(clear),
                           ImageLikeness::greyCopy(test::flatScreen(Qt::black, QSize(300, 200)))));
}

namespace {

// The picture of the capture as saved to a file and read back the way the storage report reads
// an original.
ImageLikeness::Picture saved(const QString &path, const QImage &image, const char *format = "PNG",
                             int quality = -1) {
  EXPECT_TRUE(image.save(path, format, quality)) << qPrintable(path);
  const auto picture = ImageLikeness::picture(path);
  EXPECT_TRUE(picture) << qPrintable(path);
  return picture.value_or(ImageLikeness::Picture{});
}

} // namespace

// Screens that differ in one line, word, digit, message or shade are other captures; every copy
// a user ends up with (re-saved, re-encoded, a pixel smaller, halved, cropped by two pixels) is
// the same one. Light and dark, at normal and double density.
TEST_F(ImageLikenessTest, OriginalsTellLookAlikesFromTrueCopies) {
  int index = 0;
  for (const test::LookAlikePair &pair : test::lookAlikePairs()) {
    SCOPED_TRACE(pair.name);
    const auto first = saved(temp.path(QStringLiteral("look%1a.png").arg(index)), pair.first);
    const auto second = saved(temp.path(QStringLiteral("look%1b.png").arg(index++)), pair.second);
    const double apart = ImageLikeness::mismatch(first, second);
    std::cout << pair.name << ": " << apart << "\n";
    EXPECT_GT(apart, 1.2);
    EXPECT_FALSE(ImageLikeness::samePicture(second, first));
  }

  const QString passed = QStringLiteral("100% tests passed, 0 tests failed out of 12   PASSED");
  const struct {
    const char *name;
    QImage image;
  } originals[] = {
      {"terminal", test::terminalScreen(passed)},
      {"high-density light terminal", test::terminalScreen(passed, false, 2.0)},
      {"invoice", test::invoiceScreen(QStringLiteral("435.43"))},
      {"dark dashboard", test::dashboardScreen({"$48,210", "1,284", "3.42%", "$1,030"}, true)},
      {"high-density chat", test::chatScreen(test::chatMessages(), false, 2.0)},
      {"high-density light editor",
       test::editorScreen(QStringLiteral("  end_ += count;"), false, 2.0)},
      {"blank #F4F4F4", test::flatColourScreen(QColor("#F4F4F4"))},
  };
  for (const auto &original : originals) {
    const auto kept = saved(temp.path(QStringLiteral("%1.png").arg(index++)), original.image);
    for (const test::TrueCopy &copy : test::trueCopies()) {
      SCOPED_TRACE(std::string(original.name) + ", " + copy.name);
      const QString extension = QString::fromLatin1(copy.format) == "JPEG" ? "jpg" : "png";
      const auto made = saved(temp.path(QStringLiteral("%1.%2").arg(index++).arg(extension)),
                              copy.make(original.image), copy.format, copy.quality);
      const double apart = ImageLikeness::mismatch(kept, made);
      EXPECT_LT(apart, 0.8);
      EXPECT_TRUE(ImageLikeness::samePicture(made, kept));
    }
  }
}

TEST_F(ImageLikenessTest, PicturesThatCannotBeReadOrAreEmptyNeverMatch) {
  EXPECT_FALSE(ImageLikeness::picture(temp.path("missing.png")));
  const ImageLikeness::Picture white = ImageLikeness::picture(test::flatColourScreen(Qt::white));
  EXPECT_TRUE(ImageLikeness::samePicture(white, white));
  EXPECT_FALSE(ImageLikeness::samePicture(white, ImageLikeness::Picture{}));
  // Transparency reads as black, as the hash reads it.
  QImage clear(300, 200, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  EXPECT_TRUE(ImageLikeness::samePicture(
      ImageLikeness::picture(clear),
      ImageLikeness::picture(test::flatScreen(Qt::black, QSize(300, 200)))));
}
