#pragma once

#include "ScreenTextOptions.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

namespace quorvane::ScreenTextImage {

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

// The small marks of ink in the lower two thirds of a line, as points, commas, minus signs and the
// lower dots of colons make them: pieces no taller than a third of the line and no wider than
// half its height (a bold figure's narrow comma up to two fifths), or flat ones up to its height
// wide (minus signs and dashes).
int lowMarks(const QImage &gray, const QRect &line, const Options &options = {});
// Their boxes, in the image's pixels.
QList<QRect> lowMarkBoxes(const QImage &gray, const QRect &line, const Options &options = {});

// The pieces of ink at least half as tall as a line: its glyphs, but for touching ones.
int tallPieces(const QImage &gray, const QRect &line, const Options &options = {});

// Whether a reading looks as if the separators of a figure were lost: four or more figures in a
// row that are not a year ("5128" for "5,128"), or three or more before a percent sign ("446%"
// for "44.6%").
bool separatorLost(const QString &text);

// The margins at a line's ends (`line` in the band's pixels) hold no glyph of it (its box holds
// all its ink), but may hold the rim of the card or panel it lies on, which the recogniser read
// as a "1" or a bar before a figure. Ink there that crosses the line's top or bottom is such a
// rim and turns into page; ink within the line's rows (a faint mark the line finder left out)
// stays.
void blankRims(QImage &band, const QRect &line, const Options &options = {});

// The characters of a text that make such marks.
int lowMarkCharacters(const QString &text);

// Whether a reading of a line looks as if a figure lost its separators, or holds fewer such marks
// than the line's ink shows.
bool marksMissing(const QImage &gray, const QRect &line, const QString &text,
                  const Options &options = {});

// The same, for a reading that holds figures: the marks a figure's reading may have lost.
bool figureMarksMissing(const QImage &gray, const QRect &line, const QString &text,
                        const Options &options = {});

// The band (`line` in its pixels) with `gap` columns of page put on both sides of each small
// mark low in the line (as lowMarks finds them): a point set tight before the flag of a "1" is
// read into it ("47.1%" read "471%") at any size, and stands apart so.
QImage spreadMarks(const QImage &band, const QRect &line, int gap, const Options &options = {});

// Whether a reading holds a figure whose first glyph was read as a capital or a sign ("46.7%"
// read "A6.7%", "52.8k" read "§2.8k"): a small figure alone in its cell gives the recogniser no
// words to go by, and such a line is read again at twice its size.
bool figureStartMisread(const QString &text);

// Whether `larger` is `text` with only such first glyphs read as figures, or gone (a capital read
// from a cell's rim before the figure): that reading stands.
bool onlyFiguresFor(const QString &text, const QString &larger);

// Whether `more` is `text` with only such marks (and spaces) added: a reading that found a
// separator the other lost, and changed nothing else.
bool onlyMarksAdded(const QString &text, const QString &more);

} // namespace quorvane::ScreenTextImage
