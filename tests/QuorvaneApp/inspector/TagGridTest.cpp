#include "QuorvaneApp/inspector/TagGrid.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(TagGridTest, ColumnsOfAtLeastEightyPointsFillTheWidth) {
  struct Case {
    double width;
    int columns;
    double columnWidth;
  };
  const QList<Case> cases = {
      {300, 3, (300 - 8) / 3.0}, // 97⅓
      {168, 2, 82},
      {160, 1, 160},
      {80, 1, 80},
      {40, 1, 40}, // never fewer than one column
      {0, 1, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TagGrid::columns(c.width), c.columns) << c.width;
    EXPECT_DOUBLE_EQ(TagGrid::columnWidth(c.width, c.columns), c.columnWidth) << c.width;
  }
}

TEST(TagGridTest, NamesOrderByCodePointsWithoutCaseFolding) {
  EXPECT_EQ(TagGrid::sortedNames({"alpha", "Zeta", "beta", "Alpha"}),
            QStringList({"Alpha", "Zeta", "alpha", "beta"}));
  // Canonically equal spellings compare equal; order among them is kept.
  const QString composed = QString::fromUtf8("é");
  const QString decomposed = QString::fromUtf8("e\u0301");
  EXPECT_FALSE(TagGrid::nameLess(composed, decomposed));
  EXPECT_FALSE(TagGrid::nameLess(decomposed, composed));
  EXPECT_TRUE(TagGrid::nameLess(QStringLiteral("z"), composed));
  // A character beyond the basic plane sorts after every BMP character.
  EXPECT_TRUE(TagGrid::nameLess(QString::fromUtf8("\uFFFD"), QString::fromUtf8("😀")));
}

} // namespace
} // namespace quorvane
