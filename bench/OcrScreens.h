/*
 * Draws synthetic screens with Qt and keeps, beside each image, the text on it with its box in
 * image pixels, so recognised text can be compared with what was drawn. The render functions that
 * lay out their own page allocate and fill the image first, then draw through a Renderer, which
 * works in logical pixels and appends to the screenshot's truth as it goes. Their content comes
 * from a generator started with the seed, so the order of the random draws is part of each page.
 * Other functions convert pages built by the test helpers into the same Screenshot form, or cover
 * part of a finished one.
 */
#pragma once

// The screens the OCR benchmark reads: UI pages light and dark at three screen sizes, chats with
// wrapped messages in bubbles, highlighted code in a dark editor, dense pages, pages beside
// pictures; each with the text it shows, line by line.

#include "../tests/OCRKit/LargeTextPages.h"
#include "../tests/support/RenderedScreens.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace quorvane::ocrbench {

// Filled by position in braces, as {text, rect, group} or with the figures as a fourth value, so
// the order of the fields must not change without changing those places.
struct TruthLine {
  QString text;
  QRectF rect;         // image pixels
  int group = 0;       // lines of one wrapped message share a number above 0
  QStringList figures; // the numbers on it, as drawn
};

// Copies are cheap because QImage and QList share their data until one copy is written to;
// withPicture() relies on this to alter a copy while still reading the original.
struct Screenshot {
  QString name;
  QString group; // "1920x1080 light" ...
  QString kind;  // "light UI", "dark UI", "dark chat", "dark code", ...
  bool dark = false;
  QImage image;
  QList<TruthLine> truth;
};

// The list is split once, on the first call. The string pieces join with nothing between them, so
// each piece but the last must end in a space or two words would merge. Adding or removing a word
// changes what each seed draws, because the index is bounded by the list's size. A word listed
// twice, such as "request", comes up twice as often.
inline const QStringList &words() {
  static const QStringList list =
      QStringLiteral(
          "the project review meeting schedule update design system release notes budget report "
          "customer feedback invoice payment account settings profile security network server "
          "database migration backup storage folder document version branch merge request build "
          "pipeline deploy staging production monitor alert latency request response error warning "
          "message thread channel calendar event reminder task owner status pending approved draft "
          "archive search filter export import preview window panel sidebar toolbar button label "
          "option value default enable disable select choose open close save share copy paste "
          "delete restore rename move upload download sync cloud device screen capture library "
          "quarterly revenue growth forecast analysis summary overview detail history activity "
          "team member invite access permission role admin editor viewer guest public private "
          "shipping order tracking delivery address receipt total discount coupon price product "
          "marketing campaign launch timeline milestone roadmap feature planning research notes")
          .split(QLatin1Char(' '), Qt::SkipEmptyParts);
  return list;
}

// Both limits are inclusive: with 3 and 6, bounded(4) gives 0 to 3 and so 3 to 6 words. minWords
// must be at least 1, since the first word is accessed without a check. The result ends in a comma
// one time in four and otherwise in a full stop.
inline QString sentence(QRandomGenerator &random, int minWords, int maxWords) {
  const int count = minWords + static_cast<int>(random.bounded(maxWords - minWords + 1));
  QStringList parts;
  for (int i = 0; i < count; ++i) {
    QString word = words().at(static_cast<int>(random.bounded(words().size())));
    // About one word in twenty becomes a whole number and one in twenty a price, so that digits
    // appear within prose. The upper bound is exclusive: the part after the point runs from 10 to
    // 98 and so has two digits.
    const int extra = static_cast<int>(random.bounded(20));
    if (extra == 0)
      word = QString::number(random.bounded(2, 999));
    else if (extra == 1)
      word = QStringLiteral("$%1.%2").arg(random.bounded(5, 900)).arg(random.bounded(10, 99));
    parts.append(word);
  }
  // A sentence that starts with a number or a dollar sign passes through unchanged, as toUpper()
  // affects only letters.
  parts.first()[0] = parts.first()[0].toUpper();
  return parts.join(QLatin1Char(' ')) +
         (random.bounded(4) == 0 ? QStringLiteral(",") : QStringLiteral("."));
}

// render() fills this by position with a dark and a light list, so a field added or moved here
// must be added or moved in both.
struct Palette {
  QColor background, sidebar, text, secondary, codeBackground, accent, rule;
};

// Keeps a reference to the screenshot and a painter open on its image. The screenshot must
// therefore outlive it, and the image must have its final size before the constructor runs and
// must not be replaced while the Renderer exists.
class Renderer {
public:
  Renderer(Screenshot &shot, double dpr) : shot_(shot), dpr_(dpr), painter_(&shot.image) {
    painter_.setRenderHint(QPainter::TextAntialiasing);
    // From here on callers give logical pixels: a 14-pixel font at a dpr of 2 is drawn 28 image
    // pixels high. Font metrics know nothing of this scale, which is why record() multiplies by
    // dpr_ itself.
    painter_.scale(dpr, dpr);
  }

  void fill(const QRectF &rect, const QColor &color) { painter_.fillRect(rect, color); }

