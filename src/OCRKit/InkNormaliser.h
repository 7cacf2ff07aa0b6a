#pragma once

#include "ScreenTextOptions.h"

#include <QImage>

#include <leptonica/allheaders.h>

namespace quorvane::ScreenTextImage {

// Ink fainter than full contrast is drawn darker by at most this factor.
constexpr int kMostGain = 2;

// Turns the grey image (in place) into dark ink on white, whatever the panels' colours, and sets
// the ink's pixels in `ink` (1 bit per pixel, the image's size). Returns whether any ink was
// lighter than its background.
bool normalise(QImage &gray, PIX *ink, const Options &options);

// Removes solid blocks from the ink: the far side of a panel edge within one cell, filled
// shapes and pictures. Square blocks of at most `point` pixels each way are kept: on the halved
// copies the points of large bold figures are such blocks, and without them the figures on both
// sides of a point set wide (a monospaced "$32.35") fall apart into two lines.
void dropSolidBlocks(PIX *ink, int cell, int point = 0);

} // namespace quorvane::ScreenTextImage
