#include "QuorvaneApp/shared/GridRowsModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvane;

namespace {

// What a grid row holds, spelled out one row at a time as the views read it.
struct Expected {
  QString label;
  bool first = false;
  QList<QUuid> ids;
  bool operator==(const Expected &) const = default;
};

QList<QUuid> makeIds(qsizetype count) {
  QList<QUuid> ids;
  ids.reserve(count);
  for (qsizetype i = 0; i < count; ++i)
    ids.append(QUuid::createUuid());
  return ids;
}

// The rows cut by hand: each group's cells, `columns` at a time.
QList<Expected> cut(const GridRowsModel::Layout &layout, const QList<QUuid> &ids) {
  QList<Expected> rows;
  for (const GridRowsModel::Group &group : layout.groups) {
    for (qsizetype at = 0; at < group.size; at += layout.columns) {
      Expected row{group.label, at == 0, {}};
      for (qsizetype c = at; c < std::min<qsizetype>(at + layout.columns, group.size); ++c) {
        const qsizetype offset = group.start + c;
        row.ids.append(ids[layout.order.isEmpty() ? offset : layout.order[offset]]);
      }
      rows.append(row);
    }
  }
  return rows;
}

QList<Expected> shown(const GridRowsModel &model, const QList<QUuid> &ids) {
  QList<Expected> rows;
  for (int r = 0; r < model.count(); ++r) {
    Expected row{model.dayLabel(r), model.firstInDay(r), {}};
    EXPECT_EQ(model.data(model.index(r), GridRowsModel::DayLabelRole).toString(), row.label);
    EXPECT_EQ(model.data(model.index(r), GridRowsModel::FirstInDayRole).toBool(), row.first);
    for (const qsizetype position : model.cells(r)) {
      row.ids.append(ids[position]);
      // Finding a position in another order is a search of the whole list: a sample of rows.
      if (r % 37 == 0 || r + 1 == model.count())
        EXPECT_EQ(model.rowOf(position), r) << "position " << position;
    }
    rows.append(row);
  }
  return rows;
}

GridRowsModel::IdAt idsOf(const QList<QUuid> &ids) {
  return [ids](qsizetype position) { return ids.at(position); };
}

GridRowsModel::Layout flat(qsizetype count, int columns) {
  return {columns, {}, {{QString(), 0, count}}};
}

QSet<int> rowsIn(const QSignalSpy &spy) {
  QSet<int> rows;
  for (const QList<QVariant> &signal : spy)
    for (int r = signal[0].toModelIndex().row(); r <= signal[1].toModelIndex().row(); ++r)
      rows.insert(r);
  return rows;
}

} // namespace

