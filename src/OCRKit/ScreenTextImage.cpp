#include "ScreenTextImage.h"

#include <QPainter>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quorvane::ScreenTextImage {

namespace {

QImage toGray(const QImage &image) {
  QImage gray;
  if (image.hasAlphaChannel()) {
    // Transparent parts (window shadows) read as white, not as black.
    QImage canvas(image.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, image);
    painter.end();
    gray = canvas.convertToFormat(QImage::Format_Grayscale8);
  } else {
    gray = image.convertToFormat(QImage::Format_Grayscale8);
  }
  gray.detach(); // inverted in place below; never write into the caller's pixels
  return gray;
}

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

// The background of one cell: the mean grey of its most common level (in steps of 8).
// Turns the grey image into dark ink on white and marks the ink: each pixel becomes its distance
// from its cell's background, whichever way the text is drawn, so light text on a dark panel or
// on a mid-grey or coloured bubble reads like dark text on a light page. Cells are small enough
// that a cell holding text lies inside the text's own panel; a cell across a panel edge marks
// the other side as a solid block, removed afterwards. A cell covered mostly by the strokes of
// large bold text disagrees with nearly all of its neighbours and takes their background.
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
  std::vector<int> others;
  std::vector<int> panels;
  std::vector<std::pair<int, int>> edges;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const auto here = static_cast<std::size_t>(row) * columns + column;
      int background = backgrounds[here];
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
          line[x] = static_cast<uchar>(255 - distance);
        }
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
  prepared.gray = toGray(image);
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
  // Letters and words of one line (also the wide spaces of monospaced code) join across their
  // gaps; columns further apart stay apart.
  const int reach = std::max(3, static_cast<int>(std::lround(glyph * 2.0)));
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
  std::stable_sort(prepared.lines.begin(), prepared.lines.end(),
                   [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
  return prepared;
}

} // namespace quorvane::ScreenTextImage
