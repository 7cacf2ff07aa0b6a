#include "ScreenTextImage.h"

#include <QColorSpace>
#include <QPainter>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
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

// Pictures (photographs, avatars, grainy gradients) are told from text by their grain: drawn
// text and interface lie on flat colour, so most neighbouring pixels of a cell are equal, even in
// a cell full of glyph edges, and most of its pixels share one band of greys; in a photograph or
// under noise neither holds. A cell is grainy when fewer than kMostGrain percent of its
// neighbouring pairs are within kGrainStep of each other and fewer than kMostSpread percent of its
// pixels lie in its commonest band of 8 greys.
constexpr int kGrainStep = 2;
constexpr int kMostGrain = 30;
constexpr int kMostSpread = 45;
// A picture is a group of grainy cells at least this many cells across both ways; single grainy
// cells (the antialiased edges of dense small text) stay text.
constexpr int kPictureCells = 3;

std::vector<bool> grainyCells(const QImage &gray, int cell, int columns, int rows) {
  const int width = gray.width();
  const int height = gray.height();
  std::vector<bool> grainy(static_cast<std::size_t>(columns) * rows, false);
  std::vector<int> equal(static_cast<std::size_t>(columns), 0);
  std::vector<int> pairs(equal.size(), 0);
  std::vector<int> bands(equal.size() * 32, 0);
  for (int row = 0; row < rows; ++row) {
    std::fill(equal.begin(), equal.end(), 0);
    std::fill(pairs.begin(), pairs.end(), 0);
    std::fill(bands.begin(), bands.end(), 0);
    for (int y = row * cell; y < std::min(height, (row + 1) * cell); ++y) {
      const uchar *line = gray.constScanLine(y);
      const uchar *next = y + 1 < height ? gray.constScanLine(y + 1) : nullptr;
      // Pairs across a cell's right or bottom edge count for the cell they start in.
      for (int x = 0; x < width; ++x) {
        const auto column = static_cast<std::size_t>(x / cell);
        ++bands[column * 32 + (line[x] >> 3)];
        if (x + 1 < width) {
          ++pairs[column];
          equal[column] += std::abs(line[x] - line[x + 1]) <= kGrainStep ? 1 : 0;
        }
        if (next) {
          ++pairs[column];
          equal[column] += std::abs(line[x] - next[x]) <= kGrainStep ? 1 : 0;
        }
      }
    }
    for (int column = 0; column < columns; ++column) {
      const auto c = static_cast<std::size_t>(column);
      const auto first = bands.begin() + static_cast<std::ptrdiff_t>(c * 32);
      const int commonest = *std::max_element(first, first + 32);
      const int pixels = std::accumulate(first, first + 32, 0);
      grainy[static_cast<std::size_t>(row) * columns + c] =
          pairs[c] > 0 && equal[c] * 100 < pairs[c] * kMostGrain &&
          commonest * 100 < pixels * kMostSpread;
    }
  }
  return grainy;
}

