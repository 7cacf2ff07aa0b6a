#include "LineText.h"

#include "LeptonicaHandles.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace quorvane::ScreenTextImage {

namespace {

// What each column of a line holds: 0 no ink, 1 ink only in the lowest part (an underscore), 2
// other ink. Columns outside the image hold nothing.
class ColumnKinds {
public:
  ColumnKinds(const QImage &gray, const QRect &line, int threshold)
      : area_(line.intersected(gray.rect())),
        kinds_(static_cast<std::size_t>(std::max(0, area_.width())), 0) {
    const int low = area_.top() + area_.height() * 7 / 10;
    for (int y = area_.top(); y <= area_.bottom(); ++y) {
      const uchar *row = gray.constScanLine(y);
      for (int x = area_.left(); x <= area_.right(); ++x) {
        if (row[x] < threshold) {
          int &kind = kinds_[static_cast<std::size_t>(x - area_.left())];
          kind = std::max(kind, y >= low ? 1 : 2);
        }
      }
    }
  }
  int operator()(int x) const {
    return x < area_.left() || x > area_.right()
               ? 0
               : kinds_[static_cast<std::size_t>(x - area_.left())];
  }
  const QRect &area() const { return area_; }

private:
  QRect area_;
  std::vector<int> kinds_;
};

} // namespace

