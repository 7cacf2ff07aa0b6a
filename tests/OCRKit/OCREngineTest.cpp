#include "OCRKit/OCREngine.h"
#include "OCRKit/OCRError.h"

#include "HeicImage.h"
#include "TempHome.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <thread>
#include <vector>

using namespace quorvane;

namespace {

struct Line {
  QString text;
  double x; // pixels
  double top;
  int pixels; // font size
  bool mono = false;
};

struct Theme {
  QColor background, text, panel;
};

const Theme light{QColor(0xff, 0xff, 0xff), QColor(0x1d, 0x1d, 0x1f), QColor(0xf0, 0xf0, 0xf3)};
const Theme dark{QColor(0x1e, 0x1e, 0x1e), QColor(0xe6, 0xe6, 0xe6), QColor(0x2d, 0x2d, 0x30)};

QFont fontFor(const Line &line) {
  QFont font(line.mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("Inter"));
  font.setPixelSize(line.pixels);
  return font;
}

// Draws the lines as a screen would: antialiased UI text at the given pixel sizes.
QImage render(QSize size, const Theme &theme, const QList<Line> &lines,
              const QList<std::pair<QRect, QColor>> &panels = {}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(theme.background);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (const auto &[rect, color] : panels)
    painter.fillRect(rect, color);
  painter.setPen(theme.text);
  for (const Line &line : lines) {
    painter.setFont(fontFor(line));
    painter.drawText(QPointF(line.x, line.top + QFontMetricsF(fontFor(line)).ascent()), line.text);
  }
  return image;
}

int editDistance(const QString &a, const QString &b) {
  std::vector<int> previous(static_cast<std::size_t>(b.size()) + 1), current(previous.size());
  for (std::size_t j = 0; j < previous.size(); ++j)
    previous[j] = static_cast<int>(j);
  for (qsizetype i = 1; i <= a.size(); ++i) {
    current[0] = static_cast<int>(i);
    for (qsizetype j = 1; j <= b.size(); ++j)
      current[j] = std::min(
          {previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    std::swap(previous, current);
  }
  return previous[static_cast<std::size_t>(b.size())];
}

QStringList texts(const OCROutput &output) {
  QStringList list;
  for (const OCRBlock &block : output.blocks)
    list.append(block.text);
  return list;
}

// Character error rate of the recognised lines against the expected lines, in order.
double errorRate(const QStringList &expected, const QStringList &actual) {
  const QString want = expected.join(QLatin1Char('\n'));
  return double(editDistance(want, actual.join(QLatin1Char('\n')))) /
         std::max<qsizetype>(1, want.size());
}

OCRBlock at(double x, double y, double width, double height) {
  return OCRBlock{QString(), {x, y, width, height}, 1.0};
}

} // namespace

TEST(OCREngineReadingOrder, LinesWithinToleranceReadLeftToRight) {
  // Middles 0.014 apart: one line, so the left one first even though it is lower.
  EXPECT_TRUE(OCREngine::readsBefore(at(0.1, 0.500, 0.2, 0.02).box, at(0.6, 0.514, 0.2, 0.02).box));
  EXPECT_FALSE(
      OCREngine::readsBefore(at(0.6, 0.514, 0.2, 0.02).box, at(0.1, 0.500, 0.2, 0.02).box));
  // 0.016 apart: two lines, so the higher one first even though it lies to the right.
  EXPECT_TRUE(OCREngine::readsBefore(at(0.6, 0.516, 0.2, 0.02).box, at(0.1, 0.500, 0.2, 0.02).box));
  EXPECT_FALSE(
      OCREngine::readsBefore(at(0.1, 0.500, 0.2, 0.02).box, at(0.6, 0.516, 0.2, 0.02).box));
}

TEST(OCREngineReadingOrder, StackedLinesReadTopDownHoweverClose) {
  struct Case {
    OCRBlock::Box upper, lower;
    bool stacked;
  };
  const Case cases[]{
      // Two lines of one wrapped message, middles 0.014 apart, the lower one starting further
      // left: still the upper first.
      {{0.046, 0.940, 0.40, 0.013}, {0.044, 0.926, 0.38, 0.013}, true},
      // Barely touching columns: still stacked.
      {{0.10, 0.940, 0.30, 0.013}, {0.399, 0.926, 0.30, 0.013}, true},
      // Side by side (no shared width): one line, left first.
      {{0.60, 0.940, 0.30, 0.013}, {0.10, 0.926, 0.30, 0.013}, false},
      // Sharing most of their height (a word box inside its line): one line.
      {{0.30, 0.930, 0.30, 0.013}, {0.10, 0.926, 0.30, 0.013}, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(OCREngine::stacked(c.upper, c.lower), c.stacked) << c.lower.x;
    EXPECT_EQ(OCREngine::stacked(c.lower, c.upper), c.stacked) << c.lower.x;
    EXPECT_EQ(OCREngine::readsBefore(c.upper, c.lower), c.stacked || c.upper.x < c.lower.x);
    EXPECT_EQ(OCREngine::readsBefore(c.lower, c.upper), !c.stacked && c.lower.x < c.upper.x);
  }
}

TEST(OCREngineReadingOrder, SortIsStableAndSafeForChainedLines) {
  QList<OCRBlock> blocks;
  // Middles 0.010 apart chain across 0.015 (a~b, b~c, but a and c are two lines), and x runs
  // against y: no strict weak order exists, the sort must still finish with every block kept.
  for (int i = 0; i < 40; ++i) {
    OCRBlock block = at(1.0 - i * 0.02, 0.3 + i * 0.01, 0.01, 0.0);
    block.text = QString::number(i);
    blocks.append(block);
  }
  QList<OCRBlock> sorted = blocks;
  OCREngine::sortIntoReadingOrder(sorted);
  ASSERT_EQ(sorted.size(), blocks.size());
  QStringList names;
  for (const OCRBlock &block : sorted)
    names.append(block.text);
  QStringList all = names;
  all.sort();
  QStringList expected;
  for (const OCRBlock &block : blocks)
    expected.append(block.text);
  expected.sort();
  EXPECT_EQ(all, expected);

  // Equal boxes keep their order.
  QList<OCRBlock> same{at(0.1, 0.5, 0.1, 0.02), at(0.1, 0.5, 0.1, 0.02), at(0.1, 0.5, 0.1, 0.02)};
  same[0].text = QStringLiteral("a");
  same[1].text = QStringLiteral("b");
  same[2].text = QStringLiteral("c");
  OCREngine::sortIntoReadingOrder(same);
  EXPECT_EQ(same[0].text + same[1].text + same[2].text, QStringLiteral("abc"));
}

TEST(OCREngineLanguages, MapsIdentifiersToInstalledData) {
  EXPECT_EQ(OCREngine::tesseractLanguages({}), QStringLiteral("eng"));
  EXPECT_EQ(OCREngine::tesseractLanguages({QStringLiteral("en-US")}), QStringLiteral("eng"));
  EXPECT_EQ(OCREngine::tesseractLanguages({QStringLiteral("en"), QStringLiteral("eng")}),
            QStringLiteral("eng"));
  EXPECT_THROW(OCREngine::tesseractLanguages({QStringLiteral("xx-YY")}), RecognitionError);
  // A name must not reach outside the data folder.
  EXPECT_THROW(OCREngine::tesseractLanguages({QStringLiteral("../eng")}), RecognitionError);
}

TEST(OCREngineLanguages, DetectsUpToTwoLanguagesOfTheText) {
  const QString english = QStringLiteral(
      "The quarterly report shows that revenue grew faster than expected, and the team plans to "
      "hire two more engineers before the summer release of the new search feature.");
  const QString german = QStringLiteral(
      "Der Bericht zeigt, dass der Umsatz schneller gewachsen ist als erwartet, und das Team "
      "plant, vor der Sommerveröffentlichung zwei weitere Ingenieure einzustellen.");
  EXPECT_EQ(OCREngine::detectLanguages(english), QStringList{QStringLiteral("en")});
  QStringList both = OCREngine::detectLanguages(english + QLatin1Char('\n') + german);
  both.sort();
  EXPECT_EQ(both, (QStringList{QStringLiteral("de"), QStringLiteral("en")}));
  EXPECT_TRUE(OCREngine::detectLanguages(QString()).isEmpty());

  using Hypotheses = QList<std::pair<QString, double>>;
  EXPECT_EQ(OCREngine::likelyLanguages(Hypotheses{{"en", 0.6}, {"de", 0.35}}),
            (QStringList{QStringLiteral("en"), QStringLiteral("de")}));
  EXPECT_EQ(OCREngine::likelyLanguages(Hypotheses{{"en", 0.7}, {"de", 0.3}}),
            QStringList{QStringLiteral("en")});
  // Only the two most likely are asked for.
  EXPECT_EQ(OCREngine::likelyLanguages(Hypotheses{{"en", 0.2}, {"de", 0.31}, {"fr", 0.45}}),
            QStringList{QStringLiteral("de")});
}

class OCREngineRecognition : public quorvane::test::QuorvaneTest {};

TEST_F(OCREngineRecognition, ImageWithoutTextGivesEmptyOutput) {
  for (const Theme &theme : {light, dark}) {
    const OCROutput output = OCREngine::recognize(render({640, 400}, theme, {}), {});
    EXPECT_EQ(output.rawText, QString());
    EXPECT_TRUE(output.blocks.isEmpty());
    EXPECT_TRUE(output.detectedLanguages.isEmpty());
    EXPECT_EQ(output.meanConfidence, 0.0);
    EXPECT_TRUE(output.engineVersion.startsWith(QStringLiteral("tesseract-5.")));
    EXPECT_EQ(OCRBlock::encodeList(output.blocks), QByteArray("[]"));
  }
}

TEST_F(OCREngineRecognition, UnreadableFileThrowsUnreadableImage) {
  const QString garbage = temp.path(QStringLiteral("broken.png"));
  QFile file(garbage);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("\x89PNG but not really an image");
  file.close();
  for (const QString &path : {garbage, temp.path(QStringLiteral("missing.png"))}) {
    try {
      OCREngine::recognize(path, {});
      FAIL() << "no error for " << path.toStdString();
    } catch (const OCRError &error) {
      EXPECT_EQ(error.errorCase(), OCRError::Case::unreadableImage);
      EXPECT_EQ(error.message(),
                QStringLiteral("The image couldn't be read for text recognition."));
    }
  }
}

TEST_F(OCREngineRecognition, UnsupportedLanguageFailsTheRequest) {
  const QImage image = render({400, 100}, light, {{QStringLiteral("Hello there"), 20, 30, 16}});
  EXPECT_THROW(OCREngine::recognize(image, {QStringLiteral("tlh")}), RecognitionError);
}

TEST_F(OCREngineRecognition, ReadsSmallUiTextInLightAndDarkThemes) {
  const QStringList sentences{
      QStringLiteral("Quarterly budget review moved to Thursday afternoon"),
      QStringLiteral("Invite the design team to the release planning meeting"),
      QStringLiteral("Export the customer feedback report as a PDF document"),
      QStringLiteral("Storage almost full: 18.4 GB of 20 GB used"),
      // Real spaces before a parenthesis and after a point stay.
      QStringLiteral("Open the file (read only) in a new tab. Then share it"),
  };
  for (const Theme &theme : {light, dark}) {
    for (int pixels : {12, 13, 14, 16}) {
      QList<Line> lines;
      for (qsizetype i = 0; i < sentences.size(); ++i)
        lines.append({sentences[i], 24, 20.0 + i * pixels * 2.2, pixels});
      const QImage image = render({720, 40 + int(sentences.size()) * pixels * 3}, theme, lines);
      const OCROutput output = OCREngine::recognize(image, {});
      const QString label =
          QStringLiteral("%1 px %2").arg(pixels).arg(&theme == &light ? "light" : "dark");
      EXPECT_EQ(output.blocks.size(), sentences.size()) << label.toStdString();
      EXPECT_LE(errorRate(sentences, texts(output)), 0.02)
          << label.toStdString() << ": " << output.rawText.toStdString();
      EXPECT_EQ(output.rawText, texts(output).join(QLatin1Char('\n')));
      EXPECT_GT(output.meanConfidence, 0.8);
      EXPECT_EQ(output.detectedLanguages, QStringList{QStringLiteral("en")});
      EXPECT_TRUE(output.rawText.contains(QStringLiteral("file (read")) &&
                  output.rawText.contains(QStringLiteral("tab. Then")))
          << label.toStdString() << ": " << output.rawText.toStdString();
    }
  }
}

TEST_F(OCREngineRecognition, LargerTextReadsAsWrittenWithNothingAtItsEnds) {
  // Lines of 17 pixels and more are read as they are cut; the blank at their ends must not be
  // read as a quote or a bar.
  const QStringList sentences{
      QStringLiteral("3.2 account network payment schedule message settings shipping review"),
      QStringLiteral("3.4 variable comment response download reminder meeting revenue feature"),
      QStringLiteral("Total delivery report for the quarterly review meeting"),
  };
  for (const Theme &theme : {light, dark}) {
    for (int pixels : {17, 20, 26}) {
      QImage image(pixels * 48, int(sentences.size()) * pixels * 2 + 40, QImage::Format_RGB32);
      image.fill(theme.background);
      QPainter painter(&image);
      painter.setRenderHint(QPainter::TextAntialiasing);
      QFont font(QStringLiteral("DejaVu Sans"));
      font.setPixelSize(pixels);
      painter.setFont(font);
      painter.setPen(theme.text);
      for (qsizetype i = 0; i < sentences.size(); ++i)
        painter.drawText(QPointF(24, 20 + QFontMetricsF(font).ascent() + i * pixels * 2),
                         sentences[i]);
      painter.end();
      const OCROutput output = OCREngine::recognize(image, {});
      EXPECT_EQ(output.rawText.toStdString(), sentences.join(QLatin1Char('\n')).toStdString())
          << pixels << " px " << (&theme == &light ? "light" : "dark");
    }
  }
}

TEST_F(OCREngineRecognition, BoxesAreNormalisedFromTheBottomLeft) {
  const QSize size(800, 600);
  const QImage image = render(size, light,
                              {{QStringLiteral("Top left heading"), 40, 30, 16},
                               {QStringLiteral("Bottom right footnote"), 500, 540, 14}});
  const OCROutput output = OCREngine::recognize(image, {});
  ASSERT_EQ(output.blocks.size(), 2);
  const OCRBlock &top = output.blocks[0];
  const OCRBlock &bottom = output.blocks[1];
  EXPECT_EQ(top.text, QStringLiteral("Top left heading"));
  EXPECT_EQ(bottom.text, QStringLiteral("Bottom right footnote"));
  // The ink of the first line lies between about 30 and 48 px from the top.
  EXPECT_NEAR(top.box.x, 40.0 / 800, 4.0 / 800);
  EXPECT_GT(top.box.y, 1.0 - 52.0 / 600);
  EXPECT_LT(top.box.y + top.box.height, 1.0 - 28.0 / 600);
  EXPECT_GT(top.box.height, 8.0 / 600);
  EXPECT_NEAR(bottom.box.x, 500.0 / 800, 4.0 / 800);
  EXPECT_LT(bottom.box.y, 1.0 - 540.0 / 600);
  EXPECT_GT(bottom.box.y, 0.0);
  EXPECT_LE(bottom.box.x + bottom.box.width, 1.0);
  for (const OCRBlock &block : output.blocks) {
    EXPECT_GT(block.confidence, 0.5);
    EXPECT_LE(block.confidence, 1.0);
  }
}

TEST_F(OCREngineRecognition, TwoColumnsReadRowByRow) {
  const QStringList left{QStringLiteral("Shipping address"), QStringLiteral("Payment method"),
                         QStringLiteral("Order summary")};
  const QStringList right{QStringLiteral("Tracking number pending"),
                          QStringLiteral("Delivery expected Friday"),
                          QStringLiteral("Receipt sent by email")};
  for (const Theme &theme : {light, dark}) {
    QList<Line> lines;
    for (int i = 0; i < 3; ++i) {
      lines.append({left[i], 30, 30.0 + i * 34, 14});
      lines.append({right[i], 420, 30.0 + i * 34, 14});
    }
    const OCROutput output = OCREngine::recognize(render({800, 160}, theme, lines), {});
    const QStringList expected{left[0], right[0], left[1], right[1], left[2], right[2]};
    EXPECT_LE(errorRate(expected, texts(output)), 0.02) << output.rawText.toStdString();
    ASSERT_EQ(output.blocks.size(), 6);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(output.blocks[i].box.x < 0.5, i % 2 == 0) << i;
  }
}

TEST_F(OCREngineRecognition, ReadsACodeBlockOnItsOwnPanel) {
  const QStringList code{QStringLiteral("func total(of items: [Item]) -> Int {"),
                         QStringLiteral("    return items.map(\\.price).reduce(0, +)"),
                         QStringLiteral("}")};
  for (const Theme &theme : {light, dark}) {
    QList<Line> lines{{QStringLiteral("Pricing helper"), 30, 20, 16}};
    for (int i = 0; i < code.size(); ++i)
      lines.append({code[i], 46, 70.0 + i * 20, 13, true});
    const OCROutput output = OCREngine::recognize(
        render({720, 160}, theme, lines, {{QRect(30, 58, 660, 80), theme.panel}}), {});
    QStringList expected{QStringLiteral("Pricing helper")};
    for (const QString &line : code)
      expected.append(line.trimmed());
    EXPECT_LE(errorRate(expected, texts(output)), 0.04) << output.rawText.toStdString();
  }
}

TEST_F(OCREngineRecognition, MixedDarkAndLightPanelsInOneScreenshot) {
  // A dark sidebar beside a light page, as in many applications.
  QImage image(900, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 240, 200), dark.background);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(dark.text);
    painter.drawText(QPointF(20, 50), QStringLiteral("Recent projects"));
    painter.drawText(QPointF(20, 110), QStringLiteral("Shared with me"));
    painter.setPen(light.text);
    painter.drawText(QPointF(280, 50), QStringLiteral("Welcome back to your library"));
    painter.drawText(QPointF(280, 110), QStringLiteral("Three captures are waiting in the inbox"));
  }
  const OCROutput output = OCREngine::recognize(image, {});
  EXPECT_LE(
      errorRate({QStringLiteral("Recent projects"), QStringLiteral("Welcome back to your library"),
                 QStringLiteral("Shared with me"),
                 QStringLiteral("Three captures are waiting in the inbox")},
                texts(output)),
      0.02)
      << output.rawText.toStdString();
}

TEST_F(OCREngineRecognition, RecognisesAFileAsStored) {
  const QImage image =
      render({600, 80}, dark, {{QStringLiteral("Saved screenshot text"), 20, 25, 15}});
  const QString path = temp.path(QStringLiteral("shot.png"));
  ASSERT_TRUE(image.save(path));
  const OCROutput output = OCREngine::recognize(path, {QStringLiteral("en")});
  EXPECT_EQ(output.rawText, QStringLiteral("Saved screenshot text"));
}

TEST_F(OCREngineRecognition, ReadsTheTextOfAHeicPicture) {
  // HEIC is decoded by libheif on import; recognition must read the same file.
  const QImage image =
      render({600, 80}, light, {{QStringLiteral("Boarding pass gate twelve"), 20, 25, 18}});
  const QString path = temp.path(QStringLiteral("IMG_0042.HEIC"));
  ASSERT_TRUE(test::writeHeic(path, image)) << "no HEVC encoder in libheif";
  const OCROutput output = OCREngine::recognize(path, {QStringLiteral("en")});
  EXPECT_EQ(output.rawText, QStringLiteral("Boarding pass gate twelve"));
}

TEST_F(OCREngineRecognition, ATallScrollingCaptureIsReadNotRefused) {
  // 1440 × 26 000 pixels decode to about 143 MiB: more than the image reader allows by default,
  // well within what the library accepts on import.
  const QImage image =
      render({1440, 26000}, light, {{QStringLiteral("Invoice overview"), 40, 30, 20}});
  const QString path = temp.path(QStringLiteral("long.png"));
  ASSERT_TRUE(image.save(path));
  const OCROutput output = OCREngine::recognize(path, {QStringLiteral("en")});
  EXPECT_TRUE(output.rawText.contains(QStringLiteral("Invoice"))) << output.rawText.toStdString();
}

namespace {

struct Bubble {
  QStringList lines;
  bool mine; // outgoing: accent colour, on the right
};

// A conversation as messaging apps draw it: wrapped messages in rounded bubbles with closely set
// lines, incoming ones in grey on the left and outgoing ones in blue on the right. The image is
// as tall as a 1080p screen, so the vertical middles of two lines of one message lie closer than
// the reading order's tolerance for one line.
QImage renderChat(const Theme &theme, const QList<Bubble> &bubbles) {
  QImage image(760, 1080, QImage::Format_RGB32);
  image.fill(&theme == &dark ? QColor(0x1c, 0x1c, 0x1e) : QColor(Qt::white));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font(QStringLiteral("Inter"));
  font.setPixelSize(13);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  const double step = 16; // compact chats set 13 px text 16 px apart
  double top = 40;
  for (const Bubble &bubble : bubbles) {
    double width = 0;
    for (const QString &line : bubble.lines)
      width = std::max(width, metrics.horizontalAdvance(line));
    const QRectF rect(bubble.mine ? 740 - width - 28 : 20, top, width + 28,
                      bubble.lines.size() * step + 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(bubble.mine       ? QColor(0x0a, 0x84, 0xff)
                     : &theme == &dark ? QColor(0x3a, 0x3a, 0x3c)
                                       : QColor(0xe9, 0xe9, 0xeb));
    painter.drawRoundedRect(rect, 16, 16);
    painter.setPen(bubble.mine ? QColor(Qt::white) : theme.text);
    for (qsizetype i = 0; i < bubble.lines.size(); ++i)
      painter.drawText(QPointF(rect.x() + 14, rect.y() + 8 + i * step + metrics.ascent()),
                       bubble.lines[i]);
    top = rect.bottom() + 14;
  }
  return image;
}

} // namespace

TEST_F(OCREngineRecognition, WrappedMessagesInLightAndDarkBubblesReadLineByLineInOrder) {
  // The ink of the second line of the first two messages starts further left than the first's.
  const QList<Bubble> bubbles{
      {{QStringLiteral("boarding now, the train was delayed by"),
        QStringLiteral("just under forty minutes again today")},
       false},
      {{QStringLiteral("(1) bring the signed copy of the lease,"),
        QStringLiteral("they want it before noon on Friday")},
       true},
      {{QStringLiteral("Joining the call in five minutes, go ahead"),
        QStringLiteral("with the budget part without me")},
       false},
  };
  for (const Theme *theme : {&light, &dark}) {
    const OCROutput output = OCREngine::recognize(renderChat(*theme, bubbles), {});
    QStringList expected;
    for (const Bubble &bubble : bubbles)
      expected += bubble.lines;
    const char *label = theme == &light ? "light" : "dark";
    EXPECT_LE(errorRate(expected, texts(output)), 0.02) << label << ":\n"
                                                        << output.rawText.toStdString();
    // Lines of one message are stacked, never taken for one line read left to right.
    EXPECT_EQ(output.blocks.size(), expected.size()) << label;
    for (qsizetype i = 1; i < output.blocks.size(); ++i)
      EXPECT_GT(output.blocks[i - 1].box.midY(), output.blocks[i].box.midY()) << label << " " << i;
  }
}

TEST_F(OCREngineRecognition, HighlightedCodeInADarkEditorReadsWholeLines) {
  // Each line is drawn token by token in the colours of a common dark theme, so its colour
  // changes many times; monospaced "." and "(" stand far from their neighbours, "_" lies below
  // the baseline apart from its letters, and a trailing comment follows two spaces.
  using Tokens = QList<std::pair<QString, QColor>>;
  const QColor plain(0xd4, 0xd4, 0xd4), keyword(0x56, 0x9c, 0xd6), control(0xc5, 0x86, 0xc0),
      function(0xdc, 0xdc, 0xaa), variable(0x9c, 0xdc, 0xfe), string(0xce, 0x91, 0x78),
      number(0xb5, 0xce, 0xa8), comment(0x6a, 0x99, 0x55);
  const QList<Tokens> code{
      {{"def ", keyword},
       {"load_config", function},
       {"(", plain},
       {"self", variable},
       {", ", plain},
       {"file_path", variable},
       {"):", plain}},
      {{"    ", plain},
       {"max_retries", variable},
       {" = ", plain},
       {"db", variable},
       {".", plain},
       {"fetch_items", function},
       {"(", plain},
       {"user_id", variable},
       {")", plain}},
      {{"    ", plain},
       {"if ", control},
       {"page_size", variable},
       {" > ", plain},
       {"250", number},
       {":", plain},
       {"  # keep it small", comment}},
      {{"    ", plain},
       {"return ", control},
       {"client", variable},
       {".", plain},
       {"open_session", function},
       {"(", plain},
       {"\"cache_key\"", string},
       {")", plain}},
  };
  for (int pixels : {13, 14, 15, 26}) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(pixels);
    const QFontMetricsF metrics(font);
    const double step = std::round(pixels * 1.45);
    QImage image(std::max(640, pixels * 30), int(code.size() * step) + 24, QImage::Format_RGB32);
    image.fill(QColor(0x1e, 0x1e, 0x1e));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    QStringList expected;
    for (qsizetype i = 0; i < code.size(); ++i) {
      double x = 16;
      QString line;
      for (const auto &[token, colour] : code[i]) {
        painter.setPen(colour);
        painter.drawText(QPointF(x, 12 + i * step + metrics.ascent()), token);
        x += metrics.horizontalAdvance(token);
        line += token;
      }
      expected.append(line.simplified()); // runs of spaces are read as one
    }
    painter.end();
    const OCROutput output = OCREngine::recognize(image, {});
    // One block per line, each read as written.
    EXPECT_EQ(output.rawText.toStdString(), expected.join(QLatin1Char('\n')).toStdString())
        << pixels << " px";
    EXPECT_EQ(output.blocks.size(), expected.size()) << pixels << " px";
  }
}

TEST_F(OCREngineRecognition, EveryRecognisingThreadKeepsTesseractOnItsOwnCore) {
  // Tesseract's OpenMP teams would spin on the other cores while the other workers recognise
  // there too; the switch is the calling thread's, so each new thread must set it again.
  using GetLevels = int (*)();
  const auto levels = reinterpret_cast<GetLevels>(dlsym(RTLD_DEFAULT, "omp_get_max_active_levels"));
  if (!levels)
    GTEST_SKIP() << "Tesseract is built without OpenMP";
  const QImage image =
      render({600, 100}, light, {{QStringLiteral("Parallel reading"), 20, 30, 18}});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    QString text;
    int active = -1;
    std::thread reader([&] {
      text = OCREngine::recognize(image, {}).rawText;
      active = levels();
    });
    reader.join();
    EXPECT_EQ(text, QStringLiteral("Parallel reading"));
    EXPECT_EQ(active, 0);
  }
}

