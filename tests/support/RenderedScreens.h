/*
 * Paints screens in memory and takes their varying content from generators seeded by a page number
 * or a seed argument, so a build gives the same picture again for the same arguments.
 * documentScreen() lays the words of pageLines() over fixed window parts; screenWithPictures()
 * mixes text with the output of photograph() and drawIllustration() and reports where both lie. A
 * generator's draws depend on their order: adding, dropping or moving one changes what follows
 * from it. Text needs a QGuiApplication before the first screen is drawn.
 */
#pragma once

// Screens drawn the way real captures look, for the cleanup tests: one application window whose
// chrome stays while its text changes from page to page, and the textless screens (flat,
// gradient) whose difference hashes carry no information.

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quorvane::test {

// The lines of page `page`: a heading and paragraphs of ordinary words, different on every page
// (and the same for the same page number).
inline QStringList pageLines(int page) {
  // The adjoining literals are joined before the split, so a piece must end in a space or two
  // words would run together, and a double space would add an empty word.
  static const QStringList vocabulary =
      QStringLiteral(
          "the a of to and in for on with by from at as is are was be this that it we you they our "
          "your their file folder screen window report import library capture text page note task "
          "ferry harbour schedule order invoice total shipping delivery review meeting agenda "
          "budget "
          "release build test commit branch merge server client request answer error warning "
          "update version draft final plan week month Monday Thursday morning evening team project "
          "customer support account payment card receipt price amount number list table chart "
          "value "
          "open close save move copy delete restore search filter sort group keep check read write")
          .split(QLatin1Char(' '));
  // Page 0 has seed 1000, page 1 has 1001. The chapter number in the heading keeps pages apart by
  // itself.
  QRandomGenerator random(quint32(1000 + page));
  QStringList lines;
  lines << QStringLiteral("Chapter %1: %2 %3")
               .arg(page + 1)
               .arg(vocabulary[random.bounded(vocabulary.size())],
                    vocabulary[random.bounded(vocabulary.size())]);
  lines << QString();
  for (int paragraph = 0; paragraph < 4; ++paragraph) {
    // bounded(3) gives 0 to 2, so a paragraph has 3 to 5 lines. Four of them with their blank
    // rows, plus the heading's two entries, make 18 to 26 entries.
    const int count = 3 + random.bounded(3);
    for (int line = 0; line < count; ++line) {
      QStringList words;
      const int wanted = line + 1 == count ? 3 + random.bounded(6) : 9 + random.bounded(4);
      for (int w = 0; w < wanted; ++w)
        words << vocabulary[random.bounded(vocabulary.size())];
      lines << words.join(QLatin1Char(' '));
    }
    lines << QString();
  }
  return lines;
}

// A document window: title bar, sidebar, toolbar and the page's text, 1280 × 800.
inline QImage documentScreen(int page, QSize size = QSize(1280, 800)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor("#FFFFFF"));
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The layout below is written for 1280 x 800 and stretched to the size asked for: 640 x 400
  // halves both axes, and another aspect ratio distorts the glyphs.
  p.scale(size.width() / 1280.0, size.height() / 800.0);
  p.fillRect(QRect(0, 0, 1280, 38), QColor("#2E3440"));
  p.fillRect(QRect(0, 38, 240, 762), QColor("#ECEFF4"));
  p.fillRect(QRect(240, 38, 1040, 34), QColor("#D8DEE9"));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(14);
  p.setFont(font);
  p.setPen(QColor("#ECEFF4"));
  p.drawText(QPoint(16, 25), QStringLiteral("Reader — Handbook.pdf"));
  p.setPen(QColor("#4C566A"));
  const QStringList sidebar{"Contents", "Bookmarks", "Notes", "Highlights", "Search"};
  for (int i = 0; i < sidebar.size(); ++i)
    p.drawText(QPoint(20, 76 + i * 30), sidebar[i]);
  // The one toolbar text, and it changes with the page. Pages count from 0 and the 30 is fixed, so
  // the sensible range is 0 to 29.
  p.drawText(QPoint(256, 60), QStringLiteral("Page %1 of 30").arg(page + 1));
  font.setPixelSize(16);
  p.setFont(font);
  p.setPen(QColor("#1A1A1A"));
  const QStringList lines = pageLines(page);
  // Baselines 24 apart from y = 110: the longest page, 26 entries with a blank one at its end, has
  // its last text at 110 + 24 * 24 = 686.
  for (int i = 0; i < lines.size(); ++i)
    p.drawText(QPoint(280, 110 + i * 24), lines[i]);
  return image;
}

