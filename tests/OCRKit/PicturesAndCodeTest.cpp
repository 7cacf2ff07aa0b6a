// Screens with pictures beside their text (a photo, a noisy gradient, avatars in a chat, toolbar
// icons) and code in editor themes, read by OCREngine and by the tesseract command on the same
// files: the stored text may hold no more junk words and no fewer of the screen's words.
#include "OCRKit/OCREngine.h"

#include "TempHome.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace quorvane;

namespace {

// The two constants below fill these fields by position, so a reordered field still compiles but
// swaps colours. muted and panel are used by toolbar() alone, for its side icons and its top
// strip.
struct Colours {
  QColor background, text, muted, panel;
};

const Colours lightPage{QColor(0xff, 0xff, 0xff), QColor(0x1d, 0x1d, 0x1f),
                        QColor(0x6e, 0x6e, 0x73), QColor(0xf0, 0xf0, 0xf3)};
const Colours darkPage{QColor(0x1e, 0x1e, 0x1e), QColor(0xe6, 0xe6, 0xe6), QColor(0x9d, 0x9d, 0x9d),
                       QColor(0x2d, 0x2d, 0x30)};

// What a screen shows: the image, and the lines of text drawn on it.
struct Screen {
  QImage image;
  // What count() takes as the truth. Photos, gradients and icons add nothing here, so a word read
  // out of one of them counts as junk unless the text happens to hold it too.
  QStringList lines;
};

// Draws in logical coordinates onto the image of a Screen and records the text in the same Screen.
// It keeps a reference and an open QPainter on that image, so the Screen must be declared first
// and outlive it.
class Painter {
public:
  Painter(Screen &screen, QSize logical, double scale, const QColor &background) : screen_(screen) {
    // The image has device pixels: code at 16 px and scale 2 asks for 704 by 277 and gets 1408 by
    // 554. The 32-bit format is what lets noise() treat a row as QRgb values.
    screen.image = QImage(logical * scale, QImage::Format_RGB32);
    screen.image.fill(background);
    painter_.begin(&screen.image);
    painter_.setRenderHint(QPainter::TextAntialiasing);
    painter_.setRenderHint(QPainter::Antialiasing);
    // From here callers use logical units whatever the scale. noise() has to repeat this and the
    // two hints, because beginning again resets the painter.
    painter_.scale(scale, scale);
    scale_ = scale;
  }

  // For shapes that need no method of their own. Pens, brushes and fonts set through it are lost
  // at the next photo() or noisyGradient(), since both end and restart the painter.
  QPainter &painter() { return painter_; }

  // Draws a line and records it as text the reader has to find. Use draw() for a fragment, or each
  // piece would become a line of its own in the truth.
  void text(const QString &line, double x, double top, const QFont &font, const QColor &colour) {
    draw(line, x, top, font, colour);
    screen_.lines.append(line);
  }

  void draw(const QString &line, double x, double top, const QFont &font, const QColor &colour) {
    painter_.setFont(font);
    painter_.setPen(colour);
    // drawText() places the baseline, so the ascent is added to let callers give the top of the
    // line.
    painter_.drawText(QPointF(x, top + QFontMetricsF(font).ascent()), line);
  }

