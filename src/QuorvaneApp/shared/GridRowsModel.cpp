/*
 * Turns groups of cells into rows of a fixed column count, with each group starting on a new row.
 * Each layout gets a list of spans, the first row and row count of every group, and place()
 * searches it to turn a row into a group and a range of cells. The getters and data() all go
 * through place(), while rowOf() goes the other way. setLayout() compares the old and new layouts
 * row by row, so views hear only of rows that differ.
 */
#include "QuorvaneApp/shared/GridRowsModel.h"

#include <algorithm>

namespace quorvane {

QList<GridRowsModel::Span> GridRowsModel::spansOf(const Layout &layout, qsizetype &rows) {
  QList<Span> spans;
  spans.reserve(layout.groups.size());
  rows = 0;
  const qsizetype columns = std::max(1, layout.columns);
  for (const Group &group : layout.groups) {
    // Rounds up, so a partly filled last row counts: 10 cells in 4 columns take 3 rows.
    const qsizetype count = (group.size + columns - 1) / columns;
    spans.append({rows, count});
    rows += count;
  }
  return spans;
}

GridRowsModel::Placed GridRowsModel::place(const Layout &layout, const QList<Span> &spans,
                                           qsizetype row) {
  // The binary search below relies on spans ascending by first row, which spansOf() ensures by
  // accumulating the counts.
  if (row < 0 || spans.isEmpty())
    return {};
  // The last group starting at or before the row (layouts hold no empty group).
  auto it = std::upper_bound(spans.cbegin(), spans.cend(), row,
                             [](qsizetype r, const Span &span) { return r < span.firstRow; });
  if (it == spans.cbegin())
    return {};
  --it;
  if (row >= it->firstRow + it->rows)
    return {};
  const qsizetype group = it - spans.cbegin();
  const qsizetype columns = std::max(1, layout.columns);
  const Group &g = layout.groups.at(group);
  // With 4 columns, a group of 10 starting at cell 20 and row 5 has its row 7 begin at cell 28 and
  // hold the 2 cells left.
  const qsizetype inGroup = (row - it->firstRow) * columns;
  return {group, g.start + inGroup, std::min(columns, g.size - inGroup)};
}

QString GridRowsModel::dayLabel(int row) const {
  const Placed placed = place(row);
  return placed.group < 0 ? QString() : layout_.groups.at(placed.group).label;
}

bool GridRowsModel::firstInDay(int row) const {
  const Placed placed = place(row);
  return placed.group >= 0 && spans_.at(placed.group).firstRow == row;
}

QList<qsizetype> GridRowsModel::cells(int row) const {
  const Placed placed = place(row);
  QList<qsizetype> out;
  out.reserve(placed.cells);
  for (qsizetype c = 0; c < placed.cells; ++c)
    out.append(positionAt(layout_, placed.firstCell + c));
  return out;
}

int GridRowsModel::rowOf(qsizetype position) const {
  qsizetype offset = -1;
  // An empty order means that cells follow the list's own positions; otherwise the offset is found
  // by a linear search. A position outside the order or outside every group has no row and gives
  // -1.
  if (layout_.order.isEmpty()) {
    offset = position;
  } else {
    const auto found = std::find(layout_.order.cbegin(), layout_.order.cend(), position);
    if (found != layout_.order.cend())
      offset = found - layout_.order.cbegin();
  }
  if (offset < 0)
    return -1;
  const qsizetype columns = std::max(1, layout_.columns);
  for (qsizetype g = 0; g < layout_.groups.size(); ++g) {
    const Group &group = layout_.groups.at(g);
    if (offset >= group.start && offset < group.start + group.size)
      return int(spans_.at(g).firstRow + (offset - group.start) / columns);
  }
  return -1;
}

QVariant GridRowsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rowsTotal_)
    return {};
  switch (role) {
  case DayLabelRole:
    return dayLabel(index.row());
  case CellsRole: {
    const Placed placed = place(index.row());
    QVariantList cells;
    cells.reserve(placed.cells);
    for (qsizetype c = 0; c < placed.cells; ++c) {
      const qsizetype position = positionAt(layout_, placed.firstCell + c);
      // Without a cell provider the row still gets one empty value per cell, so its length stays
      // right.
      cells.append(cellData_ ? cellData_(position) : QVariant());
    }
    return cells;
  }
  case FirstInDayRole:
    return firstInDay(index.row());
  default:
    return {};
  }
}

QHash<int, QByteArray> GridRowsModel::roleNames() const {
  static const QHash<int, QByteArray> names = {
      {DayLabelRole, "dayLabel"}, {CellsRole, "cells"}, {FirstInDayRole, "firstInDay"}};
  return names;
}

void GridRowsModel::setLayout(Layout layout, IdAt idAt, const QSet<QUuid> &changed) {
  // Empty groups go before the spans are built: one would share its first row with the group after
  // it.
  layout.groups.removeIf([](const Group &group) { return group.size <= 0; });
  qsizetype rows = 0;
  QList<Span> spans = spansOf(layout, rows);
  const qsizetype before = rowsTotal_;
  const qsizetype common = std::min(before, rows);
  QList<int> changedRows;
  for (qsizetype r = 0; r < common; ++r) {
    const Placed was = place(layout_, spans_, r);
    const Placed now = place(layout, spans, r);
    // The test for zero cells also guards the lookups after it: past it both rows are known to
    // hold cells, so both group indexes are valid.
    bool differs = was.cells != now.cells || was.cells == 0 ||
                   (spans_.at(was.group).firstRow == r) != (spans.at(now.group).firstRow == r) ||
                   layout_.groups.at(was.group).label != layout.groups.at(now.group).label;
    for (qsizetype c = 0; !differs && c < now.cells; ++c) {
      const QUuid id = idAt(positionAt(layout, now.firstCell + c));
      // The old lookup is still called here with old positions, so it must keep answering for the
      // previous layout until the new one is adopted.
      differs = id != idAt_(positionAt(layout_, was.firstCell + c)) || changed.contains(id);
    }
    if (differs)
      changedRows.append(int(r));
  }
  // Layout, spans, row total and lookup change together, between the begin and end calls when the
  // row count changes, as Qt's model contract requires.
  const auto adopt = [&] {
    layout_ = std::move(layout);
    spans_ = std::move(spans);
    rowsTotal_ = int(rows);
    idAt_ = std::move(idAt);
  };
  // Rows are added or removed only at the end, wherever the layout changed: going from 10 rows to
  // 7 removes rows 7 to 9, and rows 0 to 6 are reported below if they differ.
  if (rows < before) {
    beginRemoveRows({}, int(rows), int(before - 1));
    adopt();
    endRemoveRows();
  } else if (rows > before) {
    beginInsertRows({}, int(before), int(rows - 1));
    adopt();
    endInsertRows();
  } else {
    adopt();
  }
  // One signal per run of changed rows: a new column count changes every row, and a signal for
  // each of a large library's rows costs the view far more than one for the run.
  for (qsizetype i = 0; i < changedRows.size();) {
    qsizetype last = i;
    while (last + 1 < changedRows.size() && changedRows.at(last + 1) == changedRows.at(last) + 1)
      ++last;
    // Sent after the new layout is in place, since views may read the data from within the signal.
    // Changed rows 2, 3, 4 and 8 give two signals, 2 to 4 and 8 alone.
    emit dataChanged(index(changedRows.at(i)), index(changedRows.at(last)));
    i = last + 1;
  }
  if (rowsTotal_ != before)
    emit countChanged();
}

} // namespace quorvane
