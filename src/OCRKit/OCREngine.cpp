#include "OCREngine.h"

#include "LineText.h"
#include "OCRError.h"
#include "ReadStop.h"
#include "ScreenTextImage.h"
#include "SerialOpenMp.h"

#include "LibraryKit/ImageSource.h"

#include <QHash>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <compact_lang_det.h>
#include <cstdio> // compact_lang_det.h uses FILE without including it

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <vector>

namespace quorvane::OCREngine {

namespace {

std::atomic<int> liveRecognisers{0};

// One recogniser per thread, kept for the life of the thread (or until released): loading the
// model is costly.
struct ThreadEngine {
  std::unique_ptr<tesseract::TessBaseAPI> api;
  QByteArray languages;

  ThreadEngine() = default;
  ThreadEngine(const ThreadEngine &) = delete;
  ThreadEngine &operator=(const ThreadEngine &) = delete;
  ~ThreadEngine() { reset(); }
  void reset() {
    const bool loaded = api != nullptr;
    api.reset();
    languages.clear();
    if (loaded)
      --liveRecognisers;
  }
  void set(std::unique_ptr<tesseract::TessBaseAPI> loaded, const QByteArray &codes) {
    reset();
    api = std::move(loaded);
    languages = codes;
    ++liveRecognisers;
  }
};

thread_local ThreadEngine threadEngine;

// Tesseract's OpenMP teams busy-wait for work on other cores; each recognition must stay on its
// one core, so parallel regions are switched off. The setting belongs to the calling thread (a
// new thread starts from the default), so every recognising thread makes it once. Looked up at
// run time: a build without OpenMP has none.
void keepOpenMpOnOneThread() {
  using SetLevels = void (*)(int);
  static const auto set =
      reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
  thread_local bool done = false;
  if (set && !done)
    set(0);
  done = true;
  SerialOpenMp::runInlineOnThisThread();
}

tesseract::TessBaseAPI &engineFor(const QByteArray &languages) {
  keepOpenMpOnOneThread();
  ThreadEngine &engine = threadEngine;
  if (engine.api && engine.languages == languages)
    return *engine.api;
  engine.reset();
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  if (api->Init(nullptr, languages.constData(), tesseract::OEM_LSTM_ONLY) != 0)
    throw RecognitionError::cannotStart(QString::fromUtf8(languages));
  // Polarity is normalised beforehand, so Tesseract's per-line retry on inverted text would
  // only cost time.
  api->SetVariable("tessedit_do_invert", "0");
  api->SetVariable("debug_file", "/dev/null");
  // Lines are found beforehand (ScreenTextImage); each is read as one line of text (readLine
  // sets how).
  api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  engine.set(std::move(api), languages);
  return *engine.api;
}

// Quotes the recogniser sometimes reads at a word's end or start from nothing but the letter
// beside it (small grey text, on dark screens most), and points and colons at a line's end
// ("9:38 PM" read "9:38 PM."): their box lies within the letter's columns, where a real mark
// stands beside its letter with columns of its own.
bool ghostMark(const QString &character, bool lineEnd) {
  static const QString marks = QStringLiteral("'`\"\u2018\u2019\u201C\u201D");
  return character.size() == 1 && (marks.contains(character.front()) ||
                                   (lineEnd && QStringLiteral(".:").contains(character.front())));
}

bool ghostOf(const QRect &mark, const QRect &letter) {
  return mark.left() >= letter.left() && mark.right() <= letter.right();
}

// The text of the current line. Where its words are the recogniser's space-separated words, left
// to right (not so for scripts written without spaces or right to left), the spaces between them
// are those its ink supports.
// Where the recogniser's image lies in the prepared grey image: its origin there and how many of
// its pixels make one of the grey image's, each way.
struct Frame {
  QPoint origin;
  int scale = 1;
  QRect toGray(int left, int top, int right, int bottom) const {
    return QRect(QPoint(origin.x() + left / scale, origin.y() + top / scale),
                 QPoint(origin.x() + (right + scale - 1) / scale - 1,
                        origin.y() + (bottom + scale - 1) / scale - 1));
  }
};

QString lineText(tesseract::TessBaseAPI &api, const QImage &gray, const QRect &line,
                 const Frame &frame) {
  std::unique_ptr<char[]> all(api.GetUTF8Text());
  const QString text = all ? QString::fromUtf8(all.get()).simplified() : QString();
  QStringList tokens = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  // The characters, each with the word it belongs to (in the recogniser's order of words).
  struct Character {
    QString text;
    QRect box;
    int word = 0;
    bool startsWord = false;
  };
  std::vector<Character> symbols;
  if (it) {
    int word = -1;
    do {
      if (it->IsAtBeginningOf(tesseract::RIL_WORD))
        ++word;
      std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_SYMBOL));
      const QString character = utf8 ? QString::fromUtf8(utf8.get()) : QString();
      int left = 0, top = 0, right = 0, bottom = 0;
      if (character.trimmed().isEmpty() ||
          !it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom))
        continue;
      symbols.push_back({character, frame.toGray(left, top, right, bottom), std::max(0, word),
                         it->IsAtBeginningOf(tesseract::RIL_WORD)});
    } while (it->Next(tesseract::RIL_SYMBOL));
  }
  // Ghost marks at the ends of words: per word, whether its first or last character goes.
  QHash<int, std::pair<bool, bool>> ghosts;
  std::vector<bool> dropped(symbols.size(), false);
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    const Character &c = symbols[i];
    if (!ghostMark(c.text, i + 1 == symbols.size()))
      continue;
    const bool first = i + 1 < symbols.size() && symbols[i + 1].word == c.word &&
                       (i == 0 || symbols[i - 1].word != c.word);
    const bool last = i > 0 && symbols[i - 1].word == c.word &&
                      (i + 1 == symbols.size() || symbols[i + 1].word != c.word);
    const Character *letter = first ? &symbols[i + 1] : last ? &symbols[i - 1] : nullptr;
    if (!letter || !letter->text.front().isLetterOrNumber() || !ghostOf(c.box, letter->box))
      continue;
    dropped[i] = true;
    auto &ends = ghosts[c.word];
    (first ? ends.first : ends.second) = true;
    if (first)
      symbols[i + 1].startsWord = c.startsWord;
  }
  QList<ScreenTextImage::Word> words;
  if (it) {
    it->Begin();
    int word = 0;
    do {
      std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_WORD));
      QString text = utf8 ? QString::fromUtf8(utf8.get()).simplified() : QString();
      const auto ends = ghosts.value(word++);
      int left = 0, top = 0, right = 0, bottom = 0;
      if (text.isEmpty() || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
        continue;
      const qsizetype at = words.size();
      if (ends.second && text.size() > 1)
        text.chop(1);
      if (ends.first && text.size() > 1)
        text.remove(0, 1);
      // The line's own text loses the same marks, where its words are these words.
      if (at < tokens.size() && (ends.first || ends.second)) {
        QString &token = tokens[at];
        if (ends.second && token.size() > 1)
          token.chop(1);
        if (ends.first && token.size() > 1)
          token.remove(0, 1);
      }
      words.append({text, frame.toGray(left, top, right, bottom)});
    } while (it->Next(tesseract::RIL_WORD));
  }
  QList<ScreenTextImage::Word> characters;
  for (std::size_t i = 0; i < symbols.size(); ++i)
    if (!dropped[i])
      characters.append(
          {symbols[i].text, symbols[i].box, !characters.isEmpty() && symbols[i].startsWord});
  const QString monospaced = ScreenTextImage::monospacedText(gray, line, characters);
  if (!monospaced.isEmpty())
    return monospaced;
  const QString cleaned = tokens.join(QLatin1Char(' '));
  if (words.size() != tokens.size())
    return ghosts.isEmpty() ? text : cleaned;

  for (qsizetype i = 0; i < words.size(); ++i) {
    if (words[i].text != tokens[i] || (i > 0 && words[i].box.left() < words[i - 1].box.left()))
      return cleaned;
  }
  return ScreenTextImage::joinWords(gray, line, words);
}

