#pragma once

#include <QString>
#include <QStringList>

namespace quorvane::TagGrid {

constexpr double minimumColumnWidth = 80;
constexpr double spacing = 4;

// The most columns of at least 80 pt, 4 pt apart, that fit the width; at least one.
int columns(double width);
// The width of each of `columns` equal columns that fill the width.
double columnWidth(double width, int columns);

// Names in the order of their Unicode scalar values after canonical composition: no case
// folding and no locale rules, so "Zeta" comes before "alpha".
bool nameLess(const QString &a, const QString &b);
QStringList sortedNames(QStringList names);

} // namespace quorvane::TagGrid