TEST(GridRowsModelTest, RowsHoldTheCellsOfTheirGroupInTheLayoutsOrder) {
  const QList<QUuid> ids = makeIds(20'011);
  // Days of uneven length, the last cut short; an empty day shows nothing.
  GridRowsModel::Layout days{4, {}, {}};
  for (qsizetype start = 0, day = 0; start < ids.size(); ++day) {
    const qsizetype size = std::min<qsizetype>(1 + (day * 7) % 23, ids.size() - start);
    days.groups.append({QStringLiteral("Day %1").arg(day), start, size});
    if (day == 5)
      days.groups.append({QStringLiteral("Empty"), start + size, 0});
    start += size;
  }
  // The same days over a list in another order: the cells follow the order given.
  GridRowsModel::Layout shuffled = days;
  for (qsizetype i = 0; i < ids.size(); ++i)
    shuffled.order.append(qint32((i * 7919) % ids.size()));
  const struct {
    const char *name;
    GridRowsModel::Layout layout;
  } cases[] = {
      {"flat, three columns", flat(ids.size(), 3)}, {"flat, one column", flat(ids.size(), 1)},
      {"flat, rows exactly full", flat(20'000, 5)}, {"days in list order", days},
      {"days in another order", shuffled},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    GridRowsModel model;
    model.setLayout(c.layout, idsOf(ids));
    const QList<Expected> expected = cut(c.layout, ids);
    EXPECT_EQ(model.count(), expected.size());
    EXPECT_EQ(model.rowCount(), expected.size());
    EXPECT_TRUE(shown(model, ids) == expected);
    // Past the end there is nothing.
    EXPECT_TRUE(model.cells(model.count()).isEmpty());
    EXPECT_TRUE(model.cells(-1).isEmpty());
    EXPECT_EQ(model.rowOf(ids.size() + 3), -1);
  }
}

TEST(GridRowsModelTest, CellsRoleAsksForTheItemsOfItsRowOnly) {
  const QList<QUuid> ids = makeIds(10);
  GridRowsModel model;
  QList<qsizetype> asked;
  model.setCellData([&](qsizetype position) {
    asked.append(position);
    return QVariant(ids[position]);
  });
  model.setLayout(flat(ids.size(), 4), idsOf(ids));
  const QVariantList last = model.data(model.index(2), GridRowsModel::CellsRole).toList();
  EXPECT_EQ(asked, (QList<qsizetype>{8, 9}));
  ASSERT_EQ(last.size(), 2);
  EXPECT_EQ(last[1].toUuid(), ids[9]);
}

// A long list edited as the store edits it: the rows that hold other items than before are
// told, the others are not, and the rows still map to the right items.
TEST(GridRowsModelTest, EditsTellExactlyTheRowsWhoseItemsMoved) {
  constexpr int columns = 3;
  const QList<QUuid> before = makeIds(30'001);
  const auto edited = [&](auto edit) {
    QList<QUuid> after = before;
    edit(after);
    return after;
  };
  const QUuid fresh = QUuid::createUuid();
  const struct {
    const char *name;
    QList<QUuid> after;
    QSet<QUuid> changed;
    QSet<int> told; // rows reported changed
    int added = 0;  // rows added (negative: removed) at the end
  } cases[] = {
      {"nothing moved", before, {}, {}},
      {"one item's card changed", before, {before[20'000]}, {20'000 / columns}},
      {"one item replaced", edited([&](auto &l) { l[14] = fresh; }), {}, {14 / columns}},
      {"a new item at the top",
       edited([&](auto &l) { l.prepend(fresh); }),
       {},
       [] {
         QSet<int> all;
         for (int r = 0; r < (30'002 + columns - 1) / columns; ++r)
           all.insert(r);
         return all;
       }(),
       0},
      {"three removed near the end",
       edited([&](auto &l) { l.remove(29'990, 3); }),
       {},
       [] {
         QSet<int> tail;
         for (int r = 29'990 / columns; r < 29'998 / columns + 1; ++r)
           tail.insert(r);
         return tail;
       }(),
       -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    GridRowsModel model;
    model.setLayout(flat(before.size(), columns), idsOf(before));
    const int rowsBefore = model.count();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setLayout(flat(c.after.size(), columns), idsOf(c.after), c.changed);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model.count() - rowsBefore, c.added);
    EXPECT_EQ(inserted.count(), c.added > 0 ? 1 : 0);
    EXPECT_EQ(removed.count(), c.added < 0 ? 1 : 0);
    // Rows past the old end are added, not changed.
    QSet<int> told = rowsIn(changed);
    told.removeIf([&](int r) { return r >= std::min(rowsBefore, model.count()); });
    QSet<int> expectedTold = c.told;
    expectedTold.removeIf([&](int r) { return r >= std::min(rowsBefore, model.count()); });
    EXPECT_EQ(told, expectedTold);
    EXPECT_TRUE(shown(model, c.after) == cut(flat(c.after.size(), columns), c.after));
  }
}

// A title that moves (midnight, a day's first item deleted) is a change of the row even when
// its items stay.
TEST(GridRowsModelTest, ATitleOrGroupStartThatMovesIsAChange) {
  const QList<QUuid> ids = makeIds(9);
  GridRowsModel model;
  model.setLayout({2, {}, {{"Today", 0, 4}, {"Yesterday", 4, 5}}}, idsOf(ids));
  ASSERT_EQ(model.count(), 5);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.setLayout({2, {}, {{"Yesterday", 0, 4}, {"Wednesday", 4, 5}}}, idsOf(ids));
  EXPECT_EQ(rowsIn(changed), (QSet<int>{0, 1, 2, 3, 4}));
  changed.clear();
  // The second day now starts one item later: every row from there holds other cells.
  model.setLayout({2, {}, {{"Yesterday", 0, 5}, {"Wednesday", 5, 4}}}, idsOf(ids));
  EXPECT_EQ(rowsIn(changed), (QSet<int>{2, 3, 4}));
  EXPECT_EQ(model.cells(2), (QList<qsizetype>{4}));
  EXPECT_TRUE(model.firstInDay(3));
  EXPECT_EQ(model.dayLabel(4), "Wednesday");
}
