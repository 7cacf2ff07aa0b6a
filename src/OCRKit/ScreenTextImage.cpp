#include "ScreenTextImage.h"

#include "InkNormaliser.h"
#include "LeptonicaHandles.h"
#include "LineFinder.h"
#include "PictureFinder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvane::ScreenTextImage {

namespace {

// Greys lighter than ink and darker than this, in the prepared image, are a rule's: the tints of
// panels and cells stay lighter.
constexpr int kRuleGrey = 235;
constexpr int kRuleContrast = 12;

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

// The grey image halved each way, each pixel the mean of the four it covers.
QImage halved(const QImage &gray) {
  const int width = (gray.width() + 1) / 2;
  const int height = (gray.height() + 1) / 2;
  QImage half(width, height, QImage::Format_Grayscale8);
  for (int y = 0; y < height; ++y) {
    const uchar *top = gray.constScanLine(2 * y);
    const uchar *bottom = gray.constScanLine(std::min(gray.height() - 1, 2 * y + 1));
    uchar *out = half.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const int right = std::min(gray.width() - 1, 2 * x + 1);
      out[x] =
          static_cast<uchar>((top[2 * x] + top[right] + bottom[2 * x] + bottom[right] + 2) / 4);
    }
  }
  return half;
}

// Turns what lies in pictures into plain page, in an image whose pixels each stand for `factor`
// × `factor` source pixels: no line is found there, and no line's band shows the recogniser any
// of it.
void blankPictures(QImage &gray, PIX *ink, const std::vector<bool> &picture, int factor, int cell,
                   int columns) {
  l_uint32 *inkData = pixGetData(ink);
  const int inkWpl = pixGetWpl(ink);
  for (int y = 0; y < gray.height(); ++y) {
    const std::size_t row = static_cast<std::size_t>(y * factor / cell) * columns;
    uchar *line = gray.scanLine(y);
    l_uint32 *inkLine = inkData + static_cast<std::ptrdiff_t>(y) * inkWpl;
    for (int x = 0; x < gray.width(); ++x) {
      if (picture[row + static_cast<std::size_t>(x * factor / cell)]) {
        line[x] = 255;
        CLEAR_DATA_BIT(inkLine, x);
      }
    }
  }
}

// Lays the lines of text found over pictures into an image whose pixels each stand for `factor`
// × `factor` source pixels, and into its ink: their glyphs on plain page, as any line of a page
// is read, where the picture around them was blanked or would be read with them. The lines'
// boxes are cleared first: a line's box may reach over a neighbour's glyphs (a heading's room
// for descenders over the line below it), which stay.
void layTextOverPictures(QImage &gray, PIX *ink, const QList<TextOverPicture> &lines, int factor) {
  l_uint32 *inkData = pixGetData(ink);
  const int inkWpl = pixGetWpl(ink);
  const int area = factor * factor;
  const auto scaled = [&](const QRect &box) {
    return QRect(QPoint(box.left() / factor, box.top() / factor),
                 QPoint(box.right() / factor, box.bottom() / factor))
        .intersected(gray.rect());
  };
  for (const TextOverPicture &line : lines) {
    const QRect box = scaled(line.box);
    for (int y = box.top(); y <= box.bottom(); ++y) {
      std::fill_n(gray.scanLine(y) + box.left(), box.width(), uchar(255));
      l_uint32 *inkLine = inkData + static_cast<std::ptrdiff_t>(y) * inkWpl;
      for (int x = box.left(); x <= box.right(); ++x)
        CLEAR_DATA_BIT(inkLine, x);
    }
  }
  for (const TextOverPicture &line : lines) {
    const QRect box = scaled(line.box);
    for (int y = box.top(); y <= box.bottom(); ++y) {
      uchar *out = gray.scanLine(y);
      l_uint32 *inkLine = inkData + static_cast<std::ptrdiff_t>(y) * inkWpl;
      for (int x = box.left(); x <= box.right(); ++x) {
        int covered = 0;
        for (int sy = y * factor; sy < (y + 1) * factor; ++sy)
          for (int sx = x * factor; sx < (x + 1) * factor; ++sx)
            covered += line.box.contains(sx, sy) &&
                               line.mask.constScanLine(sy - line.box.top())[sx - line.box.left()]
                           ? 1
                           : 0;
        out[x] = std::min(out[x], static_cast<uchar>(255 - 255 * covered / area));
        if (covered * 2 >= area)
          SET_DATA_BIT(inkLine, x);
      }
    }
  }
}

