#include "LineFinder.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace quorvane::ScreenTextImage {

QList<QRect> joinedLines(PIX *ink, int reach) {
  QList<QRect> lines;
  Pix joined(pixDilateBrick(nullptr, ink, reach, 1));
  if (!joined.pix)
    return lines;
  const Boxes boxes(pixConnCompBB(joined.pix, 8));
  const int width = pixGetWidth(ink);
  const int half = reach / 2;
  for (int i = 0; i < boxes.count(); ++i) {
    const QRect box = boxes.at(i);
    // Joining widens each line by half the reach on both sides. Where a line reaches the
    // image's edge it could not widen there: its ink may end anywhere in the last half reach,
    // so the ink itself gives that end (else a heading cut by the edge loses its last letters).
    if (box.left() > 0 && box.right() < width - 1) {
      lines.append(box.adjusted(half, 0, -half, 0));
      continue;
    }
    if (const auto bounds = inkBounds(ink, box))
      lines.append(*bounds);
  }
  return lines;
}

std::vector<std::vector<int>> piecesOfLines(const QList<QRect> &lines, const Boxes &pieces) {
  // Lines by the bands of rows they cover, so that each piece looks at a few lines only.
  constexpr int kBand = 32;
  int bottom = 0;
  for (const QRect &line : lines)
    bottom = std::max(bottom, line.bottom());
  std::vector<std::vector<int>> bands(static_cast<std::size_t>(bottom / kBand + 1));
  for (qsizetype i = 0; i < lines.size(); ++i)
    for (int band = lines[i].top() / kBand; band <= lines[i].bottom() / kBand; ++band)
      bands[static_cast<std::size_t>(band)].push_back(static_cast<int>(i));
  std::vector<std::vector<int>> members(static_cast<std::size_t>(lines.size()));
  for (int p = 0; p < pieces.count(); ++p) {
    const QPoint middle = pieces.at(p).center();
    const int band = middle.y() / kBand;
    if (middle.y() < 0 || band >= static_cast<int>(bands.size()))
      continue;
    for (int i : bands[static_cast<std::size_t>(band)])
      if (lines[i].contains(middle)) {
        members[static_cast<std::size_t>(i)].push_back(p);
        break;
      }
  }
  return members;
}

int medianHeight(const std::vector<int> &indices, const Boxes &pieces) {
  if (indices.empty())
    return 0;
  int tallest = 0;
  for (int p : indices)
    tallest = std::max(tallest, pieces.at(p).height());
  std::vector<int> heights;
  heights.reserve(indices.size());
  for (int p : indices)
    if (pieces.at(p).height() * 3 >= tallest)
      heights.push_back(pieces.at(p).height());
  auto middle = heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2);
  std::nth_element(heights.begin(), middle, heights.end());
  return *middle;
}

int glyphCount(const std::vector<int> &indices, const Boxes &pieces, int size) {
  return static_cast<int>(std::count_if(indices.begin(), indices.end(),
                                        [&](int p) { return pieces.at(p).height() * 2 >= size; }));
}

namespace {

// Whether one of `words` of about `size` continues `line` after `mark`, within `reach` of it.
bool wordFollowsIn(const QList<QRect> &words, const QRect &mark, const QRect &line, int size,
                   double reach) {
  return std::any_of(words.begin(), words.end(), [&](const QRect &next) {
    const int shared = std::min(next.bottom(), line.bottom()) - std::max(next.top(), line.top());
    return next.left() > mark.right() && next.left() - mark.right() - 1 <= reach &&
           next.width() >= size / 2 && next.height() * 5 >= size * 3 &&
           shared * 2 >= std::min(next.height(), line.height());
  });
}

} // namespace

