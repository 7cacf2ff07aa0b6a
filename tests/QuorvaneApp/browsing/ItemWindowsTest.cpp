#include "QuorvaneApp/organize/ChipOptions.h"
#include "QuorvaneApp/organize/FilteredItemsModel.h"
#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/shared/BulkActions.h"
#include "QuorvaneApp/shared/ItemListModel.h"

#include "BrowsingFixture.h"

#include <QSignalSpy>

using namespace quorvane;
using Kind = SidebarItem::Kind;

namespace {

constexpr int kWindow = 7;

// A library of a few hundred items, read through small windows so that every few rows cross
// a window's edge.
class ItemWindowsTest : public test::BrowsingTest {
protected:
  void SetUp() override {
    BrowsingTest::SetUp();
    const QUuid docs = org->createCategory("Docs", std::nullopt).id;
    const QUuid mail = org->createCategory("Mail", std::nullopt).id;
    store->transaction([&] {
      for (int i = 0; i < kItems; ++i) {
        ids.prepend(
            add(QStringLiteral("Item %1").arg(i), base.addSecs(i * 600), [&](ScreenshotItem &item) {
              if (i % 3 == 0)
                item.categoryID = i % 2 ? docs : mail;
              if (i % 5 == 0)
                item.sourceAppName = QStringLiteral("Terminal");
              else if (i % 7 == 0)
                item.sourceAppName = QStringLiteral("Browser");
              item.isFavorite = i % 4 == 0;
              if (i % 11 == 0)
                item.title.reset();
            }));
        if (i % 9 == 0) {
          org->tag(ids.first(), QStringLiteral("second"));
          org->tag(ids.first(), QStringLiteral("first"));
        }
      }
    });
  }

  void show(ItemListModel &model, Kind kind = Kind::timeline) {
    model.cardWindows().setRows(kWindow);
    model.wiring().setStore(store.get());
    model.wiring().setAppModel(&app);
    model.setSection(SidebarItem(kind));
  }

  // The card as the whole records say it, for comparison with what the windows read.
  SectionQuery::ItemCard expected(const QUuid &id) {
    const ScreenshotItem item = *repo->find(id);
    SectionQuery::ItemCard card;
    for (const SectionQuery::ItemRow &row :
         SectionQuery::fetchRows(*store, SectionQuery::Section::live))
      if (row.id == id)
        card.row = row;
    if (item.categoryID)
      for (const Category &category : org->fetchCategories(true))
        if (category.id == *item.categoryID)
          card.categoryName = category.name;
    for (int i = 0; i < kItems; ++i)
      if (ids[kItems - 1 - i] == id && i % 9 == 0)
        card.tags = QStringList{"second", "first"};
    return card;
  }

  QString title(const ItemListModel &model, int row) {
    return model.data(model.index(row), ItemListModel::TitleRole).toString();
  }

  static constexpr int kItems = 240;
  const QDateTime base = at("2026-03-02T12:00:00Z");
  QList<QUuid> ids; // newest first
  AppModel app;
};

} // namespace

TEST_F(ItemWindowsTest, RowsReadAcrossWindowEdgesCarryTheirOwnFields) {
  ItemListModel model;
  show(model);
  ASSERT_EQ(model.ids(), ids);
  // Listing reads no card; the views' rows do.
  EXPECT_EQ(model.cardWindows().held(), 0);

  // Rows on both sides of window edges, out of order, and one far back read again.
  for (const int row : {0, kWindow - 1, kWindow, 2 * kWindow + 3, 201, 200, 199, 239, 0, 118})
    EXPECT_EQ(model.card(row), expected(ids[row])) << row;
  // Only a few windows are held, however many rows were read.
  for (int row = 0; row < kItems; ++row)
    ASSERT_TRUE(model.card(row)) << row;
  EXPECT_LE(model.cardWindows().held(), CardWindows::kept * kWindow);

  // The roles read the same cards: an untitled item shows its file name, tags keep their order.
  const int untitled = kItems - 1 - 11 * 3;
  EXPECT_EQ(title(model, untitled), "Item 33.png");
  EXPECT_FALSE(model.data(model.index(untitled), ItemListModel::HasTitleRole).toBool());
  EXPECT_EQ(model.data(model.index(kItems - 1 - 9 * 4), ItemListModel::TagsRole).toStringList(),
            (QStringList{"second", "first"}));
  EXPECT_EQ(model.data(model.index(kItems - 1 - 3), ItemListModel::CategoryNameRole), "Docs");
  EXPECT_TRUE(model.data(model.index(kItems - 1 - 1), ItemListModel::CategoryNameRole).isNull());
  EXPECT_EQ(model.data(model.index(kItems - 1 - 5), ItemListModel::SourceAppNameRole), "Terminal");
}

