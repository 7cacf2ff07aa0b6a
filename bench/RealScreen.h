/*
 * Draws a made-up application screen for a given index, in memory, with QPainter. realScreen()
 * seeds one random generator from the index, picks a palette and a window frame, paints the parts
 * common to all kinds and hands the rest of the window to one of four layout functions. The
 * generator goes by reference through the helpers, so adding, removing or reordering a random draw
 * changes what is drawn after it. The painter is shared too: pen, brush and font carry over from
 * call to call unless a helper saves and restores them.
 */
#pragma once

// Screens shaped like the ones people capture, for the import benchmarks: 2880 x 1800 (a
// 1440 x 900 desktop at twice its scale), a desktop bar and one application window over a
// gradient wallpaper, the window's chrome (title bar, toolbar, sidebar), dense anti-aliased text
// in several sizes and colours, pictures with the texture of photos, gradients and icons. Four
// kinds of application (an article with pictures, a chat, a code editor, a mail list), light
// or dark, all different for every index; saved as PNG they weigh about 190 KB, as screenshots
// of such screens do.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvane::bench {

namespace realscreen {

// The colours of one appearance. palette() fills them by position, so a new or moved field needs
// the same change in both of its lists.
struct Palette {
  QColor window, sidebar, chrome, text, secondary, accent, separator, bubble, selection;
};

inline Palette palette(bool dark) {
  if (dark)
    return {QColor(0x1E, 0x1F, 0x22), QColor(0x26, 0x27, 0x2B), QColor(0x2E, 0x2F, 0x33),
            QColor(0xE6, 0xE6, 0xE8), QColor(0x9A, 0x9B, 0xA0), QColor(0x4C, 0x9A, 0xFF),
            QColor(0x3A, 0x3B, 0x40), QColor(0x2F, 0x5D, 0x9E), QColor(0x33, 0x4A, 0x6B)};
  return {QColor(0xFF, 0xFF, 0xFF), QColor(0xF3, 0xF2, 0xF0), QColor(0xEC, 0xEB, 0xE8),
          QColor(0x1D, 0x1D, 0x1F), QColor(0x6E, 0x6E, 0x73), QColor(0x0A, 0x66, 0xD8),
          QColor(0xDD, 0xDC, 0xD8), QColor(0xE8, 0xF0, 0xFE), QColor(0xD4, 0xE4, 0xFC)};
}

// Split once, on first use, and kept for the life of the program, so callers may hold the
// reference. The split is at single spaces, so "10:42 AM" gives two separate words.
inline const QStringList &words() {
  static const QStringList list =
      QStringLiteral(
          "the of and to in is that for it as was with be by on not he this are or his from at "
          "which but have an they you were her she there been one all we their has would when if "
          "so no will more about can up said out what some into than them only other time new "
          "could these two may first then do any like now my such over our its most even made "
          "after also did many before must through back years where much your way well down "
          "should because each just those people how too little state good very make world still "
          "own see men work long get here between both life being under never day same another "
          "know while last might us great old year off come since against go came right used take "
          "three invoice quarterly release notes meeting schedule deployment dashboard revenue "
          "customer account settings preview export import library screenshot capture project "
          "budget forecast analysis timeline milestone review feedback design prototype server "
          "database migration version update install configure network security password "
          "Monday Tuesday Wednesday Thursday Friday January February March April 2024 2025 "
          "12.5% $4,200 #3417 v2.8.1 10:42 AM ID-98213 https://example.org/docs")
          .split(QLatin1Char(' '));
  return list;
}

// Joins randomly chosen words, repeats allowed, and raises the first letter. The count must be at
// least 1, because the first character is changed in place; a digit or sign there stays as it is.
inline QString sentence(QRandomGenerator &random, int count) {
  QStringList out;
  for (int i = 0; i < count; ++i)
    out << words().at(int(random.bounded(words().size())));
  QString text = out.join(QLatin1Char(' '));
  text[0] = text[0].toUpper();
  return text;
}

// A picture with the look of a photo: soft shapes from a few scales of smooth noise, a light
// falling across, and a fine grain.
inline QImage photo(QSize size, QRandomGenerator &random) {
  QImage image(size, QImage::Format_RGB32);
  const int w = size.width(), h = size.height();
  std::vector<float> field(size_t(w) * size_t(h), 0.f);
  float amplitude = 1.f;
  // Adds layers of noise from coarse to fine, halving the cell and weakening the layer each time.
  // A 400 x 225 picture gets cells of 133, 66, 33 and 16 pixels; an 80 x 80 one gets a single
  // layer of 26, since 13 is below the limit.
  for (int cell = std::max(w, h) / 3; cell >= 14; cell /= 2, amplitude *= 0.55f) {
    // Two extra grid points per side, because each pixel reads the point after its own cell as
    // well. With a width of 400 and cells of 133 the grid has 5 columns, and pixel 399 reads
    // columns 3 and 4.
    const int gw = w / cell + 2, gh = h / cell + 2;
    std::vector<float> grid(size_t(gw) * size_t(gh));
    for (float &g : grid)
      g = float(random.generateDouble());
    for (int y = 0; y < h; ++y) {
      const float fy = float(y) / float(cell);
      const int y0 = int(fy);
      const float ty = fy - float(y0);
      for (int x = 0; x < w; ++x) {
        const float fx = float(x) / float(cell);
        const int x0 = int(fx);
        const float tx = fx - float(x0);
        const float a = grid[size_t(y0 * gw + x0)], b = grid[size_t(y0 * gw + x0 + 1)];
        const float c = grid[size_t((y0 + 1) * gw + x0)], d = grid[size_t((y0 + 1) * gw + x0 + 1)];
        // Blends the four surrounding grid points, first along x on the upper and lower edge, then
        // along y between the two, so that cell borders do not show as steps.
        const float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
        field[size_t(y * w + x)] += amplitude * (top + (bottom - top) * ty);
      }
    }
  }
  const int hue = int(random.bounded(360));
  const QColor sky = QColor::fromHsv(hue, 70 + int(random.bounded(60)), 230);
  // The lower colour's hue lies 90 to 209 degrees on from the upper one's, so the two stay
  // distinct; the remainder keeps it within the 0 to 359 that fromHsv accepts.
  const QColor ground = QColor::fromHsv((hue + 90 + int(random.bounded(120))) % 360,
                                        90 + int(random.bounded(90)), 90 + int(random.bounded(60)));
  for (int y = 0; y < h; ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    const float horizon = float(y) / float(h);
    for (int x = 0; x < w; ++x) {
      // Brings the summed layers to 0..1. Four layers can reach 1 + 0.55 + 0.30 + 0.17, about
      // 2.02, so the clamp catches the few values above 1.9. A small picture with one layer stays
      // below about 0.53.
      const float v = std::clamp(field[size_t(y * w + x)] / 1.9f, 0.f, 1.f);
      // The share of the lower colour grows down the picture, and the noise moves it by up to 0.45
      // either way, which breaks up the boundary between the two.
      const float mix = std::clamp(horizon * 0.9f + (v - 0.5f) * 0.9f, 0.f, 1.f);
      // Brighter where the noise is high and darker towards the right: with v at 0.5 it falls from
      // 1.0 at the left edge to about 0.8 at the right.
      const float light = 0.75f + 0.5f * v - 0.2f * float(x) / float(w);
      const int grain = 0;
      auto channel = [&](int top, int bottom) {
        // The light factor can reach 1.25, which would take a channel of 230 to 287, so the result
        // is held to what a byte can store.
        return std::clamp(int((float(top) + (float(bottom) - float(top)) * mix) * light) + grain, 0,
                          255);
      };
      row[x] = qRgb(channel(sky.red(), ground.red()), channel(sky.green(), ground.green()),
                    channel(sky.blue(), ground.blue()));
    }
  }
  return image;
}

inline void roundedPhoto(QPainter &p, const QRect &at, QRandomGenerator &random, int radius) {
  QPainterPath clip;
  clip.addRoundedRect(at, radius, radius);
  // The clip must not outlive the picture, or later drawing would be cut to its rounded corners.
  p.save();
  p.setClipPath(clip);
  p.drawImage(at.topLeft(), photo(at.size(), random));
  p.restore();
}

inline QFont font(int pixels, bool mono = false, int weight = QFont::Normal) {
  QFont f(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("Inter"));
  // The size asked for is scaled to seven eighths in whole numbers, so 26 gives 22 and 56 gives
  // 49. Line heights at the callers are not scaled with it.
  f.setPixelSize(pixels * 7 / 8);
  f.setWeight(QFont::Weight(weight));
  return f;
}

// Paragraphs of text wrapped into `area`, from its top; returns the y below the last line.
inline int paragraphs(QPainter &p, const QRect &area, QRandomGenerator &random, const Palette &c,
                      int pixels, int lineHeight) {
  p.setFont(font(pixels));
  // Taken after the font is set, so that words are measured in the size they are drawn in.
  const QFontMetrics metrics(p.font());
  // Text is placed by its baseline, so the first line starts one line height down; starting at the
  // top edge would put its letters above the area.
  int y = area.top() + lineHeight;
  while (y < area.bottom()) {
    QString line;
    const int lines = 2 + int(random.bounded(4));
    for (int l = 0; l < lines && y < area.bottom(); ++l) {
      line.clear();
      while (true) {
        const QString word = words().at(int(random.bounded(words().size())));
        const QString next = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The word that does not fit is dropped, not carried over, and the next line starts with a
        // new one. In an area narrower than the chosen word the line stays empty and the loop
        // still ends.
        if (metrics.horizontalAdvance(next) > area.width())
          break;
        line = next;
      }
      // The last line of a paragraph keeps 30 to 90 percent of its characters, possibly ending
      // inside a word: 80 characters with a draw of 0.5 leave 48.
      if (l == lines - 1)
        line = line.left(int(line.size() * (0.3 + 0.6 * random.generateDouble())));
      p.setPen(random.bounded(9) == 0 ? c.accent : c.text);
      p.drawText(area.left(), y, line);
      y += lineHeight;
    }
    y += lineHeight * (1 + int(random.bounded(3)));
  }
  // Includes the blank lines after the last paragraph, so it can lie below the area's bottom.
  // mail() places its picture and table from it.
  return y;
}

inline void symbol(QPainter &p, const QRect &at, const QColor &colour, int kind) {
  // Saved so that the caller's pen, brush and smoothing survive; code() sets the colour of a file
  // name before calling this and draws the name after it.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 3));
  p.setBrush(Qt::NoBrush);
  // Any non-negative number is accepted, so callers can pass a running index: 0 gives a circle, 1
  // a box, 2 a plus and 3 an angle.
  switch (kind % 4) {
  case 0:
    p.drawEllipse(at.adjusted(4, 4, -4, -4));
    break;
  case 1:
    p.drawRoundedRect(at.adjusted(5, 7, -5, -7), 5, 5);
    break;
  case 2:
    p.drawLine(at.left() + 6, at.center().y(), at.right() - 6, at.center().y());
    p.drawLine(at.center().x(), at.top() + 6, at.center().x(), at.bottom() - 6);
    break;
  default:
    // The ends are a fixed 20 pixels down while the middle point follows the box: at 14 in a
    // 30-pixel box, which makes a peak, and at 21 in a 44-pixel one, which is nearly flat.
    p.drawPolyline(
        QPolygon({at.topLeft() + QPoint(6, 20), at.center(), at.topRight() + QPoint(-6, 20)}));
  }
  p.restore();
}

inline void article(QPainter &p, const QRect &content, QRandomGenerator &random, const Palette &c) {
  QLinearGradient banner(content.topLeft(), content.topRight());
  banner.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 120, 200));
  banner.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 90, 235));
  p.fillRect(QRect(content.left(), content.top(), content.width(), 160), banner);
  p.setFont(font(56, false, QFont::Bold));
  p.setPen(Qt::white);
  p.drawText(content.left() + 80, content.top() + 105, sentence(random, 5));
  // Leaves room on the right for the cards. With content 2880 wide the text runs from 80 to 2240
  // and the cards begin at about 2280.
  const QRect text(content.left() + 80, content.top() + 220, content.width() - 720,
                   content.height() - 240);
  p.setFont(font(44, false, QFont::DemiBold));
  p.setPen(c.text);
  p.drawText(text.left(), text.top() + 40, sentence(random, 7));
  roundedPhoto(p, QRect(text.left(), text.top() + 80, 400, 225), random, 16);
  p.setPen(c.secondary);
  p.setFont(font(22));
  p.drawText(text.left() + 520, text.top() + 120, sentence(random, 6));
  paragraphs(p, QRect(text.left() + 520, text.top() + 150, text.width() - 820, 200), random, c, 26,
             40);
  // Starts below both the picture, which ends at 305, and the paragraphs beside it, which are
  // given room down to 350.
  paragraphs(p, QRect(text.left(), text.top() + 420, 1100, text.height() - 1100), random, c, 28,
             46);
  // A column of related cards with small pictures.
  for (int i = 0; i < 2; ++i) {
    const QRect card(content.right() - 600, content.top() + 220 + i * 290, 540, 260);
    // Set again for each card, because paragraphs() leaves its own pen behind.
    p.setPen(c.separator);
    p.setBrush(c.sidebar);
    p.drawRoundedRect(card, 14, 14);
    if (i % 2 == 0)
      roundedPhoto(p, QRect(card.left() + 20, card.top() + 20, 140, 100), random, 10);
    // The card with a picture starts its text at 180, clear of the picture's right edge at 160;
    // the other uses a margin of 24.
    paragraphs(p, card.adjusted(i % 2 == 0 ? 180 : 24, 10, -20, -120), random, c, 22, 34);
  }
}