// A joined line cut at the faint rules that cross it (the rules between a table's columns, too
// light to be ink): a column of grey darker than any tint, from half the line's height above it
// to half below, that no glyph makes. Each part ends at its own ink. A row number joined across
// the rule to the date beside it was read with the rule and the tint of its column as marks.
QList<QRect> cutAtRules(const QImage &gray, PIX *text, const QRect &line) {
  const int reach = std::max(2, line.height() / 2);
  const int top = line.top() - reach;
  const int bottom = line.bottom() + reach;
  if (top < 0 || bottom >= gray.height())
    return {line};
  QList<QRect> parts;
  int from = line.left();
  const auto close = [&](int to) {
    if (const auto ink = inkBounds(text, QRect(from, line.top(), to - from + 1, line.height())))
      parts.append(*ink);
  };
  for (int x = std::max(line.left() + 1, 3); x < std::min(line.right(), gray.width() - 3); ++x) {
    bool rule = true;
    for (int y = top; y <= bottom && rule; ++y) {
      const uchar *row = gray.constScanLine(y);
      const int v = row[x];
      // Above and below the line it stands darker than the page or tint on both sides of it:
      // a bubble's or cell's tint between two glyphs does not.
      const bool beside = y >= line.top() && y <= line.bottom();
      rule = v < kRuleGrey && v >= inkBelow() &&
             (beside || (row[x - 3] >= v + kRuleContrast && row[x + 3] >= v + kRuleContrast));
    }
    if (!rule)
      continue;
    if (x > from)
      close(x - 1);
    from = x + 1;
  }
  if (parts.isEmpty())
    return {line};
  close(line.right());
  return parts;
}

// The lines of ordinary-sized text in the source's own pixels, from its ink.
QList<Found> ordinaryLines(const QImage &gray, PIX *ink, int glyph,
                           const std::vector<bool> &extents, int cell, int columns) {
  QList<QRect> lines;
  QList<Found> ordinary;
  const Boxes glyphs(pixConnCompBB(ink, 8));
  // Keep glyph-sized ink only, so rules, panel edges and pictures don't join lines together.
  Pix text(pixSelectBySize(ink, 0, glyph * 4, 8, L_SELECT_HEIGHT, L_SELECT_IF_LTE, nullptr));
  if (!text.pix)
    return ordinary;
  // Letters and words of one line join across their gaps, also the two spaces before a trailing
  // comment in monospaced code; columns further apart stay apart.
  const int reach = std::max(3, static_cast<int>(std::lround(glyph * 2.8)));
  for (const QRect &joined : joinedLines(text.pix, reach)) {
    for (const QRect &box : cutAtRules(gray, text.pix, joined)) {
      if (box.height() < glyph / 2 || box.height() > glyph * 5 || box.width() < 2 ||
          mostlyPicture(box, extents, cell, columns))
        continue;
      lines.append(box);
    }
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
    for (qsizetype l = 0; l < lines.size(); ++l) {
      const QRect &line = lines[l];
      if (stroke.top() < line.top() + line.height() / 2 || stroke.top() - line.bottom() > below ||
          stroke.right() < line.left() - reach || stroke.left() > line.right() + reach)
        continue;
      if (first < 0) {
        first = l;
        lines[l] = line.united(stroke);
      } else {
        lines[first] = lines[first].united(line);
        lines.removeAt(l--);
      }
    }
  }
  // Larger text is left to the halved copies.
  const Boxes pieces(pixConnCompBB(text.pix, 8));
  const std::vector<std::vector<int>> members = piecesOfLines(lines, pieces);
  for (qsizetype l = 0; l < lines.size(); ++l) {
    const int size = medianHeight(members[static_cast<std::size_t>(l)], pieces);
    if (size <= kLargestGlyph)
      ordinary.append(
          {lines[l], size, glyphCount(members[static_cast<std::size_t>(l)], pieces, size)});
  }
  return ordinary;
}

// Removes from a halved copy's ink the pieces much wider than tall that were no such piece on
// the finer copy: halving runs the letters of small words, and the lines of a small chat bubble
// or button, together into one blot. The touching letters of a large heading are one wide piece
// on both copies.
void dropBlots(PIX *ink, const std::vector<QRect> &finer) {
  Pix wide(pixSelectByWidthHeightRatio(ink, 1.6f, 8, L_SELECT_IF_GT, nullptr));
  if (!wide.pix)
    return;
  PIXA *parts = nullptr;
  const Boxes boxes(pixConnComp(wide.pix, &parts, 8));
  for (int i = 0; i < boxes.count(); ++i) {
    const QRect box = boxes.at(i);
    const QRect there(box.topLeft() * 2, box.size() * 2);
    // Large figures set tight ("48" of a bold 77-pixel "267,482") touch only once halved: on the
    // finer copy they are glyphs as tall as the blot, where small words and panels are letters
    // much smaller than it.
    const bool large = box.height() >= kLeastCoarseGlyph;
    const bool kept = std::any_of(finer.begin(), finer.end(), [&](const QRect &piece) {
      return (large || piece.width() * 5 >= there.width() * 3) &&
             piece.height() * 10 >= there.height() * 7 &&
             mostlyInside(piece, there.adjusted(-2, -2, 2, 2));
    });
    if (kept)
      continue;
    PIX *part = pixaGetPix(parts, i, L_CLONE);
    pixRasterop(ink, box.x(), box.y(), box.width(), box.height(), PIX_SRC ^ PIX_DST, part, 0, 0);
    pixDestroy(&part);
  }
  pixaDestroy(&parts);
}

