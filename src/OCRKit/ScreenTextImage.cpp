#include "ScreenTextImage.h"

#include <QColorSpace>
#include <QPainter>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quorvane::ScreenTextImage {

namespace {

// Qt converts to grey through a colour transform per pixel, a large share of the preparation of a
// full screen. Screens hold few distinct colours, in long runs: each distinct colour goes through
// Qt's own conversion once, so the grey image is exactly Qt's. Beyond kMostColours (a photograph
// filling the screen) the table would cost more than it saves, and Qt converts it all.
constexpr int kColourTableBits = 17;
constexpr int kMostColours = 1 << (kColourTableBits - 1);

QImage grayOfRgb32(const QImage &image) {
  const int width = image.width();
  const int height = image.height();
  constexpr std::uint32_t kCapacity = 1u << kColourTableBits;
  // Open addressing; a key is the colour with its alpha byte set, so 0 marks an empty slot.
  std::vector<std::uint32_t> keys(kCapacity, 0);
  std::vector<int> indices(kCapacity, 0);
  std::vector<QRgb> colours;
  const auto slotOf = [&](std::uint32_t key) {
    std::uint32_t at = (key * 0x9E3779B1u) >> (32 - kColourTableBits);
    while (keys[at] != 0 && keys[at] != key)
      at = (at + 1) & (kCapacity - 1);
    return at;
  };
  for (int y = 0; y < height; ++y) {
    const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    std::uint32_t last = 0;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t key = row[x] | 0xff000000u;
      if (key == last)
        continue;
      last = key;
      const std::uint32_t at = slotOf(key);
      if (keys[at] != 0)
        continue;
      if (colours.size() >= static_cast<std::size_t>(kMostColours))
        return image.convertToFormat(QImage::Format_Grayscale8);
      keys[at] = key;
      indices[at] = static_cast<int>(colours.size());
      colours.push_back(key);
    }
  }
  QImage palette(std::max<int>(1, static_cast<int>(colours.size())), 1, QImage::Format_RGB32);
  palette.setColorSpace(image.colorSpace());
  auto *paletteRow = reinterpret_cast<QRgb *>(palette.scanLine(0));
  std::copy(colours.begin(), colours.end(), paletteRow);
  const QImage levels = palette.convertToFormat(QImage::Format_Grayscale8);
  const uchar *level = levels.constScanLine(0);

  QImage gray(image.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < height; ++y) {
    const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    uchar *out = gray.scanLine(y);
    std::uint32_t last = 0;
    uchar lastLevel = 0;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t key = row[x] | 0xff000000u;
      if (key != last) {
        last = key;
        lastLevel = level[indices[slotOf(key)]];
      }
      out[x] = lastLevel;
    }
  }
  return gray;
}

} // namespace

QImage grayscale(const QImage &image) {
  if (image.isNull())
    return QImage();
  if (image.hasAlphaChannel()) {
    // Transparent parts (window shadows) read as white, not as black.
    QImage canvas(image.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, image);
    painter.end();
    return grayOfRgb32(canvas);
  }
  if (image.format() == QImage::Format_RGB32)
    return grayOfRgb32(image);
  QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  gray.detach(); // inverted in place later; never write into the caller's pixels
  return gray;
}

namespace {

struct Pix {
  PIX *pix = nullptr;
  explicit Pix(PIX *p = nullptr) : pix(p) {}
  ~Pix() {
    if (pix)
      pixDestroy(&pix);
  }
  Pix(const Pix &) = delete;
  Pix &operator=(const Pix &) = delete;
};

struct Boxes {
  BOXA *boxa = nullptr;
  explicit Boxes(BOXA *b) : boxa(b) {}
  ~Boxes() {
    if (boxa)
      boxaDestroy(&boxa);
  }
  Boxes(const Boxes &) = delete;
  Boxes &operator=(const Boxes &) = delete;
  int count() const { return boxa ? boxaGetCount(boxa) : 0; }
  QRect at(int i) const {
    l_int32 x = 0, y = 0, w = 0, h = 0;
    boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h);
    return QRect(x, y, w, h);
  }
};