QList<QRect> wordsIntoLines(const QList<QRect> &words, const std::vector<int> &sizes,
                            double gapPerSize) {
  std::vector<int> order(static_cast<std::size_t>(words.size()));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return words[a].left() < words[b].left(); });
  // Each word joins the line of the nearest word to its left that takes it.
  QList<QRect> lines;
  std::vector<int> lineSize;
  const auto wordFollows = [&words](const QRect &mark, const QRect &line, int size, double reach) {
    return wordFollowsIn(words, mark, line, size, reach);
  };
  for (int w : order) {
    const QRect &word = words[w];
    // A word of one figure and its punctuation ("4:") has small pieces: its height speaks too.
    const int size = std::max({1, sizes[static_cast<std::size_t>(w)], word.height() * 3 / 5});
    int best = -1;
    int bestGap = 0;
    for (qsizetype l = 0; l < lines.size(); ++l) {
      const QRect &line = lines[l];
      const int other = std::max(1, lineSize[static_cast<std::size_t>(l)]);
      // Words may overlap a little: a comma below the baseline joins the figures after it only.
      const int gap = std::max(0, word.left() - line.right() - 1);
      const int shared = std::min(word.bottom(), line.bottom()) - std::max(word.top(), line.top());
      // A point or comma standing alone between figures set wide ("$32.35" in a monospaced
      // font) is no word of smaller text: a small mark low in a line of words (not the bars of
      // a chart), with a word of the line's size just after it, belongs to it.
      const bool mark = word.width() * 2 <= word.height() * 3 && word.height() * 3 <= other &&
                        line.width() >= other && word.top() > line.center().y() &&
                        word.bottom() <= line.bottom() + other / 3 &&
                        wordFollows(word, line, other, gapPerSize * other);
      if (word.left() < line.left() || gap > gapPerSize * std::max(size, other) ||
          shared * 2 < std::min(word.height(), line.height()) ||
          (std::min(size, other) * 5 < std::max(size, other) * 3 && !mark))
        continue;
      if (best < 0 || gap < bestGap) {
        best = static_cast<int>(l);
        bestGap = gap;
      }
    }
    if (best < 0) {
      lines.append(word);
      lineSize.push_back(size);
    } else {
      lines[best] = lines[best].united(word);
      lineSize[static_cast<std::size_t>(best)] =
          std::max(lineSize[static_cast<std::size_t>(best)], size);
    }
  }
  return lines;
}

bool mostlyInside(const QRect &box, const QRect &larger) {
  const QRect common = box.intersected(larger);
  return !common.isEmpty() &&
         2LL * common.width() * common.height() >= 1LL * box.width() * box.height();
}

int strokeWidth(PIX *ink, const QRect &box) {
  const QRect inside = box.intersected(QRect(0, 0, pixGetWidth(ink), pixGetHeight(ink)));
  std::vector<int> runs;
  const l_uint32 *data = pixGetData(ink);
  const int wpl = pixGetWpl(ink);
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    const l_uint32 *line = data + static_cast<std::ptrdiff_t>(y) * wpl;
    int run = 0;
    for (int x = inside.left(); x <= inside.right() + 1; ++x) {
      if (x <= inside.right() && GET_DATA_BIT(line, x)) {
        ++run;
      } else if (run > 0) {
        runs.push_back(run);
        run = 0;
      }
    }
  }
  if (runs.empty())
    return 0;
  auto middle = runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2);
  std::nth_element(runs.begin(), middle, runs.end());
  return *middle;
}

namespace {

bool overlapping(const QRect &a, const QRect &b) {
  return mostlyInside(a, b) || mostlyInside(b, a);
}

// Text of about one size: a line's x-height against its capitals' and figures' height.
bool similarSize(const Candidate &fine, const Candidate &coarse) {
  return fine.size * 5 >= coarse.size * 3;
}

// A halved copy runs a panel of smaller text (a chat bubble, a card) into one or two blots of a
// large glyph's size. Lines of smaller text found on finer copies then fill much of it, or stand
// one above the other in it. A line of large glyphs holds only its own points and commas and,
// where its strokes were too thick for a finer copy, the bits that copy made of them.
bool blotOfSmallerText(const Candidate &coarse, const std::vector<Candidate> &candidates) {
  if (coarse.pieces > 2)
    return false;
  qint64 filled = 0;
  QList<QRect> inside;
  for (const Candidate &fine : candidates) {
    if (fine.level >= coarse.level || similarSize(fine, coarse))
      continue;
    const QRect common = fine.area.intersected(coarse.area);
    filled += common.isEmpty() ? 0 : qint64(common.width()) * common.height();
    if (fine.area.width() >= fine.area.height() * 3 && mostlyInside(fine.area, coarse.area))
      inside.append(fine.area);
  }
  if (filled * 10 >= qint64(coarse.area.width()) * coarse.area.height() * 3)
    return true;
  for (const QRect &upper : inside)
    for (const QRect &lower : inside)
      if (lower.top() > upper.bottom())
        return true;
  return false;
}

// Whether the finer copy's lines (their spans across the page) lost glyphs between them: they
// leave a hole wider than `slack` in the coarser line, and hold fewer glyphs than it. A glyph
// just too tall for the finer copy (the round "6" of a light "767" stands a pixel above its flat
// "7"s) is dropped there, and the line falls apart around it.
bool lostBetween(std::vector<std::pair<int, int>> spans, int slack, int coarsePieces,
                 int finePieces) {
  if (spans.size() < 2 || finePieces >= coarsePieces)
    return false;
  std::sort(spans.begin(), spans.end());
  int reached = spans.front().second;
  for (const auto &[left, right] : spans) {
    if (left - reached - 1 > slack)
      return true;
    reached = std::max(reached, right);
  }
  return false;
}

} // namespace