  // Something like a photograph: soft blobs of colour with sharp-edged shapes and sensor noise.
  void photo(const QRectF &area, quint32 seed, bool round = false) {
    // The seed fixes the sequence of draws, so a picture stays the same from run to run and a
    // failure can be repeated.
    QRandomGenerator random(seed);
    painter_.save();
    if (round) {
      QPainterPath clip;
      clip.addEllipse(area);
      painter_.setClipPath(clip);
    } else {
      // Blobs and polygons are placed by a centre or corner inside the area but may reach past it;
      // the clip keeps them off the text beside the picture.
      painter_.setClipRect(area);
    }
    painter_.fillRect(area, QColor::fromHsv(int(random.bounded(360)), 90, 150));
    for (int i = 0; i < 40; ++i) {
      const QPointF centre(area.x() + random.bounded(area.width()),
                           area.y() + random.bounded(area.height()));
      const double radius = 6 + random.bounded(area.width() / 3);
      QRadialGradient gradient(centre, radius);
      const QColor colour = QColor::fromHsv(int(random.bounded(360)), int(random.bounded(40, 200)),
                                            int(random.bounded(30, 250)));
      gradient.setColorAt(0, colour);
      // The rim is the same colour at alpha 0, so a blob fades into what lies beneath it.
      QColor edge = colour;
      edge.setAlpha(0);
      gradient.setColorAt(1, edge);
      painter_.setPen(Qt::NoPen);
      painter_.setBrush(gradient);
      // The height varies from 0.5 to 1.5 times the radius while the gradient stays circular. At
      // radius 60 and factor 0.5 the ellipse ends 30 above its centre, where the gradient is still
      // half opaque, so flat blobs keep a visible edge.
      painter_.drawEllipse(centre, radius, radius * (0.5 + random.bounded(1.0)));
    }
    for (int i = 0; i < 12; ++i) {
      // The pen is still Qt::NoPen from the blobs, so these shapes are bare fills with hard edges
      // and no outline.
      painter_.setBrush(QColor::fromHsv(int(random.bounded(360)), int(random.bounded(20, 160)),
                                        int(random.bounded(20, 240))));
      const QPointF corner(area.x() + random.bounded(area.width()),
                           area.y() + random.bounded(area.height()));
      QPolygonF shape;
      // Four random points within a quarter of the area's width and height from the corner, in no
      // sorted order, so the outline may cross itself.
      for (int k = 0; k < 4; ++k)
        shape << corner +
                     QPointF(random.bounded(area.width() / 4), random.bounded(area.height() / 4));
      painter_.drawPolygon(shape);
    }
    // Must come before noise(), which ends the painter: a state saved earlier could not be
    // restored afterwards, and the clip has to be gone for what is drawn next.
    painter_.restore();
    noise(area, 18, seed + 1);
  }

  // A gradient banner with grain, as behind a hero text or in a wallpaper.
  void noisyGradient(const QRectF &area, const QColor &from, const QColor &to, quint32 seed) {
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter_.fillRect(area, gradient);
    // The grain is stronger than a photo's: each pixel shifts by up to 40 levels, against 18
    // there.
    noise(area, 40, seed);
  }