QString monospacedText(const QImage &gray, const QRect &line, const QList<Word> &characters,
                       const Options &options) {
  // The characters other than underscores (whose boxes span their run).
  QList<const Word *> placed;
  for (const Word &c : characters) {
    if (c.text.size() != 1)
      return QString();
    if (c.text != QLatin1String("_"))
      placed.append(&c);
  }
  if (placed.size() < 6)
    return QString();
  const auto middleOf = [](const QRect &box) {
    return box.left() + std::max(1, box.width()) / 2.0;
  };
  // The pitch: most neighbouring characters stand one cell apart.
  std::vector<double> steps;
  for (qsizetype i = 1; i < placed.size(); ++i)
    steps.push_back(middleOf(placed[i]->box) - middleOf(placed[i - 1]->box));
  auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
  std::nth_element(steps.begin(), middle, steps.end());
  double pitch = *middle;
  if (pitch < 3)
    return QString();
  // Faint strokes count here (a thin underscore keeps little of its grey).
  const ColumnKinds kinds(gray, line, 255 - options.inkContrast);
  // A box much wider than a cell: the box of a character after an underscore often takes in the
  // underscore, and then ends at its character; else (boxes crowd at the end of a line) it starts
  // at it.
  const auto afterUnderscore = [&](const QRect &box) {
    int low = 0;
    const int end = box.right() + 1 - static_cast<int>(pitch);
    for (int x = box.left(); x < end; ++x) {
      const int kind = kinds(x);
      if (kind == 2)
        return false;
      low += kind;
    }
    return low * 2 >= end - box.left();
  };
  std::vector<double> centres;
  for (const Word *c : placed) {
    const QRect &box = c->box;
    if (box.width() <= pitch * 1.4)
      centres.push_back(middleOf(box));
    else if (afterUnderscore(box))
      centres.push_back(box.right() + 1 - pitch / 2);
    else
      centres.push_back(box.left() + pitch / 2);
  }
  for (std::size_t i = 1; i < centres.size(); ++i)
    if (centres[i] < centres[i - 1] - pitch * 1.5)
      return QString();
  // The pitch and origin that put the most characters near the middle of a cell (a few boxes are
  // well off their character), then fitted to those characters.
  const auto near = [&](double centre, double origin, double step) {
    const double at = (centre - origin) / step;
    return std::abs(at - std::round(at)) <= 0.2;
  };
  double origin = centres.front();
  std::size_t best = 0;
  const double estimate = pitch;
  for (double step = estimate * 0.85; step <= estimate * 1.15; step += estimate * 0.01) {
    for (std::size_t j = 0; j < std::min<std::size_t>(centres.size(), 12); ++j) {
      std::size_t count = 0;
      for (double centre : centres)
        count += near(centre, centres[j], step) ? 1 : 0;
      if (count > best) {
        best = count;
        pitch = step;
        origin = centres[j];
      }
    }
  }
  std::vector<int> cells(centres.size());
  {
    double sk = 0, sc = 0, skk = 0, skc = 0, n = 0;
    for (std::size_t i = 0; i < centres.size(); ++i) {
      if (!near(centres[i], origin, pitch))
        continue;
      const double k = std::round((centres[i] - origin) / pitch);
      sk += k;
      sc += centres[i];
      skk += k * k;
      skc += k * centres[i];
      n += 1;
    }
    const double spread = n * skk - sk * sk;
    if (spread > 0) {
      pitch = (n * skc - sk * sc) / spread;
      origin = (sc - pitch * sk) / n;
    }
    if (pitch < 3)
      return QString();
    for (std::size_t i = 0; i < centres.size(); ++i)
      cells[i] = static_cast<int>(std::lround((centres[i] - origin) / pitch));
  }
  // Every character in its own cell, close to the cell's centre: else the font is proportional.
  // The recogniser's boxes crowd together at the end of a line; a few characters off their cell
  // move on to the next free one.
  std::size_t off = 0;
  for (std::size_t i = 0; i < centres.size(); ++i) {
    const bool crowded = i > 0 && cells[i] <= cells[i - 1];
    if (crowded || std::abs(centres[i] - (origin + cells[i] * pitch)) > pitch * 0.25)
      ++off;
    if (crowded)
      cells[i] = cells[i - 1] + 1;
  }
  if (off * 8 > centres.size())
    return QString();

  const auto cellLeft = [&](int cell) {
    return static_cast<int>(std::lround(origin + (cell - 0.5) * pitch));
  };
  // 0 empty, 1 an underscore, 2 other ink.
  const auto inkOf = [&](int cell) {
    const int from = cellLeft(cell);
    const int to = cellLeft(cell + 1) - 1;
    const int margin = std::max(1, static_cast<int>(pitch / 8));
    int low = 0;
    bool other = false;
    for (int x = from; x <= to; ++x) {
      const int kind = kinds(x);
      low += kind == 1 ? 1 : 0;
      // The antialiased edge of a neighbour may reach a column into the cell.
      other = other || (kind == 2 && x >= from + margin && x <= to - margin);
    }
    if (other)
      return 2;
    return low * 10 >= (to - from + 1) * 6 ? 1 : 0;
  };
  std::map<int, QChar> text;
  for (qsizetype i = 0; i < placed.size(); ++i)
    text[cells[static_cast<std::size_t>(i)]] = placed[i]->text.front();
  // Between words lie empty cells (or underscores): a cell between two characters with ink of its
  // own that nobody read means the characters are not set on this pitch.
  // And a space the recogniser read is an empty cell: in proportional text with figures of one
  // width ("Feb 20, 2026") the spaces are narrower than a cell.
  for (std::size_t i = 1; i < cells.size(); ++i) {
    // (Only before a figure, or between two letters: beside points, parentheses and
    // underscores, which stand in wide cells, the recogniser reads spaces that are not there.
    // Eight letters of bold proportional text, "Team team", kept to a pitch but for the space.)
    const QChar after = placed[static_cast<qsizetype>(i)]->text.front();
    const QChar before = placed[static_cast<qsizetype>(i - 1)]->text.front();
    if (placed[static_cast<qsizetype>(i)]->startsWord && cells[i] - cells[i - 1] < 2 &&
        (after.isDigit() || (after.isLetter() && before.isLetter())))
      return QString();
    for (int cell = cells[i - 1] + 1; cell < cells[i]; ++cell)
      if (inkOf(cell) == 2)
        return QString();
  }
  for (const Word &c : characters) {
    if (c.text != QLatin1String("_"))
      continue;
    // An underscore read: the free cells its box covers that show one, else the nearest cell.
    const int from = static_cast<int>(std::ceil((c.box.left() - origin) / pitch - 0.3));
    const int to = static_cast<int>(std::floor((c.box.right() + 1 - origin) / pitch + 0.3));
    bool shown = false;
    for (int cell = from; cell <= to; ++cell) {
      if (!text.count(cell) && inkOf(cell) == 1) {
        text.emplace(cell, QLatin1Char('_'));
        shown = true;
      }
    }
    if (!shown)
      text.try_emplace(
          static_cast<int>(std::lround((c.box.left() + c.box.width() / 2.0 - origin) / pitch)),
          QLatin1Char('_'));
  }
  int first = text.begin()->first;
  int last = text.rbegin()->first;
  // Underscores the recogniser left out at the ends of the line.
  while (cellLeft(first) > kinds.area().left() && inkOf(first - 1) == 1)
    text.try_emplace(--first, QLatin1Char('_'));
  while (cellLeft(last + 1) < kinds.area().right() && inkOf(last + 1) == 1)
    text.try_emplace(++last, QLatin1Char('_'));
  QString result;
  for (int cell = first; cell <= last; ++cell) {
    const auto at = text.find(cell);
    if (at != text.end()) {
      result += at->second;
      continue;
    }
    const int ink = inkOf(cell);
    if (ink == 1)
      result += QLatin1Char('_');
    else if (ink == 0 && !result.endsWith(QLatin1Char(' ')))
      result += QLatin1Char(' ');
    // A character the recogniser did not give is left out rather than guessed.
  }
  return result.trimmed();
}