// Below this mean confidence (0-100) a line's reading must also look like text to be kept.
constexpr int kDoubtfulConfidence = 75;
// Text sets its characters closely: on the screens measured, a line's width per character read was
// 0.45-0.6 of its height, 0.7 for headings and names and up to 0.97 for a short bold header
// ("Name"); what the recogniser makes of icons and drawings gives a character or two per shape,
// 1.04-1.6 of the line's height.
constexpr double kMostWidthPerCharacter = 1.0;

// A doubtful reading with far fewer characters than the line's ink could hold is not text.
bool unsupported(const QString &text, const QRect &line, int confidence) {
  if (confidence >= kDoubtfulConfidence)
    return false;
  qsizetype characters = 0;
  for (const QChar c : text)
    characters += c.isSpace() ? 0 : 1;
  return characters == 0 ||
         line.width() > kMostWidthPerCharacter * line.height() * static_cast<double>(characters);
}

} // namespace

const QString &engineVersion() {
  static const QString version =
      QStringLiteral("tesseract-") + QString::fromLatin1(tesseract::TessBaseAPI::Version());
  return version;
}

bool stacked(const OCRBlock::Box &a, const OCRBlock::Box &b) {
  const double across = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const double down = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return across > 0 && down < 0.5 * std::min(a.height, b.height);
}