  // Toolbar icons: outlined symbols drawn with round strokes.
  void icons(double x, double y, double size, const QColor &colour) {
    // Draws seven icons in a row, each starting 1.8 sizes after the last, so the row spans 11.8
    // sizes: 236 units at size 20. Nothing is added to the Screen's lines. Pen and brush changes
    // end with the restore at the bottom.
    painter_.save();
    painter_.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter_.setBrush(Qt::NoBrush);
    const double s = size;
    // magnifier
    painter_.drawEllipse(QRectF(x + 2, y + 2, s * 0.6, s * 0.6));
    painter_.drawLine(QPointF(x + s * 0.55, y + s * 0.55), QPointF(x + s - 2, y + s - 2));
    x += s * 1.8;
    // gear: ring with teeth
    painter_.drawEllipse(QRectF(x + s * 0.3, y + s * 0.3, s * 0.4, s * 0.4));
    // Eight teeth, 45 degrees apart. Each turn starts from the saved state, so the rotations don't
    // add up. At size 20 the ring has radius 4 and a tooth runs from 4.4 to 9.6 from the centre.
    for (int k = 0; k < 8; ++k) {
      painter_.save();
      painter_.translate(x + s / 2, y + s / 2);
      painter_.rotate(k * 45);
      painter_.drawLine(QPointF(0, s * 0.22), QPointF(0, s * 0.48));
      painter_.restore();
    }
    x += s * 1.8;
    // bell
    QPainterPath bell;
    bell.moveTo(x + s * 0.15, y + s * 0.75);
    bell.cubicTo(x + s * 0.25, y + s * 0.6, x + s * 0.15, y + s * 0.1, x + s * 0.5, y + s * 0.1);
    bell.cubicTo(x + s * 0.85, y + s * 0.1, x + s * 0.75, y + s * 0.6, x + s * 0.85, y + s * 0.75);
    bell.closeSubpath();
    painter_.drawPath(bell);
    painter_.drawEllipse(QRectF(x + s * 0.42, y + s * 0.8, s * 0.16, s * 0.14));
    x += s * 1.8;
    // share: box with an arrow
    painter_.drawRect(QRectF(x + s * 0.15, y + s * 0.4, s * 0.7, s * 0.55));
    painter_.drawLine(QPointF(x + s / 2, y + s * 0.05), QPointF(x + s / 2, y + s * 0.6));
    painter_.drawLine(QPointF(x + s * 0.3, y + s * 0.25), QPointF(x + s / 2, y + s * 0.05));
    painter_.drawLine(QPointF(x + s * 0.7, y + s * 0.25), QPointF(x + s / 2, y + s * 0.05));
    x += s * 1.8;
    // star, filled
    QPolygonF star;
    // Ten corners 36 degrees apart, starting at the top because of the quarter turn taken off.
    // Even corners lie on the outer radius and odd ones on the inner: 9.6 and 4 at size 20.
    for (int k = 0; k < 10; ++k) {
      const double r = (k % 2 ? 0.2 : 0.48) * s;
      const double angle = k * M_PI / 5 - M_PI / 2;
      star << QPointF(x + s / 2 + r * std::cos(angle), y + s / 2 + r * std::sin(angle));
    }
    painter_.setBrush(colour);
    painter_.drawPolygon(star);
    x += s * 1.8;
    // trash can
    painter_.setBrush(Qt::NoBrush);
    painter_.drawLine(QPointF(x + s * 0.1, y + s * 0.2), QPointF(x + s * 0.9, y + s * 0.2));
    painter_.drawRect(QRectF(x + s * 0.2, y + s * 0.25, s * 0.6, s * 0.7));
    painter_.drawLine(QPointF(x + s * 0.4, y + s * 0.4), QPointF(x + s * 0.4, y + s * 0.8));
    painter_.drawLine(QPointF(x + s * 0.6, y + s * 0.4), QPointF(x + s * 0.6, y + s * 0.8));
    x += s * 1.8;
    // pencil
    painter_.drawLine(QPointF(x + s * 0.15, y + s * 0.85), QPointF(x + s * 0.8, y + s * 0.2));
    painter_.drawLine(QPointF(x + s * 0.28, y + s * 0.92), QPointF(x + s * 0.92, y + s * 0.3));
    painter_.drawLine(QPointF(x + s * 0.8, y + s * 0.2), QPointF(x + s * 0.92, y + s * 0.3));
    painter_.restore();
  }

private:
  // Adds grain by writing to the pixels directly, after the shapes are drawn. The area is not
  // clipped to the image, so it must lie wholly inside it.
  void noise(const QRectF &logical, int amount, quint32 seed) {
    // The painter is closed while the rows are changed by hand, so it is never active on the image
    // during direct writes.
    painter_.end();
    QRandomGenerator random(seed);
    const QRect area = QRectF(logical.topLeft() * scale_, logical.size() * scale_).toRect();
    // QRect's bottom() and right() are the last row and column inside the area, hence the <= in
    // both loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
      auto *row = reinterpret_cast<QRgb *>(screen_.image.scanLine(y));
      for (int x = area.left(); x <= area.right(); ++x) {
        // For amount 18 this draws 0 to 36 and shifts it to -18 to 18. One value goes to all three
        // channels, so the grain changes brightness more than hue.
        const int d = int(random.bounded(2 * amount + 1)) - amount;
        const QRgb p = row[x];
        // Pixel (0, 0) stands for the page background, so nothing may be drawn in that corner on a
        // page with small photos. The width is in device pixels: a 44-wide avatar passes at scale
        // 1 or 2, while the banners, at 180 and 760, get grain everywhere.
        if (p == screen_.image.pixel(0, 0) && area.width() < 120)
          continue; // outside a round avatar
        row[x] = qRgb(std::clamp(qRed(p) + d, 0, 255), std::clamp(qGreen(p) + d, 0, 255),
                      std::clamp(qBlue(p) + d, 0, 255));
      }
    }
    // A fresh begin() drops hints, scale, font, pen and brush. The first three calls after it
    // bring back what the constructor set; the rest is up to the next drawing method.
    painter_.begin(&screen_.image);
    painter_.setRenderHint(QPainter::TextAntialiasing);
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.scale(scale_, scale_);
  }

  Screen &screen_;
  QPainter painter_;
  double scale_ = 1;
};

