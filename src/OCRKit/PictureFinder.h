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

// Per cell, whether it lies in a picture's whole extent: each picture's box (in cells, as
// pictureCells gives them) reaches on over the rows and columns of cells beside it that are not
// page, up to the picture's edges with a cell of margin. A photograph's grain is seldom
// everywhere: its smooth sky, walls and windows are the picture's too. Cells marked in `text`
// (the glyphs of text laid over the pictures, when known) count as the picture's, not page: a
// banner's heading and button are flat colour, as page is. `grown`, when given, gets each
// picture's extent in cells, without that cell of margin.
std::vector<bool> pictureExtents(const QImage &gray, int cell, int columns, int rows,
                                 const QList<QRect> &boxes, const std::vector<bool> &text = {},
                                 QList<QRect> *grown = nullptr);

// A line of text set over a picture (a banner's heading over a photograph): its box in the
// image's pixels, and per pixel of the box whether it is the text's (255) or not (0).
struct TextOverPicture {
  QRect box;    // with room for points, commas and descenders
  QRect glyphs; // the glyphs' own box
  QImage mask;  // Format_Grayscale8, the box's size
};

// The lines of text laid in one flat colour over the pictures' extents, found in `image` (the
// screen as captured) and `gray` (the same in grey). A photograph's own pixels carry grain and
// compression noise and seldom reach pure white or black in glyph-sized pieces; text drawn over
// it keeps its colour exactly. Pieces of that colour count as glyphs when three or more of about
// one height stand side by side. So do pieces of another flat colour that many pixels of the
// pictures hold exactly, where they stand out in colour from the picture around them.
QList<TextOverPicture> textOverPictures(const QImage &image, const QImage &gray,
                                        const std::vector<bool> &extents, int cell, int columns);

} // namespace quorvane::ScreenTextImage