bool readsBefore(const OCRBlock::Box &a, const OCRBlock::Box &b) {
  const double middleA = a.midY();
  const double middleB = b.midY();
  if (std::abs(middleA - middleB) > 0.015 || stacked(a, b))
    return middleA > middleB;
  return a.x < b.x;
}

void sortIntoReadingOrder(QList<OCRBlock> &blocks) {
  // Insertion sort: the test above is no strict weak order (lines chain within the tolerance),
  // which std::sort may not be given; this stays defined and stable for any test.
  for (qsizetype i = 1; i < blocks.size(); ++i) {
    OCRBlock moving = std::move(blocks[i]);
    qsizetype j = i;
    while (j > 0 && readsBefore(moving.box, blocks[j - 1].box)) {
      blocks[j] = std::move(blocks[j - 1]);
      --j;
    }
    blocks[j] = std::move(moving);
  }
}

QStringList detectLanguages(const QString &text) {
  const QByteArray utf8 = text.toUtf8();
  CLD2::Language languages[3] = {CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE,
                                 CLD2::UNKNOWN_LANGUAGE};
  int percents[3] = {0, 0, 0};
  int textBytes = 0;
  bool reliable = false;
  CLD2::DetectLanguageSummary(utf8.constData(), static_cast<int>(utf8.size()), true, languages,
                              percents, &textBytes, &reliable);
  QList<std::pair<QString, double>> hypotheses;
  for (int i = 0; i < 3; ++i) {
    if (languages[i] == CLD2::UNKNOWN_LANGUAGE || languages[i] == CLD2::TG_UNKNOWN_LANGUAGE)
      continue;
    hypotheses.append({QString::fromLatin1(CLD2::LanguageCode(languages[i])), percents[i] / 100.0});
  }
  return likelyLanguages(hypotheses);
}

QStringList likelyLanguages(const QList<std::pair<QString, double>> &hypotheses) {
  QStringList result;
  for (qsizetype i = 0; i < hypotheses.size() && i < 2; ++i) {
    if (hypotheses[i].second > 0.3)
      result.append(hypotheses[i].first);
  }
  return result;
}

namespace {
OCROutput recognizeImage(const QImage &image, const QStringList &languages,
                         const ScreenTextImage::Options &options, int lineThreads);
} // namespace

OCROutput recognize(const QString &filePath, const QStringList &languages, int lineThreads) {
  // The import's decoder, so every image the library takes (HEIC and AVIF through libheif
  // included) is read, at full size, under the same allocation limit: a long scrolling capture
  // is read, a lying header refused.
  const std::optional<QImage> image = ImageSource::decodeScaled(filePath, 0, false);
  if (!image || image->isNull())
    throw OCRError(OCRError::Case::unreadableImage);
  // Pictures are told from text by their grain, which lossy compression gives text too.
  static const QList<QByteArray> lossless{"png", "bmp", "gif", "tif", "tiff", "ppm", "pgm", "pbm"};
  ScreenTextImage::Options options;
  options.findPictures = lossless.contains(QImageReader::imageFormat(filePath));
  return recognizeImage(*image, languages, options, lineThreads);
}

OCROutput recognize(const QImage &image, const QStringList &languages, int lineThreads) {
  return recognizeImage(image, languages, {}, lineThreads);
}

int loadedRecognisers() {
  return liveRecognisers.load();
}

namespace {

// The threads that read lines beside a recognising thread. Each keeps its recogniser while it
// lives; an idle thread ends after a while and frees it.
QThreadPool &lineHelpers() {
  static QThreadPool pool;
  static const bool configured = [] {
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    pool.setExpiryTimeout(30000);
    return true;
  }();
  Q_UNUSED(configured);
  return pool;
}

} // namespace

bool releaseIdleLineHelpers() {
  // Joins the pool's threads when none is busy; their recognisers go with them.
  return lineHelpers().waitForDone(0);
}