QFont uiFont(int pixels, QFont::Weight weight = QFont::Normal) {
  QFont font(QStringLiteral("Inter"));
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

// gradientPage() takes the first four by index and toolbar() the first five, so the list must not
// get shorter than five.
const QStringList notes{
    QStringLiteral("Release notes for version 4.2 of the photo library"),
    QStringLiteral("Albums now sync across every device in a few seconds"),
    QStringLiteral("Search finds pictures by the text inside them"),
    QStringLiteral("Fixed a crash when importing large panoramas"),
    QStringLiteral("Exports keep their original capture date"),
};

// Text beside a photograph, as on a web page or in release notes.
Screen photoPage(const Colours &c) {
  Screen s;
  Painter p(s, {760, 300}, 1, c.background);
  p.text(QStringLiteral("What is new this week"), 24, 20, uiFont(20, QFont::DemiBold), c.text);
  for (int i = 0; i < notes.size(); ++i)
    p.text(notes[i], 24, 64 + i * 26, uiFont(14), c.text);
  // The notes have to end left of x = 420. A longer one would be painted over by the photo yet
  // still be expected from the reader.
  p.photo(QRectF(420, 56, 316, 220), 7);
  return s;
}

// A hero banner of grainy gradient beside its text.
Screen gradientPage(const Colours &c) {
  Screen s;
  Painter p(s, {760, 300}, 1, c.background);
  // The banner ends at y = 110 and the notes start at 132, so grain never touches the letters.
  p.noisyGradient(QRectF(0, 0, 760, 110), QColor(0x4a, 0x2c, 0x8f), QColor(0xe0, 0x7a, 0x5f), 11);
  for (int i = 0; i < 4; ++i)
    p.text(notes[i], 24, 132 + i * 26, uiFont(14), c.text);
  p.noisyGradient(QRectF(560, 130, 180, 150), QColor(0x20, 0x80, 0x70), QColor(0x90, 0xd0, 0x40),
                  12);
  return s;
}

// A conversation with a round photo avatar beside every message.
Screen chatWithAvatars(const Colours &c) {
  Screen s;
  Painter p(s, {700, 320}, 1, c.background);
  // Paired with messages by index, so both lists need the same length. The repeated name is
  // expected twice by count().
  const QStringList names{QStringLiteral("Maria Lopez"), QStringLiteral("Tom Becker"),
                          QStringLiteral("Maria Lopez"), QStringLiteral("Aiko Tanaka")};
  const QStringList messages{QStringLiteral("The venue confirmed our booking for Thursday"),
                             QStringLiteral("Great, I will send the invitations tonight"),
                             QStringLiteral("Please include the parking instructions"),
                             QStringLiteral("Can we move the dinner to seven thirty?")};
  for (int i = 0; i < names.size(); ++i) {
    const double top = 20 + i * 74;
    // Seeds 100 to 103 give four different pictures, even where the name repeats.
    p.photo(QRectF(20, top, 44, 44), 100 + i, true);
    p.text(names[i], 80, top, uiFont(13, QFont::DemiBold), c.text);
    p.text(messages[i], 80, top + 22, uiFont(14), c.text);
  }
  return s;
}

// A toolbar of icons above a document's text.
Screen toolbar(const Colours &c) {
  Screen s;
  Painter p(s, {760, 240}, 1, c.background);
  p.painter().fillRect(QRectF(0, 0, 760, 44), c.panel);
  p.icons(16, 12, 20, c.text);
  p.text(QStringLiteral("Quarterly planning"), 480, 14, uiFont(14, QFont::DemiBold), c.text);
  for (int i = 0; i < 5; ++i)
    p.text(notes[i], 24, 70 + i * 30, uiFont(14), c.text);
  p.icons(620, 70, 16, c.muted); // a column of row actions beside the text
  return s;
}

struct EditorTheme {
  QColor background, plain, keyword, function, variable, string, comment;
};

const EditorTheme lightEditor{QColor(0xff, 0xff, 0xff), QColor(0x24, 0x29, 0x2e),
                              QColor(0xd7, 0x3a, 0x49), QColor(0x6f, 0x42, 0xc1),
                              QColor(0x00, 0x5c, 0xc5), QColor(0x03, 0x2f, 0x62),
                              QColor(0x6a, 0x73, 0x7d)};
const EditorTheme darkEditor{QColor(0x1e, 0x1e, 0x1e), QColor(0xd4, 0xd4, 0xd4),
                             QColor(0x56, 0x9c, 0xd6), QColor(0xdc, 0xdc, 0xaa),
                             QColor(0x9c, 0xdc, 0xfe), QColor(0xce, 0x91, 0x78),
                             QColor(0x6a, 0x99, 0x55)};

// Python in an editor, token by token in the theme's colours.
Screen code(const EditorTheme &t, int pixels, double scale) {
  // The values index the colours array below, so both must keep the same order.
  enum Kind { plain, keyword, function, variable, string, comment };
  using Tokens = QList<std::pair<QString, Kind>>;
  const QList<Tokens> source{
      {{"def ", keyword},
       {"compute_checksum", function},
       {"(path: str, chunk_size=", plain},
       {"65536", plain},
       {"):", plain}},
      {{"    ", plain}, {"digest", variable}, {" = hashlib.sha256()", plain}},
      {{"    ", plain},
       {"with ", keyword},
       {"open", function},
       {"(path, ", plain},
       {"\"rb\"", string},
       {") as handle:", plain}},
      {{"        ", plain},
       {"for ", keyword},
       {"chunk ", variable},
       {"in ", keyword},
       {"iter", function},
       {"(handle.read_block, b", plain},
       {"\"\"", string},
       {"):", plain}},
      {{"            ", plain}, {"digest.update(chunk)", plain}},
      {{"    ", plain}, {"return ", keyword}, {"digest.hexdigest()", plain}},
      {{"class ", keyword}, {"FileCache", function}, {":", plain}},
      {{"    ", plain},
       {"def ", keyword},
       {"__init__", function},
       {"(self, max_entries=", plain},
       {"128", plain},
       {"):", plain}},
      {{"        ", plain},
       {"self", variable},
       {".max_entries = max_entries  ", plain},
       {"# upper_bound", comment}},
      {{"        ", plain}, {"self", variable}, {".__entries = {}", plain}},
      {{"    ", plain},
       {"def ", keyword},
       {"__len__", function},
       {"(self): ", plain},
       {"return ", keyword},
       {"len", function},
       {"(self.__entries)", plain}},
  };
  const QColor colours[]{t.plain, t.keyword, t.function, t.variable, t.string, t.comment};
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(pixels);
  const QFontMetricsF metrics(font);
  // Whole line steps: 13 px gives 18.85, rounded to 19. The eleven lines then need 209, and the 24
  // added to the height leaves 12 above and below.
  const double step = std::round(pixels * 1.45);
  Screen s;
  Painter p(s, {int(pixels * 44), int(source.size() * step + 24)}, scale, t.background);
  for (int i = 0; i < source.size(); ++i) {
    double x = 16;
    QString line;
    for (const auto &[token, kind] : source[i]) {
      p.draw(token, x, 12 + i * step, font, colours[kind]);
      // The advance includes trailing spaces, so the tokens join up as if the line had been drawn
      // in one piece.
      x += metrics.horizontalAdvance(token);
      line += token;
    }
    // Recorded once per line, without indentation and with double spaces reduced to one. Tokens
    // that touch form one word: the first line holds four, among them "compute_checksum(path:".
    s.lines.append(line.simplified());
  }
  return s;
}

// Splits at any run of whitespace. Empty text gives no words, not one empty word.
QStringList wordsOf(const QString &text) {
  return text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

struct Count {
  int words = 0; // of the screen
  int found = 0; // of those, read
  int junk = 0;  // read words that are none of the screen's
  // A screen without text counts as fully read, which also avoids dividing by zero.
  double recall() const { return words ? double(found) / words : 1.0; }
};

// Compares words as a multiset, ignoring order and lines but not case or punctuation. Truth "Tom
// Becker" read as "Tom Beckcr" gives 2 words, 1 found and 1 junk, so a misread word costs on both
// sides.
Count count(const QStringList &truth, const QString &read) {
  QHash<QString, int> expected;
  Count result;
  for (const QString &line : truth)
    for (const QString &word : wordsOf(line)) {
      ++expected[word];
      ++result.words;
    }
  for (const QString &word : wordsOf(read)) {
    auto hit = expected.find(word);
    if (hit != expected.end() && hit.value() > 0) {
      // Each expected copy can be matched once: a word drawn twice and read three times gives two
      // found and one junk.
      --hit.value();
      ++result.found;
    } else {
      ++result.junk;
    }
  }
  return result;
}

} // namespace

class OCREngineBesideCommand : public quorvane::test::QuorvaneTest {};

TEST_F(OCREngineBesideCommand, PicturesAreNotReadAndCodeKeepsItsIdentifiers) {
  struct Case {
    const char *name;
    std::function<Screen()> make;
    // Used as the file suffix, from which QImage::save() picks the encoding.
    const char *format = "png";
  };
  const Case cases[]{
      {"photo, light", [] { return photoPage(lightPage); }},
      {"photo, dark", [] { return photoPage(darkPage); }},
      {"noisy gradient, light", [] { return gradientPage(lightPage); }},
      {"chat with avatars, dark", [] { return chatWithAvatars(darkPage); }},
      {"chat with avatars, light", [] { return chatWithAvatars(lightPage); }},
      {"toolbar icons, light", [] { return toolbar(lightPage); }},
      {"toolbar icons, dark", [] { return toolbar(darkPage); }},
      {"code, light editor, 13 px", [] { return code(lightEditor, 13, 1); }},
      {"code, dark editor, 14 px", [] { return code(darkEditor, 14, 1); }},
      {"code, dark editor, 16 px at 2x", [] { return code(darkEditor, 16, 2); }},
      {"code, light editor, 15 px at 2x", [] { return code(lightEditor, 15, 2); }},
      // JPEG rings around text with a grain of its own: the text is still read whole.
      {"toolbar icons, light, JPEG", [] { return toolbar(lightPage); }, "jpg"},
      {"code, dark editor, 14 px, JPEG", [] { return code(darkEditor, 14, 1); }, "jpg"},
  };
  // The table is for people; the expectations below decide the result. Recall prints as 11 columns
  // plus the percent sign, to fill the 12 of its heading.
  std::printf("%-34s %12s %12s   %12s %12s\n", "screen", "junk ours", "recall ours", "junk cmd",
              "recall cmd");
  int index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Screen screen = c.make();
    const QString path =
        temp.path(QStringLiteral("screen-%1.%2").arg(index++).arg(QLatin1String(c.format)));
    ASSERT_TRUE(screen.image.save(path));
    const OCROutput output = OCREngine::recognize(path, {QStringLiteral("en")});
    QProcess command;
    // One thread, as our recogniser: OpenMP's waiting threads crawl on a loaded machine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    command.setProcessEnvironment(environment);
    // With "stdout" as its output name, tesseract prints the text instead of writing a file.
    command.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout")});
    // Also false when the command can't be started, so tesseract must be on the PATH. A failed
    // ASSERT ends the whole test, leaving the remaining screens unread.
    ASSERT_TRUE(command.waitForFinished(60000));
    const QString commandText = QString::fromUtf8(command.readAllStandardOutput());
    const Count ours = count(screen.lines, output.rawText);
    const Count theirs = count(screen.lines, commandText);
    std::printf("%-34s %12d %11.1f%%   %12d %11.1f%%\n", c.name, ours.junk, 100 * ours.recall(),
                theirs.junk, 100 * theirs.recall());
    // The bar is relative: a tie passes, and junk is allowed as long as the command reads at least
    // as much.
    EXPECT_LE(ours.junk, theirs.junk) << output.rawText.toStdString() << "\n--- command:\n"
                                      << commandText.toStdString();
    // Both recalls divide by the same word count, so equal finds give equal values and no
    // tolerance is needed.
    EXPECT_GE(ours.recall(), theirs.recall()) << output.rawText.toStdString();
    // Chosen by the start of the case's name, so a new code screen must be named "code..." to get
    // this check. Most of these strings span tokens of different colours, so a colour change must
    // not split them.
    if (QByteArray(c.name).startsWith("code")) {
      // The names a user searches for are read whole.
      for (const char *name : {"compute_checksum(path:", "digest.update(chunk)", "__init__(self,",
                               "self.__entries", "read_block,", "self.max_entries"})
        EXPECT_TRUE(output.rawText.contains(QLatin1String(name))) << name << " in\n"
                                                                  << output.rawText.toStdString();
    }
  }
}