  // The save and restore keep the antialiasing, the missing pen and the brush from leaking into
  // later drawing.
  void bubble(const QRectF &rect, const QColor &color) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(color);
    painter_.drawRoundedRect(rect, 16, 16);
    painter_.restore();
  }

  // Draws one line at the given top-left (logical pixels) and records it.
  double text(const QString &line, double x, double top, const QFont &font, const QColor &color) {
    draw(line, x, top, font, color);
    record(line, x, top, font);
    // The height is in logical pixels and holds no extra spacing, so callers add their own gap
    // when they move down the page.
    return QFontMetricsF(font).height();
  }

  // Draws without adding to the truth. renderCode() needs this to paint a line token by token and
  // then record it once as a whole.
  void draw(const QString &line, double x, double top, const QFont &font, const QColor &color) {
    painter_.setFont(font);
    painter_.setPen(color);
    // drawText() takes the baseline, so the ascent is added to turn the top of the line into it.
    painter_.drawText(QPointF(x, top + QFontMetricsF(font).ascent()), line);
  }

  void record(const QString &line, double x, double top, const QFont &font) {
    const QFontMetricsF metrics(font);
    // The ink box, as a recogniser sees the line (reading order compares vertical middles).
    const QRectF logical = metrics.tightBoundingRect(line).translated(x, top + metrics.ascent());
    // Logical pixels become image pixels here: at a dpr of 2 a box at (340, 60) of 100 by 12 is
    // stored at (680, 120) as 200 by 24. The current group goes with it.
    shot_.truth.append({line, QRectF(logical.topLeft() * dpr_, logical.size() * dpr_), group_});
  }

  // Holds for each line recorded afterwards until it is set again, so a caller must go back to 0
  // once the wrapped message is finished.
  void setGroup(int group) { group_ = group; }

  // Greedy word wrap; returns the lines.
  static QStringList wrap(const QString &paragraph, const QFont &font, double width) {
    // The widths are measured with this font, so the caller must draw with the same one or the
    // lines may run past the width. Repeated spaces collapse, and an empty paragraph gives an
    // empty list.
    const QFontMetricsF metrics(font);
    QStringList lines;
    QString current;
    for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
      // Without the test for an empty line, a first word wider than the limit would put an empty
      // line in the list. Such a word is not split: it gets a line of its own and runs over the
      // width.
      if (!current.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
        lines.append(current);
        current = word;
      } else {
        current = candidate;
      }
    }
    if (!current.isEmpty())
      lines.append(current);
    return lines;
  }

private:
  Screenshot &shot_;
  double dpr_;
  QPainter painter_;
  int group_ = 0;
};

// The size is set in pixels rather than points, so it does not depend on the display's resolution.
// Fractions are cut off: 12.9 gives 12. If the family is not installed Qt substitutes another, and
// wrapping and boxes change with it.
inline QFont uiFont(double pixels, QFont::Weight weight = QFont::Normal) {
  QFont font(QStringLiteral("Inter"));
  font.setPixelSize(static_cast<int>(pixels));
  font.setWeight(weight);
  return font;
}

// A fixed-width face, which lets renderCode() reserve the line-number column by measuring four
// zeros.
inline QFont codeFont(double pixels) {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(static_cast<int>(pixels));
  return font;
}