inline QImage flatScreen(QColor colour, QSize size = QSize(1280, 800)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Dark at the top to light at the bottom: every row is one grey, like a flat screen's.
inline QImage verticalGradientScreen(QSize size = QSize(1280, 800)) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, 0, size.height());
  gradient.setColorAt(0, QColor("#101018"));
  gradient.setColorAt(1, QColor("#C8D0E0"));
  p.fillRect(image.rect(), gradient);
  return image;
}

// A photograph as a web page or a document shows it: a smooth sky, soft out-of-focus blobs, a
// horizon of hard-edged buildings with rows of windows, textured ground, a little sensor noise,
// then JPEG compression (whose blocks and ringing are in every photo a page embeds).
inline QImage photograph(QSize size, quint32 seed, int quality = 80) {
  QRandomGenerator random(seed);
  QImage image(size, QImage::Format_RGB32);
  const double w = size.width(), h = size.height();
  // The double argument selects the fractional bounded(), giving 0 up to 0.2: in a picture 800
  // high the horizon lies between 360 and 520.
  const double horizon = h * (0.45 + random.bounded(0.2));
  {
    // The enclosing block ends this painter before the noise loop below writes to the pixel rows
    // directly.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, horizon);
    const int hue = 190 + int(random.bounded(30));
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 200));
    sky.setColorAt(1, QColor::fromHsv(hue + 10, 40, 245));
    // One pixel past the horizon, so that the smoothed edge of the ground blends with sky and not
    // with uninitialised pixels.
    p.fillRect(QRectF(0, 0, w, horizon + 1), sky);
    QLinearGradient ground(0, horizon, 0, h);
    ground.setColorAt(0, QColor::fromHsv(90 + int(random.bounded(40)), 110, 120));
    ground.setColorAt(1, QColor::fromHsv(30 + int(random.bounded(20)), 120, 60));
    p.fillRect(QRectF(0, horizon, w, h - horizon), ground);
    // Out-of-focus light: soft blobs.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 18; ++i) {
      const QPointF centre(random.bounded(w), random.bounded(h));
      const double radius = 8 + random.bounded(std::max(9.0, w / 6));
      QRadialGradient blob(centre, radius);
      QColor colour = QColor::fromHsv(int(random.bounded(360)), int(random.bounded(20, 120)),
                                      int(random.bounded(150, 255)));
      colour.setAlpha(120);
      blob.setColorAt(0, colour);
      colour.setAlpha(0);
      blob.setColorAt(1, colour);
      p.setBrush(blob);
      p.drawEllipse(centre, radius, radius);
    }
    // Buildings on the horizon, with rows of lit and dark windows.
    double x = -random.bounded(20.0);
    // The row starts up to 20 pixels left of the picture, so the edge may cut the first building.
    // A building takes at least 5% of w, which makes the loop end for a positive width.
    while (x < w) {
      const double bw = w * (0.05 + random.bounded(0.08));
      const double bh = h * (0.12 + random.bounded(0.3));
      const QRectF building(x, horizon - bh, bw, bh + 2);
      const int value = int(random.bounded(60, 200));
      p.setBrush(QColor::fromHsv(int(random.bounded(360)), int(random.bounded(10, 50)), value));
      p.drawRect(building);
      const double step = std::max(4.0, h / 40);
      const QColor lit = QColor::fromHsv(45, 80, 250);
      const QColor dim = QColor::fromHsv(220, 40, std::max(20, value - 60));
      // Windows stand on a grid of 1.3 by 1.6 steps and stop short of the horizon and the right
      // wall. One draw per window lights about a third of them, so their number also shifts the
      // later draws.
      for (double wy = building.top() + step; wy + step < horizon; wy += step * 1.6)
        for (double wx = building.left() + step * 0.6; wx + step < building.right();
             wx += step * 1.3)
          p.fillRect(QRectF(wx, wy, step * 0.7, step * 0.9), random.bounded(3) == 0 ? lit : dim);
      x += bw + random.bounded(w * 0.02);
    }
    // Trees and poles in front: dark trunks, thin branches, leafy crowns.
    for (int i = 0; i < 6; ++i) {
      const double tx = random.bounded(w);
      const double top = horizon - h * (0.05 + random.bounded(0.25));
      p.setPen(QPen(QColor(40, 30, 20), std::max(1.0, w / 300)));
      p.drawLine(QPointF(tx, h * 0.95), QPointF(tx, top));
      for (int b = 0; b < 5; ++b) {
        const double by = top + random.bounded(h * 0.2);
        p.drawLine(QPointF(tx, by), QPointF(tx - w / 20 + random.bounded(w / 10), by - h / 30));
      }
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromHsv(100 + int(random.bounded(40)), 140, int(random.bounded(50, 110))));
      p.drawEllipse(QPointF(tx, top), w / 30 + random.bounded(w / 25),
                    h / 20 + random.bounded(h / 20));
    }
  }
  // Texture: coarse noise on the ground, fine sensor noise everywhere.
  for (int y = 0; y < size.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    const int amount = y > horizon ? 14 : 3;
    for (int x = 0; x < size.width(); ++x) {
      // bounded(29) minus 14 gives -14 to 14 on the ground, bounded(7) minus 3 gives -3 to 3 above
      // it. One value goes to all three channels, so brightness changes and hue hardly does; the
      // clamp stops a channel from leaving 0 to 255, as 250 + 14 would.
      const int d = int(random.bounded(2 * amount + 1)) - amount;
      const QRgb c = row[x];
      row[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                    std::clamp(qBlue(c) + d, 0, 255));
    }
  }
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", quality);
  QImage decoded;
  decoded.loadFromData(jpeg, "JPG");
  return decoded.convertToFormat(QImage::Format_RGB32);
}