void chooseLines(std::vector<Candidate> &candidates, int levels) {
  for (int level = 1; level <= levels; ++level) {
    for (Candidate &coarse : candidates) {
      if (coarse.level != level)
        continue;
      if (blotOfSmallerText(coarse, candidates)) {
        coarse.kept = false;
        continue;
      }
      // Strokes too wide for the finer copies' cells: this copy reads the line, they don't.
      // Where a finer copy's line reaches past its ends, this copy lost a glyph there (the "2"
      // of a 190-pixel "281,114" on a gradient card): the line takes in the finer one's extent.
      if (coarse.stroke * 2 >= kThickestStroke * coarse.factor) {
        for (Candidate &fine : candidates)
          if (fine.kept && fine.level < level && similarSize(fine, coarse) &&
              overlapping(fine.area, coarse.area)) {
            fine.kept = false;
            const QRect wider(coarse.area.united(fine.area));
            if (wider.left() < coarse.area.left() || wider.right() > coarse.area.right()) {
              const int left = wider.left() / coarse.factor;
              const int right = wider.right() / coarse.factor;
              coarse.box.setLeft(std::min(coarse.box.left(), left));
              coarse.box.setRight(std::max(coarse.box.right(), right));
              coarse.area =
                  QRect(coarse.box.topLeft() * coarse.factor, coarse.box.size() * coarse.factor);
            }
          }
        continue;
      }
      // Text at the top of one copy's range shows on the next copy too: where lines of a finer
      // copy, with glyphs of about the same size, cover the coarser copy's line from end to end,
      // they stay and it goes. Where it reaches on past them, they are a part of it (a figure's
      // "$" or a heading's capitals stand taller than the finer copy takes) and go.
      QRect covered;
      std::vector<std::pair<int, int>> spans;
      int finePieces = 0;
      for (const Candidate &fine : candidates)
        if (fine.kept && fine.level < level && similarSize(fine, coarse) &&
            overlapping(fine.area, coarse.area)) {
          covered = covered.united(fine.area);
          spans.emplace_back(fine.area.left(), fine.area.right());
          finePieces += fine.pieces;
        }
      if (covered.isNull())
        continue;
      const int slack = std::max(2 * coarse.factor, coarse.size / 4);
      if (covered.left() <= coarse.area.left() + slack &&
          covered.right() >= coarse.area.right() - slack &&
          !lostBetween(spans, slack, coarse.pieces, finePieces)) {
        coarse.kept = false;
        continue;
      }
      for (Candidate &fine : candidates)
        if (fine.kept && fine.level < level && similarSize(fine, coarse) &&
            mostlyInside(fine.area, coarse.area))
          fine.kept = false;
    }
  }
  // What a finer copy finds inside a kept line of much larger glyphs is a piece of it (the points
  // and commas of large figures, the counters of large letters).
  for (Candidate &fine : candidates)
    for (const Candidate &coarse : candidates)
      if (coarse.kept && coarse.level > fine.level && !similarSize(fine, coarse) &&
          mostlyInside(fine.area, coarse.area))
        fine.kept = false;
}

} // namespace quorvane::ScreenTextImage