QString joinWords(const QImage &gray, const QRect &line, const QList<Word> &words,
                  const Options &options) {
  if (words.isEmpty())
    return QString();
  const ColumnKinds kindAt(gray, line, inkBelow(options));
  const QRect &area = kindAt.area();
  // What lies between two neighbouring words: the widest run of empty columns, and whether the
  // words are held together by underscore-only columns (with at most a pixel or two of space
  // left between the underscore and the letters).
  struct Gap {
    int empty = 0;
    bool underscore = false;
  };
  std::vector<Gap> gaps;
  for (qsizetype i = 1; i < words.size(); ++i) {
    // The recogniser's word boxes are rough at their ends (the end of one may lie past the start
    // of the next); the start of the next word is the surer mark.
    const int from = words[i].box.left() - area.height() * 4 / 5;
    const int to = words[i].box.left() + area.height() / 4;
    Gap gap;
    int run = 0;
    int lowRun = 0;
    int longestLow = 0;
    for (int x = from; x <= to; ++x) {
      const int kind = kindAt(x);
      run = kind == 0 ? run + 1 : 0;
      gap.empty = std::max(gap.empty, run);
      lowRun = kind == 1 ? lowRun + 1 : 0;
      longestLow = std::max(longestLow, lowRun);
    }
    gap.underscore = longestLow >= 3 && gap.empty <= 2;
    gaps.push_back(gap);
  }
  std::vector<int> widths;
  for (const Gap &gap : gaps)
    if (gap.empty > 0)
      widths.push_back(gap.empty);
  int usual = 0;
  if (!widths.empty()) {
    auto middle = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
    std::nth_element(widths.begin(), middle, widths.end());
    usual = *middle;
  }
  // Where every other gap fills the whole stretch looked at, they part menu items or columns,
  // not words: a space beside them is no narrower than a space should be ("Cart (2)" in a row of
  // links).
  const int wide = area.height() * 4 / 5 - 1;
  const auto items = [&](qsizetype at) {
    for (qsizetype g = 0; g < static_cast<qsizetype>(gaps.size()); ++g)
      if (g != at && gaps[static_cast<std::size_t>(g)].empty < wide)
        return false;
    return gaps.size() > 1;
  };
  static const QString tight = QStringLiteral(".(");
  QString text = words.first().text;
  for (qsizetype i = 1; i < words.size(); ++i) {
    const Gap &gap = gaps[static_cast<std::size_t>(i - 1)];
    const QString &next = words[i].text;
    const bool joined = text.endsWith(QLatin1Char('_')) || next.startsWith(QLatin1Char('_'));
    if (joined && gap.empty <= 2) {
      // An underscore read, then a space read beside it where the ink has none.
    } else if (gap.underscore) {
      // The recogniser read the underscore as a space.
      if (!text.endsWith(QLatin1Char('_')) && !next.startsWith(QLatin1Char('_')))
        text += QLatin1Char('_');
    } else if (gap.empty > 0 && gap.empty * 10 < usual * 6 && !items(i - 1) && !next.isEmpty() &&
               (tight.contains(next.front()) || (!text.isEmpty() && tight.contains(text.back())))) {
      // A space the ink does not show, next to a point or a parenthesis: monospaced text leaves
      // wide margins around them, which the recogniser takes for spaces.
    } else {
      text += QLatin1Char(' ');
    }
    text += next;
  }
  return text;
}

