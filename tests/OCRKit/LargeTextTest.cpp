// Text of every size a screen shows, read by OCREngine from files as a capture leaves them: the
// figures of KPI cards (bold, light and condensed numerals of 44 to 110 pixels, on plain, tinted
// and gradient cards), a slide's very large figure and title, and a heading cut by the edge of a
// region capture; light and dark, at 1x and 2x. Every figure stands in the text exactly as drawn,
// and never fewer of them than the tesseract command reads from the same file.
#include "OCRKit/OCREngine.h"

#include "LargeTextPages.h"
#include "TempHome.h"

#include <QHash>
#include <QProcess>
#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// The text the tesseract command reads from the file, as its plain text output gives it.
QString commandText(const QString &path) {
  QProcess process;
  // One thread, as the recogniser's own: OpenMP teams that wait for each other crawl on a
  // loaded machine.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout")});
  if (!process.waitForFinished(300000))
    return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The page's figures that the text does not hold exactly.
QStringList missing(const test::TextPage &page, const QString &text) {
  QStringList lost;
  for (const QString &figure : test::figuresOf(page))
    if (test::figuresFound({figure}, text) == 0)
      lost.append(figure);
  return lost;
}

} // namespace

class OCREngineLargeText : public quorvane::test::QuorvaneTest {
protected:
  void SetUp() override {
    quorvane::test::QuorvaneTest::SetUp();
    const QStringList missing = test::pages::missingFamilies();
    ASSERT_TRUE(missing.isEmpty()) << "fonts not installed (run scripts/install-deps): "
                                   << missing.join(QStringLiteral(", ")).toStdString();
  }
  // Saves the page as a capture tool would (PNG) and reads it as the OCR processor does.
  OCROutput read(const test::TextPage &page, QString *path = nullptr) {
    const QString file = temp.path(page.name + QStringLiteral(".png"));
    EXPECT_TRUE(page.image.save(file));
    if (path)
      *path = file;
    return OCREngine::recognize(file, {QStringLiteral("en")});
  }
};

// The figures set large, each a line of its own (a KPI card's figure, a slide's figure), whose
// ink stands 30 pixels and more at 1x.
static QStringList largeFigures(const test::TextPage &page) {
  QStringList figures;
  for (const test::PageLine &line : page.lines)
    if (line.rect.height() >= 30 * page.dpr && line.figures == QStringList{line.text})
      figures += line.figures;
  return figures;
}

TEST_F(OCREngineLargeText, TheFiguresOfKpiCardsAreReadInBothThemesAtBothScales) {
  int figures = 0, ours = 0;
  for (const bool dark : {false, true}) {
    for (const double dpr : {1.0, 2.0}) {
      const test::TextPage page = test::dashboardPage(dark, dpr, 5, QSize(960, 600));
      SCOPED_TRACE(page.name.toStdString());
      QString path;
      const OCROutput output = read(page, &path);
      // Every KPI figure (bold, light and condensed numerals of 44 to 104 pixels at 1x, on
      // plain, tinted and gradient cards) exactly as drawn.
      const QStringList large = largeFigures(page);
      ASSERT_GE(large.size(), 4);
      EXPECT_EQ(test::figuresFound(large, output.rawText), large.size())
          << "not read: " << missing(page, output.rawText).join(QStringLiteral(", ")).toStdString()
          << "\n"
          << output.rawText.toStdString();
      // Of all the page's figures, never fewer than the command reads.
      const QStringList all = test::figuresOf(page);
      const int read = test::figuresFound(all, output.rawText);
      EXPECT_GE(read, test::figuresFound(all, commandText(path)));
      figures += static_cast<int>(all.size());
      ours += read;
    }
  }
  // And nearly all of them over the four pages (the deltas and table of 12 to 14 pixels too).
  EXPECT_GE(ours * 100, figures * 95) << ours << " of " << figures;
}

TEST_F(OCREngineLargeText, ASlidesHugeFigureAndTitleAreRead) {
  for (const bool dark : {false, true}) {
    const test::TextPage page = test::slidePage(dark, 1.0, 8, QSize(1280, 720));
    SCOPED_TRACE(page.name.toStdString());
    const OCROutput output = read(page);
    const QStringList large = largeFigures(page);
    ASSERT_EQ(large.size(), 1);
    EXPECT_EQ(test::figuresFound(large, output.rawText), 1) << output.rawText.toStdString();
    EXPECT_TRUE(output.rawText.startsWith(QStringLiteral("Quarterly results\n")))
        << output.rawText.toStdString();
  }
}

