/*
 * Checks how screenshots are grouped into filter chips and how the grid follows the chosen group.
 * The ordering tests call ChipOptions functions on plain lists and need no store. The fixture
 * tests fill a store through category() and addIn(), wire a ChipOptionsModel or FilteredItemsModel
 * to it and read the result. Wiring and setters show their effect at once, while a later change to
 * the store needs settle() before the model is read.
 */
#include "QuorvaneApp/organize/ChipOptions.h"
#include "QuorvaneApp/organize/ChipOptionsModel.h"
#include "QuorvaneApp/organize/FilteredItemsModel.h"

#include "BrowsingFixture.h"

#include "QuorvaneCore/Uuid.h"

using namespace quorvane;
using Option = ChipOptions::Option;

namespace {
class ChipOptionsTest : public test::BrowsingTest {
protected:
  QUuid category(const QString &name, bool archived = false) {
    const QUuid id = org->createCategory(name, std::nullopt).id;
    if (archived)
      store->database().exec(QStringLiteral("UPDATE Category SET isArchived = 1 WHERE id = '") +
                             uuidString(id) + QStringLiteral("'"));
    return id;
  }
  // Each call raises n, so a later item is one second newer: the first gets 12:00:01, the second
  // 12:00:02. Tests that compare titles lean on that order. A source of nullopt means no recorded
  // name, which is not the same group as an empty string.
  QUuid addIn(const QString &title, const std::optional<QUuid> &categoryID,
              const std::optional<QString> &source, bool deleted = false) {
    return add(title, base.addSecs(++n), [&](ScreenshotItem &item) {
      item.categoryID = categoryID;
      item.sourceAppName = source;
      if (deleted)
        item.deletedDate = base;
    });
  }
  QStringList titles(const ItemListModel &model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
      out.append(model.card(row)->row.title.value_or(QString()));
    return out;
  }
  const QDateTime base = at("2026-03-02T12:00:00Z");
  int n = 0;
};
} // namespace