// Ink fainter than this distance from its background is drawn darker, by up to twice, so that the
// coloured tokens of highlighted code (and their thin strokes such as "_") read as dark as plain
// text; text of full contrast, as on light screens, is drawn as it is.
constexpr int kFullInk = 200;
// Backgrounds at least this light (pages, light panels and bubbles) carry dark ink; their pixels
// are kept as drawn. Mid greys (coloured bubbles) may carry either, so they turn like dark ones.
constexpr int kLightBackground = 200;
constexpr int kMostGain = 2;

// Turns the grey image into dark ink on white and marks the ink. A pixel is ink when it is far
// from its cell's background (the mean grey of the cell's most common level, in steps of 8),
// whichever way the text is drawn. On a dark or mid-grey background (a dark panel, a coloured
// chat bubble) each pixel becomes its distance from the background, so light text reads like
// dark text on a light page; on a light background dark ink stays as drawn. Cells are small
// enough that a cell holding text lies inside the text's own panel; in a cell across a panel
// edge the greys of the neighbouring panel are no ink (what is left, a solid block, goes later).
// A cell covered mostly by the strokes of large bold text takes the background of a plain
// neighbour, or, with none, of most of its neighbours.
bool normalise(QImage &gray, PIX *ink, const Options &options) {
  const int width = gray.width();
  const int height = gray.height();
  const int cell = std::max(4, options.cell);
  const int columns = (width + cell - 1) / cell;
  const int rows = (height + cell - 1) / cell;
  const int contrast = options.inkContrast;
  std::vector<int> levels(static_cast<std::size_t>(columns) * rows);
  // Cells that are nearly all one grey: plain panel, whose grey is surely a background.
  std::vector<bool> plain(levels.size());
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      std::array<int, 32> counts{};
      std::array<int, 32> sums{};
      for (int y = row * cell; y < std::min(height, (row + 1) * cell); ++y) {
        const uchar *line = gray.constScanLine(y);
        for (int x = column * cell; x < std::min(width, (column + 1) * cell); ++x) {
          ++counts[line[x] >> 3];
          sums[line[x] >> 3] += line[x];
        }
      }
      const auto mode =
          static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
      const auto index = static_cast<std::size_t>(row) * columns + column;
      levels[index] = sums[mode] / std::max(1, counts[mode]);
      const int total = (std::min(height, (row + 1) * cell) - row * cell) *
                        (std::min(width, (column + 1) * cell) - column * cell);
      plain[index] = counts[mode] * 4 >= total * 3;
    }
  }
  // A cell with much text in it (bold or large strokes) may have its ink as its commonest grey:
  // it takes the grey of a plain neighbour instead, the one that covers most of the cell.
  std::vector<int> backgrounds = levels;
  std::vector<bool> settled = plain;
  std::vector<int> candidates;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const auto index = static_cast<std::size_t>(row) * columns + column;
      if (plain[index])
        continue;
      candidates.clear();
      for (int r = std::max(0, row - 1); r <= std::min(rows - 1, row + 1); ++r)
        for (int c = std::max(0, column - 1); c <= std::min(columns - 1, column + 1); ++c) {
          const auto other = static_cast<std::size_t>(r) * columns + c;
          if (plain[other] && std::none_of(candidates.begin(), candidates.end(), [&](int level) {
                return std::abs(level - levels[other]) <= 4;
              }))
            candidates.push_back(levels[other]);
        }
      if (candidates.empty())
        continue;
      settled[index] = true;
      int best = 0;
      for (int level : candidates) {
        int count = 0;
        for (int y = row * cell; y < std::min(height, (row + 1) * cell); ++y) {
          const uchar *line = gray.constScanLine(y);
          for (int x = column * cell; x < std::min(width, (column + 1) * cell); ++x)
            count += std::abs(line[x] - level) <= 6 ? 1 : 0;
        }
        if (count > best) {
          best = count;
          backgrounds[index] = level;
        }
      }
    }
  }

  l_uint32 *inkData = pixGetData(ink);
  const int inkWpl = pixGetWpl(ink);
  bool inverted = false;
  std::vector<int> strongest(levels.size(), 0); // the largest ink distance in each cell
  std::vector<bool> asIs(levels.size(), false); // light cells, already final
  std::vector<int> others;
  std::vector<int> panels;
  std::vector<std::pair<int, int>> edges;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const auto here = static_cast<std::size_t>(row) * columns + column;
      int background = backgrounds[here];
      asIs[here] = background >= kLightBackground;
      others.clear();
      panels.clear();
      int agreeing = 0;
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
          const int r = row + dr;
          const int c = column + dc;
          if ((dr == 0 && dc == 0) || r < 0 || c < 0 || r >= rows || c >= columns)
            continue;
          const auto index = static_cast<std::size_t>(r) * columns + c;
          others.push_back(backgrounds[index]);
          agreeing += std::abs(backgrounds[index] - background) <= contrast ? 1 : 0;
          if (plain[index])
            panels.push_back(levels[index]);
        }
      }
      if (!settled[here] && others.size() >= 5 && agreeing <= 1) {
        auto middle = others.begin() + static_cast<std::ptrdiff_t>(others.size() / 2);
        std::nth_element(others.begin(), middle, others.end());
        background = *middle;
      }
      // The panels next to this cell: a grey from this cell's background to theirs (or close to
      // theirs) is their edge reaching into the cell, not ink.
      edges.clear();
      for (int level : panels) {
        if (std::abs(level - background) <= contrast)
          continue;
        const std::pair<int, int> range{std::min(level, background) - contrast / 2,
                                        std::max(level, background) + contrast / 2};
        if (std::find(edges.begin(), edges.end(), range) == edges.end())
          edges.push_back(range);
      }
      for (int y = row * cell; y < std::min(height, (row + 1) * cell); ++y) {
        uchar *line = gray.scanLine(y);
        l_uint32 *inkLine = inkData + static_cast<std::ptrdiff_t>(y) * inkWpl;
        for (int x = column * cell; x < std::min(width, (column + 1) * cell); ++x) {
          const int value = line[x];
          int distance = std::abs(value - background);
          if (distance > contrast) {
            if (std::any_of(edges.begin(), edges.end(), [&](const std::pair<int, int> &range) {
                  return value >= range.first && value <= range.second;
                })) {
              distance = 0;
            } else {
              SET_DATA_BIT(inkLine, x);
              inverted = inverted || value > background;
            }
          }
          if (asIs[here]) {
            // Dark ink on a light background stays as it was drawn; only light ink turns.
            if (value > background && distance > contrast)
              line[x] = static_cast<uchar>(255 - distance);
          } else {
            line[x] = static_cast<uchar>(distance);
            strongest[here] = std::max(strongest[here], distance);
          }
        }
      }
    }
  }
  // Each cell's gain follows the strongest ink around it, so the faint edges of strong strokes
  // are not darkened; what is not ink (faint rules, shading) keeps its grey.
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      if (asIs[static_cast<std::size_t>(row) * columns + column])
        continue;
      int ink = 0;
      for (int r = std::max(0, row - 1); r <= std::min(rows - 1, row + 1); ++r)
        for (int c = std::max(0, column - 1); c <= std::min(columns - 1, column + 1); ++c)
          ink = std::max(ink, strongest[static_cast<std::size_t>(r) * columns + c]);
      // Gain in 1/256: 256 for full ink (or none), up to kMostGain × 256 for faint ink.
      const int gain =
          ink <= contrast ? 256 : std::clamp(kFullInk * 256 / ink, 256, kMostGain * 256);
      for (int y = row * cell; y < std::min(height, (row + 1) * cell); ++y) {
        uchar *line = gray.scanLine(y);
        for (int x = column * cell; x < std::min(width, (column + 1) * cell); ++x)
          line[x] = static_cast<uchar>(
              255 - (line[x] > contrast ? std::min(255, line[x] * gain / 256) : line[x]));
      }
    }
  }
  return inverted;
}