// The image has the physical size, while the layout uses that size divided by dpr: 2880x1800 at 2
// is laid out as 1440x900. A cursor, y, moves down the page and each block is drawn only if enough
// room is left above the bottom margin. Since the blocks share one generator, changing the draws
// in one changes the content of those after it for the same seed.
inline Screenshot render(QSize physical, double dpr, bool dark, quint32 seed) {
  Screenshot shot;
  shot.dark = dark;
  shot.kind = dark ? QStringLiteral("dark UI") : QStringLiteral("light UI");
  shot.group = QStringLiteral("%1x%2 %3")
                   .arg(physical.width())
                   .arg(physical.height())
                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
  shot.name = QStringLiteral("%1-%2-%3")
                  .arg(physical.width())
                  .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                  .arg(seed);
  shot.image = QImage(physical, QImage::Format_RGB32);
  const Palette palette =
      dark ? Palette{QColor(0x1e, 0x1e, 0x1e), QColor(0x25, 0x25, 0x26), QColor(0xe6, 0xe6, 0xe6),
                     QColor(0x9d, 0x9d, 0x9d), QColor(0x2d, 0x2d, 0x30), QColor(0x4c, 0x8d, 0xff),
                     QColor(0x3a, 0x3a, 0x3c)}
           : Palette{QColor(0xff, 0xff, 0xff), QColor(0xf3, 0xf3, 0xf5), QColor(0x1d, 0x1d, 0x1f),
                     QColor(0x6e, 0x6e, 0x73), QColor(0xf5, 0xf5, 0xf7), QColor(0x0a, 0x64, 0xd8),
                     QColor(0xd8, 0xd8, 0xdc)};
  // A new QImage of a given size holds undefined pixels, so the whole image is filled before
  // anything is drawn on it.
  shot.image.fill(palette.background);
  QRandomGenerator random(seed);
  Renderer r(shot, dpr);
  const double width = physical.width() / dpr;
  const double height = physical.height() / dpr;

  // Title bar and sidebar.
  r.fill(QRectF(0, 0, width, 36), palette.sidebar);
  r.text(QStringLiteral("Project Atlas - Research Notes"), width / 2 - 100, 10,
         uiFont(13, QFont::DemiBold), palette.text);
  r.fill(QRectF(0, 36, 220, height - 36), palette.sidebar);
  double y = 52;
  r.text(QStringLiteral("LIBRARY"), 20, y, uiFont(11, QFont::DemiBold), palette.secondary);
  y += 24;
  // Up to 14 entries, 28 apart from y = 76, so the last starts at 440 on a tall screen. On a short
  // one the list stops before the last 60 pixels, clear of the status bar.
  for (int i = 0; i < 14 && y < height - 60; ++i) {
    QString item = words().at(static_cast<int>(random.bounded(words().size())));
    item[0] = item[0].toUpper();
    item += QLatin1Char(' ') + words().at(static_cast<int>(random.bounded(words().size())));
    r.text(item, 28, y, uiFont(13), palette.text);
    y += 28;
  }

  const double left = 248;
  const double contentWidth = width - left - 32;
  y = 56;
  // chopped(1) takes off the full stop or comma that sentence() ends with, so the line reads as a
  // heading. The returned height then moves y below it.
  y += r.text(sentence(random, 3, 6).chopped(1), left, y, uiFont(22, QFont::DemiBold),
              palette.text) +
       6;
  y += r.text(QStringLiteral("Updated March 3, 2026 at 9:41 AM by Dana Whitfield"), left, y,
              uiFont(12), palette.secondary) +
       14;
  const QFont body = uiFont(14);
  // The paragraph code tests against this height for the 13-pixel columns too, though there the
  // cursor moves by the smaller font's own height.
  const double lineHeight = QFontMetricsF(body).height() + 4;

  // Starts at the current y, captured by reference, and returns the position below the last line
  // drawn without moving y, so the caller must assign the result. Four sentences are generated
  // however little room there is; lines that do not fit are dropped, and the random draws do not
  // depend on the limit.
  auto paragraph = [&](double x, double w, const QFont &font, double limit) {
    QString text;
    for (int i = 0; i < 4; ++i)
      text += sentence(random, 6, 14) + QLatin1Char(' ');
    double cursor = y;
    for (const QString &line : Renderer::wrap(text, font, w)) {
      // Tested before drawing, so a line that would cross the limit is neither drawn nor recorded
      // and the truth holds no line cut off there.
      if (cursor + lineHeight > limit)
        break;
      r.text(line, x, cursor, font, palette.text);
      cursor += QFontMetricsF(font).height() + 4;
    }
    return cursor;
  };

  // Leaves 16 pixels between the content and the 24-pixel status bar.
  const double bottom = height - 40;
  y = paragraph(left, contentWidth, body, bottom) + 16;

  // Two columns of smaller text.
  if (y + 120 < bottom) {
    // Two equal columns with a gap of 48: a content width of 1640 gives 796 for each.
    const double columnWidth = (contentWidth - 48) / 2;
    const double start = y;
    const double limit = std::min(bottom, start + 150);
    const double leftEnd = paragraph(left, columnWidth, uiFont(13), limit);
    y = start;
    const double rightEnd = paragraph(left + columnWidth + 48, columnWidth, uiFont(13), limit);
    // The next block starts under the longer of the two columns, so it cannot overlap either.
    y = std::max(leftEnd, rightEnd) + 16;
  }

  // A table of files at 12 px.
  if (y + 90 < bottom) {
    const QFont small = uiFont(12);
    const QFont header = uiFont(12, QFont::DemiBold);
    // Fractions of the content width: on a screen 1920 logical pixels wide, with 1640 of content,
    // the columns start at 248, 904, 1264.8 and 1560.
    const double columns[] = {left, left + contentWidth * 0.40, left + contentWidth * 0.62,
                              left + contentWidth * 0.80};
    const QStringList heads{QStringLiteral("Name"), QStringLiteral("Modified"),
                            QStringLiteral("Size"), QStringLiteral("Kind")};
    for (int c = 0; c < 4; ++c)
      r.text(heads[c], columns[c], y, header, palette.secondary);
    y += 22;
    // The room tested for before the table is enough for the header and three rows: the third
    // needs 22 + 44 + 22 = 88 of those 90 pixels. The fourth and fifth appear only if more is
    // left.
    for (int row = 0; row < 5 && y + 22 < bottom; ++row) {
      r.fill(QRectF(left - 8, y - 3, contentWidth + 16, 1), palette.rule);
      QString name =
          words().at(static_cast<int>(random.bounded(words().size()))) + QLatin1Char('-') +
          words().at(static_cast<int>(random.bounded(words().size()))) + QStringLiteral(".pdf");
      r.text(name, columns[0], y, small, palette.text);
      // The upper bound is exclusive, so the day runs from 1 to 27.
      r.text(QStringLiteral("Feb %1, 2026").arg(random.bounded(1, 28)), columns[1], y, small,
             palette.secondary);
      r.text(QStringLiteral("%1 KB").arg(random.bounded(12, 980)), columns[2], y, small,
             palette.secondary);
      r.text(QStringLiteral("Document"), columns[3], y, small, palette.secondary);
      y += 22;
    }
    y += 14;
  }

  // A code block.
  if (y + 100 < bottom) {
    const QStringList code{
        QStringLiteral("func loadLibrary(at url: URL) throws -> Library {"),
        QStringLiteral("    let data = try Data(contentsOf: url)"),
        QStringLiteral("    guard !data.isEmpty else { return Library() }"),
        QStringLiteral("    return try decoder.decode(Library.self, from: data)"),
        QStringLiteral("}")};
    const QFont mono = codeFont(13);
    const double codeLine = QFontMetricsF(mono).height() + 3;
    // The block shrinks to the room left, and the loop below leaves out the code lines that no
    // longer fit in it. The 20 is a padding of 10 above and below.
    const double blockHeight = std::min(bottom - y, codeLine * code.size() + 20);
    r.fill(QRectF(left, y, contentWidth, blockHeight), palette.codeBackground);
    double cursor = y + 10;
    for (const QString &line : code) {
      if (cursor + codeLine > y + blockHeight)
        break;
      r.text(line, left + 14, cursor, mono, palette.text);
      cursor += codeLine;
    }
    y += blockHeight + 16;
  }
  // Fills the rest of the page with body text. The condition leaves room for at least one line, so
  // each pass moves y down and the loop ends.
  while (y + lineHeight * 2 < bottom)
    y = paragraph(left, contentWidth, body, bottom) + 16;

  // Status bar.
  r.fill(QRectF(0, height - 24, width, 24), palette.sidebar);
  r.text(QStringLiteral("248 items, 3 selected"), 12, height - 20, uiFont(12), palette.secondary);
  r.text(QStringLiteral("Synced 2 minutes ago"), width - 160, height - 20, uiFont(12),
         palette.secondary);
  return shot;
}

