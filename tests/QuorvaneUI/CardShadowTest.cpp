/*
 * Tests the blurred shadow drawn under cards, from the static render function and its cache up to
 * the item shown in a window. Rendered images are compared with a plain reference renderer kept
 * here, which blurs a rounded-rectangle mask and then colours it. The cache and its render counter
 * are shared by the whole process, so tests that count renders clear the cache first and compare
 * against a starting count. The window test composes its expected picture from the same render
 * function, so it checks placement, blending and updates and not the blur itself.
 */
#include "QuorvaneUI/CardShadow.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace quorvane::ui;

TEST(CardShadowTest, SoftEdgeThatFadesOutInsideTheMargin) {
  CardShadow item;
  item.setBlurRadius(14);
  item.setOffsetY(5);
  const int margin = static_cast<int>(item.margin());
  // A blur radius of 14 reaches 21 pixels out: the reference below uses three box passes of radius
  // 7 for it.
  EXPECT_GE(margin, 21 + 5); // room for the blur and the offset

  const QSizeF surface(120, 80);
  const QImage shadow = CardShadow::render(surface, 20, 14, QColor(0, 0, 0, 255), margin);
  ASSERT_EQ(shadow.size(), QSize(120 + 2 * margin, 80 + 2 * margin));
  const int cy = shadow.height() / 2;
  const auto alpha = [&](int x, int y) { return qAlpha(shadow.pixel(x, y)); };
  EXPECT_GT(alpha(shadow.width() / 2, cy), 240); // solid under the middle of the card
  EXPECT_EQ(alpha(0, cy), 0);                    // gone at the outer edge
  EXPECT_EQ(alpha(0, 0), 0);
  // Falls off monotonically across the card's left edge, and symmetrically on both sides.
  int previous = 0;
  // The walk goes from the image's outer edge to 20 pixels inside the card, which is the corner
  // radius. Each column is also compared with its mirror, width - 1 - x; the tolerance of 2 leaves
  // room for rounding.
  for (int x = 0; x <= margin + 20; ++x) {
    EXPECT_GE(alpha(x, cy), previous) << x;
    previous = alpha(x, cy);
    EXPECT_NEAR(alpha(x, cy), alpha(shadow.width() - 1 - x, cy), 2) << x;
  }
  // Column `margin` is the first one inside the card, where roughly half of the blur window still
  // lies outside.
  const int edge = alpha(margin, cy);
  EXPECT_GT(edge, 60);
  EXPECT_LT(edge, 200); // half-way up the ramp at the card's own edge
}

TEST(CardShadowTest, NothingForAnEmptySurface) {
  EXPECT_TRUE(CardShadow::render(QSizeF(0, 0), 10, 14, Qt::black, 0).isNull());
}

