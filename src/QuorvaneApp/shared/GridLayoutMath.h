#pragma once

#include <QtGlobal>

namespace quorvane {

// The adaptive grid of the collections: as many columns of the minimum width as fit, each
// widened up to the maximum; a wider area leaves the grid centred.
namespace GridLayoutMath {

inline constexpr qreal minColumnWidth = 230;
inline constexpr qreal maxColumnWidth = 320;
inline constexpr qreal spacing = 16;

int columnCount(qreal width, qreal minimum = minColumnWidth, qreal gap = spacing);
// Width of one column; never wider than the maximum nor than the area itself.
qreal columnWidth(qreal width, int columns, qreal maximum = maxColumnWidth, qreal gap = spacing);
// Width the grid takes (columns plus gaps), to centre it in the area.
qreal gridWidth(qreal width, qreal minimum = minColumnWidth, qreal maximum = maxColumnWidth,
                qreal gap = spacing);

} // namespace GridLayoutMath
} // namespace quorvane