inline void chat(QPainter &p, const QRect &content, QRandomGenerator &random, const Palette &c) {
  p.fillRect(QRect(content.left(), content.top(), 640, content.height()), c.sidebar);
  // The subtracted 700 leaves the lower part of the sidebar empty: content 1608 high gets 8 rows
  // of 124.
  for (int i = 0; i * 124 < content.height() - 700; ++i) {
    const int y = content.top() + i * 124;
    if (i == 2)
      p.fillRect(QRect(content.left(), y, 640, 124), c.selection);
    // The round clip is for the portrait alone; without the restore the name and preview beside it
    // would be cut away.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath round;
    round.addEllipse(QRect(content.left() + 24, y + 22, 80, 80));
    p.setClipPath(round);
    if (i % 3 == 0)
      p.drawImage(content.left() + 24, y + 22, photo(QSize(80, 80), random));
    else
      p.fillRect(QRect(content.left() + 24, y + 22, 80, 80),
                 QColor::fromHsv(i * 47 % 360, 90, 210));
    p.restore();
    p.setFont(font(26, false, QFont::DemiBold));
    p.setPen(c.text);
    p.drawText(content.left() + 128, y + 54, sentence(random, 2));
    p.setFont(font(22));
    p.setPen(c.secondary);
    if (i % 2 == 0)
      p.drawText(content.left() + 128, y + 90, sentence(random, 4));
  }
  int y = content.top() + 40;
  // Stops early enough for the last message to clear the input field. A picture starting just
  // above this limit ends about 220 pixels from the bottom, and the field's top is at 110.
  while (y < content.bottom() - 460) {
    const bool mine = random.bounded(2) == 0;
    const int width = 400 + int(random.bounded(600));
    const int x = mine ? content.right() - 60 - width : content.left() + 700;
    if (random.bounded(9) == 0) {
      roundedPhoto(p, QRect(x, y, 360, 240), random, 20);
      y += 270;
      continue;
    }
    // The whole-number division gives 1 for a draw of 3 and 0 otherwise, so about one bubble in
    // four has two lines.
    const int lines = 1 + int(random.bounded(4) / 3);
    p.setFont(font(26));
    QStringList texts;
    int widest = 0;
    for (int l = 0; l < lines; ++l) {
      QString text = sentence(random, 3);
      // Adds words until the line is at least the target width, so it may overrun by part of a
      // word. The bubble is therefore sized from the widest measured line, not from the target.
      while (p.fontMetrics().horizontalAdvance(text) < width - 200)
        text += QLatin1Char(' ') + words().at(int(random.bounded(words().size())));
      widest = std::max(widest, p.fontMetrics().horizontalAdvance(text));
      texts << text;
    }
    // Own messages are moved right by the unused width to keep their right edges aligned. With a
    // width of 500 and a widest line of 340 the bubble is 396 wide and starts 104 further right.
    const QRect bubble(mine ? x + width - widest - 56 : x, y, widest + 56, 30 + lines * 38);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(mine ? c.accent : c.bubble);
    p.drawRoundedRect(bubble, 26, 26);
    p.setPen(mine ? QColor(Qt::white) : c.text);
    for (int l = 0; l < lines; ++l)
      p.drawText(bubble.left() + 28, bubble.top() + 46 + l * 38, texts.at(l));
    y += bubble.height() + 60;
  }
  p.setPen(c.separator);
  p.setBrush(c.sidebar);
  p.drawRoundedRect(QRect(content.left() + 700, content.bottom() - 110, content.width() - 760, 76),
                    38, 38);
}