// A messaging window: a conversation list on the left, and wrapped messages in rounded bubbles,
// incoming on the left and outgoing (accent colour) on the right, with names and times.
// Compact: 13 px text 16 px apart, as compact chat clients set it; at 1080 pixels two lines of one
// message then lie within the reading order's tolerance for one line.
inline Screenshot renderChat(QSize physical, double dpr, bool dark, quint32 seed,
                             bool compact = false) {
  Screenshot shot;
  shot.dark = dark;
  shot.kind = dark ? QStringLiteral("dark chat") : QStringLiteral("light chat");
  shot.group =
      QStringLiteral("%1x%2 %3").arg(physical.width()).arg(physical.height()).arg(shot.kind);
  shot.name = QStringLiteral("%1-chat%2-%3-%4")
                  .arg(physical.width())
                  .arg(compact ? QStringLiteral("-compact") : QString())
                  .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                  .arg(seed);
  shot.image = QImage(physical, QImage::Format_RGB32);
  const QColor background = dark ? QColor(0x1c, 0x1c, 0x1e) : QColor(0xff, 0xff, 0xff);
  const QColor sidebar = dark ? QColor(0x2c, 0x2c, 0x2e) : QColor(0xf2, 0xf2, 0xf7);
  const QColor text = dark ? QColor(0xf2, 0xf2, 0xf7) : QColor(0x1d, 0x1d, 0x1f);
  const QColor secondary = dark ? QColor(0x98, 0x98, 0x9f) : QColor(0x6e, 0x6e, 0x73);
  const QColor incoming = dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(0xe9, 0xe9, 0xeb);
  const QColor outgoing(0x0a, 0x84, 0xff);
  shot.image.fill(background);
  QRandomGenerator random(seed);
  Renderer r(shot, dpr);
  const double width = physical.width() / dpr;
  const double height = physical.height() / dpr;

  r.fill(QRectF(0, 0, 300, height), sidebar);
  double y = 24;
  for (int i = 0; i < 12 && y + 50 < height; ++i) {
    QString name = words().at(static_cast<int>(random.bounded(words().size())));
    name[0] = name[0].toUpper();
    r.text(name + QStringLiteral(" team"), 24, y, uiFont(14, QFont::DemiBold), text);
    r.text(sentence(random, 3, 5), 24, y + 20, uiFont(13), secondary);
    y += 58;
  }

  const double left = 340;
  const double right = width - 40;
  // At 1920 logical pixels 62% of the 1540 between the margins would be 954.8, so the limit of 560
  // applies; at 1280 the share, 558, is the smaller.
  const double maxBubble = std::min(560.0, (right - left) * 0.62);
  const QFont body = uiFont(compact ? 13 : 15);
  const QFontMetricsF metrics(body);
  // The compact step is a fixed 16 rather than taken from the font, because that spacing is what
  // the compact pages are meant to test.
  const double lineStep = compact ? 16 : metrics.height() + 1;
  y = 28;
  int messages = 0;
  // Adds messages until one does not fit. That last message has already been generated but is
  // dropped before any of it is drawn or recorded, so no bubble is cut off at the bottom.
  while (true) {
    const bool mine = random.bounded(2) == 0;
    QString message;
    const int sentences = 1 + static_cast<int>(random.bounded(3));
    for (int i = 0; i < sentences; ++i)
      message += sentence(random, 5, 14) + QLatin1Char(' ');
    // The 28 is the padding of 14 on the left and right inside the bubble, taken off so that the
    // bubble with its padding stays within maxBubble.
    const QStringList lines = Renderer::wrap(message.trimmed(), body, maxBubble - 28);
    // Eight pixels of padding above and below the text: three compact lines give 3 * 16 + 16 = 64.
    const double bubbleHeight = lines.size() * lineStep + 16;
    // The 40 covers the 20 that a name line may add above the bubble and leaves a margin under it.
    if (y + bubbleHeight + 40 > height)
      break;
    // The bubble is as wide as its longest line, so a short message gets a narrow one.
    double bubbleWidth = 0;
    for (const QString &line : lines)
      bubbleWidth = std::max(bubbleWidth, metrics.horizontalAdvance(line));
    bubbleWidth += 28;
    // Only incoming messages carry a name and time. It is recorded before the group is set, so it
    // counts as a line of its own and not as part of the message.
    if (!mine) {
      r.text(QStringLiteral("Dana Whitfield  %1:%2 PM")
                 .arg(random.bounded(1, 12))
                 .arg(random.bounded(10, 59)),
             left + 14, y, uiFont(12), secondary);
      y += 20;
    }
    // Outgoing bubbles line up by their right edge, so their left edge depends on the width just
    // measured.
    const double x = mine ? right - bubbleWidth : left;
    r.bubble(QRectF(x, y, bubbleWidth, bubbleHeight), mine ? outgoing : incoming);
    double cursor = y + 8;
    // Incremented first, so the first message is number 1 and 0 stays free for lines that belong
    // to no message.
    r.setGroup(++messages);
    for (const QString &line : lines) {
      r.text(line, x + 14, cursor, body, mine ? QColor(Qt::white) : text);
      cursor += lineStep;
    }
    // Without this the next name and time would be recorded as part of the message just finished.
    r.setGroup(0);
    y += bubbleHeight + 14;
  }
  return shot;
}