// Removes solid blocks from the ink: the far side of a panel edge within one cell, filled
// shapes and pictures. Strokes of text are thin, so even a bold glyph covers little of its box.
void dropSolidBlocks(PIX *ink, int cell) {
  const int side = std::max(5, cell / 2);
  Pix large(pixSelectBySize(ink, side, side, 8, L_SELECT_IF_BOTH, L_SELECT_IF_GTE, nullptr));
  if (!large.pix)
    return;
  Pix solid(pixSelectByAreaFraction(large.pix, 0.85f, 8, L_SELECT_IF_GTE, nullptr));
  if (solid.pix)
    pixSubtract(ink, ink, solid.pix);
}

int medianHeight(const Boxes &components) {
  std::vector<int> heights;
  heights.reserve(static_cast<std::size_t>(components.count()));
  for (int i = 0; i < components.count(); ++i) {
    const QRect box = components.at(i);
    // Glyph-sized only: dots, rules, icons and panel edges say nothing about the text size.
    if (box.height() >= 5 && box.height() <= 150 && box.width() <= box.height() * 2)
      heights.push_back(box.height());
  }
  if (heights.size() < 3)
    return 0;
  auto middle = heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2);
  std::nth_element(heights.begin(), middle, heights.end());
  return *middle;
}

} // namespace