// A flat vector illustration, as on an empty state or an onboarding card: flat colours, round
// shapes and outlines, no grain at all.
inline void drawIllustration(QPainter &p, const QRectF &area, quint32 seed) {
  // Paints on the caller's painter: save() and restore() bracket the drawing, so clip, hints, pen
  // and brush come back as they were.
  QRandomGenerator random(seed);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipRect(area);
  const double w = area.width(), h = area.height();
  const auto at = [&](double fx, double fy) { return area.topLeft() + QPointF(fx * w, fy * h); };
  const int hue = int(random.bounded(360));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromHsv(hue, 40, 245));
  p.drawEllipse(at(0.5, 0.55), w * 0.42, h * 0.42);
  // One drawn hue sets the palette; others are fixed steps from it, taken modulo 360 because
  // fromHsv() accepts 0 to 359: 330 + 40 becomes 10.
  p.setBrush(QColor::fromHsv((hue + 40) % 360, 90, 230));
  p.drawEllipse(at(0.8, 0.2), w * 0.07, w * 0.07);
  // Hills.
  QPainterPath hills;
  hills.moveTo(at(0.05, 0.85));
  hills.cubicTo(at(0.25, 0.55), at(0.4, 0.6), at(0.55, 0.78));
  hills.cubicTo(at(0.7, 0.6), at(0.85, 0.62), at(0.95, 0.85));
  hills.closeSubpath();
  p.setBrush(QColor::fromHsv((hue + 120) % 360, 80, 190));
  p.drawPath(hills);
  // A laptop with grey bars for its screen's text.
  const QRectF screen(at(0.3, 0.3), QSizeF(w * 0.36, h * 0.3));
  p.setBrush(QColor(0x3d, 0x40, 0x55));
  p.drawRoundedRect(screen, 6, 6);
  p.setBrush(QColor(0xf4, 0xf5, 0xfa));
  p.drawRoundedRect(screen.adjusted(5, 5, -5, -5), 3, 3);
  p.setBrush(QColor::fromHsv(hue, 60, 200));
  for (int i = 0; i < 4; ++i)
    p.drawRoundedRect(QRectF(screen.left() + 12, screen.top() + 14 + i * screen.height() * 0.18,
                             screen.width() * (0.35 + random.bounded(0.45)), 5),
                      2, 2);
  p.setBrush(QColor(0x5a, 0x5e, 0x78));
  p.drawRoundedRect(
      QRectF(screen.left() - w * 0.04, screen.bottom(), screen.width() + w * 0.08, h * 0.04), 3, 3);
  // A person: head, body, arm.
  p.setBrush(QColor(0xf1, 0xc2, 0x9b));
  p.drawEllipse(at(0.8, 0.42), w * 0.045, w * 0.045);
  p.setBrush(QColor::fromHsv((hue + 200) % 360, 150, 170));
  p.drawRoundedRect(QRectF(at(0.74, 0.5), QSizeF(w * 0.12, h * 0.3)), 10, 10);
  p.setPen(QPen(QColor(0x3d, 0x40, 0x55), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(at(0.76, 0.58), at(0.66, 0.64));
  // A plant in a pot, outlined leaves.
  p.setPen(QPen(QColor(0x2f, 0x6b, 0x3a), 2));
  p.setBrush(QColor(0x6f, 0xbf, 0x73));
  // Leaves at -60, -30, 0, 30 and 60 degrees. The save and restore in each pass keep the rotations
  // from adding up. The ellipse's centre lies one radius above the origin, so its lower tip is the
  // pivot.
  for (int i = 0; i < 5; ++i) {
    p.save();
    p.translate(at(0.14, 0.7));
    p.rotate(-60 + i * 30);
    p.drawEllipse(QPointF(0, -h * 0.1), w * 0.025, h * 0.1);
    p.restore();
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xc9, 0x6f, 0x4a));
  p.drawRect(QRectF(at(0.1, 0.7), QSizeF(w * 0.08, h * 0.12)));
  p.restore();
}