// The lines of the halved copy whose glyphs are of ordinary size there (and so too large in the
// copy before it, or at the top of its range), in the copy's pixels.
QList<Found> largerLines(PIX *ink, std::vector<QRect> &finer, int factor,
                         const std::vector<bool> &extents, int cell, int columns, QSize source) {
  QList<Found> lines;
  // Glyph-like ink only: no taller than the largest glyphs of text this size, not a thin bar
  // (the edges of cards, which halving leaves where the finer copy dropped them as solid blocks)
  // and filling enough of its box not to be a frame.
  Pix sized(
      pixSelectBySize(ink, 0, kLargestGlyph * 2, 8, L_SELECT_HEIGHT, L_SELECT_IF_LTE, nullptr));
  Pix upright(sized.pix ? pixSelectByWidthHeightRatio(sized.pix, 0.1f, 8, L_SELECT_IF_GTE, nullptr)
                        : nullptr);
  Pix text(upright.pix ? pixSelectByAreaFraction(upright.pix, 0.1f, 8, L_SELECT_IF_GTE, nullptr)
                       : nullptr);
  if (!text.pix)
    return lines;
  dropBlots(text.pix, finer);
  const Boxes pieces(pixConnCompBB(text.pix, 8));
  finer.clear();
  for (int i = 0; i < pieces.count(); ++i)
    finer.push_back(pieces.at(i));
  if (pieces.count() == 0)
    return lines;
  // The letters of a word stand closer than a third of the smallest size taken here; words up to
  // about three quarters of their size apart (light weights set wide), figures on cards side by
  // side further.
  const QList<QRect> words = joinedLines(text.pix, kLeastCoarseGlyph * 3 / 8);
  std::vector<int> wordSizes;
  for (const std::vector<int> &own : piecesOfLines(words, pieces))
    wordSizes.push_back(medianHeight(own, pieces));
  const QList<QRect> joined = wordsIntoLines(words, wordSizes, 0.9);
  const std::vector<std::vector<int>> members = piecesOfLines(joined, pieces);
  for (qsizetype l = 0; l < joined.size(); ++l) {
    const std::vector<int> &own = members[static_cast<std::size_t>(l)];
    const int size = medianHeight(own, pieces);
    // The line is its glyphs: what stands much taller than they do at its ends is the rim of the
    // card or panel it lies on.
    QRect box;
    for (int p : own)
      if (pieces.at(p).height() * 5 <= size * 9)
        box = box.united(pieces.at(p));
    const QRect inSource =
        QRect(box.topLeft() * factor, box.size() * factor).intersected(QRect(QPoint(), source));
    if (size < kLeastCoarseGlyph || size > kLargestGlyph || size * factor > kLargestScreenGlyph ||
        box.height() > size * 4 || box.width() < 2 ||
        mostlyPicture(inSource, extents, cell, columns))
      continue;
    lines.append({box, size, glyphCount(own, pieces, size), strokeWidth(ink, box)});
  }
  return lines;
}

} // namespace

