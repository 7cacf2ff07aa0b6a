#include "PictureFinder.h"

#include "ScreenGrayscale.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <unordered_map>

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
                                 const QList<QRect> &boxes, const std::vector<bool> &text,
                                 QList<QRect> *grown) {
  std::vector<bool> extent(static_cast<std::size_t>(columns) * rows, false);
  // Per cell: unknown (-1), page (1) or not (0); the growing boxes ask for a cell many times.
  std::vector<signed char> page(extent.size(), -1);
  const auto picture = [&](int top, int bottom, int left, int right) {
    int cells = 0, pageCells = 0;
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) {
        const auto at = static_cast<std::size_t>(r) * columns + c;
        ++cells;
        if (!text.empty() && text[at])
          continue;
        if (page[at] < 0)
          page[at] = pageCell(gray, cell, c, r) ? 1 : 0;
        pageCells += page[at];
      }
    return pageCells * 100 <= cells * kMostPageCells;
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
    if (grown)
      grown->append(QRect(QPoint(left, top), QPoint(right, bottom)));
  }
  return extent;
}

namespace {

// Pixels as light or as dark as drawn text's flat colour gets; a photograph's brightest sky and
// darkest shadows stay short of them under its grain.
constexpr int kFlatWhite = 245;
constexpr int kFlatBlack = 10;
// Text in a brand colour (a yellow heading, a red button's label) keeps its colour exactly too,
// but so do flat patches of a photograph (a JPEG's smooth blocks of sky): a colour counts as such
// when at least kLeastFlatPixels pixels of it inside the pictures equal their four neighbours, up
// to kMostColours of them. A pixel is of the colour when no channel differs by more than
// kColourSpread, or no more than kNearSpread beside such a pixel (a thin stroke's antialiased
// rims), and its pieces count as glyphs only where the picture around them (kRing pixels
// past their box) differs from them by kLeastContrast on average, in the channel that differs
// most. Colours, not greys: a red or green heading often has the grey of the photograph behind
// it, which then runs into its glyphs.
constexpr int kColourSpread = 2;
constexpr int kNearSpread = 48;
constexpr int kLeastFlatPixels = 120;
constexpr int kMostColours = 4;
constexpr int kRing = 2;
constexpr int kLeastContrast = 40;

int channelDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b))});
}

// What a piece of text over a picture is made of: flat white or black (greys past a threshold),
// or one colour give or take a little.
struct Ink {
  const QImage &gray;
  const QImage &rgb; // Format_RGB32, gray's size
  int low = 0;       // the greys, for white or black
  int high = 255;
  bool coloured = false;
  QRgb colour = 0;

  bool has(int x, int y) const {
    if (!coloured) {
      const int v = gray.constScanLine(y)[x];
      return v >= low && v <= high;
    }
    const int distance = distanceAt(x, y);
    if (distance <= kColourSpread)
      return true;
    if (distance > kNearSpread)
      return false;
    // A thin stroke's own colour is broken up by its antialiased rims: a pixel near the colour
    // beside one of it is the glyph's too.
    for (int dy = std::max(0, y - 1); dy <= std::min(rgb.height() - 1, y + 1); ++dy)
      for (int dx = std::max(0, x - 1); dx <= std::min(rgb.width() - 1, x + 1); ++dx)
        if (distanceAt(dx, dy) <= kColourSpread)
          return true;
    return false;
  }

  int distanceAt(int x, int y) const {
    return channelDistance(reinterpret_cast<const QRgb *>(rgb.constScanLine(y))[x], colour);
  }

  // Mean distance of the colours just outside a box from the ink's colour.
  int contrastAround(const QRect &box) const {
    const QRect ring = box.adjusted(-kRing, -kRing, kRing, kRing);
    long sum = 0;
    int count = 0;
    const auto add = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= rgb.width() || y >= rgb.height())
        return;
      sum += channelDistance(reinterpret_cast<const QRgb *>(rgb.constScanLine(y))[x], colour);
      ++count;
    };
    for (int x = ring.left(); x <= ring.right(); ++x) {
      add(x, ring.top());
      add(x, ring.bottom());
    }
    for (int y = ring.top() + 1; y < ring.bottom(); ++y) {
      add(ring.left(), y);
      add(ring.right(), y);
    }
    return count > 0 ? static_cast<int>(sum / count) : 0;
  }
};