// One line of text drawn on a screen, with its ink box in image pixels.
struct DrawnLine {
  QString text;
  QRectF rect;
};

// A screen with pictures beside its text, and the text drawn on it.
struct PictureScreen {
  QImage image;
  QList<DrawnLine> lines;
  QList<QRectF> pictures; // where the photographs, avatars and illustrations lie
};

// screenWithPictures() has one case per value and no default; a new value without a case would
// yield just the bar with its title.
enum class Pictures {
  photographs,  // an article with a large photo, a caption and a row of photo thumbnails
  avatars,      // a comment thread, a round photo avatar beside each comment
  illustrations // an onboarding page with a flat illustration and spot drawings
};

// Records while it paints: the `text` helper adds an entry for each line it draws, but the cases
// add picture areas by hand, so a picture painted without an append is missing from the result.
// Margins and fonts are fixed pixels and aren't scaled as in documentScreen(). Illustrations need
// a height of at least 328, or the spot drawings get none.
inline PictureScreen screenWithPictures(Pictures kind, bool dark, quint32 seed,
                                        QSize size = QSize(1280, 800)) {
  static const QStringList vocabulary =
      QStringLiteral(
          "morning harbour ferry schedule travel guide weekend market coffee garden museum "
          "river bridge station ticket window street corner summer winter evening festival music "
          "dinner kitchen recipe bread fresh local season photo album camera light street view "
          "family friends holiday trip hotel booking review price city walking tour north south "
          "the a of to and in for on with by from at is are was this that our your their")
          .split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QRandomGenerator random(seed);
  // count must be at least 1, because the first word's first letter is raised to a capital.
  const auto sentence = [&](int count) {
    QStringList words;
    for (int i = 0; i < count; ++i)
      words << vocabulary[int(random.bounded(vocabulary.size()))];
    words.first()[0] = words.first()[0].toUpper();
    return words.join(QLatin1Char(' '));
  };
  const QColor background = dark ? QColor(0x1c, 0x1c, 0x1e) : QColor(0xff, 0xff, 0xff);
  const QColor bar = dark ? QColor(0x2c, 0x2c, 0x2e) : QColor(0xf2, 0xf2, 0xf5);
  const QColor ink = dark ? QColor(0xe8, 0xe8, 0xea) : QColor(0x1d, 0x1d, 0x1f);
  const QColor muted = dark ? QColor(0x98, 0x98, 0x9f) : QColor(0x6e, 0x6e, 0x73);

  PictureScreen screen;
  screen.image = QImage(size, QImage::Format_RGB32);
  screen.image.fill(background);
  QPainter p(&screen.image);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Takes the top of the line, while drawText() wants the baseline, hence the ascent. The tight
  // box is relative to that same baseline point, so the same shift puts it in image pixels; this
  // holds as long as the painter has no transform here. The line height is returned for stacking.
  const auto text = [&](const QString &line, double x, double top, int pixels, bool bold,
                        const QColor &colour) {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixels);
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(x, top + metrics.ascent()), line);
    screen.lines.append(
        {line, metrics.tightBoundingRect(line).translated(x, top + metrics.ascent())});
    return metrics.height();
  };
  const double w = size.width(), h = size.height();
  p.fillRect(QRectF(0, 0, w, 40), bar);
  text(sentence(3), 24, 12, 14, true, ink);

  switch (kind) {
  case Pictures::photographs: {
    double y = 64;
    y += text(sentence(5), 40, y, 26, true, ink) + 14;
    const double column = w * 0.46;
    const QRectF photo(column + 80, 64, w - column - 120, (w - column - 120) * 0.66);
    while (y < photo.bottom() + 10) {
      text(sentence(7 + int(random.bounded(3))), 40, y, 15, false, ink);
      y += 24;
    }
    p.drawImage(photo.topLeft(), photograph(photo.size().toSize(), seed));
    screen.pictures.append(photo);
    text(sentence(6), photo.left(), photo.bottom() + 10, 12, false, muted);
    // Thumbnails start below whichever reaches lower, the text column or the photo with its
    // caption.
    y = std::max(y, photo.bottom() + 40);
    const double thumb = (w - 80 - 3 * 24) / 4;
    for (int i = 0; i < 4; ++i) {
      const QRectF area(40 + i * (thumb + 24), y, thumb, thumb * 0.62);
      // Thumbnails share y, so either the whole row fits with 30 pixels for its captions or none
      // is drawn. At 1280 x 800 they end near 656 and fit.
      if (area.bottom() + 30 > h)
        break;
      p.drawImage(area.topLeft(), photograph(area.size().toSize(), seed + 1 + i));
      screen.pictures.append(area);
      text(sentence(3), area.left(), area.bottom() + 8, 13, false, muted);
    }
    break;
  }
  case Pictures::avatars: {
    double y = 64;
    // A row takes 74 pixels, and more than 70 must be left for it: at a height of 800 there are
    // nine, from y = 64 to y = 656. y also varies the photo's seed.
    while (y + 70 < h) {
      const double diameter = 40;
      QPainterPath round;
      round.addEllipse(QRectF(40, y, diameter, diameter));
      p.save();
      p.setRenderHint(QPainter::Antialiasing);
      // The clip cuts the square photo to a circle; restore() must lift it before the text, which
      // would be cut away otherwise. The recorded area is the full square.
      p.setClipPath(round);
      p.drawImage(QPointF(40, y),
                  photograph(QSize(int(diameter), int(diameter)), seed + quint32(y)));
      p.restore();
      screen.pictures.append(QRectF(40, y, diameter, diameter));
      text(sentence(2), 96, y, 14, true, ink);
      text(QStringLiteral("%1 minutes ago").arg(random.bounded(2, 59)), 320, y + 2, 12, false,
           muted);
      text(sentence(10 + int(random.bounded(4))), 96, y + 22, 14, false, ink);
      y += 74;
    }
    break;
  }
  case Pictures::illustrations: {
    const QRectF hero(w * 0.52, 70, w * 0.42, h * 0.45);
    drawIllustration(p, hero, seed);
    screen.pictures.append(hero);
    double y = 96;
    y += text(sentence(4), 40, y, 28, true, ink) + 16;
    for (int i = 0; i < 6; ++i)
      y += text(sentence(8 + int(random.bounded(3))), 40, y, 15, false, ink) + 6;
    const double spot = (w - 80 - 2 * 40) / 3;
    const double top = hero.bottom() + 30;
    for (int i = 0; i < 3; ++i) {
      // At 800 high the drawings start at 460 and get min(150, 800 - 460 - 80) = 150. The 80
      // pixels are kept for the two text lines below.
      const QRectF area(40 + i * (spot + 40), top, spot, std::min(150.0, h - top - 80));
      drawIllustration(p, area, seed + 1 + i);
      screen.pictures.append(area);
      text(sentence(3), area.left(), area.bottom() + 10, 15, true, ink);
      text(sentence(6), area.left(), area.bottom() + 34, 13, false, muted);
    }
    break;
  }
  }
  return screen;
}

} // namespace quorvane::test
