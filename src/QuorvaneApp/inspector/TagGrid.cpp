#include "QuorvaneApp/inspector/TagGrid.h"

#include <algorithm>
#include <cmath>

namespace quorvane::TagGrid {

int columns(double width) {
  if (!std::isfinite(width))
    return 1;
  return std::max(1, int(std::floor((width + spacing) / (minimumColumnWidth + spacing))));
}

double columnWidth(double width, int columns) {
  columns = std::max(1, columns);
  return (width - spacing * (columns - 1)) / columns;
}

bool nameLess(const QString &a, const QString &b) {
  // Code points, not UTF-16 units: characters beyond the basic plane sort by their value.
  const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
  const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
  return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

QStringList sortedNames(QStringList names) {
  std::stable_sort(names.begin(), names.end(), nameLess);
  return names;
}

} // namespace quorvane::TagGrid