struct Piece {
  QRect box;
  bool overPicture = false; // some of it lies in a picture's extent
  int pixels = 0;
};

// The pieces of the ink (4-connected pixels of it) on the rows of cells the pictures' extents
// reach, as boxes: a line's first letters may stand beside the picture's extent as found, where
// its colours or a scrim left page-like cells.
void inkPieces(const Ink &ink, const std::vector<bool> &extents, int cell, int columns,
               std::vector<Piece> &pieces) {
  const QImage &gray = ink.gray;
  const int width = gray.width();
  int top = gray.height(), bottom = -1;
  for (std::size_t i = 0; i < extents.size(); ++i)
    if (extents[i]) {
      const int row = static_cast<int>(i) / columns;
      top = std::min(top, row * cell);
      bottom = std::max(bottom, std::min(gray.height() - 1, (row + 1) * cell - 1));
    }
  if (bottom < top)
    return;
  const int height = bottom - top + 1;
  std::vector<int> label(static_cast<std::size_t>(width) * height, -1);
  const auto flat = [&](int x, int y) { return ink.has(x, top + y); };
  std::vector<QPoint> stack;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (label[static_cast<std::size_t>(y) * width + x] >= 0 || !flat(x, y))
        continue;
      const int id = static_cast<int>(pieces.size());
      Piece piece{QRect(x, top + y, 1, 1)};
      stack.assign(1, QPoint(x, y));
      label[static_cast<std::size_t>(y) * width + x] = id;
      while (!stack.empty()) {
        const QPoint at = stack.back();
        stack.pop_back();
        piece.box = piece.box.united(QRect(at.x(), top + at.y(), 1, 1));
        ++piece.pixels;
        piece.overPicture =
            piece.overPicture ||
            extents[static_cast<std::size_t>((top + at.y()) / cell) * columns + at.x() / cell];
        for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
          const QPoint next = at + step;
          if (next.x() < 0 || next.y() < 0 || next.x() >= width || next.y() >= height)
            continue;
          int &own = label[static_cast<std::size_t>(next.y()) * width + next.x()];
          if (own < 0 && flat(next.x(), next.y())) {
            own = id;
            stack.push_back(next);
          }
        }
      }
      pieces.push_back(piece);
    }
}

// Glyph-like: tall enough to be a letter (not a point or grain), not a panel or a bar.
bool glyphLike(const QRect &box) {
  return box.height() >= 8 && box.height() <= 320 && box.width() <= box.height() * 3;
}

// Whether two glyphs stand side by side on one line: most of their heights shared, about one
// size, no further apart than the taller one's height.
bool neighbours(const QRect &a, const QRect &b) {
  const int shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
  const int low = std::min(a.height(), b.height());
  const int high = std::max(a.height(), b.height());
  const int gap = std::max(a.left(), b.left()) - std::min(a.right(), b.right());
  return shared * 2 >= low && low * 2 >= high && gap <= high;
}

int root(std::vector<int> &parent, int i) {
  while (parent[static_cast<std::size_t>(i)] != i)
    i = parent[static_cast<std::size_t>(i)] =
        parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
  return i;
}