// A code editor in a dark theme: line numbers, and code whose tokens are drawn in the colours of
// a syntax highlighter, so one line of code changes colour many times.
inline Screenshot renderCode(QSize physical, double dpr, int pixels, quint32 seed) {
  Screenshot shot;
  shot.dark = true;
  shot.kind = QStringLiteral("dark code");
  shot.group = QStringLiteral("%1x%2 dark code %3 px")
                   .arg(physical.width())
                   .arg(physical.height())
                   .arg(pixels);
  shot.name = QStringLiteral("%1-code-%2px-%3").arg(physical.width()).arg(pixels).arg(seed);
  shot.image = QImage(physical, QImage::Format_RGB32);
  shot.image.fill(QColor(0x1e, 0x1e, 0x1e));
  QRandomGenerator random(seed);
  Renderer r(shot, dpr);
  const double width = physical.width() / dpr;
  const double height = physical.height() / dpr;

  // Token colours of a common dark theme.
  const QColor plain(0xd4, 0xd4, 0xd4), keyword(0x56, 0x9c, 0xd6), control(0xc5, 0x86, 0xc0),
      function(0xdc, 0xdc, 0xaa), type(0x4e, 0xc9, 0xb0), variable(0x9c, 0xdc, 0xfe),
      string(0xce, 0x91, 0x78), number(0xb5, 0xce, 0xa8), comment(0x6a, 0x99, 0x55),
      gutter(0x85, 0x85, 0x85);
  // Each line is a list of (token, colour); the text of the line is their concatenation.
  using Tokens = QList<std::pair<QString, QColor>>;
  const QStringList names{QStringLiteral("user_id"),     QStringLiteral("item_count"),
                          QStringLiteral("max_retries"), QStringLiteral("page_size"),
                          QStringLiteral("cache_key"),   QStringLiteral("total_price"),
                          QStringLiteral("file_path"),   QStringLiteral("request_body")};
  const QStringList calls{QStringLiteral("load_config"),  QStringLiteral("fetch_items"),
                          QStringLiteral("parse_header"), QStringLiteral("open_session"),
                          QStringLiteral("write_report"), QStringLiteral("to_json")};
  const QStringList objects{QStringLiteral("self"), QStringLiteral("client"), QStringLiteral("db"),
                            QStringLiteral("response"), QStringLiteral("os.path")};
  // The list must not be empty, as the index is used without a check.
  auto pick = [&](const QStringList &list) {
    return list.at(static_cast<int>(random.bounded(list.size())));
  };
  // Picks one of seven forms of statement with equal chance. The elements of a braced list are
  // evaluated from left to right, so the random draws inside it have a fixed order and a seed
  // gives the same code each time. Reordering tokens that call pick() changes the lines that
  // follow too.
  auto line = [&]() -> Tokens {
    // Zero, four or eight spaces, chosen afresh for each line, so the indentation does not follow
    // the structure of the code. With none, the first token is an empty string, which draws
    // nothing.
    const QString indent(4 * static_cast<int>(random.bounded(3)), QLatin1Char(' '));
    switch (random.bounded(7)) {
    case 0:
      return {{indent, plain},
              {pick(names), variable},
              {QStringLiteral(" = "), plain},
              {pick(objects), variable},
              {QStringLiteral("."), plain},
              {pick(calls), function},
              {QStringLiteral("("), plain},
              {pick(names), variable},
              {QStringLiteral(")"), plain}};
    case 1:
      return {{indent, plain},
              {QStringLiteral("def "), keyword},
              {pick(calls), function},
              {QStringLiteral("("), plain},
              {QStringLiteral("self"), variable},
              {QStringLiteral(", "), plain},
              {pick(names), variable},
              {QStringLiteral(": "), plain},
              {QStringLiteral("int"), type},
              {QStringLiteral(") -> "), plain},
              {QStringLiteral("dict"), type},
              {QStringLiteral(":"), plain}};
    case 2:
      // Gives, for example, "    if page_size > 120:  # backup", with five colours on one line.
      return {{indent, plain},
              {QStringLiteral("if "), control},
              {pick(names), variable},
              {QStringLiteral(" > "), plain},
              {QString::number(random.bounded(2, 500)), number},
              {QStringLiteral(":"), plain},
              // A trailing comment, two spaces after the code as the style guides ask.
              {QStringLiteral("  # %1").arg(pick(words())), comment}};
    case 3:
      return {{indent, plain},
              {QStringLiteral("return "), control},
              {pick(objects), variable},
              {QStringLiteral("."), plain},
              {pick(calls), function},
              {QStringLiteral("("), plain},
              {QStringLiteral("\"%1\"").arg(pick(names)), string},
              {QStringLiteral(", "), plain},
              {pick(names), variable},
              {QStringLiteral("="), plain},
              {QStringLiteral("True"), keyword},
              {QStringLiteral(")"), plain}};
    case 4:
      // The mark and the sentence are separate tokens in the same colour, so the whole line after
      // the indentation looks uniform.
      return {{indent, plain}, {QStringLiteral("# "), comment}, {sentence(random, 4, 8), comment}};
    case 5:
      return {{indent, plain},
              {QStringLiteral("for "), control},
              {QStringLiteral("row"), variable},
              {QStringLiteral(" in "), control},
              {pick(objects), variable},
              {QStringLiteral("."), plain},
              {pick(calls), function},
              {QStringLiteral("():"), plain}};
    default:
      return {{indent, plain},
              {pick(names), variable},
              {QStringLiteral(" += "), plain},
              {QStringLiteral("len"), function},
              {QStringLiteral("("), plain},
              {QStringLiteral("row"), variable},
              {QStringLiteral("["), plain},
              {QStringLiteral("\"%1\"").arg(pick(names)), string},
              {QStringLiteral("])"), plain}};
    }
  };

  // Tab bar, file tree and status bar around the editor.
  r.fill(QRectF(0, 0, width, 34), QColor(0x25, 0x25, 0x26));
  r.text(QStringLiteral("report_builder.py"), 260, 10, uiFont(13), plain);
  r.fill(QRectF(0, 34, 230, height - 34), QColor(0x25, 0x25, 0x26));
  double y = 48;
  for (const QString &file :
       {QStringLiteral("report_builder.py"), QStringLiteral("config_loader.py"),
        QStringLiteral("session_pool.py"), QStringLiteral("README.md")}) {
    r.text(file, 24, y, uiFont(13), plain);
    y += 24;
  }
  const QFont mono = codeFont(pixels);
  const QFontMetricsF metrics(mono);
  // Rounded to whole logical pixels so that lines are evenly spaced: 13 gives 18.85 and so 19, 14
  // gives 20.3 and so 20.
  const double step = std::round(pixels * 1.45);
  y = 46;
  int lineNumber = 1 + static_cast<int>(random.bounded(200));
  // Right-aligned line numbers, then a margin (for folding marks) before the code.
  const double gutterEnd = 240 + metrics.horizontalAdvance(QStringLiteral("0000"));
  const double codeLeft = gutterEnd + 34;
  while (y + step < height - 30) {
    // Blank lines take a number as well, as in an editor. The number is recorded as a truth line
    // separate from the code beside it.
    const QString label = QString::number(lineNumber++);
    r.text(label, gutterEnd - metrics.horizontalAdvance(label), y, mono, gutter);
    // About one line in nine is left blank: its number is drawn, but no code is drawn or recorded.
    if (random.bounded(9) != 0) {
      const Tokens tokens = line();
      QString whole;
      for (const auto &token : tokens)
        whole += token.first;
      // Drawn token by token, recorded as one line of text.
      double x = codeLeft;
      // Each token starts where the advance of the one before it ends, so the tokens meet without
      // a gap and match the box that record() measures from the joined text.
      for (const auto &[token, colour] : tokens) {
        r.draw(token, x, y, mono, colour);
        x += metrics.horizontalAdvance(token);
      }
      // The recorded text keeps the indentation's leading spaces, and its position is the start of
      // the code column rather than x, which by now is at the end of the line.
      r.record(whole, codeLeft, y, mono);
    }
    y += step;
  }
  r.fill(QRectF(0, height - 22, width, 22), QColor(0x00, 0x7a, 0xcc));
  r.text(QStringLiteral("Ln 42, Col 17  Spaces: 4  UTF-8  Python"), width - 340, height - 18,
         uiFont(12), QColor(Qt::white));
  return shot;
}

