#include "QuorvaneApp/panel/PanelListModel.h"
#include "QuorvaneApp/state/ChangeBatcher.h"

#include "BrowsingFixture.h"

#include <QSignalSpy>

using namespace quorvane;

namespace {

// Four live items, newest first: a (inbox), b (inbox, favourite), c (archived, favourite),
// d (archived); plus a deleted inbox item that no filter lists and no count includes.
class PanelListModelTest : public test::BrowsingTest {
protected:
  void SetUp() override {
    // These tests write and look at once: every store change is shown as it comes.
    ChangeBatcher::setIntervalForNew(std::chrono::milliseconds(0));
    BrowsingTest::SetUp();
    const QDateTime base = at("2026-03-02T12:00:00Z");
    d = add("Other", base, archived);
    c = add("Receipt archived", base.addSecs(1), [](ScreenshotItem &item) {
      archived(item);
      item.isFavorite = true;
    });
    b = add("Invoice", base.addSecs(2), [](ScreenshotItem &item) { item.isFavorite = true; });
    a = add("Receipt alpha", base.addSecs(3));
    add("Receipt deleted", base.addSecs(4),
        [&](ScreenshotItem &item) { item.deletedDate = base.addSecs(5); });
    panel.wiring().setStore(store.get());
    panel.wiring().setAppModel(&app);
  }

  void TearDown() override {
    ChangeBatcher::setIntervalForNew(ChangeBatcher::defaultInterval);
    BrowsingTest::TearDown();
  }

  static void archived(ScreenshotItem &item) { item.setInboxState(InboxState::archived); }

  QUuid a, b, c, d;
  AppModel app;
  PanelListModel panel;
};

} // namespace

TEST(PanelFilterNames, ChipTextsAreTheStoredForm) {
  EXPECT_EQ(PanelListModel::filterNames(), (QStringList{"Inbox", "Favorites", "All"}));
  EXPECT_EQ(PanelListModel::filterFromName("Favorites"), PanelListModel::Favorites);
  EXPECT_EQ(PanelListModel::filterFromName("All"), PanelListModel::All);
  EXPECT_EQ(PanelListModel::filterFromName("inbox"), std::nullopt);
  EXPECT_EQ(PanelListModel::filterFromName(""), std::nullopt);
}

TEST_F(PanelListModelTest, FilterAndSearchNarrowTheLiveItems) {
  const struct {
    PanelListModel::Filter filter;
    QString search;
    QList<QUuid> hits; // the index's answer, in rank order
    QList<QUuid> listed;
  } cases[] = {
      {PanelListModel::Inbox, "", {}, {a, b}},
      {PanelListModel::Favorites, "", {}, {b, c}}, // archived favourites too
      {PanelListModel::All, "", {}, {a, b, c, d}}, // archived items too
      {PanelListModel::Inbox, "receipt", {}, {a}},
      {PanelListModel::Favorites, "receipt", {}, {c}},
      {PanelListModel::All, "receipt", {}, {a, c}},
      {PanelListModel::All, "zzz", {d, b}, {d, b}}, // index hits keep their rank
      {PanelListModel::Inbox, "zzz", {d, b}, {b}},
      {PanelListModel::Favorites, "inv", {c}, {c, b}}, // hits first, then title matches
      {PanelListModel::Favorites, "nothing", {}, {}},
  };
  for (const auto &t : cases) {
    panel.setFilter(t.filter);
    app.search()->setText(t.search);
    app.search()->setResults(t.hits, {});
    EXPECT_EQ(panel.ids(), t.listed)
        << panel.filterName(t.filter).toStdString() << " / " << t.search.toStdString();
    EXPECT_EQ(panel.count(), t.listed.size());
    EXPECT_EQ(panel.inboxCount(), 2); // whatever the filter and the search
  }
  EXPECT_EQ(panel.emptyMessage(), QStringLiteral("No screenshots match “nothing”."));
  app.search()->setText({});
  EXPECT_EQ(panel.emptyMessage(), "Your library starts with your next screenshot. Press Print "
                                  "Screen — it appears here on its own.");
}

