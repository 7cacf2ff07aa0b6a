#include "OCREngine.h"

#include "LineReader.h"
#include "OCRError.h"
#include "ReadStop.h"
#include "ScreenTextImage.h"
#include "SerialOpenMp.h"

#include "LibraryKit/ImageSource.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <tesseract/baseapi.h>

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
  // Lines are found beforehand (ScreenTextImage); each is read as one line of text (LineReader
  // sets how).
  api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  engine.set(std::move(api), languages);
  return *engine.api;
}

const QHash<QString, QString> &languageTable() {
  static const QHash<QString, QString> table{
      {QStringLiteral("en"), QStringLiteral("eng")},
      {QStringLiteral("de"), QStringLiteral("deu")},
      {QStringLiteral("fr"), QStringLiteral("fra")},
      {QStringLiteral("es"), QStringLiteral("spa")},
      {QStringLiteral("it"), QStringLiteral("ita")},
      {QStringLiteral("pt"), QStringLiteral("por")},
      {QStringLiteral("nl"), QStringLiteral("nld")},
      {QStringLiteral("sv"), QStringLiteral("swe")},
      {QStringLiteral("da"), QStringLiteral("dan")},
      {QStringLiteral("nb"), QStringLiteral("nor")},
      {QStringLiteral("no"), QStringLiteral("nor")},
      {QStringLiteral("fi"), QStringLiteral("fin")},
      {QStringLiteral("pl"), QStringLiteral("pol")},
      {QStringLiteral("cs"), QStringLiteral("ces")},
      {QStringLiteral("tr"), QStringLiteral("tur")},
      {QStringLiteral("ru"), QStringLiteral("rus")},
      {QStringLiteral("uk"), QStringLiteral("ukr")},
      {QStringLiteral("ja"), QStringLiteral("jpn")},
      {QStringLiteral("ko"), QStringLiteral("kor")},
      {QStringLiteral("zh-hans"), QStringLiteral("chi_sim")},
      {QStringLiteral("zh-cn"), QStringLiteral("chi_sim")},
      {QStringLiteral("zh-hant"), QStringLiteral("chi_tra")},
      {QStringLiteral("zh-tw"), QStringLiteral("chi_tra")},
  };
  return table;
}

QString tessdataFolder() {
  const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
  if (!prefix.isEmpty())
    return QString::fromLocal8Bit(prefix);
  return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

} // namespace

const QString &engineVersion() {
  static const QString version =
      QStringLiteral("tesseract-") + QString::fromLatin1(tesseract::TessBaseAPI::Version());
  return version;
}

QString tesseractLanguages(const QStringList &languages) {
  if (languages.isEmpty())
    return QStringLiteral("eng");
  QStringList codes;
  for (const QString &identifier : languages) {
    const QString lower =
        identifier.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    QString code = languageTable().value(lower);
    if (code.isEmpty())
      code = languageTable().value(lower.section(QLatin1Char('-'), 0, 0));
    // Tesseract's own names ("eng", "chi_sim") pass as they are; nothing that could name a
    // path outside the data folder does.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (code.isEmpty() && plainName.match(identifier).hasMatch() &&
        QFileInfo::exists(tessdataFolder() + QLatin1Char('/') + identifier +
                          QStringLiteral(".traineddata")))
      code = identifier;
    if (code.isEmpty() || !QFileInfo::exists(tessdataFolder() + QLatin1Char('/') + code +
                                             QStringLiteral(".traineddata")))
      throw RecognitionError::unsupportedLanguage(identifier);
    if (!codes.contains(code))
      codes.append(code);
  }
  return codes.join(QLatin1Char('+'));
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
        blocks[static_cast<std::size_t>(i)] = LineReader::read(api, *jobs[i].gray, jobs[i].line);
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
