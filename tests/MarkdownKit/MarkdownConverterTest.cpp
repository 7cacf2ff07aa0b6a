#include "MarkdownKit/MarkdownConverter.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::MarkdownConverter;

namespace {

// A block whose vertical middle is `middle`.
OCRBlock block(const char *text, double x, double middle, double height = 0.02) {
  return OCRBlock{QString::fromUtf8(text), {x, middle - height / 2, 0.2, height}, 0.9};
}

QString clean(const QList<OCRBlock> &blocks) {
  return convert(blocks, MarkdownMode::clean);
}

} // namespace

TEST(MarkdownRows, GroupsBlocksWithinTheRowTolerance) {
  // 0.011 apart: one row, written left to right whatever the stored order.
  const QList<Row> one = groupIntoRows({block("right", 0.6, 0.500), block("left", 0.1, 0.511)});
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(one[0].blocks[0].text, QStringLiteral("left"));
  EXPECT_EQ(convert({block("right", 0.6, 0.500), block("left", 0.1, 0.511)}, MarkdownMode::exact),
            QStringLiteral("left  right"));
  // 0.013 apart: two rows.
  EXPECT_EQ(groupIntoRows({block("a", 0.1, 0.500), block("b", 0.6, 0.513)}).size(), 2);
  // Only the last row is compared: a block that fits the first row after another row started
  // begins a new row.
  EXPECT_EQ(
      groupIntoRows({block("a", 0.1, 0.8), block("b", 0.1, 0.5), block("c", 0.5, 0.8)}).size(), 3);
}

TEST(MarkdownExact, WritesRowsAsTheyStand) {
  const QList<OCRBlock> blocks{block("a1", 0.1, 0.9), block("a2", 0.5, 0.9),
                               block("  b1 ", 0.1, 0.8), block("•", 0.5, 0.8)};
  EXPECT_EQ(convert(blocks, MarkdownMode::exact), QStringLiteral("a1  a2\n  b1   •"));
  EXPECT_EQ(convert({}, MarkdownMode::exact), QString());
  EXPECT_EQ(convert({}, MarkdownMode::clean), QString());
}

TEST(MarkdownTables, AlignedRowsBecomeAPipeTable) {
  const QList<OCRBlock> table{block("Name", 0.10, 0.9),  block("Size", 0.50, 0.9),
                              block("a|b", 0.12, 0.8),   block("3 KB", 0.54, 0.8),
                              block("notes", 0.08, 0.7), block("9 KB", 0.46, 0.7)};
  EXPECT_EQ(clean(table), QStringLiteral("| Name | Size |\n| --- | --- |\n| a\\|b | 3 KB |\n"
                                         "| notes | 9 KB |"));

  // The third row's second block 0.07 from its anchor: a table of two rows, then a paragraph.
  QList<OCRBlock> broken = table;
  broken[5] = block("9 KB", 0.57, 0.7);
  EXPECT_EQ(clean(broken), QStringLiteral("| Name | Size |\n| --- | --- |\n| a\\|b | 3 KB |\n\n"
                                          "notes  9 KB"));

  const QList<Row> rows = groupIntoRows(table);
  EXPECT_EQ(tableRun(rows, 0), 3);
  EXPECT_EQ(tableRun(rows, 2), std::nullopt); // one row is never a table
  EXPECT_EQ(tableRun(rows, 3), std::nullopt);
  EXPECT_EQ(tableRun(groupIntoRows({block("a", 0.1, 0.9), block("b", 0.1, 0.8)}), 0), std::nullopt);
  EXPECT_EQ(pipeTable({}), QString());
}

TEST(MarkdownHeadings, RowsTallerThanTheMedianAreHeadings) {
  // Heights 0.02, 0.02, 0.02, 0.05: threshold 0.027.
  const QList<OCRBlock> page{block("Quarterly Report", 0.1, 0.9, 0.05),
                             block("First line", 0.1, 0.8), block("Second line", 0.1, 0.7),
                             block("Third line", 0.1, 0.6)};
  EXPECT_EQ(clean(page),
            QStringLiteral("# Quarterly Report\n\nFirst line\n\nSecond line\n\nThird line"));
  // Heights 0.02 and 0.03: the lower middle value is the median, 0.03 is above 0.027.
  EXPECT_EQ(clean({block("Body", 0.1, 0.9), block("Title", 0.1, 0.8, 0.03)}),
            QStringLiteral("Body\n\n# Title"));
  // Later headings are second level; a heading of 80 characters or more is a paragraph.
  const QString longLine = QString(QLatin1Char('x')).repeated(80);
  EXPECT_EQ(clean({block("One", 0.1, 0.9, 0.05), block("body", 0.1, 0.8), block("text", 0.1, 0.7),
                   block("more", 0.1, 0.65), block("Two", 0.1, 0.6, 0.05), block("end", 0.1, 0.55),
                   block(longLine.toUtf8().constData(), 0.1, 0.5, 0.05)}),
            QStringLiteral("# One\n\nbody\n\ntext\n\nmore\n\n## Two\n\nend\n\n") + longLine);
}