// The capture benchmark's page: 38 lines of ordinary words in 17-pixel DejaVu Sans over the
// width of a 1920x1080 screen, light or dark.
inline Screenshot renderDense(bool dark, quint32 seed) {
  // A list of its own, separate from words(), so changes to one do not alter the pages drawn from
  // the other.
  static const QStringList pageWords = {
      "invoice",  "meeting",  "schedule", "quarterly", "revenue", "deploy",   "server",
      "terminal", "function", "variable", "database",  "request", "response", "account",
      "customer", "shipping", "payment",  "delivery",  "project", "roadmap",  "release",
      "feature",  "review",   "comment",  "document",  "window",  "desktop",  "message",
      "calendar", "reminder", "download", "settings",  "profile", "security", "network"};
  Screenshot shot;
  shot.dark = dark;
  shot.kind = dark ? QStringLiteral("dark dense") : QStringLiteral("light dense");
  shot.group = QStringLiteral("1920x1080 %1 dense").arg(dark ? "dark" : "light");
  shot.name = QStringLiteral("1920-dense-%1-%2").arg(dark ? "dark" : "light").arg(seed);
  shot.image = QImage(1920, 1080, QImage::Format_RGB32);
  shot.image.fill(dark ? QColor(0x1E, 0x1F, 0x22) : QColor(Qt::white));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(17);
  const QColor ink = dark ? QColor(0xDC, 0xDD, 0xDE) : QColor(0x20, 0x20, 0x20);
  const double ascent = QFontMetricsF(font).ascent();
  QRandomGenerator random(seed);
  Renderer r(shot, 1.0);
  for (int line = 0; line < 38; ++line) {
    // The line starts with the seed and its own number, such as "7.3" for the fourth line of seed
    // 7, so no two lines of a page are the same even if their words were.
    QStringList parts{QStringLiteral("%1.%2").arg(seed).arg(line)};
    // Words are added until the line has at least 150 characters. The longest word has nine, so
    // with its space a line ends at 159 at most.
    while (parts.join(QLatin1Char(' ')).size() < 150)
      parts << pageWords.at(static_cast<int>(random.bounded(pageWords.size())));
    // The ascent is subtracted because text() expects the top of the line and adds it back.
    // Baselines therefore fall at 40 + 27 per line, the last at 40 + 37 * 27 = 1039, inside the
    // 1080 rows.
    r.text(parts.join(QLatin1Char(' ')), 40, 40 + line * 27 - ascent, font, ink);
  }
  return shot;
}

