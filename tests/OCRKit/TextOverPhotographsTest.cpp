// Headings, lines and buttons set over a photograph in brand colours, read by OCREngine from the
// file: red, orange and green text often has the grey of the photograph behind it, so what stands
// out is its colour. Every word of the text is read, and the photograph gives no more junk words
// than the tesseract command reads out of the same file.
#include "OCRKit/OCREngine.h"

#include "LargeTextPages.h"
#include "TempHome.h"

#include <QHash>
#include <QProcess>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// A shop's banner: a photograph with a heading, a line and a button over it, and a line of page
// text below it.
struct Banner {
  const char *name;
  QColor heading;
  QColor line;
  QColor button;
  QColor label;
  bool dark;
  double dpr;
  quint32 seed;
};

test::TextPage bannerPage(const Banner &banner) {
  using namespace test::pages;
  test::TextPage page =
      begin(QString::fromLatin1(banner.name), banner.dark, banner.dpr, banner.seed);
  const QSize size(1200, 620);
  Writer w(page, size, banner.dpr, banner.dark ? QColor("#111111") : QColor(Qt::white));
  const QColor ink = banner.dark ? QColor("#F3F4F6") : QColor("#111827");
  // The photograph in image pixels, as a page shows a high-resolution one.
  const QRectF hero(0, 64, size.width(), 440);
  const QRectF heroPixels(hero.topLeft() * banner.dpr, hero.size() * banner.dpr);
  w.painter().save();
  w.painter().resetTransform();
  w.painter().drawImage(heroPixels.topLeft(),
                        test::photograph(heroPixels.size().toSize(), banner.seed));
  w.painter().restore();
  w.text(QStringLiteral("Summer sale: 30% off"), 56, 140, inter(64, QFont::ExtraBold),
         banner.heading);
  w.text(QStringLiteral("Ends Sunday, June 14 at 11:59 PM"), 56, 232, inter(24, QFont::Medium),
         banner.line);
  w.fill(QRectF(56, 290, 150, 48), banner.button, 24);
  w.textCentred(QStringLiteral("Shop now"), 56 + 75, 304, inter(16, QFont::DemiBold), banner.label);
  w.text(QStringLiteral("Free returns within 30 days"), 32, 540, inter(18), ink);
  return page;
}

QStringList wordsOf(const QString &text) {
  return text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The words of a reading that are not on the page (each word of the page counts once).
QStringList junkWords(const test::TextPage &page, const QString &text) {
  QHash<QString, int> expected;
  for (const test::PageLine &line : page.lines)
    for (const QString &word : wordsOf(line.text))
      ++expected[word];
  QStringList junk;
  for (const QString &word : wordsOf(text)) {
    auto hit = expected.find(word);
    if (hit != expected.end() && hit.value() > 0)
      --hit.value();
    else
      junk.append(word);
  }
  return junk;
}

QString commandText(const QString &path) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout")});
  if (!process.waitForFinished(300000))
    return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class OCREngineTextOverPhotographs : public quorvane::test::QuorvaneTest {
protected:
  void SetUp() override {
    quorvane::test::QuorvaneTest::SetUp();
    const QStringList missing = test::pages::missingFamilies();
    ASSERT_TRUE(missing.isEmpty()) << "fonts not installed (run scripts/install-deps): "
                                   << missing.join(QStringLiteral(", ")).toStdString();
  }
};

TEST_F(OCREngineTextOverPhotographs, EveryLineIsReadInItsColourWithNoMoreJunkThanTheCommand) {
  const QColor white(Qt::white), label("#111111"), brown("#3A2A00");
  // Red, orange and green text was lost or cut where the photograph behind it had its grey; a dark
  // label on a white button was left to the picture; at 2x a heading's room for descenders wiped
  // the top of the line below it. Yellow and blue stand out in grey too: the controls.
  const Banner cases[] = {
      {"red", QColor("#FF4D4D"), QColor("#FF4D4D"), white, label, true, 1.0, 5},
      {"orange", QColor("#FF8A00"), white, QColor("#E53935"), white, false, 1.0, 6},
      {"green", QColor("#5BE49B"), QColor("#5BE49B"), QColor("#FFC928"), brown, true, 1.0, 7},
      {"green-2x", QColor("#5BE49B"), white, QColor("#1E88E5"), white, true, 2.0, 3},
      {"yellow", QColor("#FFC928"), QColor("#FFC928"), QColor("#8E24AA"), white, false, 1.0, 8},
      {"blue", QColor("#1E5BD8"), white, white, label, false, 1.0, 9},
  };
  for (const Banner &banner : cases) {
    const test::TextPage page = bannerPage(banner);
    SCOPED_TRACE(page.name.toStdString());
    const QString path = temp.path(page.name + QStringLiteral(".png"));
    ASSERT_TRUE(page.image.save(path));
    const OCROutput output = OCREngine::recognize(path, {QStringLiteral("en")});
    const QString read = output.rawText.simplified();
    for (const test::PageLine &line : page.lines)
      EXPECT_TRUE(read.contains(line.text))
          << "\"" << line.text.toStdString() << "\" not read in:\n"
          << output.rawText.toStdString();
    const QStringList junk = junkWords(page, output.rawText);
    const QStringList commandJunk = junkWords(page, commandText(path));
    EXPECT_LE(junk.size(), commandJunk.size())
        << "junk: " << junk.join(QLatin1Char(' ')).toStdString()
        << "; the command's: " << commandJunk.join(QLatin1Char(' ')).toStdString();
  }
}
