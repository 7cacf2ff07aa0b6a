#pragma once

#include <QImage>
#include <QList>
#include <QRect>

#include <vector>

namespace quorvane::ScreenTextImage {

// Per cell (cell × cell pixels, columns × rows of them, row by row): whether the cell is grainy,
// as photographs and noise are and drawn text and interface are not.
std::vector<bool> grainyCells(const QImage &gray, int cell, int columns, int rows);

// Per cell, whether it belongs to a picture: a group of grainy cells large enough both ways,
// with a cell of margin. The pictures' boxes, in cells, go to `boxes` when given.
std::vector<bool> pictureCells(const std::vector<bool> &grainy, int columns, int rows,
                               QList<QRect> *boxes);

} // namespace quorvane::ScreenTextImage