namespace {

// The pieces of ink in a line's box, in the box's pixels.
QList<QRect> inkPieces(const QImage &gray, const QRect &area, const Options &options) {
  QList<QRect> result;
  Pix ink(pixCreate(area.width(), area.height(), 1));
  if (!ink.pix)
    return result;
  l_uint32 *data = pixGetData(ink.pix);
  const int wpl = pixGetWpl(ink.pix);
  const int threshold = inkBelow(options);
  for (int y = 0; y < area.height(); ++y) {
    const uchar *row = gray.constScanLine(area.top() + y) + area.left();
    l_uint32 *out = data + static_cast<std::ptrdiff_t>(y) * wpl;
    for (int x = 0; x < area.width(); ++x)
      if (row[x] < threshold)
        SET_DATA_BIT(out, x);
  }
  const Boxes pieces(pixConnCompBB(ink.pix, 8));
  for (int i = 0; i < pieces.count(); ++i)
    result.append(pieces.at(i));
  return result;
}

} // namespace

namespace {

bool lowMark(const QRect &piece, int height) {
  if (piece.center().y() * 20 < height * 7)
    return false;
  // Points, commas and the dots of colons, up to a third of the line's height; a bold figure's
  // comma reaches below the baseline, to two fifths, and is narrow.
  if (piece.height() * 3 <= height
          ? piece.width() * 2 <= height
          : piece.height() * 5 <= height * 2 && piece.width() * 4 <= height)
    return true;
  // Minus signs and dashes lie flat, up to the line's height wide (a minus sign before a small
  // figure is wider than half its height).
  return piece.height() * 3 <= height && piece.width() >= piece.height() * 2 &&
         piece.width() <= height;
}

} // namespace

QList<QRect> lowMarkBoxes(const QImage &gray, const QRect &line, const Options &options) {
  const QRect area = line.intersected(gray.rect());
  QList<QRect> marks;
  if (area.isEmpty())
    return marks;
  for (const QRect &piece : inkPieces(gray, area, options))
    if (lowMark(piece, area.height()))
      marks.append(piece.translated(area.topLeft()));
  return marks;
}

int lowMarks(const QImage &gray, const QRect &line, const Options &options) {
  return static_cast<int>(lowMarkBoxes(gray, line, options).size());
}

QImage spreadMarks(const QImage &band, const QRect &line, int gap, const Options &options) {
  const QRect area = line.intersected(band.rect());
  if (area.isEmpty() || gap <= 0)
    return band;
  // The columns each mark covers, in the band's pixels, left to right.
  std::vector<std::pair<int, int>> marks;
  for (const QRect &piece : inkPieces(band, area, options))
    if (lowMark(piece, area.height()))
      marks.emplace_back(area.left() + piece.left(), area.left() + piece.right());
  if (marks.empty())
    return band;
  std::sort(marks.begin(), marks.end());
  // Marks that share columns (a colon's lower dot and a comma) spread as one.
  std::vector<std::pair<int, int>> merged;
  for (const auto &mark : marks) {
    if (!merged.empty() && mark.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, mark.second);
    else
      merged.push_back(mark);
  }
  marks = merged;
  QImage spread(band.width() + 2 * gap * static_cast<int>(marks.size()), band.height(),
                QImage::Format_Grayscale8);
  spread.fill(255);
  for (int y = 0; y < band.height(); ++y) {
    const uchar *in = band.constScanLine(y);
    uchar *out = spread.scanLine(y);
    int to = 0;
    std::size_t next = 0;
    for (int x = 0; x < band.width(); ++x) {
      if (next < marks.size() && x == marks[next].first)
        to += gap;
      out[to++] = in[x];
      if (next < marks.size() && x == marks[next].second) {
        to += gap;
        ++next;
      }
    }
  }
  return spread;
}

namespace {

const QRegularExpression &misreadFigure() {
  static const QRegularExpression figure(
      QStringLiteral("(?<!\\S)[A-Z\u00A7](?=\\d[\\d.,]*\\d[%kKMB]?(?!\\S))"));
  return figure;
}

} // namespace

bool figureStartMisread(const QString &text) {
  return misreadFigure().match(text).hasMatch();
}