TEST_F(OCREngineRecognition, DatesAndSizesInATableKeepTheirSpaces) {
  // Figures of one width make a proportional line look monospaced; its spaces are narrower than
  // a figure and must stay.
  const QStringList rows{QStringLiteral("Feb 5, 2026"), QStringLiteral("Feb 20, 2026"),
                         QStringLiteral("433 KB"), QStringLiteral("Mar 14, 2026 at 9:41 AM")};
  for (const Theme &theme : {light, dark}) {
    QList<Line> lines;
    for (qsizetype i = 0; i < rows.size(); ++i)
      lines.append({rows[i], 24, 16.0 + i * 26, 12});
    const OCROutput output = OCREngine::recognize(render({360, 150}, theme, lines), {});
    EXPECT_EQ(texts(output), rows) << output.rawText.toStdString();
  }
}

TEST_F(OCREngineRecognition, LinesReadOnSeveralThreadsGiveTheOneThreadResult) {
  // A dense page in two columns and both themes: many lines of different widths, so the
  // threads take lines in an order of their own.
  const QStringList words{QStringLiteral("release"), QStringLiteral("budget"),
                          QStringLiteral("meeting"), QStringLiteral("invoice"),
                          QStringLiteral("server"),  QStringLiteral("2026"),
                          QStringLiteral("$41.50"),  QStringLiteral("draft")};
  for (const Theme &theme : {light, dark}) {
    QList<Line> lines;
    for (int i = 0; i < 36; ++i) {
      QStringList sentence;
      for (int w = 0; w < 3 + (i * 7) % 9; ++w)
        sentence.append(words[(i + w * 3) % words.size()]);
      lines.append({sentence.join(QLatin1Char(' ')), i % 2 ? 660.0 : 24.0, 16.0 + (i / 2) * 28.0,
                    13 + i % 3, i % 5 == 0});
    }
    const QImage image = render({1280, 540}, theme, lines);
    const OCROutput one = OCREngine::recognize(image, {}, 1);
    ASSERT_GE(one.blocks.size(), 30);
    for (int threads : {2, 4, 8}) {
      const OCROutput several = OCREngine::recognize(image, {}, threads);
      EXPECT_EQ(several.rawText, one.rawText) << threads;
      EXPECT_EQ(OCRBlock::encodeList(several.blocks), OCRBlock::encodeList(one.blocks)) << threads;
      EXPECT_EQ(several.meanConfidence, one.meanConfidence) << threads;
      EXPECT_EQ(several.detectedLanguages, one.detectedLanguages) << threads;
    }
  }
}

