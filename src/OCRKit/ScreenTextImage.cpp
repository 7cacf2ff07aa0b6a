#include "ScreenTextImage.h"

#include "InkNormaliser.h"
#include "LeptonicaHandles.h"
#include "PictureFinder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvane::ScreenTextImage {

namespace {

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

// Ink found in a photograph's smooth parts (the windows of a building, the branches of a tree
// against the sky) is the picture's, not a line of text: more than half of the cells under its
// box lie in the picture's extent. A caption or a line beside the picture that touches a cell or
// two of it stays.
bool mostlyPicture(const QRect &box, const std::vector<bool> &extents, int cell, int columns) {
  if (extents.empty())
    return false;
  int cells = 0;
  int inside = 0;
  for (int row = box.top() / cell; row <= box.bottom() / cell; ++row)
    for (int column = box.left() / cell; column <= box.right() / cell; ++column) {
      ++cells;
      inside += extents[static_cast<std::size_t>(row) * columns + column] ? 1 : 0;
    }
  return inside * 2 > cells;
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
  // Found before the grey image turns into ink on white.
  const std::vector<bool> extents = pictureBoxes.isEmpty()
                                        ? std::vector<bool>()
                                        : pictureExtents(gray, cell, columns, rows, pictureBoxes);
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
    if (box.height() < glyph / 2 || box.height() > glyph * 5 || box.width() < 2 ||
        mostlyPicture(box, extents, cell, columns))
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

} // namespace quorvane::ScreenTextImage
