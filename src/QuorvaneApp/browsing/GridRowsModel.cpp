/*
 * Keeps the grid's rows and tells views the least that changed when new ones arrive. setRows()
 * compares old and new rows by index while both still exist, then swaps them, with any growth or
 * shrinkage announced at the end of the list. data() builds a row's cells through the callback at
 * the time of asking.
 */
#include "QuorvaneApp/browsing/GridRowsModel.h"

namespace quorvane {

QVariant GridRowsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size())
    return {};
  const Row &row = rows_[index.row()];
  switch (role) {
  case DayLabelRole:
    return row.dayLabel;
  case CellsRole: {
    QVariantList cells;
    cells.reserve(row.cells.size());
    for (const qsizetype position : row.cells)
      cells.append(cellData_ ? cellData_(position) : QVariant());
    return cells;
  }
  case FirstInDayRole:
    return row.firstInDay;
  default:
    return {};
  }
}

QHash<int, QByteArray> GridRowsModel::roleNames() const {
  static const QHash<int, QByteArray> names = {
      {DayLabelRole, "dayLabel"}, {CellsRole, "cells"}, {FirstInDayRole, "firstInDay"}};
  return names;
}

void GridRowsModel::setRows(QList<Row> rows, const QSet<QUuid> &changed) {
  const qsizetype before = rows_.size();
  // Going from 5 rows to 3 compares rows 0 to 2 and removes rows 3 and 4.
  const qsizetype common = std::min(before, rows.size());
  QList<int> changedRows;
  for (qsizetype i = 0; i < common; ++i) {
    const Row &was = rows_[i];
    const Row &now = rows[i];
    // A row without ids can't be compared, so it is reported as changed.
    bool differs = was.dayLabel != now.dayLabel || was.firstInDay != now.firstInDay ||
                   was.ids != now.ids || was.ids.isEmpty();
    for (qsizetype c = 0; !differs && c < now.ids.size(); ++c)
      differs = changed.contains(now.ids[c]);
    if (differs)
      changedRows.append(int(i));
  }
  if (rows.size() < before) {
    beginRemoveRows({}, int(rows.size()), int(before - 1));
    rows_ = std::move(rows);
    endRemoveRows();
  } else if (rows.size() > before) {
    beginInsertRows({}, int(before), int(rows.size() - 1));
    rows_ = std::move(rows);
    endInsertRows();
  } else {
    rows_ = std::move(rows);
  }
  // Sent after the swap, so that views reading back get the new rows.
  for (const int row : changedRows)
    emit dataChanged(index(row), index(row));
  if (rows_.size() != before)
    emit countChanged();
}

} // namespace quorvane
