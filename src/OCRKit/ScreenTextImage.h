#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

namespace quorvane::ScreenTextImage {

// Screen text prepared for line recognition: a grey image with dark text on a light background
// everywhere (each pixel is its distance from the background of its small cell, so light text on
// dark or coloured panels turns dark too) and the boxes of its text lines, found from the glyphs
// themselves. Screens have clean, well-spaced text, so this is
// much cheaper and steadier than a general page layout analysis.
struct Prepared {
  QImage gray;           // Format_Grayscale8, same size as the source
  QList<QRect> lines;    // text line boxes, top to bottom
  int glyphHeight = 0;   // median glyph height in pixels (0: no text found)
  bool inverted = false; // some ink is lighter than its background (dark or coloured panels)
  QList<QRect> pictures; // grainy regions (photographs, avatars, noisy gradients), left unread
};

struct Options {
  int cell = 8;         // the background is decided per cell of this size
  int inkContrast = 40; // a pixel this far from its cell's background is ink
  // Grainy regions are pictures, left unread. Lossy compression (JPEG) rings around text with
  // the same grain, so such images are read whole.
  bool findPictures = true;
};

Prepared prepare(const QImage &image, const Options &options = {});

// The image in grey, as QImage::convertToFormat(Format_Grayscale8) gives it, with transparent
// parts white.
QImage grayscale(const QImage &image);

// The grey below which a pixel of a prepared image is ink.
int inkBelow(const Options &options = {});

// One word as the recogniser read it, with its box in image pixels.
struct Word {
  QString text;
  QRect box;
  bool startsWord = false; // a character that the recogniser put after a space
};

// The words of one line joined into its text, with the spaces the ink of the prepared image
// supports: a space read where an underscore joins the words becomes "_", and a space next to a
// point or an opening parenthesis where the gap is much narrower than the line's other word gaps
// is dropped ("db. load" is "db.load").
QString joinWords(const QImage &gray, const QRect &line, const QList<Word> &words,
                  const Options &options = {});

// The text of a line set in a monospaced font, from its characters as the recogniser placed them:
// each character stands in a cell of the font's pitch, so the empty cells between them are the
// spaces, and cells holding only a flat stroke at the bottom are underscores (ones the recogniser
// missed or read as spaces). Empty when the characters do not keep to one pitch, as in
// proportional text.
QString monospacedText(const QImage &gray, const QRect &line, const QList<Word> &characters,
                       const Options &options = {});

} // namespace quorvane::ScreenTextImage