TEST(MarkdownBulletsAndNumbers, ListsAreWrittenAsMarkdownLists) {
  EXPECT_EQ(
      clean({block("Shopping", 0.1, 0.9), block("• Apples", 0.1, 0.8), block("– Pears", 0.1, 0.7)}),
      QStringLiteral("Shopping\n- Apples\n- Pears"));
  EXPECT_EQ(clean({block("12) Call Bob", 0.1, 0.9), block("3)  Email Ann", 0.1, 0.8)}),
            QStringLiteral("12. Call Bob\n\n3. Email Ann"));
  EXPECT_EQ(numberedContent(QStringLiteral("1.5 kg")), std::nullopt);
  EXPECT_EQ(numberedContent(QStringLiteral("1234. Text")), std::nullopt);
  EXPECT_EQ(numberedContent(QStringLiteral("7. Done")), QStringLiteral("7. Done"));
  // A bullet with nothing after it falls through to the other rules.
  EXPECT_EQ(clean({block("-  ", 0.1, 0.9), block("body", 0.1, 0.8)}), QStringLiteral("body"));
}

TEST(MarkdownSingleCharacters, LoneSymbolsAreDroppedLettersAndNumbersStay) {
  EXPECT_EQ(clean({block("•", 0.1, 0.9), block(":", 0.1, 0.8), block("7", 0.1, 0.7),
                   block("A", 0.1, 0.6), block("é", 0.1, 0.5)}),
            QStringLiteral("7\n\nA\n\né"));
}

TEST(MarkdownCode, CodeLinesBecomeFencesWithAGuessedLanguage) {
  EXPECT_EQ(clean({block("let x = 1", 0.1, 0.9), block("print(x)", 0.1, 0.8)}),
            QStringLiteral("```swift\nlet x = 1\n```\n\nprint(x)"));
  EXPECT_EQ(clean({block("import os", 0.1, 0.9), block("class A:", 0.1, 0.8)}),
            QStringLiteral("```python\nimport os\nclass A:\n```"));
  const struct {
    const char *line;
    const char *language;
  } cases[] = {{"def f():", "python"}, {"x => y", "javascript"}, {"</div>", "html"}, {"{}", ""},
               {"#include <x>", ""},   {"guard let y", "swift"}};
  for (const auto &c : cases)
    EXPECT_EQ(
        clean({block(c.line, 0.1, 0.9)}),
        QStringLiteral("```%1\n%2\n```").arg(QLatin1String(c.language), QString::fromUtf8(c.line)))
        << c.line;
  // Skipped lines do not end a code block; a table does.
  EXPECT_EQ(
      clean({block("let a = 1", 0.1, 0.9), block(":", 0.1, 0.8), block("let b = 2", 0.1, 0.7)}),
      QStringLiteral("```swift\nlet a = 1\nlet b = 2\n```"));
}

TEST(MarkdownAiReady, TitleBodyAndMetadata) {
  const QList<OCRBlock> page{block("Release Notes", 0.1, 0.9, 0.05),
                             block("Fixed the sync", 0.1, 0.8), block("Faster search", 0.1, 0.7)};
  const QDateTime captured(QDate(2026, 1, 5), QTime(15, 4), QTimeZone::utc());
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  const MarkdownMetadata full{QStringLiteral("Weekly update"), QStringLiteral("Safari"), captured,
                              QStringLiteral("Work")};
  EXPECT_EQ(
      convert(page, MarkdownMode::aiReady, full, us, QTimeZone::utc()),
      QStringLiteral("# Weekly update\n\n## Release Notes\n\nFixed the sync\n\nFaster search\n\n"
                     "## Source Metadata\n\n- Source application: Safari\n"
                     "- Captured: January 5, 2026 at 3:04 PM\n- Category: Work"));
  // An empty title writes no title heading but still demotes the body's headings.
  EXPECT_EQ(convert(page, MarkdownMode::aiReady, MarkdownMetadata{QString(), {}, {}, {}}, us),
            QStringLiteral("## Release Notes\n\nFixed the sync\n\nFaster search"));
  // Only a category.
  EXPECT_EQ(convert({}, MarkdownMode::aiReady,
                    MarkdownMetadata{{}, {}, {}, QStringLiteral("Receipts")}, us),
            QStringLiteral("## Source Metadata\n\n- Category: Receipts"));
  // No metadata: the clean result.
  EXPECT_EQ(convert(page, MarkdownMode::aiReady), clean(page));
  // The capture date follows the time zone it is written in.
  EXPECT_TRUE(convert({}, MarkdownMode::aiReady, MarkdownMetadata{{}, {}, captured, {}}, us,
                      QTimeZone("America/New_York"))
                  .endsWith(QStringLiteral("January 5, 2026 at 10:04 AM")));
}
