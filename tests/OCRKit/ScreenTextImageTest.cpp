/*
 * Checks two steps of ScreenTextImage on images painted in memory: grayscale() must match Qt's
 * conversion to Grayscale8 byte for byte, and prepare() must report a noisy block as a picture but
 * find none on plain pages of text. The inputs come from the painting helpers screen() and page(),
 * or from a generator with a fixed seed, so the noise is the same in every run. The expected grey
 * images are computed by Qt during the test, not stored.
 */
#include "OCRKit/ScreenTextImage.h"

#include <QColorSpace>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// A screen's worth of what conversion to grey meets: flat panels, antialiased text in several
// colours (many distinct blended colours), a gradient.
QImage screen(QImage::Format format) {
  QImage image(640, 360, format);
  // A new QImage has uninitialised pixels, so the fill has to come before anything is painted.
  image.fill(QColor(0x1e, 0x1e, 0x1e));
  QPainter painter(&image);
  painter.fillRect(QRect(0, 0, 200, 360), QColor(0x25, 0x25, 0x26));
  QLinearGradient gradient(0, 300, 640, 360);
  gradient.setColorAt(0, QColor(0x0a, 0x84, 0xff));
  gradient.setColorAt(1, QColor(0xff, 0x9f, 0x0a));
  painter.fillRect(QRect(0, 300, 640, 60), gradient);
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(13);
  painter.setFont(font);
  // The twelve lines cycle through these, three lines to a colour, on baselines 24 to 244, clear
  // of the gradient that starts at y = 300.
  const QColor colours[] = {QColor(0xc5, 0x86, 0xc0), QColor(0x4e, 0xc9, 0xb0),
                            QColor(0xce, 0x91, 0x78), QColor(0xe6, 0xe6, 0xe6)};
  for (int i = 0; i < 12; ++i) {
    painter.setPen(colours[i % 4]);
    painter.drawText(QPointF(210, 24 + i * 20),
                     QStringLiteral("def load_config(path): return %1").arg(i));
  }
  return image;
}

} // namespace

// The grey image is the one Qt's own conversion gives, pixel for pixel, whatever way it is made:
// through the table of distinct colours, after compositing transparent parts on white, or (too
// many colours for the table) by Qt directly.
TEST(ScreenTextImageGray, SameAsQtsConversion) {
  QImage noise(400, 300, QImage::Format_RGB32);
  QRandomGenerator random(3);
  // These 120,000 random 24-bit values are nearly all distinct. The OR makes the alpha byte
  // opaque.
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x)
      noise.setPixel(x, y, random.generate() | 0xff000000u);

  QImage translucent = screen(QImage::Format_ARGB32);
  {
    QPainter painter(&translucent);
    // Source mode replaces the alpha along with the colour. Under the default mode the shadow
    // would blend into an opaque pixel, and filling with transparent would change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(600, 0, 40, 360), QColor(0, 0, 0, 60)); // a window's shadow
    painter.fillRect(QRect(0, 340, 640, 20), Qt::transparent);
  }
  QImage white(translucent.size(), QImage::Format_RGB32);
  // The reference for transparent parts is drawn over white by Qt: black at alpha 60 becomes 255 -
  // 60 = 195.
  white.fill(Qt::white);
  {
    QPainter painter(&white);
    painter.drawImage(0, 0, translucent);
  }
  QImage tagged = screen(QImage::Format_RGB32);
  // This only attaches the colour space; the pixel values stay as painted.
  tagged.setColorSpace(QColorSpace(QColorSpace::DisplayP3));

  const struct {
    const char *name;
    QImage image;
    QImage expected;
  } cases[] = {
      {"screen", screen(QImage::Format_RGB32),
       screen(QImage::Format_RGB32).convertToFormat(QImage::Format_Grayscale8)},
      {"colour space", tagged, tagged.convertToFormat(QImage::Format_Grayscale8)},
      {"transparent parts", translucent, white.convertToFormat(QImage::Format_Grayscale8)},
      {"more colours than the table", noise, noise.convertToFormat(QImage::Format_Grayscale8)},
      {"24-bit", screen(QImage::Format_RGB888),
       screen(QImage::Format_RGB888).convertToFormat(QImage::Format_Grayscale8)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QImage gray = ScreenTextImage::grayscale(c.image);
    ASSERT_EQ(gray.format(), QImage::Format_Grayscale8);
    // The loop below reads the expected image at the grey image's coordinates, so a difference in
    // size has to stop the test first.
    ASSERT_EQ(gray.size(), c.expected.size());
    // Mismatches are counted because a check per pixel could print up to 230,400 failures for one
    // screen.
    int differing = 0;
    for (int y = 0; y < gray.height(); ++y)
      for (int x = 0; x < gray.width(); ++x)
        differing += gray.constScanLine(y)[x] != c.expected.constScanLine(y)[x] ? 1 : 0;
    EXPECT_EQ(differing, 0);
  }
}