TEST_F(OCREngineRecognition, AFailureOnAHelperThreadFailsTheRequest) {
  // An image whose lines go to helper threads still fails as a whole for an unknown language.
  QList<Line> lines;
  for (int i = 0; i < 12; ++i)
    lines.append({QStringLiteral("Line number %1 of the page").arg(i), 20, 10.0 + i * 24, 14});
  const QImage image = render({480, 320}, light, lines);
  EXPECT_THROW(OCREngine::recognize(image, {QStringLiteral("tlh")}, 4), RecognitionError);
}

TEST_F(OCREngineRecognition, ARecognisingThreadRunsOpenMpRegionsItselfAndOthersKeepTeams) {
  // libgomp ends every team, even one of one thread, with a system call; a recognising thread
  // runs Tesseract's regions (and their sections, all in order) without one.
  using Parallel = void (*)(void (*)(void *), void *, unsigned, unsigned);
  using ParallelSections = void (*)(void (*)(void *), void *, unsigned, unsigned, unsigned);
  using Next = unsigned (*)();
  using End = void (*)();
  using Level = int (*)();
  const auto parallel = reinterpret_cast<Parallel>(dlsym(RTLD_DEFAULT, "GOMP_parallel"));
  const auto parallelSections =
      reinterpret_cast<ParallelSections>(dlsym(RTLD_DEFAULT, "GOMP_parallel_sections"));
  static Next next;
  static End end;
  static Level level;
  next = reinterpret_cast<Next>(dlsym(RTLD_DEFAULT, "GOMP_sections_next"));
  end = reinterpret_cast<End>(dlsym(RTLD_DEFAULT, "GOMP_sections_end_nowait"));
  level = reinterpret_cast<Level>(dlsym(RTLD_DEFAULT, "omp_get_level"));
  if (!parallel || !parallelSections || !next || !end || !level)
    GTEST_SKIP() << "Tesseract is built without OpenMP";
  struct Seen {
    int level = -1;
    QList<unsigned> sections;
  };
  const auto probe = [&](bool recognise) {
    Seen seen;
    std::thread thread([&] {
      if (recognise)
        OCREngine::recognize(render({300, 60}, light, {{QStringLiteral("Inline"), 10, 10, 16}}),
                             {});
      parallel([](void *data) { static_cast<Seen *>(data)->level = level(); }, &seen, 1, 0);
      parallelSections(
          [](void *data) {
            for (unsigned i = next(); i != 0; i = next())
              static_cast<Seen *>(data)->sections.append(i);
            end();
          },
          &seen, 1, 3, 0);
    });
    thread.join();
    return seen;
  };
  const Seen recognising = probe(true);
  EXPECT_EQ(recognising.level, 0); // no team
  EXPECT_EQ(recognising.sections, (QList<unsigned>{1, 2, 3}));
  const Seen other = probe(false);
  EXPECT_EQ(other.level, 1); // libgomp's team of one
  EXPECT_EQ(other.sections, (QList<unsigned>{1, 2, 3}));
}