inline void code(QPainter &p, const QRect &content, QRandomGenerator &random, const Palette &c,
                 bool dark) {
  p.fillRect(QRect(content.left(), content.top(), 520, content.height()), c.sidebar);
  p.setFont(font(24));
  for (int i = 0; i * 44 < content.height() - 60; ++i) {
    p.setPen(i == 5 ? c.accent : c.text);
    // Nested by 0, 1 or 2 steps of 28 pixels in turn; the name below uses the same shift to stay
    // beside its icon.
    symbol(p, QRect(content.left() + 24 + (i % 3) * 28, content.top() + 20 + i * 44, 30, 30),
           c.secondary, i);
    p.drawText(content.left() + 70 + (i % 3) * 28, content.top() + 44 + i * 44,
               words().at(int(random.bounded(words().size()))) + QStringLiteral(".cpp"));
  }
  const QColor keyword = dark ? QColor(0xC6, 0x78, 0xDD) : QColor(0xA6, 0x26, 0xA4);
  const QColor string = dark ? QColor(0x98, 0xC3, 0x79) : QColor(0x50, 0xA1, 0x4F);
  const QColor type = dark ? QColor(0xE5, 0xC0, 0x7B) : QColor(0xC1, 0x84, 0x01);
  const QColor comment = c.secondary;
  p.setFont(font(26, true));
  // In a fixed-width font one letter's advance serves for all, so tokens can be placed by counting
  // characters.
  const int advance = p.fontMetrics().horizontalAdvance(QLatin1Char('m'));
  for (int line = 0; line * 42 < content.height() - 300; ++line) {
    const int y = content.top() + 50 + line * 42;
    p.setPen(c.secondary);
    p.drawText(content.left() + 540, y, QString::number(line + 1).rightJustified(4));
    int column = int(random.bounded(4)) * 2;
    const int tokens = line % 5 == 4 ? 0 : 1 + int(random.bounded(6));
    for (int t = 0; t < tokens && column < 110; ++t) {
      const int kind = int(random.bounded(6));
      QString token = words().at(int(random.bounded(words().size())));
      // Indexed by kind. The plain text colour stands twice, so about a third of the tokens are
      // drawn in it.
      const QColor colours[] = {keyword, string, type, comment, c.text, c.text};
      if (kind == 1)
        token = QLatin1Char('"') + token + QLatin1Char('"');
      if (kind == 3) {
        token = QStringLiteral("// ") + sentence(random, 5);
        // A comment takes the rest of the line, so the token loop is made to end after it.
        t = tokens;
      }
      p.setPen(colours[kind]);
      p.drawText(content.left() + 660 + column * advance, y, token);
      // One column more than the token's length leaves a space: a 4-letter word at column 4 puts
      // the next token at column 9.
      column += int(token.size()) + 1;
    }
  }
  // The minimap: short coloured strokes.
  for (int y = content.top(); y < content.bottom(); y += 12)
    p.fillRect(content.right() - 160, y, 20 + 10 * int(random.bounded(8)), 4,
               random.bounded(3) == 0 ? keyword : c.separator);
}

