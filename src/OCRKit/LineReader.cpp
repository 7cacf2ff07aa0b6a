#include "LineReader.h"

#include "LineText.h"
#include "OCRError.h"

#include <QHash>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace quorvane::LineReader {

namespace {

// Marks the recogniser sometimes reads at a word's start or end from nothing but the glyph beside
// it (small text, on dark screens most): quotes at either end, an opening parenthesis at the
// start and a closing one at the end ("2,430" read "(2,430"), and points, commas and colons at a
// line's end ("9:38 PM" read "9:38 PM.", "Northeast" read "Northeast."). Their box lies within
// the glyph's columns, where a real mark stands beside its glyph with columns of its own.
bool ghostMark(const QString &character, bool first, bool lineEnd) {
  static const QString quotes = QStringLiteral("'`\"\u2018\u2019\u201C\u201D");
  if (character.size() != 1)
    return false;
  const QChar mark = character.front();
  if (quotes.contains(mark))
    return true;
  if (mark == QLatin1Char('('))
    return first;
  if (mark == QLatin1Char(')'))
    return !first;
  return !first && lineEnd && QStringLiteral(".,:").contains(mark);
}

// The glyphs such a mark is read beside: letters, figures, and the currency sign opening an
// amount ("$67,475.85" read "\u2018$67,475.85").
bool glyphForGhost(const QString &glyph) {
  return glyph.front().isLetterOrNumber() || glyph.front().category() == QChar::Symbol_Currency;
}

bool ghostOf(const QRect &mark, const QRect &letter) {
  return mark.left() >= letter.left() && mark.right() <= letter.right();
}

// A point or comma read at a line's end whose box reaches above the middle of the glyph beside
// it, as a point's or comma's ink does not, with no mark of ink of its own under it: the glyph
// read a second time ("Northeast" read "Northeast.", its box a column past the "t"'s).
bool inklessPoint(const QRect &mark, const QRect &letter, const QList<QRect> &marks) {
  return mark.top() < letter.center().y() &&
         std::none_of(marks.begin(), marks.end(), [&](const QRect &ink) {
           return ink.left() <= mark.right() + 1 && ink.right() >= mark.left() - 1;
         });
}

// Below this mean confidence (0-100) a line's reading must also look like text to be kept.
constexpr int kDoubtfulConfidence = 75;
// Text sets its characters closely: on the screens measured, a line's width per character read was
// 0.45-0.6 of its height, 0.7 for headings and names and up to 0.97 for a short bold header
// ("Name"); what the recogniser makes of icons and drawings gives a character or two per shape,
// 1.04-1.6 of the line's height.
constexpr double kMostWidthPerCharacter = 1.0;

// Where the recogniser's image lies in the prepared grey image: its origin there and how many of
// its pixels make one of the grey image's, each way.
struct Frame {
  QPoint origin;
  int scale = 1;
  QRect toGray(int left, int top, int right, int bottom) const {
    return QRect(QPoint(origin.x() + left / scale, origin.y() + top / scale),
                 QPoint(origin.x() + (right + scale - 1) / scale - 1,
                        origin.y() + (bottom + scale - 1) / scale - 1));
  }
};

// The text of the current line. Where its words are the recogniser's space-separated words, left
// to right (not so for scripts written without spaces or right to left), the spaces between them
// are those its ink supports.
QString lineText(tesseract::TessBaseAPI &api, const QImage &gray, const QRect &line,
                 const Frame &frame) {
  std::unique_ptr<char[]> all(api.GetUTF8Text());
  const QString text = all ? QString::fromUtf8(all.get()).simplified() : QString();
  QStringList tokens = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  // The characters, each with the word it belongs to (in the recogniser's order of words).
  struct Character {
    QString text;
    QRect box;
    int word = 0;
    bool startsWord = false;
  };
  std::vector<Character> symbols;
  if (it) {
    int word = -1;
    do {
      if (it->IsAtBeginningOf(tesseract::RIL_WORD))
        ++word;
      std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_SYMBOL));
      const QString character = utf8 ? QString::fromUtf8(utf8.get()) : QString();
      int left = 0, top = 0, right = 0, bottom = 0;
      if (character.trimmed().isEmpty() ||
          !it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom))
        continue;
      symbols.push_back({character, frame.toGray(left, top, right, bottom), std::max(0, word),
                         it->IsAtBeginningOf(tesseract::RIL_WORD)});
    } while (it->Next(tesseract::RIL_SYMBOL));
  }
  // Ghost marks at the ends of words: per word, whether its first or last character goes. (A
  // point read from the glyph beside it, with a box reaching that high, came with doubtful
  // readings of a cell's lone word; at the end of a sentence a real point may touch its letter
  // and get such a box.)
  const bool doubtful = api.MeanTextConf() < kDoubtfulConfidence && tokens.size() == 1;
  QHash<int, std::pair<bool, bool>> ghosts;
  std::vector<bool> dropped(symbols.size(), false);
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    const Character &c = symbols[i];
    const bool first = i + 1 < symbols.size() && symbols[i + 1].word == c.word &&
                       (i == 0 || symbols[i - 1].word != c.word);
    if (!ghostMark(c.text, first, i + 1 == symbols.size()))
      continue;
    const bool last = i > 0 && symbols[i - 1].word == c.word &&
                      (i + 1 == symbols.size() || symbols[i + 1].word != c.word);
    const Character *letter = first ? &symbols[i + 1] : last ? &symbols[i - 1] : nullptr;
    const bool point = c.text == QStringLiteral(".") || c.text == QStringLiteral(",");
    if (!letter || !glyphForGhost(letter->text) ||
        !(ghostOf(c.box, letter->box) ||
          (point && doubtful &&
           inklessPoint(c.box, letter->box, ScreenTextImage::lowMarkBoxes(gray, line)))))
      continue;
    dropped[i] = true;
    auto &ends = ghosts[c.word];
    (first ? ends.first : ends.second) = true;
    if (first)
      symbols[i + 1].startsWord = c.startsWord;
  }
  QList<ScreenTextImage::Word> words;
  if (it) {
    it->Begin();
    int word = 0;
    do {
      std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_WORD));
      QString text = utf8 ? QString::fromUtf8(utf8.get()).simplified() : QString();
      const auto ends = ghosts.value(word++);
      int left = 0, top = 0, right = 0, bottom = 0;
      if (text.isEmpty() || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
        continue;
      const qsizetype at = words.size();
      if (ends.second && text.size() > 1)
        text.chop(1);
      if (ends.first && text.size() > 1)
        text.remove(0, 1);
      // The line's own text loses the same marks, where its words are these words.
      if (at < tokens.size() && (ends.first || ends.second)) {
        QString &token = tokens[at];
        if (ends.second && token.size() > 1)
          token.chop(1);
        if (ends.first && token.size() > 1)
          token.remove(0, 1);
      }
      words.append({text, frame.toGray(left, top, right, bottom)});
    } while (it->Next(tesseract::RIL_WORD));
  }
  QList<ScreenTextImage::Word> characters;
  for (std::size_t i = 0; i < symbols.size(); ++i)
    if (!dropped[i])
      characters.append(
          {symbols[i].text, symbols[i].box, !characters.isEmpty() && symbols[i].startsWord});
  const QString monospaced = ScreenTextImage::monospacedText(gray, line, characters);
  if (!monospaced.isEmpty())
    return monospaced;
  const QString cleaned = tokens.join(QLatin1Char(' '));
  if (words.size() != tokens.size())
    return ghosts.isEmpty() ? text : cleaned;

  for (qsizetype i = 0; i < words.size(); ++i) {
    if (words[i].text != tokens[i] || (i > 0 && words[i].box.left() < words[i - 1].box.left()))
      return cleaned;
  }
  return ScreenTextImage::joinWords(gray, line, words);
}