TEST_F(ItemWindowsTest, StoreChangesInsideAndOutsideHeldWindowsUpdateRowsInPlace) {
  ItemListModel model;
  show(model);
  model.setColumns(4);
  for (int row = 0; row < kWindow; ++row)
    title(model, row); // the first window is held, as a view at the top holds it
  const int held = 3;
  const int unread = 150;
  const int tagged = 40;
  const int categorised = kItems - 1 - 3; // "Docs"
  ASSERT_GE(categorised, kWindow * CardWindows::kept);

  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy gridChanged(model.rows(), &QAbstractItemModel::dataChanged);
  store->transaction([&] {
    repo->update(ids[held], [](ScreenshotItem &item) { item.title = "Held renamed"; });
    repo->update(ids[unread], [](ScreenshotItem &item) { item.isFavorite = !item.isFavorite; });
    org->tag(ids[tagged], "fresh");
    store->database().exec(
        QStringLiteral("UPDATE Category SET name = 'Papers' WHERE name = 'Docs'"));
  });
  settle();

  EXPECT_EQ(resets.count(), 0);
  // Exactly the touched rows are told, read or not: the renamed category's items too.
  QSet<int> rows;
  for (const QList<QVariant> &signal : changed)
    for (int r = signal[0].toModelIndex().row(); r <= signal[1].toModelIndex().row(); ++r)
      rows.insert(r);
  QSet<int> touched = {held, unread, tagged};
  for (int i = 3; i < kItems; i += 6)
    touched.insert(kItems - 1 - i);
  ASSERT_TRUE(touched.contains(categorised));
  EXPECT_EQ(rows, touched);
  // And so are the grid rows that hold them, no others.
  QSet<int> gridRows;
  for (const QList<QVariant> &signal : gridChanged)
    for (int r = signal[0].toModelIndex().row(); r <= signal[1].toModelIndex().row(); ++r)
      gridRows.insert(r);
  QSet<int> touchedGridRows;
  for (const int row : std::as_const(touched))
    touchedGridRows.insert(row / 4);
  EXPECT_EQ(gridRows, touchedGridRows);

  EXPECT_EQ(title(model, held), "Held renamed");
  EXPECT_EQ(model.data(model.index(unread), ItemListModel::IsFavoriteRole).toBool(),
            expected(ids[unread]).row.isFavorite);
  EXPECT_EQ(model.data(model.index(tagged), ItemListModel::TagsRole).toStringList().last(),
            "fresh");
  EXPECT_EQ(model.data(model.index(categorised), ItemListModel::CategoryNameRole), "Papers");

  // A new item arrives as one inserted row at the top; the rows below keep their cards.
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  const QUuid fresh = add("Newest", base.addDays(30));
  settle();
  EXPECT_EQ(resets.count(), 0);
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(model.ids().first(), fresh);
  EXPECT_EQ(title(model, 0), "Newest");
  EXPECT_EQ(title(model, held + 1), "Held renamed");
}

