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

void GridRowsModel::setRows(QList<Row> rows) {
  const bool countChanges = rows.size() != rows_.size();
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
  if (countChanges)
    emit countChanged();
}

} // namespace quorvane
