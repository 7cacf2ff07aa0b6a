#include "PictureFinder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>

namespace quorvane::ScreenTextImage {

namespace {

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
// A cell is page when at least kLeastPageGrey percent of its pixels have one grey, as on the flat
// colour that interface text lies on; the cells of a photograph, smooth or not, spread their
// greys (sensor noise, compression). A row or column of cells beside a picture belongs to it
// while at most kMostPageCells percent of its cells are page.
constexpr int kLeastPageGrey = 60;
constexpr int kMostPageCells = 25;

bool pageCell(const QImage &gray, int cell, int column, int row) {
  std::array<int, 256> counts{};
  int pixels = 0;
  const int bottom = std::min(gray.height(), (row + 1) * cell);
  const int right = std::min(gray.width(), (column + 1) * cell);
  for (int y = row * cell; y < bottom; ++y) {
    const uchar *line = gray.constScanLine(y);
    for (int x = column * cell; x < right; ++x) {
      ++counts[line[x]];
      ++pixels;
    }
  }
  return *std::max_element(counts.begin(), counts.end()) * 100 >= pixels * kLeastPageGrey;
}

} // namespace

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

std::vector<bool> pictureExtents(const QImage &gray, int cell, int columns, int rows,
                                 const QList<QRect> &boxes) {
  std::vector<bool> extent(static_cast<std::size_t>(columns) * rows, false);
  const auto picture = [&](int top, int bottom, int left, int right) {
    int cells = 0, page = 0;
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) {
        ++cells;
        page += pageCell(gray, cell, c, r) ? 1 : 0;
      }
    return page * 100 <= cells * kMostPageCells;
  };
  for (const QRect &box : boxes) {
    int top = box.top(), bottom = box.bottom(), left = box.left(), right = box.right();
    while (top > 0 && picture(top - 1, top - 1, left, right))
      --top;
    while (bottom + 1 < rows && picture(bottom + 1, bottom + 1, left, right))
      ++bottom;
    while (left > 0 && picture(top, bottom, left - 1, left - 1))
      --left;
    while (right + 1 < columns && picture(top, bottom, right + 1, right + 1))
      ++right;
    // A cell of margin: the cells across the picture's edge are mostly page.
    for (int r = std::max(0, top - 1); r <= std::min(rows - 1, bottom + 1); ++r)
      for (int c = std::max(0, left - 1); c <= std::min(columns - 1, right + 1); ++c)
        extent[static_cast<std::size_t>(r) * columns + c] = true;
  }
  return extent;
}

} // namespace quorvane::ScreenTextImage