TEST_F(ItemWindowsTest, SearchFiltersRowsThatWereNeverRead) {
  ItemListModel model;
  show(model);
  // The search's own hits first in rank order, then the other items whose title or source
  // holds the text, as the filter of whole rows decides.
  const QList<QUuid> hits = {ids[200], ids[3]};
  app.search()->setText("TERMINAL");
  app.search()->setResults(hits, {});
  const QList<SectionQuery::ItemRow> whole =
      app.search()->apply(SectionQuery::fetchRows(*store, SectionQuery::Section::live));
  QList<QUuid> byHand;
  for (const SectionQuery::ItemRow &row : whole)
    byHand.append(row.id);
  ASSERT_GT(byHand.size(), 40);
  EXPECT_EQ(model.ids(), byHand);
  EXPECT_EQ(model.cardWindows().held(), 0);

  // Titles match too, and a store change reaches the filter.
  app.search()->setText("item 23");
  app.search()->setResults({}, {});
  EXPECT_EQ(model.count(), 1 + 10 - 1); // Item 23, 230-239 but the untitled Item 231
  repo->update(ids[100], [](ScreenshotItem &item) { item.sourceAppName = "item 23 viewer"; });
  settle();
  ASSERT_TRUE(model.ids().contains(ids[100]));
  EXPECT_EQ(title(model, int(model.ids().indexOf(ids[100]))), "Item 139");

  // Text beyond ASCII matches whatever its case, in the title or the source.
  repo->update(ids[7], [](ScreenshotItem &item) { item.title = "\u00DCber den \u00C4rger"; });
  repo->update(ids[9], [](ScreenshotItem &item) { item.sourceAppName = "\u00E4RGER-App"; });
  settle();
  app.search()->setText("\u00E4rger");
  app.search()->setResults({}, {});
  EXPECT_EQ(model.ids(), (QList<QUuid>{ids[7], ids[9]}));
}

TEST_F(ItemWindowsTest, SelectionCoversRowsThatWereNeverRead) {
  ItemListModel model;
  show(model, Kind::inbox);
  BulkActions bar;
  bar.wiring().setStore(store.get());
  bar.wiring().setAppModel(&app);
  bar.setItems(&model);

  bar.selectAll();
  EXPECT_EQ(app.itemSelection()->selectedIDs(), ids);
  EXPECT_EQ(model.cardWindows().held(), 0);

  // A search keeps the selected items it still lists, read or not.
  // Items 0 and 135 were captured in Terminal, item 234 was not.
  app.itemSelection()->setSelectedIDs({ids[239], ids[5], ids[104]});
  app.search()->setText("Terminal");
  app.search()->setResults({}, {});
  EXPECT_EQ(app.itemSelection()->selectedIDs(), (QList<QUuid>{ids[239], ids[104]}));
  EXPECT_EQ(model.cardWindows().held(), 0);
}

TEST_F(ItemWindowsTest, ChipCountsMatchTheListsTheyOpen) {
  struct Case {
    FilteredItemsModel::Filter filter;
    QList<ChipOptions::Option> options;
  };
  QHash<QUuid, QString> categoryNames;
  for (const Category &category : org->fetchCategories(true))
    categoryNames.insert(category.id, category.name);
  const Case cases[] = {{FilteredItemsModel::ByCategory, ChipOptions::categories(*store)},
                        {FilteredItemsModel::BySource, ChipOptions::sources(*store)}};
  for (const Case &c : cases) {
    FilteredItemsModel grid;
    grid.cardWindows().setRows(kWindow);
    grid.wiring().setStore(store.get());
    grid.setFilter(c.filter);
    grid.setActive(true);
    qint64 total = 0;
    for (const ChipOptions::Option &option : c.options) {
      grid.setValue(option.name);
      EXPECT_EQ(grid.count(), option.count) << option.name.toStdString();
      // Counted by hand over the whole records.
      qint64 byHand = 0;
      for (const ScreenshotItem &item : SectionQuery::fetch(*store, SectionQuery::Section::live))
        byHand += c.filter == FilteredItemsModel::ByCategory
                      ? item.categoryID && categoryNames.value(*item.categoryID) == option.name
                      : item.sourceAppName.value_or(ChipOptions::unknownSource) == option.name;
      EXPECT_EQ(option.count, byHand) << option.name.toStdString();
      total += option.count;
    }
    EXPECT_EQ(total, c.filter == FilteredItemsModel::ByCategory ? 80 : kItems);
  }
  // Counts are read again after a write, not kept from before it (item 237 is in "Docs").
  repo->update(ids[2], [](ScreenshotItem &item) { item.deletedDate = item.captureDate; });
  store->database().exec(QStringLiteral("UPDATE ScreenshotItem SET sourceAppName = 'Mail'"
                                        " WHERE sourceAppName = 'Browser'"));
  EXPECT_EQ(ChipOptions::total(ChipOptions::categories(*store)), 79);
  const QList<ChipOptions::Option> sources = ChipOptions::sources(*store);
  EXPECT_EQ(ChipOptions::total(sources), kItems - 1);
  EXPECT_TRUE(std::any_of(sources.begin(), sources.end(),
                          [](const ChipOptions::Option &o) { return o.name == "Mail"; }));
}