TEST_F(PanelListModelTest, FollowsTheStore) {
  QSignalSpy inboxCount(&panel, &PanelListModel::inboxCountChanged);
  panel.setFilter(PanelListModel::Favorites);
  repo->update(a, [](ScreenshotItem &item) {
    item.isFavorite = true;
    item.setInboxState(InboxState::archived);
  });
  settle();
  EXPECT_EQ(panel.ids(), (QList<QUuid>{a, b, c}));
  EXPECT_EQ(panel.inboxCount(), 1);
  EXPECT_EQ(inboxCount.count(), 1);
  EXPECT_EQ(panel.heroCaption(), "Ready to file, favorite, or stack.");

  repo->update(b, archived);
  settle();
  EXPECT_EQ(panel.inboxCount(), 0);
  EXPECT_EQ(panel.heroCaption(), "All organized — nothing waiting.");

  // A change notice for a commit that wrote nothing keeps the list as it is.
  QSignalSpy resets(&panel, &QAbstractItemModel::modelReset);
  emit store->changed();
  settle();
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(panel.ids(), (QList<QUuid>{a, b, c}));
}

// Cards stay while their items change, so one under the pointer keeps its hover buttons: rows
// are changed, removed and inserted in place, never reset.
TEST_F(PanelListModelTest, StoreChangesMoveRowsInPlace) {
  panel.setFilter(PanelListModel::All);
  ASSERT_EQ(panel.ids(), (QList<QUuid>{a, b, c, d}));
  QSignalSpy resets(&panel, &QAbstractItemModel::modelReset);
  QSignalSpy changed(&panel, &QAbstractItemModel::dataChanged);
  QSignalSpy removed(&panel, &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(&panel, &QAbstractItemModel::rowsInserted);
  // First and last row of each report.
  const auto rowsOf = [&](const QSignalSpy &spy) {
    QList<QPair<int, int>> rows;
    for (const QList<QVariant> &call : spy) {
      if (&spy == &changed)
        rows.append({call.at(0).toModelIndex().row(), call.at(1).toModelIndex().row()});
      else
        rows.append({call.at(1).toInt(), call.at(2).toInt()});
    }
    return rows;
  };

  repo->update(b, [](ScreenshotItem &item) { item.isFavorite = false; });
  settle();
  EXPECT_EQ(rowsOf(changed), (QList<QPair<int, int>>{{1, 1}}));
  EXPECT_FALSE(panel.data(panel.index(1), PanelListModel::IsFavoriteRole).toBool());

  repo->update(c, [](ScreenshotItem &item) { item.deletedDate = QDateTime::currentDateTimeUtc(); });
  const QUuid e = add("Newest", at("2026-03-02T12:10:00Z"));
  settle();
  EXPECT_EQ(rowsOf(removed), (QList<QPair<int, int>>{{2, 2}}));
  EXPECT_EQ(rowsOf(inserted), (QList<QPair<int, int>>{{0, 0}}));
  EXPECT_EQ(panel.ids(), (QList<QUuid>{e, a, b, d}));
  EXPECT_EQ(panel.count(), 4);

  EXPECT_EQ(resets.count(), 0);

  // A chip re-lists afresh: with a library of scattered favourites, row-by-row moves would take
  // seconds.
  panel.setFilter(PanelListModel::Favorites);
  EXPECT_EQ(panel.ids(), QList<QUuid>{});
  EXPECT_EQ(resets.count(), 1);
}

TEST_F(PanelListModelTest, SelectAllThenFilterChangeKeepsTheIds) {
  const QUuid primary = QUuid::createUuid();
  app.itemSelection()->setSelectionMode(true);
  app.itemSelection()->setSelectedIDs({}, primary);
  panel.setFilter(PanelListModel::All);
  app.search()->setText("receipt");
  panel.selectAll();
  EXPECT_EQ(app.itemSelection()->selectedIDs(), (QList<QUuid>{a, c})); // only the listed items
  EXPECT_EQ(app.itemSelection()->primarySelectedID(), primary);

  panel.setFilter(PanelListModel::Inbox);
  app.search()->setText({});
  EXPECT_EQ(panel.ids(), (QList<QUuid>{a, b}));
  EXPECT_EQ(app.itemSelection()->selectedIDs(),
            (QList<QUuid>{a, c})); // c is no longer listed, still selected
  EXPECT_EQ(panel.selectedText(), "2 selected");
  EXPECT_TRUE(app.itemSelection()->selectionMode());
}

TEST_F(PanelListModelTest, StackNeedsTwoSelected) {
  QSignalSpy selection(&panel, &PanelListModel::selectionChanged);
  const struct {
    QList<QUuid> selected;
    bool stack;
  } cases[] = {{{}, false}, {{a}, false}, {{a, b}, true}, {{a, b, c}, true}, {{c}, false}};
  for (const auto &t : cases) {
    app.itemSelection()->setSelectedIDs(t.selected);
    EXPECT_EQ(panel.stackEnabled(), t.stack) << t.selected.size();
    EXPECT_EQ(panel.selectedCount(), t.selected.size());
  }
  EXPECT_GE(selection.count(), 4);
}
