/*
 * Computes the column count from the width first, then shares out what the gaps leave, so the
 * width functions depend on the count.
 */
#include "QuorvaneApp/shared/GridLayoutMath.h"

#include <algorithm>
#include <cmath>

namespace quorvane::GridLayoutMath {

int columnCount(qreal width, qreal minimum, qreal gap) {
  if (!(width > 0) || !(minimum > 0))
    return 1;
  // The added gap balances the last column having none: 1000 wide gives 1016 / 246, so 4 columns
  // of 238 each.
  return std::max(1, static_cast<int>(std::floor((width + gap) / (minimum + gap))));
}

qreal columnWidth(qreal width, int columns, qreal maximum, qreal gap) {
  columns = std::max(1, columns);
  const qreal share = (std::max<qreal>(0, width) - gap * (columns - 1)) / columns;
  return std::max<qreal>(0, std::min(share, maximum));
}

qreal gridWidth(qreal width, qreal minimum, qreal maximum, qreal gap) {
  const int columns = columnCount(width, minimum, gap);
  return columns * columnWidth(width, columns, maximum, gap) + gap * (columns - 1);
}

} // namespace quorvane::GridLayoutMath
