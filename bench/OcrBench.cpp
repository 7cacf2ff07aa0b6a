// Recognises rendered screenshots (UI pages light and dark at three screen sizes, chats with
// wrapped messages in bubbles, highlighted code in a dark editor) with OCREngine and with the
// plain tesseract command on the same files, on one core, and prints CPU seconds per image, the
// character error rate against the rendered text, and per kind of screen the word recall, the
// lines of one message read the wrong way round and our CPU time as a share of the command's.
#include "OCRKit/OCREngine.h"
#include "OCRKit/ScreenTextImage.h"

#include "OcrColourBanners.h"
#include "OcrScreens.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace quorvane;
using namespace quorvane::ocrbench;

namespace {

QString normalised(QString text) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  return text.replace(space, QStringLiteral(" ")).trimmed();
}

int editDistance(const QString &a, const QString &b) {
  std::vector<int> previous(static_cast<std::size_t>(b.size()) + 1), current(previous.size());
  for (std::size_t j = 0; j < previous.size(); ++j)
    previous[j] = static_cast<int>(j);
  for (qsizetype i = 1; i <= a.size(); ++i) {
    current[0] = static_cast<int>(i);
    for (qsizetype j = 1; j <= b.size(); ++j) {
      const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    std::swap(previous, current);
  }
  return previous[static_cast<std::size_t>(b.size())];
}

// Errors against the truth, independent of reading order: each recognised piece (line or word)
// is given to the truth line it sits on (vertical middle inside the line's band, largest
// horizontal overlap); each truth line is compared with its pieces read left to right, and
// pieces that sit on no truth line count as inserted characters. Reading order is checked apart:
// two lines of one wrapped message whose first pieces come out the wrong way round are a swap.
// Word recall: the share of the truth's words (split at white space) found among the recognised
// words, each recognised word used once.
struct Score {
  long errors = 0;
  long characters = 0;
  long swaps = 0;
  long words = 0;
  long wordsFound = 0;
  long wordsRead = 0; // of which those not on the screen are junk
  long junk() const { return wordsRead - wordsFound; }
};

QStringList wordsOf(const QString &text) {
  return normalised(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

Score score(const QList<OCRBlock> &truth, const QList<int> &groups, const QList<OCRBlock> &pieces) {
  QList<QList<OCRBlock>> assigned(truth.size());
  QList<qsizetype> firstPiece(truth.size(), -1);
  long inserted = 0;
  QHash<QString, int> found;
  Score result;
  for (qsizetype p = 0; p < pieces.size(); ++p) {
    const OCRBlock &piece = pieces[p];
    for (const QString &word : wordsOf(piece.text)) {
      ++found[word];
      ++result.wordsRead;
    }
    const double middle = piece.box.midY();
    qsizetype best = -1;
    double bestOverlap = 0;
    for (qsizetype i = 0; i < truth.size(); ++i) {
      const OCRBlock::Box &t = truth[i].box;
      const double slack = t.height * 0.35;
      if (middle < t.y - slack || middle > t.y + t.height + slack)
        continue;
      const double overlap =
          std::min(t.x + t.width, piece.box.x + piece.box.width) - std::max(t.x, piece.box.x);
      if (overlap > bestOverlap) {
        bestOverlap = overlap;
        best = i;
      }
    }
    if (best < 0) {
      inserted += normalised(piece.text).size();
    } else {
      assigned[best].append(piece);
      if (firstPiece[best] < 0)
        firstPiece[best] = p;
    }
  }
  result.errors = inserted;
  for (qsizetype i = 0; i < truth.size(); ++i) {
    QList<OCRBlock> &mine = assigned[i];
    std::stable_sort(mine.begin(), mine.end(),
                     [](const OCRBlock &a, const OCRBlock &b) { return a.box.x < b.box.x; });
    QStringList texts;
    for (const OCRBlock &piece : mine)
      texts.append(piece.text);
    const QString expected = normalised(truth[i].text);
    result.errors += editDistance(expected, normalised(texts.join(QLatin1Char(' '))));
    result.characters += expected.size();
    for (const QString &word : wordsOf(expected)) {
      ++result.words;
      auto hit = found.find(word);
      if (hit != found.end() && hit.value() > 0) {
        --hit.value();
        ++result.wordsFound;
      }
    }
    if (i > 0 && groups[i] > 0 && groups[i] == groups[i - 1] && firstPiece[i] >= 0 &&
        firstPiece[i - 1] >= 0 && firstPiece[i] < firstPiece[i - 1])
      ++result.swaps;
  }
  return result;
}

QString readingText(QList<OCRBlock> blocks) {
  OCREngine::sortIntoReadingOrder(blocks);
  QStringList texts;
  for (const OCRBlock &block : blocks)
    texts.append(block.text);
  return texts.join(QLatin1Char('\n'));
}

QList<OCRBlock> truthBlocks(const Screenshot &shot) {
  QList<OCRBlock> blocks;
  const double w = shot.image.width(), h = shot.image.height();
  for (const TruthLine &line : shot.truth)
    blocks.append({line.text,
                   {line.rect.x() / w, 1.0 - line.rect.bottom() / h, line.rect.width() / w,
                    line.rect.height() / h},
                   1.0});
  return blocks;
}

// The command's text from its TSV output: its words line by line, as its text output gives them.
QString cliText(const QByteArray &tsv) {
  QStringList lines;
  QString key;
  for (const QByteArray &row : tsv.split('\n')) {
    const QList<QByteArray> fields = row.split('\t');
    if (fields.size() < 12 || fields[0] != "5")
      continue;
    const QString word = QString::fromUtf8(fields[11]).trimmed();
    if (word.isEmpty())
      continue;
    const QString line = QString::fromLatin1(fields[2] + '/' + fields[3] + '/' + fields[4]);
    if (line != key || lines.isEmpty())
      lines.append(word);
    else
      lines.last() += QLatin1Char(' ') + word;
    key = line;
  }
  return lines.join(QLatin1Char('\n'));
}

// Words with their boxes from the command's TSV output (level 5).
QList<OCRBlock> cliWords(const QByteArray &tsv, QSize size) {
  QList<OCRBlock> words;
  for (const QByteArray &row : tsv.split('\n')) {
    const QList<QByteArray> fields = row.split('\t');
    if (fields.size() < 12 || fields[0] != "5")
      continue;
    const QString word = QString::fromUtf8(fields[11]).trimmed();
    if (word.isEmpty())
      continue;
    const QRect r(fields[6].toInt(), fields[7].toInt(), fields[8].toInt(), fields[9].toInt());
    words.append({word,
                  {double(r.x()) / size.width(), 1.0 - double(r.y() + r.height()) / size.height(),
                   double(r.width()) / size.width(), double(r.height()) / size.height()},
                  1.0});
  }
  return words;
}

// CPU seconds of this process and of its finished children: the machine may be shared, and the
// figure that matters is the work on one core, not the wall time.
double processSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

double childSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

double median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
  std::vector<double> seconds;
  Score total;
  void add(double time, const Score &score) {
    seconds.push_back(time);
    total.errors += score.errors;
    total.characters += score.characters;
    total.swaps += score.swaps;
    total.words += score.words;
    total.wordsFound += score.wordsFound;
    total.wordsRead += score.wordsRead;
  }
  double cer() const { return total.characters ? 100.0 * total.errors / total.characters : 0; }
  double recall() const { return total.words ? 100.0 * total.wordsFound / total.words : 0; }
};

// Figures of large-text pages: how many were drawn and how many each recogniser's text holds.
struct FigureTally {
  long figures = 0, ours = 0, cli = 0;
};

double rate(long part, long whole) {
  return whole ? 100.0 * part / whole : 0;
}

// The text read on one truth line: the blocks whose middle lies in its band and which share
// some of its width, left to right.
QString textOnLine(const TruthLine &line, const QImage &image, const QList<OCRBlock> &blocks) {
  QList<std::pair<double, QString>> pieces;
  for (const OCRBlock &block : blocks) {
    const QRectF box(block.box.x * image.width(),
                     (1 - block.box.y - block.box.height) * image.height(),
                     block.box.width * image.width(), block.box.height * image.height());
    const double slack = line.rect.height() * 0.35;
    if (box.center().y() < line.rect.top() - slack ||
        box.center().y() > line.rect.bottom() + slack || box.right() < line.rect.left() ||
        box.left() > line.rect.right())
      continue;
    pieces.append({box.left(), block.text});
  }
  std::sort(pieces.begin(), pieces.end(),
            [](const auto &a, const auto &b) { return a.first < b.first; });
  QStringList texts;
  for (const auto &piece : pieces)
    texts.append(piece.second);
  return texts.join(QLatin1Char(' '));
}

// Where the figures of a truth line were lost: inside a picture left unread, on no line found,
// on lines whose boxes leave part of its ink out, or in the reading of a line found whole.
QString whereLost(const TruthLine &line, const ScreenTextImage::Prepared &prepared) {
  const QRectF ink = line.rect;
  for (const QRect &picture : prepared.pictures)
    if (QRectF(picture).intersected(ink).width() * QRectF(picture).intersected(ink).height() >
        0.5 * ink.width() * ink.height())
      return QStringLiteral("picture");
  QRectF covered;
  QList<QRect> lines = prepared.lines;
  for (const ScreenTextImage::Prepared::Reduced &level : prepared.reduced)
    for (const QRect &line : level.lines)
      lines.append(QRect(line.topLeft() * level.factor, line.size() * level.factor));
  for (const QRect &box : lines) {
    const QRectF found(box);
    const double middle = found.center().y();
    if (middle < ink.top() || middle > ink.bottom() || !found.intersects(ink))
      continue;
    covered = covered.isNull() ? found : covered.united(found);
  }
  if (covered.isNull())
    return QStringLiteral("no line");
  if (covered.left() > ink.left() + 2 || covered.right() < ink.right() - 2 ||
      covered.top() > ink.top() + ink.height() * 0.2 ||
      covered.bottom() < ink.bottom() - ink.height() * 0.2)
    return QStringLiteral("line cut");
  return QStringLiteral("reading");
}

// Where a word of a truth line not read on it went: into a longer token of the line's reading
// (joined to a rule, a mark or the next cell), or misread; lines lost whole or cut say so first.
QString whereWordLost(const QString &word, const QString &read, const QString &lineLoss) {
  if (lineLoss != QStringLiteral("reading"))
    return lineLoss;
  for (const QString &token : read.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    if (token != word && token.contains(word))
      return QStringLiteral("joined");
  return QStringLiteral("misread");
}

// Same conditions for both recognisers: one CPU, OpenMP limited to one thread. The OpenMP
// runtime reads its limit when it loads, so the program starts itself again with it set.
void pinToOneCore(char **argv) {
  if (qEnvironmentVariable("OMP_THREAD_LIMIT") != QStringLiteral("1")) {
    setenv("OMP_THREAD_LIMIT", "1", 1);
    execv("/proc/self/exe", argv);
  }
  cpu_set_t current;
  CPU_ZERO(&current);
  if (sched_getaffinity(0, sizeof(current), &current) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &current)) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof(one), &one);
        break;
      }
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  pinToOneCore(argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const bool verbose = app.arguments().contains(QStringLiteral("-v"));
  const bool skipCli = app.arguments().contains(QStringLiteral("--no-cli"));
  // --only <text>: just the images whose name contains the text.
  const qsizetype onlyAt = app.arguments().indexOf(QStringLiteral("--only"));
  const QString only = onlyAt >= 0 ? app.arguments().value(onlyAt + 1) : QString();
  // --save <folder>: keep the rendered images there, to look at or to give to other tools.
  const qsizetype saveAt = app.arguments().indexOf(QStringLiteral("--save"));
  const QString saveTo = saveAt >= 0 ? app.arguments().value(saveAt + 1) : QString();
  // --lines <folder>: keep there each image as the line finder prepared it, with the boxes of
  // its lines (green; blue for lines of larger text, found on a halved copy) and pictures (red),
  // to see where text is lost.
  const qsizetype linesAt = app.arguments().indexOf(QStringLiteral("--lines"));
  const QString linesTo = linesAt >= 0 ? app.arguments().value(linesAt + 1) : QString();
  QTemporaryDir folder;
  const QStringList missingFonts = test::pages::missingFamilies();
  if (!missingFonts.isEmpty()) {
    std::fprintf(stderr, "fonts not installed (run scripts/install-deps): %s\n",
                 qPrintable(missingFonts.join(QStringLiteral(", "))));
    return 1;
  }

  struct Size {
    QSize physical;
    double dpr;
  };
  const QList<Size> sizes{{{1920, 1080}, 1.0}, {{2880, 1800}, 2.0}, {{1440, 900}, 1.0}};
  QList<Screenshot> shots;
  for (const Size &size : sizes)
    for (bool dark : {false, true})
      for (quint32 seed : {11u, 29u})
        shots.append(render(size.physical, size.dpr, dark, seed + (dark ? 100 : 0)));
  // Chats with wrapped messages in bubbles, and highlighted code in a dark editor.
  for (bool dark : {false, true})
    for (quint32 seed : {7u, 19u})
      shots.append(renderChat({1920, 1080}, 1.0, dark, seed, seed == 19u));
  shots.append(renderChat({2880, 1800}, 2.0, true, 31u));
  for (int pixels : {13, 14, 15})
    shots.append(renderCode({1920, 1080}, 1.0, pixels, 40u + pixels));
  shots.append(renderCode({2880, 1800}, 2.0, 13, 61u));
  // A 1920x1080 page with a 900x600 photograph on its right, beside the same page without it.
  for (bool dark : {false, true}) {
    const Screenshot page = render({1920, 1080}, 1.0, dark, 71u + (dark ? 100 : 0));
    const QRect area(960, 300, 900, 600);
    shots.append(withPicture(page, area, true));
    shots.append(withPicture(page, area, false));
  }
  // The capture benchmark's dense pages.
  for (bool dark : {false, true})
    for (quint32 seed : {3u, 5u})
      shots.append(renderDense(dark, seed + (dark ? 100 : 0)));
  for (test::Pictures pictures :
       {test::Pictures::photographs, test::Pictures::avatars, test::Pictures::illustrations})
    for (bool dark : {false, true})
      for (quint32 seed : {3u, 8u})
        shots.append(renderPictures(pictures, dark, seed));
  shots += largeTextScreens();
  shots += heldOutLargeTextScreens();
  shots += colourBannerScreens();
  shots += heldOutColourBannerScreens();
  shots.removeIf([&](const Screenshot &shot) { return !shot.name.contains(only); });

  // Warm the engine once, as a long-running worker thread would be.
  OCREngine::recognize(QImage(64, 64, QImage::Format_RGB32), {});

  std::map<QString, Figures> ours, cli, oursByKind, cliByKind;
  std::map<QString, FigureTally> figureTallies;
  std::map<QString, int> losses;
  // Words of the large-text pages not read on their line, by kind and where they went.
  std::map<QString, std::map<QString, int>> wordLosses;
  for (Screenshot &shot : shots) {
    const QString path = folder.filePath(shot.name + QStringLiteral(".png"));
    shot.image.save(path);
    if (!saveTo.isEmpty())
      shot.image.save(QDir(saveTo).filePath(shot.name + QStringLiteral(".png")));
    const QList<OCRBlock> truth = truthBlocks(shot);
    QList<int> groups;
    for (const TruthLine &line : shot.truth)
      groups.append(line.group);
    const QStringList keys{shot.group,
                           shot.dark ? QStringLiteral("all dark") : QStringLiteral("all light")};

    if (!linesTo.isEmpty()) {
      const ScreenTextImage::Prepared prepared = ScreenTextImage::prepare(shot.image);
      QImage marked = prepared.gray.convertToFormat(QImage::Format_RGB32);
      QPainter painter(&marked);
      painter.setPen(QColor(0, 200, 0));
      for (const QRect &line : prepared.lines)
        painter.drawRect(line);
      painter.setPen(QColor(0, 120, 255));
      for (const ScreenTextImage::Prepared::Reduced &level : prepared.reduced)
        for (const QRect &line : level.lines)
          painter.drawRect(QRect(line.topLeft() * level.factor, line.size() * level.factor));
      painter.setPen(QColor(230, 0, 0));
      for (const QRect &picture : prepared.pictures)
        painter.drawRect(picture);
      painter.end();
      marked.save(QDir(linesTo).filePath(shot.name + QStringLiteral(".png")));
      // Each halved copy as prepared, with the lines read on it.
      for (const ScreenTextImage::Prepared::Reduced &level : prepared.reduced) {
        QImage copy = level.gray.convertToFormat(QImage::Format_RGB32);
        QPainter onCopy(&copy);
        onCopy.setPen(QColor(0, 120, 255));
        for (const QRect &line : level.lines)
          onCopy.drawRect(line);
        onCopy.end();
        copy.save(
            QDir(linesTo).filePath(QStringLiteral("%1-x%2.png").arg(shot.name).arg(level.factor)));
      }
    }
    const double start = processSeconds();
    const OCROutput output = OCREngine::recognize(path, {});
    const double seconds = processSeconds() - start;
    const Score ourScore = score(truth, groups, output.blocks);
    // The light and dark groups keep the plain UI screens only, as before chats and code.
    if (shot.kind.endsWith(QStringLiteral("UI")))
      for (const QString &key : keys)
        ours[key].add(seconds, ourScore);
    else
      ours[shot.group].add(seconds, ourScore);
    oursByKind[shot.kind].add(seconds, ourScore);
    QStringList figures;
    for (const TruthLine &line : shot.truth)
      figures += line.figures;
    const int oursExact = test::figuresFound(figures, output.rawText);
    const bool heldOut = shot.kind.startsWith(QStringLiteral("new "));
    const QString allFigures = heldOut ? QStringLiteral("new all") : QStringLiteral("all");
    if (shot.name.startsWith(QStringLiteral("large-")) ||
        shot.name.startsWith(QStringLiteral("new-large-"))) {
      const ScreenTextImage::Prepared prepared = ScreenTextImage::prepare(shot.image);
      for (const TruthLine &line : shot.truth) {
        const QString read = textOnLine(line, shot.image, output.blocks);
        QHash<QString, int> readWords;
        for (const QString &word : wordsOf(read))
          ++readWords[word];
        QString lineLoss;
        for (const QString &word : wordsOf(line.text)) {
          if (readWords.value(word) > 0) {
            --readWords[word];
            continue;
          }
          if (lineLoss.isEmpty())
            lineLoss = whereLost(line, prepared);
          const QString where = whereWordLost(word, read, lineLoss);
          ++wordLosses[shot.kind][where];
          if (verbose)
            std::printf("word lost (%s) %s: \"%s\" of \"%s\" read \"%s\" (%.0f px high, at "
                        "%.0f,%.0f)\n",
                        qPrintable(where), qPrintable(shot.name), qPrintable(word),
                        qPrintable(line.text), qPrintable(read), line.rect.height(), line.rect.x(),
                        line.rect.y());
        }
      }
    }
    // The colour banners keep a row of their own, apart from the corpus the totals were measured
    // on, for the command's figures as for ours.
    const QStringList figureKeys = shot.group.endsWith(QStringLiteral("colour banners"))
                                       ? QStringList{shot.kind}
                                       : QStringList{shot.kind, allFigures};
    if (!figures.isEmpty()) {
      for (const QString &key : figureKeys) {
        figureTallies[key].figures += figures.size();
        figureTallies[key].ours += oursExact;
      }
      // Each line whose figures were not all read, and where they were lost.
      const ScreenTextImage::Prepared prepared = ScreenTextImage::prepare(shot.image);
      for (const TruthLine &line : shot.truth) {
        const QString read = textOnLine(line, shot.image, output.blocks);
        if (line.figures.isEmpty() || test::figuresFound(line.figures, read) == line.figures.size())
          continue;
        const QString where = whereLost(line, prepared);
        ++losses[where];
        if (verbose)
          std::printf("lost (%s) %s: \"%s\" read \"%s\" (%.0f px high, at %.0f,%.0f)\n",
                      qPrintable(where), qPrintable(shot.name), qPrintable(line.text),
                      qPrintable(read), line.rect.height(), line.rect.x(), line.rect.y());
      }
    }
    if (verbose)
      std::printf("--- %s truth\n%s\n", qPrintable(shot.name), qPrintable(readingText(truth)));
    if (verbose)
      std::printf("--- %s ours %.2fs %ld errors %ld swaps %ld/%ld words\n%s\n",
                  qPrintable(shot.name), seconds, ourScore.errors, ourScore.swaps,
                  ourScore.wordsFound, ourScore.words, qPrintable(output.rawText));

    if (skipCli)
      continue;
    QProcess process;
    const double childStart = childSeconds();
    process.start(QStringLiteral("tesseract"),
                  {path, QStringLiteral("stdout"), QStringLiteral("tsv")});
    process.waitForFinished(120000);
    const double cliSeconds = childSeconds() - childStart;
    const QByteArray tsv = process.readAllStandardOutput();
    const QList<OCRBlock> words = cliWords(tsv, shot.image.size());
    if (!figures.isEmpty())
      for (const QString &key : figureKeys)
        figureTallies[key].cli += test::figuresFound(figures, cliText(tsv));
    const Score cliScore = score(truth, groups, words);
    if (shot.kind.endsWith(QStringLiteral("UI")))
      for (const QString &key : keys)
        cli[key].add(cliSeconds, cliScore);
    else
      cli[shot.group].add(cliSeconds, cliScore);
    cliByKind[shot.kind].add(cliSeconds, cliScore);
    if (verbose)
      std::printf("--- %s cli %.2fs %ld errors %ld swaps %ld/%ld words\n%s\n",
                  qPrintable(shot.name), cliSeconds, cliScore.errors, cliScore.swaps,
                  cliScore.wordsFound, cliScore.words, qPrintable(readingText(words)));
  }

  std::printf("OCR on rendered screenshots: median CPU seconds per image on one core, CER (%lld "
              "images, %s)\n",
              static_cast<long long>(shots.size()), qPrintable(OCREngine::engineVersion()));
  std::printf("%-28s %12s %9s %12s %9s\n", "images", "ours s/img", "ours CER", "cli s/img",
              "cli CER");
  for (const auto &[key, figures] : ours) {
    const auto other = cli.find(key);
    if (other == cli.end())
      std::printf("%-28s %12.3f %8.2f%% %12s %9s\n", qPrintable(key), median(figures.seconds),
                  figures.cer(), "-", "-");
    else
      std::printf("%-28s %12.3f %8.2f%% %12.3f %8.2f%%\n", qPrintable(key), median(figures.seconds),
                  figures.cer(), median(other->second.seconds), other->second.cer());
  }
  // Quality per kind of screen; a swap is two lines of one message read the wrong way round.
  std::printf("\nper kind of screen: CER, word recall, swapped lines, junk words (read but not "
              "on the screen), CPU time ours / cli\n");
  std::printf("%-17s %9s %9s %6s %5s %9s %9s %6s %5s %8s\n", "kind", "ours CER", "ours words",
              "swaps", "junk", "cli CER", "cli words", "swaps", "junk", "time");
  for (const auto &[key, figures] : oursByKind) {
    const auto other = cliByKind.find(key);
    const bool both = other != cliByKind.end();
    double ourTime = 0, cliTime = 0;
    for (double s : figures.seconds)
      ourTime += s;
    if (both)
      for (double s : other->second.seconds)
        cliTime += s;
    std::printf("kind %-17s %8.2f%% %8.1f%% %6ld %5ld", qPrintable(key), figures.cer(),
                figures.recall(), figures.total.swaps, figures.total.junk());
    if (both)
      std::printf(" %8.2f%% %8.1f%% %6ld %5ld %7.2fx\n", other->second.cer(),
                  other->second.recall(), other->second.total.swaps, other->second.total.junk(),
                  cliTime > 0 ? ourTime / cliTime : 0.0);
    else
      std::printf(" %9s %9s %6s %5s %8s\n", "-", "-", "-", "-", "-");
  }
  if (!figureTallies.empty()) {
    // Numbers on the large-text pages that stand in the stored text exactly as drawn.
    std::printf("\nfigures exact on the large-text pages, ours beside the tesseract command\n");
    std::printf("%-20s %8s %14s %14s\n", "kind", "figures", "ours exact", "cli exact");
    for (const auto &[key, tally] : figureTallies)
      std::printf("figures %-12s %8ld %6ld %6.1f%% %6ld %6.1f%%\n", qPrintable(key), tally.figures,
                  tally.ours, rate(tally.ours, tally.figures), tally.cli,
                  rate(tally.cli, tally.figures));
    std::printf("lines with figures lost, by where:");
    for (const auto &[where, count] : losses)
      std::printf(" %s %d;", qPrintable(where), count);
    std::printf("\n");
  }
  if (!wordLosses.empty()) {
    std::printf("\nwords of the large-text pages not read on their line, by where they went\n");
    for (const auto &[kind, wheres] : wordLosses) {
      std::printf("words lost %-17s", qPrintable(kind));
      for (const auto &[where, count] : wheres)
        std::printf(" %s %d;", qPrintable(where), count);
      std::printf("\n");
    }
  }
  const auto photo = oursByKind.find(QStringLiteral("photo"));
  const auto blank = oursByKind.find(QStringLiteral("blank"));
  if (photo != oursByKind.end() && blank != oursByKind.end()) {
    double withPhoto = 0, without = 0;
    for (double s : photo->second.seconds)
      withPhoto += s;
    for (double s : blank->second.seconds)
      without += s;
    std::printf(
        "\nscreen with a 900x600 photo / the same screen without it: %.2fx (%.3f / %.3f s)\n",
        without > 0 ? withPhoto / without : 0.0, withPhoto, without);
  }
  return 0;
}
