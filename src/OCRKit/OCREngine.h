#pragma once

#include "OCRBlock.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace quorvane {

// The result of recognising one image.
struct OCROutput {
  QString rawText;               // block texts in reading order, joined with "\n"
  QList<OCRBlock> blocks;        // in reading order
  QStringList detectedLanguages; // at most two language codes ("en", "de", ...)
  double meanConfidence = 0;     // 0 when there is no block
  QString engineVersion;
};

// On-device text recognition with Tesseract (LSTM) at text-line level, tuned for screen text.
// Each calling thread keeps one initialised engine and reuses it; calls never share state.
namespace OCREngine {

// "tesseract-<library version>", stored with every result.
const QString &engineVersion();

// Decodes the file as its pixels are stored (no orientation correction) and recognises it.
// Throws OCRError(unreadableImage) when the file cannot be decoded, RecognitionError when the
// recogniser fails (for example an unknown language).
// lineThreads > 1 reads the image's lines on up to that many threads (the caller's among them),
// for a result sooner when the cores are otherwise idle; the result is the same as on one.
OCROutput recognize(const QString &filePath, const QStringList &languages, int lineThreads = 1);
OCROutput recognize(const QImage &image, const QStringList &languages, int lineThreads = 1);

// Recognisers loaded now, over every thread.
int loadedRecognisers();
// Ends the idle threads that read lines beside a recognising thread, and with them their
// recognisers; false (and nothing ended) while one is reading.
bool releaseIdleLineHelpers();

// Tesseract language data names for recognition language identifiers: "en", "en-US" and "eng"
// all give "eng". Throws RecognitionError for an identifier with no installed data.
QString tesseractLanguages(const QStringList &languages);

// a and b are stacked: they share part of their width and less than half of the smaller one's
// height, so they are two lines, however close (the lines of a wrapped message at 1080 pixels).
bool stacked(const OCRBlock::Box &a, const OCRBlock::Box &b);

// a reads before b: higher on the page first unless the vertical middles are within 0.015 of
// each other and the two are not stacked, in which case the one further left. Not transitive,
// so only sort with sortIntoReadingOrder.
bool readsBefore(const OCRBlock::Box &a, const OCRBlock::Box &b);
void sortIntoReadingOrder(QList<OCRBlock> &blocks);

// At most two language codes whose share of the text is above 30 %.
QStringList detectLanguages(const QString &text);

// Of the language hypotheses (code, probability) in rank order, the codes of the first two
// whose probability is strictly above 0.3.
QStringList likelyLanguages(const QList<std::pair<QString, double>> &hypotheses);

} // namespace OCREngine

} // namespace quorvane