TEST_F(OCREngineLargeText, AHeadingCutByTheCapturesEdgeKeepsItsLastCharacters) {
  // The item's title is the first line of the text: it must not lose the heading's end, which
  // lies within a few pixels of the image's edge.
  for (const bool dark : {false, true}) {
    for (const int pixels : {24, 40, 64, 96}) {
      const test::TextPage page = test::cutHeadingPage(dark, 1.0, pixels);
      SCOPED_TRACE(page.name.toStdString());
      const OCROutput output = read(page);
      EXPECT_EQ(output.rawText.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Weekly report 4:"))
          << output.rawText.toStdString();
    }
  }
}

TEST_F(OCREngineLargeText, TextLaidOverAPhotographIsRead) {
  // A shop's banner: a heading and line over a photograph, with and without a scrim darkening
  // the photograph behind them (pictures were left unread, and these lines with them). White
  // text, then a yellow heading over a scrim (text over pictures was read only where white or
  // black).
  struct Case {
    bool dark;
    quint32 seed;
    bool coloured;
  };
  for (const Case &c : {Case{false, 25u, false}, Case{true, 26u, false}, Case{false, 200u, true}}) {
    const test::TextPage page = c.coloured
                                    ? test::colourBannerPage(c.dark, 1.0, c.seed, QSize(1440, 900))
                                    : test::bannerPage(c.dark, 1.0, c.seed, QSize(1440, 900));
    SCOPED_TRACE(page.name.toStdString());
    QString path;
    const OCROutput output = read(page, &path);
    QString heading;
    for (const test::PageLine &line : page.lines)
      if (line.text.startsWith(QStringLiteral("Summer sale: ")))
        heading = line.text;
    ASSERT_FALSE(heading.isEmpty());
    EXPECT_TRUE(output.rawText.contains(heading)) << output.rawText.toStdString();
    const QStringList all = test::figuresOf(page);
    const int read = test::figuresFound(all, output.rawText);
    EXPECT_GE(read, test::figuresFound(all, commandText(path)));
    EXPECT_GE(read, static_cast<int>(all.size()) - 1)
        << "not read: " << missing(page, output.rawText).join(QStringLiteral(", ")).toStdString();
  }
}

TEST_F(OCREngineLargeText, EveryFigureOfAnInvoiceIsRead) {
  // Quantities of one or two figures ("11" was read "nN" or "iv": a short line gives the
  // recogniser no context), amounts, dates and the invoice's number, light and dark.
  for (const auto &[dark, seed] : {std::pair{false, 5u}, std::pair{true, 6u}}) {
    const test::TextPage page = test::invoicePage(dark, 1.0, seed, QSize(1440, 900));
    SCOPED_TRACE(page.name.toStdString());
    const OCROutput output = read(page);
    const QStringList lost = missing(page, output.rawText);
    EXPECT_TRUE(lost.isEmpty()) << "not read: " << lost.join(QStringLiteral(", ")).toStdString()
                                << "\n"
                                << output.rawText.toStdString();
  }
}

TEST_F(OCREngineLargeText, LightAndMonospacedFiguresAreReadWhole) {
  // A light "767 ms" whose round "6" stands a pixel taller than its "7"s fell apart into "7" and
  // "7 ms"; a light "91.7%" beside its card's rim was read "191.7%"; a receipt's bold monospaced
  // total at 2x, its point a cell apart from the figures, was read "$32 35".
  struct Case {
    test::TextPage page;
  };
  const Case cases[] = {
      {test::dashboardPage(false, 1.0, 1, QSize(1440, 900))},
      {test::receiptPage(false, 2.0, 11, QSize(900, 900))},
      {test::receiptPage(true, 2.0, 12, QSize(900, 900))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.page.name.toStdString());
    const OCROutput output = read(c.page);
    const QStringList lost = missing(c.page, output.rawText);
    EXPECT_TRUE(lost.isEmpty()) << "not read: " << lost.join(QStringLiteral(", ")).toStdString()
                                << "\n"
                                << output.rawText.toStdString();
  }
}

TEST_F(OCREngineLargeText, ASeparatorBeforeAOneIsKept) {
  // Inter's "1" has a flag that smooth enlarging runs into a comma or point before it: a
  // spreadsheet's "8,125" and "26.1%" were read "8125" and "261%".
  const test::TextPage page = test::spreadsheetPage(true, 1.0, 14, QSize(1440, 900));
  const OCROutput output = read(page);
  static const QRegularExpression beforeOne(QStringLiteral("[.,]1"));
  QStringList figures;
  for (const QString &figure : test::figuresOf(page))
    if (figure.contains(beforeOne))
      figures.append(figure);
  ASSERT_GE(figures.size(), 2);
  EXPECT_EQ(test::figuresFound(figures, output.rawText), figures.size())
      << "not read: " << missing(page, output.rawText).join(QStringLiteral(", ")).toStdString();
}

TEST_F(OCREngineLargeText, FiguresBesideRulesBarsAndTheNextColumnAreRead) {
  // A row number joined across the faint rule of its column to the date beside it ("17" and
  // "2026-09-06" read "7 ~=©6.2026-09-06"), a 9-pixel row number "11" read "1", a percentage
  // alone in its cell once cut from the next column's word ("46.7%" read "A6.7%"), a point set
  // tight before the flag of a "1" in a percentage beside the next column's word ("47.1%
  // Shipped" read "471% Shipped"), and a dark chart's labels just above its bars, which the
  // coarsest copy took for pieces of glyphs as tall as the bars.
  static const QRegularExpression pointBeforeOne(QStringLiteral("\\.1%"));
  struct Case {
    test::TextPage page;
    std::function<bool(const test::PageLine &, double dpr)> chosen;
    int least;
  };
  const Case cases[] = {
      {test::spreadsheetPage(false, 1.0, 13, QSize(1440, 900)),
       [](const test::PageLine &line, double dpr) { return line.rect.left() < 150 * dpr; }, 20},
      {test::spreadsheetPage(false, 1.0, 13, QSize(1440, 900)),
       [](const test::PageLine &line, double) { return line.text.endsWith(QLatin1Char('%')); }, 10},
      {test::spreadsheetPage(true, 2.0, 16, QSize(1440, 900)),
       [](const test::PageLine &line, double) { return line.text.contains(pointBeforeOne); }, 1},
      {test::chartPage(true, 1.0, 1012, QSize(1440, 900)),
       [](const test::PageLine &line, double) { return line.text.endsWith(QLatin1Char('k')); }, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.page.name.toStdString());
    QStringList figures;
    for (const test::PageLine &line : c.page.lines)
      if (c.chosen(line, c.page.dpr))
        figures += line.figures;
    ASSERT_GE(figures.size(), c.least);
    const OCROutput output = read(c.page);
    EXPECT_EQ(test::figuresFound(figures, output.rawText), figures.size())
        << "not read: " << missing(c.page, output.rawText).join(QStringLiteral(", ")).toStdString()
        << "\n"
        << output.rawText.toStdString();
  }
}

TEST_F(OCREngineLargeText, EveryWordOfTablesInvoicesAndCardsStandsAsDrawn) {
  // Each page was read with words lost in one way: a point, comma or parenthesis read from the
  // glyph beside it at a cell's end or start ("Northeast." and "(2,430" on a spreadsheet,
  // "Aug," and "(45.5k" on a chart), a lone column head read in both cases ("C" read "Cc", at 1x
  // and 2x), the "I" of a bold title and the "n" of a bold header dropped as filled blocks
  // ("NVOICE", "Margir"), a cell's rim read before a figure ("A474"), a minus sign wider than
  // half its line's height not looked for ("-27.0%" read "27.0%"), a bold comma and "1" read as
  // one "7" ("7,177" read "777"), and a huge figure's first glyph lost by the coarsest copy
  // ("281,114" read "81,114"). Every word of each page (of the 2x spreadsheet its column heads,
  // of the 2x invoice its number) stands in the text exactly as drawn.
  struct Case {
    test::TextPage page;
    std::function<bool(const test::PageLine &)> chosen;
  };
  const auto all = [](const test::PageLine &) { return true; };
  const Case cases[] = {
      {test::spreadsheetPage(false, 1.0, 13, QSize(1440, 900)), all},
      {test::spreadsheetPage(true, 1.0, 14, QSize(1440, 900)), all},
      {test::spreadsheetPage(false, 2.0, 15, QSize(1440, 900)),
       [](const test::PageLine &line) { return line.text.size() == 1; }},
      {test::chartPage(false, 1.0, 21, QSize(1440, 900)), all},
      {test::invoicePage(false, 1.0, 5, QSize(1440, 900)), all},
      {test::invoicePage(true, 2.0, 8, QSize(1440, 900)),
       [](const test::PageLine &line) { return line.text.startsWith(QStringLiteral("INV")); }},
      {test::dashboardPage(true, 1.0, 2, QSize(1440, 900)), all},
      {test::dashboardPage(true, 2.0, 4, QSize(1440, 900)), all},
      {test::dashboardPage(true, 2.0, 1002, QSize(1440, 900)), all},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.page.name.toStdString());
    const OCROutput output = read(c.page);
    QHash<QString, int> readWords;
    for (const QString &word :
         output.rawText.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
      ++readWords[word];
    QStringList lost;
    int words = 0;
    for (const test::PageLine &line : c.page.lines)
      if (c.chosen(line))
        for (const QString &word : line.text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
          ++words;
          if (readWords[word]-- <= 0)
            lost.append(word);
        }
    EXPECT_GE(words, 2);
    EXPECT_TRUE(lost.isEmpty()) << "not read: " << lost.join(QStringLiteral(" | ")).toStdString()
                                << "\n"
                                << output.rawText.toStdString();
  }
}