// A doubtful reading with far fewer characters than the line's ink could hold is not text.
bool unsupported(const QString &text, const QRect &line, int confidence) {
  if (confidence >= kDoubtfulConfidence)
    return false;
  qsizetype characters = 0;
  for (const QChar c : text)
    characters += c.isSpace() ? 0 : 1;
  return characters == 0 ||
         line.width() > kMostWidthPerCharacter * line.height() * static_cast<double>(characters);
}

// Lines at least this many pixels high (text of about 17 pixels and more) are read as they are
// cut, with this margin at their ends.
constexpr int kLeastRawLineHeight = 18;
constexpr int kRawLineMargin = 3;

// What the recogniser made of one line.
struct Reading {
  QString text;
  int confidence = 0; // 0-100
};

// Reads the band around `line` (the padded box) on the recogniser, its pixels enlarged `scale`
// times each way.
Reading readBand(tesseract::TessBaseAPI &api, const QImage &gray, const QRect &line,
                 const QRect &padded, bool raw, int scale,
                 Qt::TransformationMode enlarging = Qt::SmoothTransformation, int spread = 0) {
  // Where the band reaches past the image's edge (a heading cut by a capture's edge), it is
  // page: the recogniser read the last letters against the edge as marks of their own.
  QImage band(padded.size(), QImage::Format_Grayscale8);
  band.fill(255);
  const QRect inside = padded.intersected(gray.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    std::copy_n(gray.constScanLine(y) + inside.left(), inside.width(),
                band.scanLine(y - padded.top()) + (inside.left() - padded.left()));
  ScreenTextImage::blankRims(band, line.translated(-padded.topLeft()));
  if (spread > 0)
    band = ScreenTextImage::spreadMarks(band, line.translated(-padded.topLeft()), spread);
  if (scale > 1)
    band = band.scaled(band.size() * scale, Qt::IgnoreAspectRatio, enlarging);
  api.SetImage(band.constBits(), band.width(), band.height(), 1,
               static_cast<int>(band.bytesPerLine()));
  api.SetSourceResolution(96 * scale);
  api.SetPageSegMode(raw ? tesseract::PSM_RAW_LINE : tesseract::PSM_SINGLE_LINE);
  if (api.Recognize(nullptr) != 0) {
    api.Clear();
    throw RecognitionError::failed();
  }
  return {lineText(api, gray, line, Frame{padded.topLeft(), scale}), api.MeanTextConf()};
}

int characterCount(const QString &text) {
  int characters = 0;
  for (const QChar c : text)
    characters += c.isSpace() ? 0 : 1;
  return characters;
}

// A reading of a few characters: the recogniser has little of the line to go by.
bool shortReading(const QString &text) {
  const int characters = characterCount(text);
  return characters > 0 && characters <= 3;
}

// A reading that still looks as if a figure lost its separators after the readings above: smooth
// enlarging runs a comma or point into the flag of a "1" beside it ("4,125" and "26.1%" read
// "4125" and "261%" at any such size), where pixels repeated keep the gap between them. That
// reading stands where it holds the separators.
void keepSeparators(tesseract::TessBaseAPI &api, const QImage &gray, const QRect &line,
                    const QRect &padded, Reading &reading) {
  if (!ScreenTextImage::separatorLost(reading.text))
    return;
  const Reading sharp = readBand(api, gray, line, padded, false, 2, Qt::FastTransformation);
  if (!sharp.text.isEmpty() && !ScreenTextImage::separatorLost(sharp.text) &&
      ScreenTextImage::lowMarkCharacters(sharp.text) >
          ScreenTextImage::lowMarkCharacters(reading.text))
    reading = sharp;
}

// Where the ink still shows more separators than a figure's reading holds: a mark set tight
// against the glyph beside it (a point before the flag of a "1") was read into it at every size
// and filter tried. Read with the marks spread apart, the reading adding only such marks stands.
void spreadSeparators(tesseract::TessBaseAPI &api, const QImage &gray, const QRect &line,
                      const QRect &padded, bool raw, int scale, Reading &reading) {
  if (!ScreenTextImage::figureMarksMissing(gray, line, reading.text))
    return;
  const Reading spread = readBand(api, gray, line, padded, raw, scale, Qt::SmoothTransformation,
                                  std::max(2, line.height() / 8));
  if (ScreenTextImage::onlyMarksAdded(reading.text, spread.text))
    reading = spread;
}

// Two characters that are one letter, capital and small, either way round ("Cc", "sS").
bool oneLetterInBothCases(const QString &text) {
  return text.size() == 2 && text[0].isLetter() && text[0] != text[1] &&
         text[0].toLower() == text[1].toLower();
}

// How much a short small line is enlarged to be read again: to 24 pixels high at least.
int shortLineScale(const QRect &line) {
  return std::max(2, (23 + line.height()) / std::max(1, line.height()));
}

} // namespace