namespace {
// The renderer as it was before the cache and the row-wise vertical pass: the images the
// cards showed then are the ones they must show now.
void referenceBoxBlur(QImage &image, int radius) {
  // Radius 0 means a window of one pixel, which would leave the image as it is.
  if (radius < 1)
    return;
  const int w = image.width();
  const int h = image.height();
  // One buffer serves both directions, so it is as long as the longer side. Results wait in it
  // because the sliding sum still has to subtract original values that an in-place write would
  // have replaced.
  std::vector<int> line(static_cast<std::size_t>(std::max(w, h)));
  const int window = 2 * radius + 1;
  for (int y = 0; y < h; ++y) {
    uchar *row = image.scanLine(y);
    int sum = 0;
    // Pixels beyond the image count as 0 while the divisor stays the full window, so the shadow
    // fades towards the border.
    for (int i = -radius; i <= radius; ++i)
      sum += (i >= 0 && i < w) ? row[i] : 0;
    for (int x = 0; x < w; ++x) {
      line[static_cast<std::size_t>(x)] = sum / window;
      const int out = x - radius;
      const int in = x + radius + 1;
      // Moves the window one pixel: the value entering on the right is added, the one leaving on
      // the left subtracted. With radius 1, the row 0, 0, 255, 255 becomes 0, 85, 170, 170.
      sum += (in < w ? row[in] : 0) - (out >= 0 ? row[out] : 0);
    }
    for (int x = 0; x < w; ++x)
      row[x] = static_cast<uchar>(line[static_cast<std::size_t>(x)]);
  }
  for (int x = 0; x < w; ++x) {
    // The same sliding sum down each column, over rows that are already blurred; the two passes
    // together make a square box blur.
    int sum = 0;
    for (int i = -radius; i <= radius; ++i)
      sum += (i >= 0 && i < h) ? image.scanLine(i)[x] : 0;
    for (int y = 0; y < h; ++y) {
      line[static_cast<std::size_t>(y)] = sum / window;
      const int out = y - radius;
      const int in = y + radius + 1;
      sum += (in < h ? image.scanLine(in)[x] : 0) - (out >= 0 ? image.scanLine(out)[x] : 0);
    }
    for (int y = 0; y < h; ++y)
      image.scanLine(y)[x] = static_cast<uchar>(line[static_cast<std::size_t>(y)]);
  }
}

QImage referenceRender(const QSizeF &surface, qreal cornerRadius, qreal blurRadius,
                       const QColor &color, int margin) {
  // Fractional sizes round up so that the last partly covered pixel has room: a height of 198.5
  // with margin 29 gives 199 + 58 = 257.
  const QSize size(static_cast<int>(std::ceil(surface.width())) + 2 * margin,
                   static_cast<int>(std::ceil(surface.height())) + 2 * margin);
  QImage mask(size, QImage::Format_Alpha8);
  mask.fill(0);
  {
    // The inner scope ends this painter before the blur writes to the mask's scan lines directly.
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(QPointF(margin, margin), surface), cornerRadius, cornerRadius);
  }
  const double sigma = blurRadius / 2.0;
  // Picks the radius at which three box passes together have the variance of a Gaussian with this
  // sigma: r * r + r = sigma * sigma. Blur 14 gives sigma 7 and r = 6.52, rounded to 7; blur 0
  // gives 0 and no blurring.
  const int box = static_cast<int>(std::round((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0));
  for (int pass = 0; pass < 3; ++pass)
    referenceBoxBlur(mask, box);
  QImage result(size, QImage::Format_ARGB32_Premultiplied);
  result.fill(Qt::transparent);
  QPainter painter(&result);
  painter.drawImage(0, 0, mask);
  // SourceIn keeps the mask's alpha as a factor on the colour, so the fill shows only where the
  // blurred shape is.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(result.rect(), color);
  return result;
}

// Both images must have 32-bit pixels and the same size, since the loops take their bounds from
// `a` alone. Premultiplied values are compared as stored.
int largestChannelDifference(const QImage &a, const QImage &b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
    const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      worst = std::max(
          {worst, std::abs(qAlpha(ra[x]) - qAlpha(rb[x])), std::abs(qRed(ra[x]) - qRed(rb[x])),
           std::abs(qGreen(ra[x]) - qGreen(rb[x])), std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
    }
  }
  return worst;
}
} // namespace

TEST(CardShadowTest, SamePixelsAsTheDirectRenderer) {
  struct Case {
    QSizeF surface;
    qreal corner;
    qreal blur;
    QColor color;
    int margin;
  };
  // The rows include fractional sizes, a square rounded into a circle, a single pixel, a surface
  // thinner than its blur and a blur of 0.
  const Case cases[] = {
      {{120, 80}, 20, 14, QColor(0, 0, 0, 255), 27},
      {{236, 198.5}, 12, 18, QColor(0, 0, 0, 40), 29},
      {{300.25, 60}, 8, 6, QColor(20, 30, 60, 90), 12},
      {{40, 40}, 20, 24, QColor(0, 0, 0, 128), 38},
      {{1, 1}, 0, 2, QColor(255, 0, 0, 200), 5},
      {{500, 10}, 4, 0, QColor(0, 0, 0, 60), 1},
      {{17.6, 333}, 0, 30, QColor(10, 10, 10, 255), 47},
  };
  CardShadow::clearCache();
  for (const Case &c : cases) {
    const QImage expected = referenceRender(c.surface, c.corner, c.blur, c.color, c.margin);
    // Once as the first draw, once from the cache.
    for (int round = 0; round < 2; ++round) {
      const QImage actual = CardShadow::render(c.surface, c.corner, c.blur, c.color, c.margin);
      // Size and format stop the test at once, because the pixel comparison relies on both.
      ASSERT_EQ(actual.size(), expected.size()) << c.surface.width() << "x" << c.surface.height();
      ASSERT_EQ(actual.format(), expected.format());
      EXPECT_LE(largestChannelDifference(actual, expected), 1)
          << c.surface.width() << "x" << c.surface.height() << " blur " << c.blur;
    }
  }
}

