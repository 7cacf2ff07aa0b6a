// Pages with photographs as the web and documents show them (JPEG-compressed, with smooth skies
// above the grain), read by OCREngine: nothing is read out of a photograph and every word of the
// page's text is read.
#include "OCRKit/OCREngine.h"

#include "RenderedScreens.h"
#include "TempHome.h"

#include <QHash>

#include <algorithm>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

QStringList wordsOf(const QString &text) {
  return text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class OCREnginePhotographs : public quorvane::test::QuorvaneTest {};

TEST_F(OCREnginePhotographs, NothingIsReadFromAPhotographAndEveryWordBesideItIs) {
  for (const bool dark : {false, true}) {
    for (const quint32 seed : {1u, 7u}) {
      SCOPED_TRACE(testing::Message() << (dark ? "dark" : "light") << " page, seed " << seed);
      const test::PictureScreen screen =
          test::screenWithPictures(test::Pictures::photographs, dark, seed);
      const QString path = temp.path(QStringLiteral("page-%1-%2.png").arg(dark).arg(seed));
      ASSERT_TRUE(screen.image.save(path));
      const OCROutput output = OCREngine::recognize(path, {QStringLiteral("en")});

      const double w = screen.image.width(), h = screen.image.height();
      QHash<QString, int> expected;
      int words = 0;
      for (const test::DrawnLine &line : screen.lines)
        for (const QString &word : wordsOf(line.text)) {
          ++expected[word];
          ++words;
        }
      int found = 0;
      for (const OCRBlock &block : output.blocks) {
        const QRectF box(block.box.x * w, (1 - block.box.y - block.box.height) * h,
                         block.box.width * w, block.box.height * h);
        for (const QRectF &photo : screen.pictures)
          EXPECT_FALSE(photo.contains(box.center()))
              << "\"" << block.text.toStdString() << "\" read inside the photograph at " << box.x()
              << "," << box.y();
        for (const QString &word : wordsOf(block.text)) {
          auto hit = expected.find(word);
          if (hit != expected.end() && hit.value() > 0) {
            --hit.value();
            ++found;
          } else {
            ADD_FAILURE() << "\"" << word.toStdString() << "\" is not on the page, in \""
                          << block.text.toStdString() << "\"";
          }
        }
      }
      EXPECT_EQ(found, words) << output.rawText.toStdString();
    }
  }
}

// Small grey text beside round photo avatars ("19 minutes ago"): the recogniser reads a quote out
// of a letter's own ink, most on dark screens; no quote is read where the page has none.
TEST_F(OCREnginePhotographs, SmallGreyTextKeepsNoQuoteReadOutOfItsLetters) {
  static const QString quotes = QStringLiteral("'`\"\u2018\u2019\u201C\u201D");
  for (const bool dark : {false, true}) {
    for (const quint32 seed : {3u, 8u}) {
      SCOPED_TRACE(testing::Message() << (dark ? "dark" : "light") << " page, seed " << seed);
      const test::PictureScreen screen =
          test::screenWithPictures(test::Pictures::avatars, dark, seed);
      const QString path = temp.path(QStringLiteral("avatars-%1-%2.png").arg(dark).arg(seed));
      ASSERT_TRUE(screen.image.save(path));
      const OCROutput output = OCREngine::recognize(path, {QStringLiteral("en")});
      for (const OCRBlock &block : output.blocks)
        EXPECT_FALSE(std::any_of(block.text.begin(), block.text.end(), [](QChar c) {
          return quotes.contains(c);
        })) << block.text.toStdString();
    }
  }
}