inline void mail(QPainter &p, const QRect &content, QRandomGenerator &random, const Palette &c) {
  const QRect list(content.left(), content.top(), 1100, content.height());
  // The subtracted 1000 keeps the list short: content 1608 high gives 5 rows of 150.
  for (int i = 0; i * 150 < list.height() - 1000; ++i) {
    const QRect row(list.left(), list.top() + i * 150, list.width(), 150);
    if (i == 1)
      p.fillRect(row, c.selection);
    // Needed on each pass, since the dot at the end of a row can leave the painter without a pen.
    p.setPen(c.separator);
    p.drawLine(row.bottomLeft(), row.bottomRight());
    p.setFont(font(26, false, QFont::DemiBold));
    p.setPen(c.text);
    p.drawText(row.left() + 60, row.top() + 44, sentence(random, 3));
    p.setFont(font(22));
    p.setPen(c.secondary);
    p.drawText(row.right() - 160, row.top() + 44,
               QStringLiteral("%1:%2")
                   .arg(random.bounded(24))
                   .arg(random.bounded(60), 2, 10, QLatin1Char('0')));
    p.setPen(c.text);
    p.drawText(row.left() + 60, row.top() + 84, sentence(random, 5));
    p.setPen(c.secondary);
    if (i % 3 == 0)
      p.drawText(row.left() + 60, row.top() + 120, sentence(random, 6));
    // About one message in three gets a dot in the left margin, which the text leaves free by
    // starting at 60.
    if (random.bounded(3) == 0) {
      p.setBrush(c.accent);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPoint(row.left() + 28, row.top() + 36), 8, 8);
    }
  }
  const QRect reading(list.right() + 60, content.top() + 40, content.right() - list.right() - 120,
                      content.height() - 80);
  p.setFont(font(40, false, QFont::DemiBold));
  p.setPen(c.text);
  p.drawText(reading.left(), reading.top() + 40, sentence(random, 6));
  p.setFont(font(24));
  p.setPen(c.secondary);
  p.drawText(reading.left(), reading.top() + 90, sentence(random, 4));
  // The text's height varies with the random draws, so the picture and table below are placed from
  // the returned y and do not overlap it.
  int y = paragraphs(p, reading.adjusted(0, 120, -700, -1100), random, c, 28, 46);
  roundedPhoto(p, QRect(reading.left(), y + 20, 320, 200), random, 12);
  // A small table of figures under the picture.
  p.setFont(font(24));
  for (int r = 0; r < 4; ++r) {
    const int ry = y + 280 + r * 40;
    if (ry > reading.bottom())
      break;
    // Bands are 38 high at a pitch of 40, which leaves a thin gap between rows. The first one
    // starts at y + 252, below the picture's end at y + 220.
    p.fillRect(QRect(reading.left(), ry - 28, reading.width(), 38), r % 2 ? c.window : c.sidebar);
    for (int col = 0; col < 5; ++col) {
      p.setPen(col == 0 ? c.text : c.secondary);
      p.drawText(reading.left() + 20 + col * reading.width() / 5, ry,
                 col == 0
                     ? sentence(random, 2)
                     : QStringLiteral("%1.%2").arg(random.bounded(9999)).arg(random.bounded(99)));
    }
  }
}

} // namespace realscreen