std::optional<OCRBlock> read(tesseract::TessBaseAPI &api, const QImage &gray, const QRect &line) {
  // A margin of background around the line, as Tesseract's line model was trained with. The
  // recogniser's cost grows with the line's width once scaled to the network's height, so
  // this tight band costs about a third more than the box Tesseract would cut itself; looser
  // bands, horizontal squeezing or a cheap first reading checked by confidence all lost
  // characters of small screen text.
  const int dy = std::max(2, static_cast<int>(std::lround(line.height() * 0.25)));
  // A line this tall is read as the band stands, without Tesseract's own search for the line
  // in it, which costs time and, at this size, reads less: the underscores and spaces of code
  // set at twice the pixels were lost there. Its ends get a few pixels of margin only, as
  // Tesseract gives its own line boxes: a wider blank end was read as a stray quote or bar.
  // Smaller text keeps Tesseract's line box, which read its spaces better.
  const bool raw = line.height() >= kLeastRawLineHeight;
  const int dx =
      raw ? kRawLineMargin : std::max(2, static_cast<int>(std::lround(line.height() * 0.5)));
  const QRect padded = line.adjusted(-dx, -dy, dx, dy);
  Reading reading = readBand(api, gray, line, padded, raw, 1);
  // Tesseract pads the line it finds by a few pixels of its own before scaling it to the
  // network's height, so small text reaches the network smaller still: points, commas and minus
  // signs of small figures were lost ("5,128" read "5128", "-6.5%" read "6.5%"). Where the ink
  // shows more such marks than the reading holds, or the reading looks as if a figure lost its
  // separators, the band is read again at twice its size. (Reading every small line so costs
  // about a fifth more.)
  if (!raw && ScreenTextImage::marksMissing(gray, line, reading.text)) {
    Reading larger = readBand(api, gray, line, padded, raw, 2);
    if (!larger.text.isEmpty())
      reading = larger;
    keepSeparators(api, gray, line, padded, reading);
    if (ScreenTextImage::separatorLost(reading.text)) // not wide lines of words: a third reading
      spreadSeparators(api, gray, line, padded, raw, 2, reading);
  } else if (const int glyphs =
                 !raw && shortReading(reading.text) ? ScreenTextImage::tallPieces(gray, line) : 0;
             !raw && shortReading(reading.text) &&
             ((reading.confidence < kDoubtfulConfidence &&
               !unsupported(reading.text, line, reading.confidence)) ||
              glyphs > characterCount(reading.text))) {
    // A doubtful reading of a short small line ("11" read "nN", "0" read "oO"), or one with
    // fewer characters than the line has separate glyphs (a code editor's line number "78" and
    // a spreadsheet's "4,411" were lost so): with a glyph or two the recogniser has no context
    // to go by, and twice the size gives it their shapes. The more confident reading stands, or
    // the one that gives more of the separate glyphs the first reading lost.
    const auto better = [&](const Reading &larger) {
      const int had = characterCount(reading.text);
      const int has = characterCount(larger.text);
      return !larger.text.isEmpty() && (larger.confidence > reading.confidence ||
                                        (glyphs > had && has > had && has <= glyphs));
    };
    if (Reading larger = readBand(api, gray, line, padded, raw, 2); better(larger))
      reading = larger;
    // The smallest lines still doubtful or short of their glyphs are read larger again: the
    // "11" of a 9-pixel row number stayed "1" at twice its size.
    if (const int scale = shortLineScale(line);
        scale > 2 &&
        (reading.confidence < kDoubtfulConfidence || glyphs > characterCount(reading.text))) {
      if (Reading larger = readBand(api, gray, line, padded, raw, scale); better(larger))
        reading = larger;
    }
  } else if (!raw && ScreenTextImage::figureStartMisread(reading.text)) {
    if (Reading larger = readBand(api, gray, line, padded, raw, 2);
        ScreenTextImage::onlyFiguresFor(reading.text, larger.text))
      reading = larger;
  } else if (raw && (ScreenTextImage::separatorLost(reading.text) ||
                     (reading.confidence < kDoubtfulConfidence &&
                      ScreenTextImage::figureMarksMissing(gray, line, reading.text)))) {
    // A tall line read as one band of pixels lost a figure's point ("34.1%" read "341%"), or
    // read it doubtfully with fewer marks than its ink shows (a comma and the "1" after it read
    // as one "7": "7,177" read "777"): Tesseract's own line box holds the glyphs closer, and
    // read it.
    Reading found = readBand(api, gray, line, padded, false, 1);
    if (!found.text.isEmpty() && !ScreenTextImage::separatorLost(found.text) &&
        ScreenTextImage::lowMarkCharacters(found.text) >
            ScreenTextImage::lowMarkCharacters(reading.text))
      reading = found;
    keepSeparators(api, gray, line, padded, reading);
  }
  if (raw)
    spreadSeparators(api, gray, line, padded, raw, 1, reading);
  // A lone letter whose capital and small forms share their shape ("C", "S", "W") gives the
  // recogniser no other letter to size it by, and it read both ("C" read "Cc"): one glyph is one
  // letter, the capital, as a column's head or an initial stands.
  if (oneLetterInBothCases(reading.text) && ScreenTextImage::tallPieces(gray, line) == 1)
    reading.text = reading.text.left(1).toUpper();
  const QString &text = reading.text;
  if (text.isEmpty() || unsupported(text, line, reading.confidence))
    return std::nullopt;
  const double width = gray.width();
  const double height = gray.height();
  OCRBlock block;
  block.text = text;
  block.box.x = line.x() / width;
  block.box.y = 1.0 - (line.y() + line.height()) / height;
  block.box.width = line.width() / width;
  block.box.height = line.height() / height;
  block.confidence = std::clamp(reading.confidence / 100.0, 0.0, 1.0);
  return block;
}

} // namespace quorvane::LineReader
