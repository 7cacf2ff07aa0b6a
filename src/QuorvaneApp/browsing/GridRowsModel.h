#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quorvane {

// The collection cut into grid rows for a ListView: each row holds up to `columns` cells and,
// for the Timeline, the title of its day (the ListView's section key, so headers pin). A row
// keeps the positions of its items in the list; their cell data is made when the view asks for
// the row, so only rows in view cost anything.
class GridRowsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by ItemListModel")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
  enum Role { DayLabelRole = Qt::UserRole + 1, CellsRole, FirstInDayRole };

  struct Row {
    QString dayLabel;
    QList<qsizetype> cells; // positions in the item list
    bool firstInDay = false;
    QList<QUuid> ids; // the items at those positions, to tell whether the row changed
  };
  // The data of the item at a position, as one cell of the `cells` role.
  using CellData = std::function<QVariant(qsizetype)>;

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : int(rows_.size());
  }
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return int(rows_.size()); }
  const QList<Row> &rows() const { return rows_; }

  // Replaces the rows in place: only rows whose items, day or any item in `changed` differ are
  // reported changed, rows are added or removed at the end, and views keep their place.
  void setRows(QList<Row> rows, const QSet<QUuid> &changed = {});
  void setCellData(CellData cellData) { cellData_ = std::move(cellData); }

signals:
  void countChanged();

private:
  QList<Row> rows_;
  CellData cellData_;
};

} // namespace quorvane