// The cell boxes of the pictures: groups of grainy cells (joined at corners too) whose extent is
// at least kPictureCells both ways, with a cell of margin for their soft or antialiased rims.
// Returns, per cell, whether it belongs to a picture.
std::vector<bool> pictureCells(const std::vector<bool> &grainy, int columns, int rows,
                               QList<QRect> *boxes) {
  std::vector<bool> picture(grainy.size(), false);
  std::vector<int> group(grainy.size(), -1);
  std::vector<int> stack;
  std::vector<int> members;
  int groups = 0;
  for (int start = 0; start < static_cast<int>(grainy.size()); ++start) {
    if (!grainy[static_cast<std::size_t>(start)] || group[static_cast<std::size_t>(start)] >= 0)
      continue;
    members.clear();
    stack.assign(1, start);
    group[static_cast<std::size_t>(start)] = groups;
    int left = columns, right = -1, top = rows, bottom = -1;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      members.push_back(at);
      const int row = at / columns;
      const int column = at % columns;
      left = std::min(left, column);
      right = std::max(right, column);
      top = std::min(top, row);
      bottom = std::max(bottom, row);
      for (int r = std::max(0, row - 1); r <= std::min(rows - 1, row + 1); ++r)
        for (int c = std::max(0, column - 1); c <= std::min(columns - 1, column + 1); ++c) {
          const auto other = static_cast<std::size_t>(r) * columns + c;
          if (grainy[other] && group[other] < 0) {
            group[other] = groups;
            stack.push_back(static_cast<int>(other));
          }
        }
    }
    ++groups;
    if (right - left + 1 < kPictureCells || bottom - top + 1 < kPictureCells)
      continue;
    if (boxes)
      boxes->append(
          QRect(QPoint(std::max(0, left - 1), std::max(0, top - 1)),
                QPoint(std::min(columns - 1, right + 1), std::min(rows - 1, bottom + 1))));
    for (int at : members) {
      const int row = at / columns;
      const int column = at % columns;
      for (int r = std::max(0, row - 1); r <= std::min(rows - 1, row + 1); ++r)
        for (int c = std::max(0, column - 1); c <= std::min(columns - 1, column + 1); ++c)
          picture[static_cast<std::size_t>(r) * columns + c] = true;
    }
  }
  return picture;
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
  const int cell = std::max(4, options.cell);
  const int columns = (width + cell - 1) / cell;
  const int rows = (height + cell - 1) / cell;
  QList<QRect> pictureBoxes;
  const std::vector<bool> picture =
      options.findPictures
          ? pictureCells(grainyCells(gray, cell, columns, rows), columns, rows, &pictureBoxes)
          : std::vector<bool>();
  prepared.inverted = normalise(gray, ink.pix, options);
  dropSolidBlocks(ink.pix, options.cell);
  // Pictures are not read: their ink goes, and they turn into plain page so that no line's band
  // around it shows the recogniser any of them.
  for (const QRect &box : pictureBoxes)
    prepared.pictures.append(
        QRect(box.x() * cell, box.y() * cell, box.width() * cell, box.height() * cell)
            .intersected(gray.rect()));
  if (!pictureBoxes.isEmpty()) {
    l_uint32 *inkData = pixGetData(ink.pix);
    const int inkWpl = pixGetWpl(ink.pix);
    for (int y = 0; y < height; ++y) {
      const std::size_t row = static_cast<std::size_t>(y / cell) * columns;
      uchar *line = gray.scanLine(y);
      l_uint32 *inkLine = inkData + static_cast<std::ptrdiff_t>(y) * inkWpl;
      for (int x = 0; x < width; ++x) {
        if (picture[row + static_cast<std::size_t>(x / cell)]) {
          line[x] = 255;
          CLEAR_DATA_BIT(inkLine, x);
        }
      }
    }
  }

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
  // Lines that meet at an underscore ("def __init__", "self.__entries") are one line.
  const int flat = std::max(2, glyph / 3);
  const int below = std::max(3, (glyph + 1) / 2);
  for (int i = 0; i < glyphs.count(); ++i) {
    const QRect stroke = glyphs.at(i);
    // Wide and flat: not the dot of an "i" on the line below.
    if (stroke.height() > flat || stroke.width() < std::max(3, glyph / 2) ||
        stroke.width() < stroke.height() * 2 || stroke.width() > glyph * 6)
      continue;
    qsizetype first = -1;
    for (qsizetype l = 0; l < prepared.lines.size(); ++l) {
      const QRect &line = prepared.lines[l];
      if (stroke.top() < line.top() + line.height() / 2 || stroke.top() - line.bottom() > below ||
          stroke.right() < line.left() - reach || stroke.left() > line.right() + reach)
        continue;
      if (first < 0) {
        first = l;
        prepared.lines[l] = line.united(stroke);
      } else {
        prepared.lines[first] = prepared.lines[first].united(line);
        prepared.lines.removeAt(l--);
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
    // (Only before a figure: beside points, parentheses and underscores, which stand in wide
    // cells, the recogniser reads spaces that are not there.)
    if (placed[static_cast<qsizetype>(i)]->startsWord && cells[i] - cells[i - 1] < 2 &&
        placed[static_cast<qsizetype>(i)]->text.front().isDigit())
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