// The colours other than flat white and black that many pixels inside the pictures hold exactly,
// with their four neighbours: candidates for text in a colour.
std::vector<QRgb> flatColours(const QImage &gray, const QImage &rgb,
                              const std::vector<bool> &extents, int cell, int columns) {
  std::unordered_map<QRgb, int> counts;
  for (int y = 1; y + 1 < rgb.height(); ++y) {
    const auto *above = reinterpret_cast<const QRgb *>(rgb.constScanLine(y - 1));
    const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
    const auto *below = reinterpret_cast<const QRgb *>(rgb.constScanLine(y + 1));
    const uchar *greys = gray.constScanLine(y);
    const std::size_t rowAt = static_cast<std::size_t>(y / cell) * columns;
    for (int x = 1; x + 1 < rgb.width(); ++x) {
      const QRgb v = line[x] | 0xff000000u;
      if ((line[x - 1] | 0xff000000u) != v || (line[x + 1] | 0xff000000u) != v ||
          (above[x] | 0xff000000u) != v || (below[x] | 0xff000000u) != v ||
          !extents[rowAt + x / cell] || greys[x] >= kFlatWhite || greys[x] <= kFlatBlack)
        continue;
      ++counts[v];
    }
  }
  std::vector<std::pair<int, QRgb>> byCount;
  for (const auto &[colour, count] : counts)
    if (count >= kLeastFlatPixels)
      byCount.emplace_back(count, colour);
  std::sort(byCount.begin(), byCount.end(), std::greater<>());
  std::vector<QRgb> colours;
  for (const auto &[count, colour] : byCount) {
    if (static_cast<int>(colours.size()) >= kMostColours)
      break;
    if (std::none_of(colours.begin(), colours.end(), [&](QRgb other) {
          return channelDistance(other, colour) <= 2 * kColourSpread;
        }))
      colours.push_back(colour);
  }
  return colours;
}

// The glyphs' antialiased rims: pixels beside a glyph's own that lie nearer its colour than the
// picture around it, as a page's ink threshold would take them. Without them thin gaps open in
// bold glyphs (a percent sign's rings part from its bar and read as letters of their own).
void addEdges(const Ink &ink, const std::vector<QRect> &glyphs, TextOverPicture &line) {
  long contrast = 0;
  for (const QRect &glyph : glyphs)
    contrast += ink.contrastAround(glyph);
  const int half = static_cast<int>(contrast / static_cast<long>(glyphs.size()) / 2);
  const QImage core = line.mask.copy();
  const QRect &box = line.box;
  for (int y = 0; y < box.height(); ++y) {
    const auto *rgb = reinterpret_cast<const QRgb *>(ink.rgb.constScanLine(box.top() + y));
    uchar *out = line.mask.scanLine(y);
    for (int x = 0; x < box.width(); ++x) {
      if (out[x] || channelDistance(rgb[box.left() + x], ink.colour) > half)
        continue;
      bool touches = false;
      for (int dy = std::max(0, y - 1); dy <= std::min(box.height() - 1, y + 1) && !touches; ++dy) {
        const uchar *near = core.constScanLine(dy);
        for (int dx = std::max(0, x - 1); dx <= std::min(box.width() - 1, x + 1); ++dx)
          touches = touches || near[dx];
      }
      if (touches)
        out[x] = 255;
    }
  }
}

// Whether boxes (left to right) are all of one size, a pixel or two apart, and stand at one pitch:
// tiles or windows; a word's letters differ in width or spacing.
bool tiles(const std::vector<QRect> &boxes) {
  const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
  for (std::size_t i = 1; i < boxes.size(); ++i) {
    if (!near(boxes[i].width(), boxes[0].width()) || !near(boxes[i].height(), boxes[0].height()))
      return false;
    if (i >= 2 && !near(boxes[i].left() - boxes[i - 1].left(), boxes[1].left() - boxes[0].left()))
      return false;
  }
  return true;
}