TEST(CardShadowTest, CardsOfOneSizeShareOneRender) {
  CardShadow::clearCache();
  const quint64 before = CardShadow::renderCount();
  const QImage first = CardShadow::render(QSizeF(236, 198), 12, 18, QColor(0, 0, 0, 40), 29);
  const QImage second = CardShadow::render(QSizeF(236, 198), 12, 18, QColor(0, 0, 0, 40), 29);
  EXPECT_EQ(CardShadow::renderCount(), before + 1);
  EXPECT_EQ(first.cacheKey(), second.cacheKey()); // the same pixels, shared
  // Anything that changes the look is drawn apart.
  CardShadow::render(QSizeF(236, 199), 12, 18, QColor(0, 0, 0, 40), 29);
  CardShadow::render(QSizeF(236, 198), 12, 18, QColor(0, 0, 0, 41), 29);
  CardShadow::render(QSizeF(236, 198), 10, 18, QColor(0, 0, 0, 40), 29);
  // One render for the two equal calls, then one each for a different height, alpha and corner
  // radius. A step of a single alpha level is enough for a separate entry.
  EXPECT_EQ(CardShadow::renderCount(), before + 4);

  // Bounded: the oldest size drops out once the cache is full.
  for (int i = 0; i < CardShadow::kCacheCapacity + 10; ++i)
    CardShadow::render(QSizeF(10 + i, 10), 4, 4, Qt::black, 6);
  EXPECT_EQ(CardShadow::cachedCount(), CardShadow::kCacheCapacity);
  // The loop added more new sizes than the cache holds, so the 236 x 198 shadow must be gone and
  // asking for it again costs one render.
  const quint64 full = CardShadow::renderCount();
  CardShadow::render(QSizeF(236, 198), 12, 18, QColor(0, 0, 0, 40), 29);
  EXPECT_EQ(CardShadow::renderCount(), full + 1);
  // The most recent stay.
  CardShadow::render(QSizeF(10 + CardShadow::kCacheCapacity + 9, 10), 4, 4, Qt::black, 6);
  EXPECT_EQ(CardShadow::renderCount(), full + 1);

  // And bounded in bytes: a few window-sized shadows push the rest out.
  CardShadow::clearCache();
  const QImage big = CardShadow::render(QSizeF(2000, 1500), 12, 18, Qt::black, 29);
  // How many images of this size fit the byte budget. The loop adds fit + 2 more, each slightly
  // wider, so the budget is certain to be exceeded.
  const int fit = static_cast<int>(CardShadow::kCacheBytes / big.sizeInBytes());
  for (int i = 1; i <= fit + 2; ++i)
    CardShadow::render(QSizeF(2000 + i, 1500), 12, 18, Qt::black, 29);
  EXPECT_LE(CardShadow::cachedCount(), fit);
  EXPECT_GE(CardShadow::cachedCount(), 1);
}

// In a window the item shows the shared image, moved by its offset, over what is behind it; a
// new size or colour shows the new shadow.
TEST(CardShadowTest, DrawsTheSharedImageAtItsOffsetInAWindow) {
  QQuickWindow window;
  window.resize(240, 200);
  window.setColor(Qt::white);
  CardShadow shadow(window.contentItem());
  shadow.setCornerRadius(10);
  shadow.setBlurRadius(12);
  shadow.setOffsetY(4);
  shadow.setColor(QColor(0, 0, 0, 120));
  const int m = int(shadow.margin());
  // The item is larger than its surface by the margin on every side; shifting it back by m puts
  // the surface's corner at (30, 30).
  const auto place = [&](const QSizeF &surface) {
    shadow.setPosition(QPointF(30 - m, 30 - m));
    shadow.setSize(surface + QSizeF(2 * m, 2 * m));
  };
  const auto expected = [&](const QSizeF &surface, const QColor &color) {
    QImage out(window.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(QPointF(30 - m, 30 - m + 4),
                      CardShadow::render(surface, 10, 12, color, int(std::ceil(shadow.margin()))));
    return out;
  };
  const auto grab = [&] {
    return window.grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  };
  window.show();
  place(QSizeF(120, 90));
  QImage shown = grab();
  // The comparison goes pixel by pixel, so the grab must have exactly one pixel per window unit.
  ASSERT_EQ(shown.size(), window.size());
  EXPECT_LE(largestChannelDifference(shown, expected(QSizeF(120, 90), QColor(0, 0, 0, 120))), 2);
  // Dark under the middle of the surface, white well away from it.
  EXPECT_LT(qRed(shown.pixel(90, 75)), 200);
  EXPECT_EQ(qRed(shown.pixel(235, 195)), 255);

  place(QSizeF(150, 120));
  shadow.setColor(QColor(0, 0, 80, 160));
  shown = grab();
  EXPECT_LE(largestChannelDifference(shown, expected(QSizeF(150, 120), QColor(0, 0, 80, 160))), 2);

  // Nothing for a surface with no room, and nothing in a clear colour.
  shadow.setSize(QSizeF(2 * m, 2 * m));
  // An item of twice the margin leaves a surface of 0 x 0. A transparent shadow over white is
  // plain white, so no difference at all is allowed.
  EXPECT_EQ(largestChannelDifference(grab(), expected(QSizeF(), Qt::transparent)), 0);
}