// Pages of text beside photographs (JPEG-compressed, with smooth skies and rows of windows),
// round photo avatars or flat illustrations.
inline Screenshot renderPictures(test::Pictures pictures, bool dark, quint32 seed) {
  // Indexed with the number behind the enum value, so the names must stay in the order of
  // test::Pictures and a new value there needs a name here.
  static const char *const names[] = {"photos", "avatars", "illustrations"};
  const char *name = names[static_cast<int>(pictures)];
  const test::PictureScreen screen = test::screenWithPictures(pictures, dark, seed);
  Screenshot shot;
  shot.dark = dark;
  shot.kind = QStringLiteral("%1 %2").arg(dark ? "dark" : "light", name);
  shot.group = QStringLiteral("1280x800 pictures");
  shot.name = QStringLiteral("pictures-%1-%2-%3").arg(name, dark ? "dark" : "light").arg(seed);
  shot.image = screen.image;
  // The boxes are copied without scaling, so they must already be in image pixels. Group 0 marks
  // each line as standing alone.
  for (const test::DrawnLine &line : screen.lines)
    shot.truth.append({line.text, line.rect, 0});
  return shot;
}

// The same screen with a large photograph over part of it, or with that part left plain: the
// picture must cost next to nothing, as it is not read.
inline Screenshot withPicture(const Screenshot &plain, const QRect &area, bool picture) {
  // Works on a copy, so plain stays as it was and its image still gives the background colours
  // after painting has begun. The area must lie inside the image and start at least 4 pixels from
  // its top and left edges, as a colour is sampled there.
  Screenshot shot = plain;
  shot.name += picture ? QStringLiteral("-photo") : QStringLiteral("-blank");
  shot.kind = picture ? QStringLiteral("photo") : QStringLiteral("blank");
  shot.group = QStringLiteral("picture");
  QPainter painter(&shot.image);
  // Lines reaching under the picture go whole, so that what is left to read is the truth.
  for (const TruthLine &line : shot.truth)
    if (line.rect.intersects(area)) {
      // Grown by 3 pixels to cover the soft edges of the glyphs, then painted with the colour
      // found just to the left of the grown box. That point must be inside the image and on plain
      // background, or the patch gets the wrong colour.
      const QRect ink = line.rect.toAlignedRect().adjusted(-3, -3, 3, 3);
      painter.fillRect(ink, plain.image.pixel(ink.topLeft() - QPoint(2, 0)));
    }
  // Uses the same test as the loop above and must come after it, since the loop needs these lines
  // to know what to paint over.
  shot.truth.removeIf([&](const TruthLine &line) { return line.rect.intersects(area); });
  // The blank variant ends with this fill. The photo variant gets it too, so the two differ only
  // inside the area and share the same truth.
  painter.fillRect(area, plain.image.pixel(area.topLeft() - QPoint(4, 4)));
  if (picture) {
    // A fixed seed, so the same area gets the same picture on each run and timings can be
    // compared.
    QRandomGenerator random(5);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(area);
    // Overlapping ellipses that fade from a colour to full transparency give smooth changes of
    // tone. The clip keeps those that reach past the edge from covering text outside the area.
    for (int i = 0; i < 120; ++i) {
      const QPointF centre(area.x() + random.bounded(area.width()),
                           area.y() + random.bounded(area.height()));
      // For an area 800 wide the radius runs from 10 to 209. The ellipse's height is then 0.5 to
      // 1.5 times its width.
      const double radius = 10 + random.bounded(area.width() / 4);
      QRadialGradient gradient(centre, radius);
      const QColor colour = QColor::fromHsv(int(random.bounded(360)), int(random.bounded(30, 220)),
                                            int(random.bounded(30, 250)));
      gradient.setColorAt(0, colour);
      gradient.setColorAt(1, QColor(colour.red(), colour.green(), colour.blue(), 0));
      painter.setPen(Qt::NoPen);
      painter.setBrush(gradient);
      painter.drawEllipse(centre, radius, radius * (0.5 + random.bounded(1.0)));
    }
    // Painting has to be finished before the pixels are changed directly through scanLine() below.
    painter.end();
    for (int y = area.top(); y <= area.bottom(); ++y) {
      // The cast assumes four bytes per pixel, which holds for the RGB32 images the render
      // functions here create; an image in another format would need converting first.
      auto *row = reinterpret_cast<QRgb *>(shot.image.scanLine(y));
      for (int x = area.left(); x <= area.right(); ++x) {
        // Grain from -18 to 18, the same for the three channels so that brightness changes more
        // than hue. The clamp stops a channel from wrapping: 250 + 12 gives 255 rather than
        // spilling over.
        const int d = static_cast<int>(random.bounded(37)) - 18;
        const QRgb p = row[x];
        row[x] = qRgb(std::clamp(qRed(p) + d, 0, 255), std::clamp(qGreen(p) + d, 0, 255),
                      std::clamp(qBlue(p) + d, 0, 255));
      }
    }
  }
  return shot;
}