// The glyphs (pieces of one ink that pass as glyphs) grouped into lines: neighbours side by side,
// three or more of them, one at least over a picture (text on the page beside a picture is read
// as any page's text), not a row of blocks of one size at one pitch (a building's windows).
std::vector<std::vector<QRect>> lineGroups(std::vector<Piece> glyphs) {
  std::sort(glyphs.begin(), glyphs.end(),
            [](const Piece &a, const Piece &b) { return a.box.left() < b.box.left(); });
  std::vector<int> parent(glyphs.size());
  std::iota(parent.begin(), parent.end(), 0);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const QRect &a = glyphs[i].box;
    for (std::size_t j = i + 1; j < glyphs.size(); ++j) {
      const QRect &b = glyphs[j].box;
      if (b.left() > a.right() + std::max(a.height(), 320))
        break;
      if (neighbours(a, b))
        parent[static_cast<std::size_t>(root(parent, static_cast<int>(i)))] =
            root(parent, static_cast<int>(j));
    }
  }
  std::map<int, std::vector<QRect>> groups;
  std::map<int, bool> overPicture;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const int group = root(parent, static_cast<int>(i));
    groups[group].push_back(glyphs[i].box);
    overPicture[group] = overPicture[group] || glyphs[i].overPicture;
  }
  std::vector<std::vector<QRect>> lines;
  for (auto &[group, boxes] : groups)
    if (overPicture[group] && boxes.size() >= 3 && !tiles(boxes))
      lines.push_back(std::move(boxes));
  return lines;
}

// A line's box: its glyphs' with room for points, commas and descenders beside and below them.
QRect lineBox(const QRect &glyphs, const QRect &within) {
  const int tall = glyphs.height();
  return glyphs.adjusted(-tall / 3, -tall / 5, tall / 3, tall / 3).intersected(within);
}

void linesOf(const Ink &ink, const std::vector<Piece> &pieces, QList<TextOverPicture> &lines,
             std::vector<int> &glyphCounts) {
  std::vector<Piece> glyphs;
  for (const Piece &piece : pieces)
    if (glyphLike(piece.box) && (!ink.coloured || ink.contrastAround(piece.box) >= kLeastContrast))
      glyphs.push_back(piece);
  for (const std::vector<QRect> &boxes : lineGroups(std::move(glyphs))) {
    QRect glyphBox;
    for (const QRect &glyph : boxes)
      glyphBox = glyphBox.united(glyph);
    const QRect box = lineBox(glyphBox, ink.gray.rect());
    TextOverPicture line{box, glyphBox, QImage(box.size(), QImage::Format_Grayscale8)};
    for (int y = box.top(); y <= box.bottom(); ++y) {
      uchar *out = line.mask.scanLine(y - box.top());
      for (int x = 0; x < box.width(); ++x)
        out[x] = ink.has(box.left() + x, y) ? 255 : 0;
    }
    if (ink.coloured)
      addEdges(ink, boxes, line);
    lines.append(line);
    glyphCounts.push_back(static_cast<int>(boxes.size()));
  }
}

// A plate laid over a picture (a button, a badge): a solid piece of the ink at least twice as wide
// as it is tall. Its label is what it encloses: the holes in it.
bool plateLike(const Piece &piece) {
  const QRect &box = piece.box;
  return box.height() >= 16 && box.height() <= 320 && box.width() >= 2 * box.height() &&
         piece.pixels * 2 >= box.width() * box.height();
}