namespace {

// Lines at least this many pixels high (text of about 17 pixels and more) are read as they are
// cut, with this margin at their ends.
constexpr int kLeastRawLineHeight = 18;
constexpr int kRawLineMargin = 3;

// What the recogniser made of one line.
struct Reading {
  QString text;
  int confidence = 0; // 0-100
};

// Reads the band around `line` (the padded box) on the recogniser, its pixels enlarged `scale`
// times each way.
Reading readBand(tesseract::TessBaseAPI &api, const QImage &gray, const QRect &line,
                 const QRect &padded, bool raw, int scale,
                 Qt::TransformationMode enlarging = Qt::SmoothTransformation, int spread = 0) {
  // Where the band reaches past the image's edge (a heading cut by a capture's edge), it is
  // page: the recogniser read the last letters against the edge as marks of their own.
  QImage band(padded.size(), QImage::Format_Grayscale8);
  band.fill(255);
  const QRect inside = padded.intersected(gray.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    std::copy_n(gray.constScanLine(y) + inside.left(), inside.width(),
                band.scanLine(y - padded.top()) + (inside.left() - padded.left()));
  ScreenTextImage::blankRims(band, line.translated(-padded.topLeft()));
  if (spread > 0)
    band = ScreenTextImage::spreadMarks(band, line.translated(-padded.topLeft()), spread);
  if (scale > 1)
    band = band.scaled(band.size() * scale, Qt::IgnoreAspectRatio, enlarging);
  api.SetImage(band.constBits(), band.width(), band.height(), 1,
               static_cast<int>(band.bytesPerLine()));
  api.SetSourceResolution(96 * scale);
  api.SetPageSegMode(raw ? tesseract::PSM_RAW_LINE : tesseract::PSM_SINGLE_LINE);
  if (api.Recognize(nullptr) != 0) {
    api.Clear();
    throw RecognitionError::failed();
  }
  return {lineText(api, gray, line, Frame{padded.topLeft(), scale}), api.MeanTextConf()};
}

int characterCount(const QString &text) {
  int characters = 0;
  for (const QChar c : text)
    characters += c.isSpace() ? 0 : 1;
  return characters;
}

// A reading of a few characters: the recogniser has little of the line to go by.
bool shortReading(const QString &text) {
  const int characters = characterCount(text);
  return characters > 0 && characters <= 3;
}

// A reading that still looks as if a figure lost its separators after the readings above: smooth
// enlarging runs a comma or point into the flag of a "1" beside it ("4,125" and "26.1%" read
// "4125" and "261%" at any such size), where pixels repeated keep the gap between them. That
// reading stands where it holds the separators.
void keepSeparators(tesseract::TessBaseAPI &api, const QImage &gray, const QRect &line,
                    const QRect &padded, Reading &reading) {
  if (!ScreenTextImage::separatorLost(reading.text))
    return;
  const Reading sharp = readBand(api, gray, line, padded, false, 2, Qt::FastTransformation);
  if (!sharp.text.isEmpty() && !ScreenTextImage::separatorLost(sharp.text) &&
      ScreenTextImage::lowMarkCharacters(sharp.text) >
          ScreenTextImage::lowMarkCharacters(reading.text))
    reading = sharp;
}

// Where the ink still shows more separators than a figure's reading holds: a mark set tight
// against the glyph beside it (a point before the flag of a "1") was read into it at every size
// and filter tried. Read with the marks spread apart, the reading adding only such marks stands.
void spreadSeparators(tesseract::TessBaseAPI &api, const QImage &gray, const QRect &line,
                      const QRect &padded, bool raw, int scale, Reading &reading) {
  if (!ScreenTextImage::figureMarksMissing(gray, line, reading.text))
    return;
  const Reading spread = readBand(api, gray, line, padded, raw, scale, Qt::SmoothTransformation,
                                  std::max(2, line.height() / 8));
  if (ScreenTextImage::onlyMarksAdded(reading.text, spread.text))
    reading = spread;
}

// How much a short small line is enlarged to be read again: to 24 pixels high at least.
int shortLineScale(const QRect &line) {
  return std::max(2, (23 + line.height()) / std::max(1, line.height()));
}

// The block of one line, or none when the line holds no text.
std::optional<OCRBlock> readLine(tesseract::TessBaseAPI &api, const QImage &gray,
                                 const QRect &line) {
  // A margin of background around the line, as Tesseract's line model was trained with. The
  // recogniser's cost grows with the line's width once scaled to the network's height, so
  // this tight band costs about a third more than the box Tesseract would cut itself; looser
  // bands, horizontal squeezing or a cheap first reading checked by confidence all lost
  // characters of small screen text.
  const int dy = std::max(2, static_cast<int>(std::lround(line.height() * 0.25)));
  // A line this tall is read as the band stands, without Tesseract's own search for the line
  // in it, which costs time and, at this size, reads less: the underscores and spaces of code
  // set at twice the pixels were lost there. Its ends get a few pixels of margin only, as
  // Tesseract gives its own line boxes: a wider blank end was read as a stray quote or bar.
  // Smaller text keeps Tesseract's line box, which read its spaces better.
  const bool raw = line.height() >= kLeastRawLineHeight;
  const int dx =
      raw ? kRawLineMargin : std::max(2, static_cast<int>(std::lround(line.height() * 0.5)));
  const QRect padded = line.adjusted(-dx, -dy, dx, dy);
  Reading reading = readBand(api, gray, line, padded, raw, 1);
  // Tesseract pads the line it finds by a few pixels of its own before scaling it to the
  // network's height, so small text reaches the network smaller still: points, commas and minus
  // signs of small figures were lost ("5,128" read "5128", "-6.5%" read "6.5%"). Where the ink
  // shows more such marks than the reading holds, or the reading looks as if a figure lost its
  // separators, the band is read again at twice its size. (Reading every small line so costs
  // about a fifth more.)
  if (!raw && ScreenTextImage::marksMissing(gray, line, reading.text)) {
    Reading larger = readBand(api, gray, line, padded, raw, 2);
    if (!larger.text.isEmpty())
      reading = larger;
    keepSeparators(api, gray, line, padded, reading);
    if (ScreenTextImage::separatorLost(reading.text)) // not wide lines of words: a third reading
      spreadSeparators(api, gray, line, padded, raw, 2, reading);
  } else if (const int glyphs =
                 !raw && shortReading(reading.text) ? ScreenTextImage::tallPieces(gray, line) : 0;
             !raw && shortReading(reading.text) &&
             ((reading.confidence < kDoubtfulConfidence &&
               !unsupported(reading.text, line, reading.confidence)) ||
              glyphs > characterCount(reading.text))) {
    // A doubtful reading of a short small line ("11" read "nN", "0" read "oO"), or one with
    // fewer characters than the line has separate glyphs (a code editor's line number "78" and
    // a spreadsheet's "4,411" were lost so): with a glyph or two the recogniser has no context
    // to go by, and twice the size gives it their shapes. The more confident reading stands, or
    // the one that gives more of the separate glyphs the first reading lost.
    const auto better = [&](const Reading &larger) {
      const int had = characterCount(reading.text);
      const int has = characterCount(larger.text);
      return !larger.text.isEmpty() && (larger.confidence > reading.confidence ||
                                        (glyphs > had && has > had && has <= glyphs));
    };
    if (Reading larger = readBand(api, gray, line, padded, raw, 2); better(larger))
      reading = larger;
    // The smallest lines still doubtful or short of their glyphs are read larger again: the
    // "11" of a 9-pixel row number stayed "1" at twice its size.
    if (const int scale = shortLineScale(line);
        scale > 2 &&
        (reading.confidence < kDoubtfulConfidence || glyphs > characterCount(reading.text))) {
      if (Reading larger = readBand(api, gray, line, padded, raw, scale); better(larger))
        reading = larger;
    }
  } else if (!raw && ScreenTextImage::figureStartMisread(reading.text)) {
    if (Reading larger = readBand(api, gray, line, padded, raw, 2);
        ScreenTextImage::onlyFiguresFor(reading.text, larger.text))
      reading = larger;
  } else if (raw && ScreenTextImage::separatorLost(reading.text)) {
    // A tall line read as one band of pixels lost a figure's point ("34.1%" read "341%"):
    // Tesseract's own line box holds the glyphs closer, and read it.
    Reading found = readBand(api, gray, line, padded, false, 1);
    if (!found.text.isEmpty() && !ScreenTextImage::separatorLost(found.text) &&
        ScreenTextImage::lowMarkCharacters(found.text) >
            ScreenTextImage::lowMarkCharacters(reading.text))
      reading = found;
    keepSeparators(api, gray, line, padded, reading);
  }
  if (raw)
    spreadSeparators(api, gray, line, padded, raw, 1, reading);
  const QString &text = reading.text;
  if (text.isEmpty() || unsupported(text, line, reading.confidence))
    return std::nullopt;
  const double width = gray.width();
  const double height = gray.height();
  OCRBlock block;
  block.text = text;
  block.box.x = line.x() / width;
  block.box.y = 1.0 - (line.y() + line.height()) / height;
  block.box.width = line.width() / width;
  block.box.height = line.height() / height;
  block.confidence = std::clamp(reading.confidence / 100.0, 0.0, 1.0);
  return block;
}

// One line to read, on the image (the source's grey or a halved copy) it was found on.
struct LineJob {
  const QImage *gray;
  QRect line;
};

// The recogniser's work on a line grows with its width once scaled to the network's height.
std::vector<qsizetype> costliestFirst(const QList<LineJob> &jobs) {
  std::vector<qsizetype> order(static_cast<std::size_t>(jobs.size()));
  std::iota(order.begin(), order.end(), qsizetype(0));
  const auto cost = [&jobs](qsizetype i) {
    const QRect &line = jobs[i].line;
    return static_cast<double>(line.width() + line.height()) / std::max(1, line.height());
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](qsizetype a, qsizetype b) { return cost(a) > cost(b); });
  return order;
}

// The lines of one image, shared by the threads that read them: each takes the next line not
// yet taken, so the threads stay busy however the lines' widths differ. The costliest are taken
// first, so that the last lines read, while the other threads may already wait, are short ones.
struct LineWork {
  const QByteArray &languages;
  const QList<LineJob> &jobs;
  const std::atomic<bool> *stop; // the asking thread's (ReadStop)
  std::vector<qsizetype> order;  // line indices, costliest first
  std::vector<std::optional<OCRBlock>> blocks;
  std::atomic<qsizetype> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;