Prepared prepare(const QImage &image, const Options &options) {
  Prepared prepared;
  if (image.isNull())
    return prepared;
  prepared.gray = grayscale(image);
  QImage &gray = prepared.gray;
  const int width = gray.width();
  const int height = gray.height();
  Pix ink(pixCreate(width, height, 1));
  if (!ink.pix)
    return prepared;
  prepared.inverted = normalise(gray, ink.pix, options);
  dropSolidBlocks(ink.pix, options.cell);

  const Boxes glyphs(pixConnCompBB(ink.pix, 8));
  const int glyph = medianHeight(glyphs);
  prepared.glyphHeight = glyph;
  if (glyph == 0)
    return prepared;

  // Keep glyph-sized ink only, so rules, panel edges and pictures don't join lines together.
  Pix text(pixSelectBySize(ink.pix, 0, glyph * 4, 8, L_SELECT_HEIGHT, L_SELECT_IF_LTE, nullptr));
  if (!text.pix)
    return prepared;
  // Letters and words of one line join across their gaps, also the two spaces before a trailing
  // comment in monospaced code; columns further apart stay apart.
  const int reach = std::max(3, static_cast<int>(std::lround(glyph * 2.8)));
  Pix joined(pixDilateBrick(nullptr, text.pix, reach, 1));
  if (!joined.pix)
    return prepared;
  const Boxes lines(pixConnCompBB(joined.pix, 8));
  const int half = reach / 2;
  for (int i = 0; i < lines.count(); ++i) {
    QRect box = lines.at(i).adjusted(half, 0, -half, 0);
    if (box.height() < glyph / 2 || box.height() > glyph * 5 || box.width() < 2)
      continue;
    prepared.lines.append(box);
  }
  // An underscore lies below the baseline, apart from its letters: a flat stroke just under a
  // line belongs to it, so that the line's box (and what is read of it) holds the underscore.
  const int flat = std::max(2, glyph / 3);
  const int below = std::max(2, glyph / 3);
  for (int i = 0; i < glyphs.count(); ++i) {
    const QRect stroke = glyphs.at(i);
    if (stroke.height() > flat || stroke.width() < 3)
      continue;
    for (QRect &line : prepared.lines) {
      if (stroke.top() > line.bottom() && stroke.top() - line.bottom() <= below &&
          stroke.left() >= line.left() - half && stroke.right() <= line.right() + half) {
        line.setBottom(std::max(line.bottom(), stroke.bottom()));
        break;
      }
    }
  }
  std::stable_sort(prepared.lines.begin(), prepared.lines.end(),
                   [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
  return prepared;
}

int inkBelow(const Options &options) {
  return 255 - options.inkContrast * kMostGain;
}

QString joinWords(const QImage &gray, const QRect &line, const QList<Word> &words,
                  const Options &options) {
  if (words.isEmpty())
    return QString();
  const int threshold = inkBelow(options);
  const QRect area = line.intersected(gray.rect());
  // Columns of the line: 0 no ink, 1 ink only in the lowest part (an underscore), 2 other ink.
  const int low = area.top() + area.height() * 7 / 10;
  std::vector<int> kinds(static_cast<std::size_t>(std::max(0, area.width())), 0);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const uchar *row = gray.constScanLine(y);
    for (int x = area.left(); x <= area.right(); ++x) {
      if (row[x] < threshold) {
        int &kind = kinds[static_cast<std::size_t>(x - area.left())];
        kind = std::max(kind, y >= low ? 1 : 2);
      }
    }
  }
  const auto kindAt = [&](int x) {
    return x < area.left() || x > area.right() ? 0
                                               : kinds[static_cast<std::size_t>(x - area.left())];
  };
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
    } else if (gap.empty > 0 && gap.empty * 10 < usual * 6 && !next.isEmpty() &&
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

} // namespace quorvane::ScreenTextImage