// The screen of the given index: its kind, appearance and every word and picture follow from it.
inline QImage realScreen(int index) {
  using namespace realscreen;
  // Neighbouring indices get seeds far apart, such as 17, 7936 and 15855 for 0, 1 and 2. Changing
  // either constant changes all the screens.
  QRandomGenerator random(quint32(index * 7919 + 17));
  // Appearance repeats every 3 indices, kind every 4 and window size every 5, so their
  // combinations recur after 60. Index 14 is a dark code editor in the smaller window.
  const bool dark = index % 3 == 2;
  const Palette c = palette(dark);
  QImage image(2880, 1800, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Wallpaper, desktop bar, the window with its shadow.
  QLinearGradient wall(0, 0, 2880, 1800);
  wall.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 110, dark ? 70 : 190));
  wall.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 140, dark ? 40 : 140));
  // Covers the whole image, whose memory is not cleared when it is created.
  p.fillRect(image.rect(), wall);
  p.fillRect(QRect(0, 0, 2880, 52), dark ? QColor(0x10, 0x10, 0x12) : QColor(0xF6, 0xF6, 0xF6));
  p.setFont(font(24));
  p.setPen(dark ? Qt::white : Qt::black);
  p.drawText(40, 35, sentence(random, 1));
  p.drawText(2560, 35, QStringLiteral("Tue 10:%1").arg(index % 60, 2, 10, QLatin1Char('0')));
  for (int i = 0; i < 5; ++i)
    symbol(p, QRect(2300 + i * 48, 11, 30, 30), dark ? Qt::white : Qt::black, i + index);
  const QRect window = index % 5 == 4 ? QRect(120, 110, 2640, 1630) : QRect(0, 52, 2880, 1748);
  // Stays on for the layouts that follow. The icons in the desktop bar, drawn earlier, turn it on
  // for themselves in symbol().
  p.setRenderHint(QPainter::Antialiasing);
  // Six faint layers, the largest first, overlap more and more towards the window, so the shadow
  // deepens near its edge. At full width it shows just over the lower 12 pixels of the desktop
  // bar.
  for (int s = 24; s > 0; s -= 4)
    p.fillRect(window.adjusted(-s, -s / 2, s, s), QColor(0, 0, 0, 6));
  p.fillRect(window, c.window);
  // Title bar and toolbar.
  p.fillRect(QRect(window.left(), window.top(), window.width(), 140), c.chrome);
  for (int i = 0; i < 3; ++i) {
    p.setBrush(QColor::fromHsv(i * 40, 180, 230));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(window.left() + 40 + i * 40, window.top() + 36), 12, 12);
  }
  p.setFont(font(26, false, QFont::DemiBold));
  p.setPen(c.text);
  p.drawText(window.center().x() - 200, window.top() + 46, sentence(random, 3));
  for (int i = 0; i < 12; ++i)
    symbol(p, QRect(window.left() + 40 + i * 64, window.top() + 76, 44, 44), c.secondary,
           i * 3 + index);
  p.setPen(c.separator);
  p.setBrush(c.window);
  p.drawRoundedRect(QRect(window.right() - 700, window.top() + 76, 640, 48), 12, 12);
  p.setPen(c.secondary);
  p.setFont(font(24));
  p.drawText(window.right() - 660, window.top() + 108, sentence(random, 2));
  // The layouts place everything from this rectangle, so its top has to match the 140 pixels of
  // title bar and toolbar painted above.
  const QRect content = window.adjusted(0, 140, 0, 0);
  switch (index % 4) {
  case 0:
    article(p, content, random, c);
    break;
  case 1:
    chat(p, content, random, c);
    break;
  case 2:
    code(p, content, random, c, dark);
    break;
  default:
    mail(p, content, random, c);
  }
  return image;
}

} // namespace quorvane::bench