  // Reads lines on the calling thread's recogniser until none is left (or one failed).
  void read() {
    try {
      tesseract::TessBaseAPI &api = engineFor(languages);
      for (qsizetype taken = next++; taken < jobs.size(); taken = next++) {
        if (ReadStop::requested(stop))
          throw ReadStopped();
        const qsizetype i = order[static_cast<std::size_t>(taken)];
        blocks[static_cast<std::size_t>(i)] = readLine(api, *jobs[i].gray, jobs[i].line);
      }
      api.Clear();
    } catch (...) {
      next = jobs.size();
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure)
        failure = std::current_exception();
    }
  }
};

OCROutput recognizeImage(const QImage &image, const QStringList &languages,
                         const ScreenTextImage::Options &options, int lineThreads) {
  const QByteArray languageCodes = tesseractLanguages(languages).toLatin1();
  // Starts the caller's recogniser first, so an unknown language fails before any line work.
  engineFor(languageCodes);

  OCROutput output;
  output.engineVersion = engineVersion();
  const ScreenTextImage::Prepared prepared = ScreenTextImage::prepare(image, options);
  QList<OCRBlock> blocks;
  QList<LineJob> jobs;
  for (const QRect &line : prepared.lines)
    jobs.append({&prepared.gray, line});
  for (const ScreenTextImage::Prepared::Reduced &level : prepared.reduced)
    for (const QRect &line : level.lines)
      jobs.append({&level.gray, line});
  if (!jobs.isEmpty()) {
    LineWork work{languageCodes, jobs, ReadStop::current(), {}, {}, {}, {}, {}};
    work.order = costliestFirst(jobs);
    work.blocks.resize(static_cast<std::size_t>(jobs.size()));
    // A helper is worth its start only with a few lines of its own to read.
    const qsizetype helpers = std::min<qsizetype>(std::max(0, lineThreads - 1), jobs.size() / 4);
    QList<QFuture<void>> running;
    for (qsizetype i = 0; i < helpers; ++i)
      running.append(QtConcurrent::run(&lineHelpers(), [&work] { work.read(); }));
    work.read();
    for (QFuture<void> &helper : running)
      helper.waitForFinished();
    if (work.failure)
      std::rethrow_exception(work.failure);
    // In the order the lines were found, whichever thread read them: the same result as one
    // thread gives.
    for (std::optional<OCRBlock> &block : work.blocks)
      if (block)
        blocks.append(std::move(*block));
  }

  sortIntoReadingOrder(blocks);
  QStringList texts;
  double sum = 0;
  for (const OCRBlock &block : blocks) {
    texts.append(block.text);
    sum += block.confidence;
  }
  output.rawText = texts.join(QLatin1Char('\n'));
  output.meanConfidence = blocks.isEmpty() ? 0.0 : sum / static_cast<double>(blocks.size());
  output.blocks = std::move(blocks);
  output.detectedLanguages = detectLanguages(output.rawText);
  return output;
}

} // namespace

} // namespace quorvane::OCREngine