// The lines of a plate's label, in any colour on it: its holes (the pixels of the plate's box
// that are not its ink and that no path of such pixels joins to the box's edge) grouped as
// glyphs are, a line at least a quarter of the plate's height (a wall's rows of windows in a
// photograph are smaller). A dark label on a white button was left to the picture.
void plateLines(const Ink &ink, const Piece &plate, QList<TextOverPicture> &lines,
                std::vector<int> &glyphCounts) {
  const QRect &box = plate.box;
  const int width = box.width();
  const int height = box.height();
  // 1 the plate's ink, 2 outside it, 0 a hole; then a hole's piece number from 3.
  std::vector<int> state(static_cast<std::size_t>(width) * height, 0);
  std::vector<QPoint> stack;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (ink.has(box.left() + x, box.top() + y))
        state[static_cast<std::size_t>(y) * width + x] = 1;
  const auto fill = [&](int x, int y, int from, int to, QRect *bounds) {
    if (state[static_cast<std::size_t>(y) * width + x] != from)
      return;
    state[static_cast<std::size_t>(y) * width + x] = to;
    stack.assign(1, QPoint(x, y));
    while (!stack.empty()) {
      const QPoint at = stack.back();
      stack.pop_back();
      if (bounds)
        *bounds = bounds->united(QRect(at + box.topLeft(), QSize(1, 1)));
      for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
        const QPoint next = at + step;
        if (next.x() < 0 || next.y() < 0 || next.x() >= width || next.y() >= height)
          continue;
        int &own = state[static_cast<std::size_t>(next.y()) * width + next.x()];
        if (own == from) {
          own = to;
          stack.push_back(next);
        }
      }
    }
  };
  for (int x = 0; x < width; ++x) {
    fill(x, 0, 0, 2, nullptr);
    fill(x, height - 1, 0, 2, nullptr);
  }
  for (int y = 0; y < height; ++y) {
    fill(0, y, 0, 2, nullptr);
    fill(width - 1, y, 0, 2, nullptr);
  }
  std::vector<Piece> holes;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (state[static_cast<std::size_t>(y) * width + x] == 0) {
        Piece hole{QRect(), plate.overPicture};
        fill(x, y, 0, 3, &hole.box);
        if (glyphLike(hole.box))
          holes.push_back(hole);
      }
  for (const std::vector<QRect> &boxes : lineGroups(std::move(holes))) {
    QRect glyphBox;
    for (const QRect &glyph : boxes)
      glyphBox = glyphBox.united(glyph);
    if (glyphBox.height() * 4 < height)
      continue;
    const QRect lineOn = lineBox(glyphBox, box);
    TextOverPicture line{lineOn, glyphBox, QImage(lineOn.size(), QImage::Format_Grayscale8)};
    for (int y = lineOn.top(); y <= lineOn.bottom(); ++y) {
      uchar *out = line.mask.scanLine(y - lineOn.top());
      const int *in = state.data() + static_cast<std::ptrdiff_t>(y - box.top()) * width;
      for (int x = lineOn.left(); x <= lineOn.right(); ++x)
        out[x - lineOn.left()] = in[x - box.left()] == 3 ? 255 : 0;
    }
    lines.append(line);
    glyphCounts.push_back(static_cast<int>(boxes.size()));
  }
}

} // namespace

QList<TextOverPicture> textOverPictures(const QImage &image, const QImage &gray,
                                        const std::vector<bool> &extents, int cell, int columns) {
  QList<TextOverPicture> lines;
  if (extents.empty())
    return lines;
  const QImage rgb = opaqueRgb32(image);
  std::vector<Ink> kinds{{gray, rgb, kFlatWhite, 255}, {gray, rgb, 0, kFlatBlack}};
  for (const QRgb colour : flatColours(gray, rgb, extents, cell, columns))
    kinds.push_back({gray, rgb, 0, 255, true, colour});
  std::vector<int> glyphCounts;
  for (const Ink &ink : kinds) {
    std::vector<Piece> pieces;
    inkPieces(ink, extents, cell, columns, pieces);
    linesOf(ink, pieces, lines, glyphCounts);
    for (const Piece &piece : pieces)
      if (piece.overPicture && plateLike(piece))
        plateLines(ink, piece, lines, glyphCounts);
  }
  // Lines of text do not cross: where the glyphs of two lines overlap, the one
  // with fewer glyphs is the picture's (dark windows between the letters of a white line), and
  // laid with the other it would mark its glyphs.
  QList<TextOverPicture> kept;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    bool crossed = false;
    for (qsizetype j = 0; j < lines.size() && !crossed; ++j)
      crossed =
          j != i && lines[i].glyphs.intersects(lines[j].glyphs) &&
          (glyphCounts[static_cast<std::size_t>(j)] > glyphCounts[static_cast<std::size_t>(i)] ||
           (glyphCounts[static_cast<std::size_t>(j)] == glyphCounts[static_cast<std::size_t>(i)] &&
            j < i));
    if (!crossed)
      kept.append(lines[i]);
  }
  return kept;
}

} // namespace quorvane::ScreenTextImage