TEST(ChipOrder, CodePointOrderIsCaseSensitiveAndLocaleFree) {
  struct Case {
    QString a, b;
    bool less;
  };
  // Receipts comes before Recipes at the fourth letter, e (U+0065) against i (U+0069). For the two
  // spellings of é neither may be less than the other, so both directions expect false. In the
  // last pair U+1F600 starts with the UTF-16 unit 0xD83D, which is lower than 0xFFFD.
  const QList<Case> cases = {
      {"Zebra", "apple", true}, // every capital before every small letter
      {"apple", "Zebra", false},
      {"Receipts", "Recipes", true},
      {"", "A", true},
      {"\u00E9", "e\u0301", false}, // the same text once composed
      {"e\u0301", "\u00E9", false},
      {"\u00E9", "f", false}, // é (U+00E9) after f
      // Above U+FFFF: UTF-16 code units would put the surrogate pair first.
      {"\uFFFD", QString::fromUcs4(U"\U0001F600"), true},
      {QString::fromUcs4(U"\U0001F600"), "\uFFFD", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ChipOptions::codePointLess(c.a, c.b), c.less)
        << c.a.toStdString() << " < " << c.b.toStdString();
}

TEST(ChipOrder, SourcesByCountThenName) {
  // Three options tie at 2: the empty name comes first, then Zed (Z is U+005A), then b (U+0062).
  // Unknown gets no special place; it is last because its count is 1.
  QList<Option> options = {{"b", 2}, {"Zed", 2}, {"a", 5}, {"", 2}, {"Unknown", 1}};
  ChipOptions::sortSources(options);
  EXPECT_EQ(options, (QList<Option>{{"a", 5}, {"", 2}, {"Zed", 2}, {"b", 2}, {"Unknown", 1}}));
  // Categories ignore the count: shopping has 9 and still ends up last, since a small s follows
  // the capitals.
  QList<Option> categories = {{"shopping", 9}, {"Design", 1}, {"Chat", 3}};
  ChipOptions::sortCategories(categories);
  EXPECT_EQ(categories, (QList<Option>{{"Chat", 3}, {"Design", 1}, {"shopping", 9}}));
}

TEST_F(ChipOptionsTest, GroupsCountLiveItemsOnly) {
  const QUuid receipts = category("receipts");
  const QUuid chat = category("Chat", true); // archived, still a chip while items carry it
  category("Empty");
  addIn("r1", receipts, "Mail");
  addIn("r2", receipts, std::nullopt);
  addIn("c1", chat, "Unknown");
  addIn("gone", chat, "Mail", true);
  addIn("plain", std::nullopt, "");
  addIn("plain2", std::nullopt, "Mail");

  EXPECT_EQ(ChipOptions::categories(*store),
            (QList<Option>{{"Chat", 1}, {"receipts", 2}})); // capital first, no empty group
  // A missing name and a literal "Unknown" share one group; an empty name is its own.
  EXPECT_EQ(ChipOptions::sources(*store), (QList<Option>{{"Mail", 2}, {"Unknown", 2}, {"", 1}}));

  ChipOptionsModel chips;
  chips.wiring().setStore(store.get());
  // The total follows the grouping: 1 + 2 by category, then 2 + 2 + 1 by source, where an item
  // without a recorded source still counts.
  EXPECT_EQ(chips.allCount(), 3); // categorised live items only
  chips.setGrouping(ChipOptionsModel::BySource);
  EXPECT_EQ(chips.allCount(), 5); // every live item
  EXPECT_EQ(chips.emptyHeadline(), "Where it came from.");
}

TEST_F(ChipOptionsTest, NoCategoriesLeavesOnlyAll) {
  addIn("plain", std::nullopt, "Mail");
  ChipOptionsModel chips;
  chips.wiring().setStore(store.get());
  EXPECT_EQ(chips.rowCount(), 0);
  EXPECT_EQ(chips.allCount(), 0);
  FilteredItemsModel grid;
  grid.wiring().setStore(store.get());
  EXPECT_EQ(titles(grid), QStringList{"plain"}); // "All" still shows every live item
}

TEST_F(ChipOptionsTest, ChipTapsToggleAndAChosenNameOutlivesItsItems) {
  const QUuid receipts = category("receipts");
  const QUuid item = addIn("r1", receipts, "Mail");
  ChipOptionsModel chips;
  chips.wiring().setStore(store.get());
  EXPECT_TRUE(chips.allOn());
  chips.choose("receipts");
  EXPECT_EQ(chips.selected(), "receipts");
  EXPECT_TRUE(chips.data(chips.index(0), ChipOptionsModel::IsOnRole).toBool());
  chips.choose("receipts"); // the chip that is on turns off
  EXPECT_TRUE(chips.allOn());
  chips.chooseAll();
  EXPECT_TRUE(chips.allOn());
  chips.choose("receipts");
  // Taking the category off its one item empties the group. The chip goes, but the choice is kept
  // as a name and not as a row, so selected() still answers.
  org->assign(std::nullopt, item);
  settle();
  EXPECT_EQ(chips.rowCount(), 0);
  EXPECT_EQ(chips.selected(), "receipts"); // still chosen, no chip on
}

TEST_F(ChipOptionsTest, AChangeThatWroteNothingIsNotQueriedAgain) {
  const QUuid receipts = category("receipts");
  addIn("a", receipts, "Mail");
  ChipOptionsModel chips;
  chips.wiring().setStore(store.get());
  // Reading the count here also shows that the first query has run, which must happen before the
  // table is renamed.
  EXPECT_EQ(chips.allCount(), 1);
  // Hide the table behind the model's back: a query that ran would fail and show no chips.
  store->database().exec(QStringLiteral("ALTER TABLE Category RENAME TO Hidden"));
  emit store->changed(); // a notice without a write in between
  settle();
  EXPECT_EQ(chips.allCount(), 1);
  store->database().exec(QStringLiteral("ALTER TABLE Hidden RENAME TO Category"));
  // The table needs its name back before this write, because a real change does make the model
  // query again.
  addIn("b", receipts, "Mail");
  settle();
  EXPECT_EQ(chips.allCount(), 2);
}

TEST_F(ChipOptionsTest, GridFiltersByExactGroupKey) {
  const QUuid receipts = category("receipts");
  category("Receipts");
  addIn("r1", receipts, std::nullopt);
  addIn("r2", receipts, "Unknown");
  addIn("r3", receipts, "Mail", true);
  addIn("m", std::nullopt, "Mail");
  addIn("e", std::nullopt, "");
  AppModel app;
  FilteredItemsModel grid;
  grid.wiring().setStore(store.get());
  grid.wiring().setAppModel(&app);
  EXPECT_EQ(titles(grid), (QStringList{"e", "m", "r2", "r1"})); // newest first, live only

  struct Case {
    FilteredItemsModel::Filter filter;
    QString value;
    QStringList expected;
  };
  // The capital Receipts has no items, so a match that ignored case would wrongly return r2 and
  // r1. r1 has no source and r2 has the literal Unknown, yet both answer to Unknown. The last
  // value holds a quote and is compared as plain text, so it matches nothing.
  const QList<Case> cases = {
      {FilteredItemsModel::ByCategory, "receipts", {"r2", "r1"}},
      {FilteredItemsModel::ByCategory, "Receipts", {}},
      {FilteredItemsModel::BySource, "Unknown", {"r2", "r1"}},
      {FilteredItemsModel::BySource, "", {"e"}},
      {FilteredItemsModel::BySource, "mail", {}},
      {FilteredItemsModel::BySource, "x' OR 1=1 --", {}},
  };
  grid.setActive(true);
  for (const Case &c : cases) {
    grid.setFilter(c.filter);
    grid.setValue(c.value);
    EXPECT_EQ(titles(grid), c.expected) << c.value.toStdString();
  }

  // The search narrows the chosen items; none left, the grid is empty.
  grid.setFilter(FilteredItemsModel::ByCategory);
  grid.setValue("receipts");
  app.search()->setText("r2");
  EXPECT_EQ(titles(grid), QStringList{"r2"});
  // The item m fits the text but has no category, so 0 shows that search and filter must both
  // hold.
  app.search()->setText("m");
  EXPECT_EQ(grid.count(), 0);
}
