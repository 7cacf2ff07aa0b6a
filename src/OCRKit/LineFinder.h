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
constexpr int kLargestGlyph = 20;

// The boxes of the lines that joining the ink's pieces across horizontal gaps of up to `reach`
// pixels gives: exactly the boxes of the pieces each line joins, also at the image's edges.
QList<QRect> joinedLines(PIX *ink, int reach);

// Per line, the indices of the pieces whose middle lies in it.
std::vector<std::vector<int>> piecesOfLines(const QList<QRect> &lines, const Boxes &pieces);

// The median height of the pieces (0 for none).
int medianHeight(const std::vector<int> &indices, const Boxes &pieces);

// Words (boxes with the median height of their glyphs) joined into lines: neighbours that share
// most of their height, whose glyphs are of about one size (for a word of small pieces, three
// fifths of its height), with a gap of at most `gapPerSize` times that size.
QList<QRect> wordsIntoLines(const QList<QRect> &words, const std::vector<int> &sizes,
                            double gapPerSize);

// Whether most of `box` lies inside `larger`.
bool mostlyInside(const QRect &box, const QRect &larger);

} // namespace quorvane::ScreenTextImage
