#pragma once

#include "LeptonicaHandles.h"

#include <QList>
#include <QRect>
#include <QSize>

#include <vector>

namespace quorvane::ScreenTextImage {

// Lines of text are found at the scale where their glyphs are of ordinary size: a line whose
// glyphs (the median height of its ink's pieces) stand taller than kLargestGlyph pixels is found
// and read on a copy of the image halved as often as it takes. Large strokes then keep within
// the normaliser's cells, whose background they would otherwise take for their own, and every
// line reaches the recogniser at a size its model reads well.
constexpr int kLargestGlyph = 40;
// A halved copy takes the lines whose glyphs there are from kLeastCoarseGlyph to kLargestGlyph
// pixels: text at the top of one copy's range stands at the bottom of the next one's, so no size
// falls between two copies.
constexpr int kLeastCoarseGlyph = kLargestGlyph * 2 / 5;
// The tallest glyphs a screen shows text in, in its pixels: text of 160 pixels at twice the
// pixels, whose figures and capitals stand about three quarters of its size. What the coarsest
// copy finds taller than this is the bars and blocks of charts and panels, and a line of it took
// the small labels above the bars for pieces of its glyphs.
constexpr int kLargestScreenGlyph = 240;

// The boxes of the lines that joining the ink's pieces across horizontal gaps of up to `reach`
// pixels gives: exactly the boxes of the pieces each line joins, also at the image's edges.
QList<QRect> joinedLines(PIX *ink, int reach);

// Per line, the indices of the pieces whose middle lies in it.
std::vector<std::vector<int>> piecesOfLines(const QList<QRect> &lines, const Boxes &pieces);

// The size of a line's glyphs: the median height of its pieces that stand at least a third as
// tall as the tallest (points, commas and the dots of colons say nothing of it); 0 for none.
int medianHeight(const std::vector<int> &indices, const Boxes &pieces);

// How many of the pieces stand at least half as tall as the line's glyphs.
int glyphCount(const std::vector<int> &indices, const Boxes &pieces, int size);

// Words (boxes with the median height of their glyphs) joined into lines: neighbours that share
// most of their height, whose glyphs are of about one size (for a word of small pieces, three
// fifths of its height), with a gap of at most `gapPerSize` times that size.
QList<QRect> wordsIntoLines(const QList<QRect> &words, const std::vector<int> &sizes,
                            double gapPerSize);

// Whether most of `box` lies inside `larger`.
bool mostlyInside(const QRect &box, const QRect &larger);

// A line as found on one copy of the image: its box and the size of its glyphs, in that copy's
// pixels, and how many glyphs (glyphCount) it joins.
struct Found {
  QRect box;
  int size = 0;
  int pieces = 0;
  int stroke = 0; // strokeWidth, in the copy's pixels
};

// The width of a line's strokes: the median length of the ink's horizontal runs in its box.
int strokeWidth(PIX *ink, const QRect &box);

// Strokes this wide or wider fill whole cells of the ink normaliser, which takes a plain cell
// for background: a copy where a line's strokes stand this wide reads its glyphs hollow.
constexpr int kThickestStroke = 8;

// A line found on the source (level 0) or on its halved copy `level` (`factor` source pixels to
// one of its own).
struct Candidate {
  int level = 0;
  int factor = 1;
  QRect box;    // in the copy's pixels
  QRect area;   // in the source's pixels
  int size = 0; // of its glyphs, in the source's pixels
  int pieces = 0;
  int stroke = 0; // in the source's pixels
  bool kept = true;
};

// Chooses, among the lines found on the source and its `levels` halved copies, the ones to read:
// each text once, on the copy where it was found whole at an ordinary size. Clears `kept` of the
// others.
void chooseLines(std::vector<Candidate> &candidates, int levels);

} // namespace quorvane::ScreenTextImage