// A page of large text and figures, as the benchmark's other screens are kept.
inline Screenshot fromPage(const test::TextPage &page) {
  // Unlike the other conversions, this one also keeps the figures of each line. The group and name
  // it sets are defaults that callers may replace or extend afterwards, as
  // heldOutLargeTextScreens() does.
  Screenshot shot;
  shot.name = QStringLiteral("large-") + page.name;
  shot.kind = page.kind;
  shot.group = QStringLiteral("large text %1x").arg(page.dpr);
  shot.dark = page.dark;
  shot.image = page.image;
  for (const test::PageLine &line : page.lines)
    shot.truth.append({line.text, line.rect, 0, line.figures});
  return shot;
}

// The pages of large text: every kind light and dark, at 1x (1440x900) and 2x (2880x1800), and
// headings cut by a capture's edge at sizes from 24 to 96 pixels.
inline QList<Screenshot> largeTextScreens() {
  using Page = test::TextPage (*)(bool, double, quint32, QSize);
  // Plain function pointers, so each page function must have exactly this signature, and they can
  // be compared to single out the receipt.
  const QList<Page> kinds{test::dashboardPage,   test::invoicePage, test::receiptPage,
                          test::spreadsheetPage, test::slidePage,   test::chartPage,
                          test::bannerPage};
  QList<Screenshot> shots;
  // Goes up by one per page, 7 kinds * 2 scales * 2 themes = 28 pages with seeds 1 to 28. A kind
  // inserted in the middle would shift the seeds of those after it and so change their pages; one
  // added at the end leaves them alone.
  quint32 seed = 1;
  for (const Page page : kinds)
    for (double dpr : {1.0, 2.0})
      for (bool dark : {false, true}) {
        // The size is in logical pixels and the same at both scales. Receipts get a narrower page
        // than the rest.
        const QSize size = page == test::receiptPage ? QSize(900, 900) : QSize(1440, 900);
        shots.append(fromPage(page(dark, dpr, seed++, size)));
      }
  // Four sizes in two themes add 8 pages, for 36 in all. These take no seed from the counter.
  for (int pixels : {24, 40, 64, 96})
    for (bool dark : {false, true})
      shots.append(fromPage(test::cutHeadingPage(dark, 1.0, pixels)));
  return shots;
}

// Pages of the same kinds drawn from other seeds, kept apart from those the recogniser was
// measured on while it was changed: their figures show whether a change holds beyond those.
inline QList<Screenshot> heldOutLargeTextScreens() {
  using Page = test::TextPage (*)(bool, double, quint32, QSize);
  const QList<Page> kinds{test::dashboardPage,   test::invoicePage, test::receiptPage,
                          test::spreadsheetPage, test::slidePage,   test::chartPage,
                          test::bannerPage};
  QList<Screenshot> shots;
  // Starts far above the seeds 1 to 28 of largeTextScreens(), so the two sets share none. The 14
  // pages here use 1001 to 1014.
  quint32 seed = 1001;
  for (qsizetype k = 0; k < kinds.size(); ++k)
    for (bool dark : {false, true}) {
      // With k = 0 the light page is at 1x and the dark one at 2x; with k = 1 it is the other way
      // round. This covers both scales and both themes for each kind with half the pages of the
      // full set.
      const Page page = kinds[k];
      // Each kind once at 1x and once at 2x, light and dark taking turns.
      const double dpr = (k + (dark ? 1 : 0)) % 2 ? 2.0 : 1.0;
      const QSize size = page == test::receiptPage ? QSize(900, 900) : QSize(1440, 900);
      Screenshot shot = fromPage(page(dark, dpr, seed++, size));
      // The prefixes keep these pages apart from the measured ones in name and kind, and the
      // single group replaces the one fromPage() made from the scale.
      shot.name = QStringLiteral("new-") + shot.name;
      shot.kind = QStringLiteral("new ") + shot.kind;
      shot.group = QStringLiteral("new large text");
      shots.append(shot);
    }
  return shots;
}

} // namespace quorvane::ocrbench
