#pragma once

#include "LineText.h"
#include "ScreenGrayscale.h"
#include "ScreenTextOptions.h"

#include <QImage>
#include <QList>
#include <QRect>

namespace quorvane::ScreenTextImage {

// Screen text prepared for line recognition: a grey image with dark text on a light background
// everywhere (each pixel is its distance from the background of its small cell, so light text on
// dark or coloured panels turns dark too) and the boxes of its text lines, found from the glyphs
// themselves. Screens have clean, well-spaced text, so this is
// much cheaper and steadier than a general page layout analysis.
struct Prepared {
  QImage gray;           // Format_Grayscale8, same size as the source
  QList<QRect> lines;    // boxes of the lines of ordinary-sized text, top to bottom
  int glyphHeight = 0;   // median glyph height in pixels (0: no text found)
  bool inverted = false; // some ink is lighter than its background (dark or coloured panels)
  QList<QRect> pictures; // grainy regions (photographs, avatars, noisy gradients), left unread
                         // but for text laid over them in flat white or black
  // Lines of larger text, found and read on copies of the image halved once or more (each pixel
  // the mean of `factor` × `factor` source pixels) and prepared as `gray` is.
  struct Reduced {
    int factor = 2;
    QImage gray;
    QList<QRect> lines; // in this copy's pixels, top to bottom
  };
  QList<Reduced> reduced; // by factor, smallest first
};

// Finds the text lines of a screen image and prepares it for reading them.
Prepared prepare(const QImage &image, const Options &options = {});

} // namespace quorvane::ScreenTextImage