namespace {

QImage page(const QColor &background, const QColor &ink, int pixels, bool mono) {
  QImage image(640, 360, QImage::Format_RGB32);
  image.fill(background);
  QPainter painter(&image);
  QFont font(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("Inter"));
  font.setPixelSize(pixels);
  painter.setFont(font);
  painter.setPen(ink);
  // The line pitch is 1.3 times the font size: 11 px text gets 24 lines, 26 px text gets 11 (the
  // last at offset 338).
  for (int i = 0; i * pixels * 1.3 < 340; ++i)
    painter.drawText(QPointF(8, 14 + i * pixels * 1.3),
                     QStringLiteral("self.max_entries = compute_checksum(path) # %1 items, "
                                    "Mmwq ||| illegible 0O8B")
                         .arg(i));
  return image;
}

} // namespace

// Pictures are told from text by their grain: a grainy block is found as one picture, while
// dense small text and code are not.
TEST(ScreenTextImagePictures, GrainyRegionsAreFoundAndTextIsNot) {
  QImage photo = page(Qt::white, QColor(0x1d, 0x1d, 0x1f), 13, false);
  const QRect area(380, 80, 220, 160);
  QRandomGenerator random(9);
  // QRect's bottom() and right() are the last row and column inside, hence the <= in both loops.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      // The base rises from 90 at the left edge to 199 at the right, and the noise adds -20 to 20,
      // so neighbouring pixels differ sharply.
      const int grey =
          std::clamp(90 + (x - area.left()) / 2 + int(random.bounded(41)) - 20, 0, 255);
      photo.setPixel(x, y, qRgb(grey, grey / 2 + 40, 255 - grey));
    }
  const ScreenTextImage::Prepared withPhoto = ScreenTextImage::prepare(photo);
  ASSERT_EQ(withPhoto.pictures.size(), 1);
  // The found rectangle may fall up to 8 pixels short of the block on each side.
  EXPECT_TRUE(withPhoto.pictures.first().contains(area.adjusted(8, 8, -8, -8)))
      << withPhoto.pictures.first().x() << "," << withPhoto.pictures.first().y() << " "
      << withPhoto.pictures.first().width() << "x" << withPhoto.pictures.first().height();
  for (const QRect &line : withPhoto.lines)
    EXPECT_FALSE(line.intersects(area.adjusted(8, 8, -8, -8)));

  const struct {
    const char *name;
    QImage image;
  } texts[] = {
      {"light, 11 px", page(Qt::white, QColor(0x1d, 0x1d, 0x1f), 11, false)},
      {"dark, 12 px", page(QColor(0x1e, 0x1e, 0x1e), QColor(0xd4, 0xd4, 0xd4), 12, false)},
      {"dark code, 13 px", page(QColor(0x1e, 0x1e, 0x1e), QColor(0x9c, 0xdc, 0xfe), 13, true)},
      {"light code, 2x", page(Qt::white, QColor(0xd7, 0x3a, 0x49), 26, true)},
  };
  for (const auto &c : texts) {
    SCOPED_TRACE(c.name);
    const ScreenTextImage::Prepared prepared = ScreenTextImage::prepare(c.image);
    for (const QRect &r : prepared.pictures)
      ADD_FAILURE() << "picture at " << r.x() << "," << r.y() << " " << r.width() << "x"
                    << r.height();
    // Without this, a page on which nothing at all was found would pass.
    EXPECT_GE(prepared.lines.size(), 8);
  }
}