bool onlyFiguresFor(const QString &text, const QString &larger) {
  if (larger == text)
    return false;
  std::vector<bool> misread(static_cast<std::size_t>(text.size()), false);
  for (auto it = misreadFigure().globalMatch(text); it.hasNext();)
    misread[static_cast<std::size_t>(it.next().capturedStart())] = true;
  // Each such capital stands as a figure in `larger`, or is gone: read from no glyph of the
  // figure (a cell's rim read "A" before "474").
  const std::function<bool(qsizetype, qsizetype)> matches = [&](qsizetype i, qsizetype j) {
    if (i == text.size())
      return j == larger.size();
    if (misread[static_cast<std::size_t>(i)])
      return (j < larger.size() && larger[j].isDigit() && matches(i + 1, j + 1)) ||
             matches(i + 1, j);
    return j < larger.size() && larger[j] == text[i] && matches(i + 1, j + 1);
  };
  return matches(0, 0);
}

bool marksMissing(const QImage &gray, const QRect &line, const QString &text,
                  const Options &options) {
  if (separatorLost(text))
    return true;
  // A flat mark wider than half the line's height counts beside figures only (a minus sign):
  // the dashes and equals signs of code were read again for nothing.
  const bool figures = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
  int marks = 0;
  for (const QRect &mark : lowMarkBoxes(gray, line, options))
    marks += figures || mark.width() * 2 <= line.height() ? 1 : 0;
  return marks > lowMarkCharacters(text);
}

bool figureMarksMissing(const QImage &gray, const QRect &line, const QString &text,
                        const Options &options) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }) &&
         marksMissing(gray, line, text, options);
}

bool onlyMarksAdded(const QString &text, const QString &more) {
  static const QString marks = QStringLiteral(".,:;-\u2013\u2014=!?_");
  const auto bare = [](const QString &s) {
    QString kept;
    for (const QChar c : s)
      if (!c.isSpace() && !marks.contains(c))
        kept += c;
    return kept;
  };
  return lowMarkCharacters(more) > lowMarkCharacters(text) && bare(more) == bare(text);
}

int tallPieces(const QImage &gray, const QRect &line, const Options &options) {
  const QRect area = line.intersected(gray.rect());
  if (area.isEmpty())
    return 0;
  int tall = 0;
  for (const QRect &piece : inkPieces(gray, area, options))
    tall += piece.height() * 2 >= area.height() ? 1 : 0;
  return tall;
}

void blankRims(QImage &band, const QRect &line, const Options &options) {
  const int threshold = inkBelow(options);
  for (const QRect &strip :
       {QRect(QPoint(0, 0), QPoint(line.left() - 2, band.height() - 1)),
        QRect(QPoint(line.right() + 2, 0), QPoint(band.width() - 1, band.height() - 1))}) {
    if (strip.width() <= 0)
      continue;
    Pix ink(pixCreate(strip.width(), strip.height(), 1));
    if (!ink.pix)
      return;
    l_uint32 *data = pixGetData(ink.pix);
    const int wpl = pixGetWpl(ink.pix);
    bool any = false;
    for (int y = 0; y < strip.height(); ++y) {
      const uchar *row = band.constScanLine(y) + strip.left();
      for (int x = 0; x < strip.width(); ++x)
        if (row[x] < threshold) {
          SET_DATA_BIT(data + static_cast<std::ptrdiff_t>(y) * wpl, x);
          any = true;
        }
    }
    if (!any)
      continue;
    const Boxes pieces(pixConnCompBB(ink.pix, 8));
    for (int i = 0; i < pieces.count(); ++i) {
      const QRect piece = pieces.at(i).translated(strip.topLeft());
      const bool crosses = (piece.top() < line.top() && piece.bottom() >= line.top()) ||
                           (piece.bottom() > line.bottom() && piece.top() <= line.bottom());
      if (!crosses)
        continue;
      for (int y = piece.top(); y <= piece.bottom(); ++y)
        std::fill_n(band.scanLine(y) + piece.left(), piece.width(), uchar(255));
    }
  }
}

bool separatorLost(const QString &text) {
  // Four or more figures in a row that are not a year, or three or more before a percent sign.
  static const QRegularExpression lost(
      QStringLiteral("(?<!\\d)(?!(?:19|20)\\d\\d(?!\\d))\\d{4,}|\\d{3,}%"));
  return lost.match(text).hasMatch();
}

int lowMarkCharacters(const QString &text) {
  static const QString marks = QStringLiteral(".,:;-\u2013\u2014=!?_");
  int count = 0;
  for (const QChar c : text)
    count += marks.contains(c) ? 1 : 0;
  return count;
}

} // namespace quorvane::ScreenTextImage
