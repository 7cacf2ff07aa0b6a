#include "QuorvaneApp/state/RowsInPlace.h"

#include <QAbstractItemModelTester>
#include <QAbstractListModel>

#include <gtest/gtest.h>

#include <vector>

namespace quorvane {
namespace {

struct Row {
  QUuid id;
  int value = 0;
  bool operator==(const Row &) const = default;
};

// A list model over rows, as the app's lists are: a view (here the tester) follows every
// reported change.
class Rows : public QAbstractListModel {
public:
  int rowCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : int(rows.size());
  }
  QVariant data(const QModelIndex &index, int role) const override {
    if (!index.isValid() || role != Qt::DisplayRole)
      return {};
    return rows.at(index.row()).value;
  }
  QList<Row> rows;
  friend struct quorvane::RowsInPlace;
};

QList<Row> listOf(const std::vector<int> &numbers, const QList<QUuid> &ids) {
  QList<Row> out;
  for (const int n : numbers)
    out.append({ids.at(n % 100), n});
  return out;
}

// Rows move to the new list with reports a view can follow, whatever stretch changed, and the
// rows before and after it keep their delegates; a list whose items changed order cannot.
TEST(RowsInPlaceTest, RowsFollowTheNewListThroughReportsAViewCanFollow) {
  QList<QUuid> ids;
  for (int i = 0; i < 100; ++i)
    ids << QUuid::createUuid();
  std::vector<int> base;
  for (int i = 10; i < 70; ++i)
    base.push_back(i);
  const auto with = [&](std::vector<int> list, auto change) {
    change(list);
    return list;
  };
  const struct {
    const char *change;
    std::vector<int> next;
    bool inPlace;
  } cases[] = {
      {"new rows on top",
       with(base,
            [](auto &l) {
              l.insert(l.begin(), {1, 2, 3});
            }),
       true},
      {"new rows at the end",
       with(base,
            [](auto &l) {
              l.insert(l.end(), {80, 81});
            }),
       true},
      {"one row gone in the middle", with(base, [](auto &l) { l.erase(l.begin() + 30); }), true},
      {"rows gone and come in one stretch",
       with(base,
            [](auto &l) {
              l.erase(l.begin() + 20, l.begin() + 25);
              l.insert(l.begin() + 20, {90, 91});
            }),
       true},
      {"a row's value changed, top and bottom",
       with(base,
            [](auto &l) {
              l.front() += 100;
              l.back() += 100;
              l.insert(l.begin() + 5, 4);
            }),
       true},
      {"changes at both ends",
       with(base,
            [](auto &l) {
              l.insert(l.begin(), 5);
              l.pop_back();
            }),
       true},
      {"two rows swapped", with(base, [](auto &l) { std::swap(l[20], l[40]); }), false},
      {"an id twice in the changed stretch",
       with(base,
            [](auto &l) {
              l[20] = 40;
              l[40] = 99;
            }),
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.change);
    Rows model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSet<QUuid> changed;
    ASSERT_TRUE(RowsInPlace::apply(model, model.rows, listOf(base, ids), false, changed));
    const QList<Row> next = listOf(c.next, ids);
    changed.clear();
    const QList<Row> before = model.rows;
    const bool inPlace = RowsInPlace::apply(model, model.rows, next, false, changed);
    EXPECT_EQ(inPlace, c.inPlace);
    if (!inPlace) {
      EXPECT_EQ(model.rows, before); // untouched: the caller resets
      continue;
    }
    EXPECT_EQ(model.rows, next);
    // Told changed or new: exactly the rows that are not as they were.
    QSet<QUuid> expected;
    for (const Row &row : next)
      if (!before.contains(row))
        expected.insert(row.id);
    EXPECT_EQ(changed, expected);
  }
}

} // namespace
} // namespace quorvane