Prepared prepare(const QImage &image, const Options &options) {
  Prepared prepared;
  if (image.isNull())
    return prepared;
  prepared.gray = grayscale(image);
  const QImage source = prepared.gray; // as drawn; the halved copies start from it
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
  std::vector<bool> extents = pictureBoxes.isEmpty()
                                  ? std::vector<bool>()
                                  : pictureExtents(gray, cell, columns, rows, pictureBoxes);
  // Text laid over a picture is read; the cells of its glyphs are the text's, not the picture's.
  const QList<TextOverPicture> overPictures = textOverPictures(image, gray, extents, cell, columns);
  // What turns into plain page: the grainy cells, and the whole extent (but for its margin) of a
  // picture with text laid over it: its smooth sky or a scrim's darkened part would otherwise join
  // the ends of the text's lines. The text is laid on it afterwards.
  std::vector<bool> blank = picture;
  if (!overPictures.isEmpty()) {
    std::vector<bool> glyphCells(extents.size(), false);
    QList<QRect> glyphBoxes;
    for (const TextOverPicture &line : overPictures) {
      const QRect box(QPoint(line.glyphs.left() / cell, line.glyphs.top() / cell),
                      QPoint(line.glyphs.right() / cell, line.glyphs.bottom() / cell));
      glyphBoxes.append(box);
      for (int row = box.top(); row <= box.bottom(); ++row)
        for (int column = box.left(); column <= box.right(); ++column)
          glyphCells[static_cast<std::size_t>(row) * columns + column] = true;
    }
    // The text's flat colour is not page: the picture reaches on past it.
    QList<QRect> grown;
    extents = pictureExtents(gray, cell, columns, rows, pictureBoxes, glyphCells, &grown);
    for (const QRect &extent : grown) {
      if (std::none_of(glyphBoxes.begin(), glyphBoxes.end(),
                       [&](const QRect &box) { return box.intersects(extent); }))
        continue;
      for (int row = extent.top(); row <= extent.bottom(); ++row)
        for (int column = extent.left(); column <= extent.right(); ++column)
          blank[static_cast<std::size_t>(row) * columns + column] = true;
    }
    for (std::size_t i = 0; i < extents.size(); ++i)
      extents[i] = extents[i] && !glyphCells[i];
  }
  prepared.inverted = normalise(gray, ink.pix, options);
  dropSolidBlocks(ink.pix, options.cell);
  // Pictures are not read: their ink goes, and they turn into plain page (but for the text laid
  // over them).
  for (const QRect &box : pictureBoxes)
    prepared.pictures.append(
        QRect(box.x() * cell, box.y() * cell, box.width() * cell, box.height() * cell)
            .intersected(gray.rect()));
  if (!pictureBoxes.isEmpty())
    blankPictures(gray, ink.pix, blank, 1, cell, columns);
  layTextOverPictures(gray, ink.pix, overPictures, 1);

  const Boxes glyphs(pixConnCompBB(ink.pix, 8));
  const int glyph = medianHeight(glyphs);
  // The pieces of ink of the copy before the one being searched, in its pixels.
  std::vector<QRect> finer;
  finer.reserve(static_cast<std::size_t>(glyphs.count()));
  for (int i = 0; i < glyphs.count(); ++i)
    finer.push_back(glyphs.at(i));
  prepared.glyphHeight = glyph;
  std::vector<Candidate> candidates;
  if (glyph > 0)
    for (const Found &line : ordinaryLines(gray, ink.pix, glyph, extents, cell, columns))
      candidates.push_back({0, 1, line.box, line.box, line.size, line.pieces});

  // Larger text, on copies halved until the largest text a screen shows is of ordinary size.
  QImage copy = source;
  // Three halvings bring glyphs of 160 pixels, the largest a screen shows text in, to ordinary
  // size; past that a panel of text is a blot of a glyph's size.
  for (int factor = 2; factor <= 8; factor *= 2) {
    copy = halved(copy);
    if (copy.width() < 16 || copy.height() < 16)
      break;
    Prepared::Reduced level{factor, copy, {}};
    level.gray.detach();
    Pix levelInk(pixCreate(level.gray.width(), level.gray.height(), 1));
    if (!levelInk.pix)
      break;
    // Halving spreads thin strokes (light weights) over more pixels at less contrast, and
    // evens out noise: the ink threshold is lower there.
    Options coarse = options;
    coarse.inkContrast = options.inkContrast * 3 / 5;
    normalise(level.gray, levelInk.pix, coarse);
    // Points of bold text stand as solid squares of five pixels and more on the first halved
    // copy (text of 40-80 pixels); on coarser copies what makes such squares is mostly the bars
    // and blocks of charts and panels.
    dropSolidBlocks(levelInk.pix, options.cell, factor == 2 ? kLargestGlyph / 4 : 0);
    if (!pictureBoxes.isEmpty())
      blankPictures(level.gray, levelInk.pix, blank, factor, cell, columns);
    layTextOverPictures(level.gray, levelInk.pix, overPictures, factor);
    for (const Found &line :
         largerLines(levelInk.pix, finer, factor, extents, cell, columns, source.size()))
      candidates.push_back({static_cast<int>(prepared.reduced.size()) + 1, factor, line.box,
                            QRect(line.box.topLeft() * factor, line.box.size() * factor),
                            line.size * factor, line.pieces, line.stroke * factor});
    prepared.reduced.append(level);
  }

  chooseLines(candidates, static_cast<int>(prepared.reduced.size()));
  for (const Candidate &line : candidates) {
    if (!line.kept)
      continue;
    if (line.level == 0)
      prepared.lines.append(line.box);
    else
      prepared.reduced[line.level - 1].lines.append(line.box);
  }
  prepared.reduced.removeIf([](const Prepared::Reduced &level) { return level.lines.isEmpty(); });
  const auto byTop = [](const QRect &a, const QRect &b) { return a.top() < b.top(); };
  std::stable_sort(prepared.lines.begin(), prepared.lines.end(), byTop);
  for (Prepared::Reduced &level : prepared.reduced)
    std::stable_sort(level.lines.begin(), level.lines.end(), byTop);
  return prepared;
}

} // namespace quorvane::ScreenTextImage
