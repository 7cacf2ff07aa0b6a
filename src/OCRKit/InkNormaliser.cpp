#include "InkNormaliser.h"

#include "LeptonicaHandles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace quorvane::ScreenTextImage {

namespace {

// Ink fainter than this distance from its background is drawn darker, by up to twice, so that the
// coloured tokens of highlighted code (and their thin strokes such as "_") read as dark as plain
// text; text of full contrast, as on light screens, is drawn as it is.
constexpr int kFullInk = 200;
// Backgrounds at least this light (pages, light panels and bubbles) carry dark ink; their pixels
// are kept as drawn. Mid greys (coloured bubbles) may carry either, so they turn like dark ones.
constexpr int kLightBackground = 200;

// Plain cells inside the strokes of bold text (headings and figures of 30 to 60 pixels) are all
// ink, so they would take the ink's grey for their background and the strokes would be read
// hollow. Such a group of plain cells is small; a panel's is not, and the counters of large
// letters have the grey of the plain cells around them. Larger strokes are read on halved copies
// of the image, where they are thin.
constexpr int kLeastPanelCells = 4;
// The plain cells around a group lie within this many cells of it.
constexpr int kAround = 3;

// A group of at most kLeastPanelCells plain cells of one grey (joined at sides and corners, their
// greys within 4 of their neighbours') whose grey differs from the commonest grey of the plain
// cells around it is the inside of a stroke: its cells are not plain. Returns those cells.
std::vector<bool> untrustStrokeInteriors(std::vector<bool> &plain, const std::vector<int> &levels,
                                         int columns, int rows, int contrast) {
  std::vector<bool> stroke(plain.size(), false);
  std::vector<int> group(plain.size(), -1);
  std::vector<int> members;
  std::vector<int> stack;
  for (int start = 0; start < static_cast<int>(plain.size()); ++start) {
    if (!plain[static_cast<std::size_t>(start)] || group[static_cast<std::size_t>(start)] >= 0)
      continue;
    members.clear();
    stack.assign(1, start);
    group[static_cast<std::size_t>(start)] = start;
    int top = rows, bottom = 0, left = columns, right = 0;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      members.push_back(at);
      const int row = at / columns, column = at % columns;
      top = std::min(top, row);
      bottom = std::max(bottom, row);
      left = std::min(left, column);
      right = std::max(right, column);
      const int level = levels[static_cast<std::size_t>(at)];
      for (int r = std::max(0, row - 1); r <= std::min(rows - 1, row + 1); ++r)
        for (int c = std::max(0, column - 1); c <= std::min(columns - 1, column + 1); ++c) {
          const auto other = static_cast<std::size_t>(r) * columns + c;
          if (plain[other] && group[other] < 0 && std::abs(levels[other] - level) <= 4) {
            group[other] = start;
            stack.push_back(static_cast<int>(other));
          }
        }
    }
    if (members.size() > static_cast<std::size_t>(kLeastPanelCells))
      continue;
    std::array<int, 32> counts{};
    for (int r = std::max(0, top - kAround); r <= std::min(rows - 1, bottom + kAround); ++r)
      for (int c = std::max(0, left - kAround); c <= std::min(columns - 1, right + kAround); ++c) {
        const auto other = static_cast<std::size_t>(r) * columns + c;
        if (plain[other] && group[other] != start)
          ++counts[static_cast<std::size_t>(levels[other] >> 3)];
      }
    const auto commonest = std::max_element(counts.begin(), counts.end());
    const int level = levels[static_cast<std::size_t>(start)];
    if (*commonest == 0 ||
        std::abs(static_cast<int>(commonest - counts.begin()) * 8 + 4 - level) <= contrast)
      continue;
    for (int at : members) {
      plain[static_cast<std::size_t>(at)] = false;
      stroke[static_cast<std::size_t>(at)] = true;
    }
  }
  return stroke;
}

} // namespace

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
  const std::vector<bool> stroke = untrustStrokeInteriors(plain, levels, columns, rows, contrast);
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
  // The inside of a wide stroke, far from any plain cell, takes the background its edges took.
  std::vector<int> reached;
  for (std::size_t index = 0; index < stroke.size(); ++index) {
    if (!settled[index])
      continue;
    const int row = static_cast<int>(index) / columns, column = static_cast<int>(index) % columns;
    bool beside = false;
    for (int r = std::max(0, row - 1); r <= std::min(rows - 1, row + 1); ++r)
      for (int c = std::max(0, column - 1); c <= std::min(columns - 1, column + 1); ++c) {
        const auto other = static_cast<std::size_t>(r) * columns + c;
        beside = beside || (stroke[other] && !settled[other]);
      }
    if (beside)
      reached.push_back(static_cast<int>(index));
  }
  for (std::size_t next = 0; next < reached.size(); ++next) {
    const int at = reached[next];
    const int row = at / columns, column = at % columns;
    for (int r = std::max(0, row - 1); r <= std::min(rows - 1, row + 1); ++r)
      for (int c = std::max(0, column - 1); c <= std::min(columns - 1, column + 1); ++c) {
        const auto other = static_cast<std::size_t>(r) * columns + c;
        if (stroke[other] && !settled[other]) {
          settled[other] = true;
          backgrounds[other] = backgrounds[static_cast<std::size_t>(at)];
          reached.push_back(static_cast<int>(other));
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

// Whether a solid block is a glyph of bold text, with a glyph of about its height beside it
// within its height: an upright bar (the "I" or "l" of "INVOICE", read "NVOICE") or a shape
// whose counters close up to a pixel or two, but for a few ("n" of a bold 13-pixel "Margin",
// read "Margir"). Panel edges and stripes stand taller than the text beside them, filled shapes
// fill their boxes whole, and the bars of a chart stand beside other bars.
bool letterOfAWord(PIX *ink, PIX *solid, const QRect &bar, PIX *block) {
  l_int32 filled = 0;
  pixCountPixels(block, &filled, nullptr);
  if (bar.height() * 2 < bar.width() * 5 && filled * 20 >= bar.width() * bar.height() * 19)
    return false;
  const int reach = bar.height();
  const QRect around = QRect(bar.left() - reach, bar.top() - bar.height() / 2,
                             bar.width() + 2 * reach, bar.height() * 2)
                           .intersected(QRect(0, 0, pixGetWidth(ink), pixGetHeight(ink)));
  BOX *clip = boxCreate(around.x(), around.y(), around.width(), around.height());
  Pix part(pixClipRectangle(ink, clip, nullptr));
  boxDestroy(&clip);
  if (!part.pix)
    return false;
  const Boxes pieces(pixConnCompBB(part.pix, 8));
  for (int i = 0; i < pieces.count(); ++i) {
    const QRect piece = pieces.at(i).translated(around.topLeft());
    if (piece.intersects(bar))
      continue;
    // The other bars of a chart stand beside a bar as tall as it: a glyph beside it is no block.
    BOX *box = boxCreate(piece.x(), piece.y(), piece.width(), piece.height());
    Pix under(pixClipRectangle(solid, box, nullptr));
    boxDestroy(&box);
    l_int32 blocks = 0;
    if (!under.pix || pixCountPixels(under.pix, &blocks, nullptr) != 0 || blocks > 0)
      continue;
    const int shared = std::min(piece.bottom(), bar.bottom()) - std::max(piece.top(), bar.top());
    if (piece.height() * 4 >= bar.height() * 3 && piece.height() * 3 <= bar.height() * 4 &&
        (shared + 1) * 4 >= bar.height() * 3)
      return true;
  }
  return false;
}

// Removes solid blocks from the ink: the far side of a panel edge within one cell, filled
// shapes and pictures. Strokes of text are thin, so a glyph covers little of its box but for
// the smaller glyphs of bold text, which stay where they stand in a word.
void dropSolidBlocks(PIX *ink, int cell, int point) {
  const int side = std::max(5, cell / 2);
  Pix large(pixSelectBySize(ink, side, side, 8, L_SELECT_IF_BOTH, L_SELECT_IF_GTE, nullptr));
  if (!large.pix)
    return;
  Pix solid(pixSelectByAreaFraction(large.pix, 0.85f, 8, L_SELECT_IF_GTE, nullptr));
  if (!solid.pix)
    return;
  {
    // Square blocks up to a point's size stay: the points of bold figures. So do the upright
    // strokes of bold letters.
    PIXA *parts = nullptr;
    const Boxes boxes(pixConnComp(solid.pix, &parts, 8));
    for (int i = 0; i < boxes.count(); ++i) {
      const QRect box = boxes.at(i);
      const bool boldPoint = box.width() <= point && box.height() <= point &&
                             box.width() * 2 <= box.height() * 3 &&
                             box.height() * 2 <= box.width() * 3;
      PIX *part = pixaGetPix(parts, i, L_CLONE);
      if (!boldPoint && !letterOfAWord(ink, solid.pix, box, part)) {
        pixDestroy(&part);
        continue;
      }
      pixRasterop(solid.pix, box.x(), box.y(), box.width(), box.height(), PIX_SRC ^ PIX_DST, part,
                  0, 0);
      pixDestroy(&part);
    }
    pixaDestroy(&parts);
  }
  pixSubtract(ink, ink, solid.pix);
}

int inkBelow(const Options &options) {
  return 255 - options.inkContrast * kMostGain;
}

} // namespace quorvane::ScreenTextImage
