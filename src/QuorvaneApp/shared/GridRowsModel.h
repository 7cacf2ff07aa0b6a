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
// for the Timeline, the title of its day (the ListView's section key, so headers pin). Rows are
// not stored one by one: a large library would keep two small lists per row for as long as it
// is shown. The layout (groups of positions and the column count) is enough to tell what any
// row holds, and the cells' data is made when the view asks for the row.
class GridRowsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by ItemListModel")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
  enum Role { DayLabelRole = Qt::UserRole + 1, CellsRole, FirstInDayRole };

  // A run of the list shown under one title; each group starts a new row.
  struct Group {
    QString label;
    qsizetype start = 0; // offset of its first cell in the layout's order
    qsizetype size = 0;
  };
  struct Layout {
    int columns = 1;
    // Positions in the item list in the order the cells show them; empty when that order is the
    // list's own (0, 1, 2, ...), as it is for a list sorted the way it is grouped.
    QList<qint32> order;
    // In order, covering every cell once; an empty group makes no row and no title.
    QList<Group> groups;
  };
  // The data of the item at a position, as one cell of the `cells` role.
  using CellData = std::function<QVariant(qsizetype)>;
  // The id of the item at a position of the list the layout was made for.
  using IdAt = std::function<QUuid(qsizetype)>;

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : count();
  }
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return rowsTotal_; }

  // What a row shows: its title, whether it is its group's first, and the positions in the item
  // list of its cells. Out of range: none.
  QString dayLabel(int row) const;
  bool firstInDay(int row) const;
  QList<qsizetype> cells(int row) const;
  // The row that holds the item at a position; -1 when none does.
  int rowOf(qsizetype position) const;

  // Replaces the rows in place: only rows whose items, title or any item in `changed` differ are
  // reported changed, rows are added or removed at the end, and views keep their place. `idAt`
  // must keep answering for this layout's list until the next call (a copy of the list, which
  // Qt shares, does).
  void setLayout(Layout layout, IdAt idAt, const QSet<QUuid> &changed = {});
  void setCellData(CellData cellData) { cellData_ = std::move(cellData); }

signals:
  void countChanged();

private:
  struct Placed {
    qsizetype group = -1;
    qsizetype firstCell = 0; // offset in the order
    qsizetype cells = 0;
  };
  struct Span {
    qsizetype firstRow = 0;
    qsizetype rows = 0;
  };
  static Placed place(const Layout &layout, const QList<Span> &spans, qsizetype row);
  static QList<Span> spansOf(const Layout &layout, qsizetype &rows);
  static qsizetype positionAt(const Layout &layout, qsizetype offset) {
    return layout.order.isEmpty() ? offset : qsizetype(layout.order.at(offset));
  }
  Placed place(qsizetype row) const { return place(layout_, spans_, row); }

  Layout layout_;
  QList<Span> spans_; // the rows of each group
  int rowsTotal_ = 0;
  IdAt idAt_;
  CellData cellData_;
};

} // namespace quorvane
