#pragma once

#include "QuorvaneApp/organize/StoreQuery.h"
#include "QuorvaneApp/services/OrganizeQuery.h"
#include "QuorvaneApp/state/AppWiring.h"

#include <QAbstractListModel>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace quorvane {

// The stacks that are not dismissed, newest first, with their member counts (items in
// Recently Deleted included), and the one opened in detail. The detail shows while the
// opened stack is listed; a stack that leaves the list closes it without forgetting its id.
class StacksModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(QString openedId READ openedId WRITE setOpenedId NOTIFY openedChanged)
  Q_PROPERTY(bool detailShown READ detailShown NOTIFY openedChanged)

public:
  enum Role {
    StackIdRole = Qt::UserRole + 1,
    TitleRole,
    SubtitleRole,
    SuggestedRole,
    MemberCountRole,
  };

  using Row = OrganizeQuery::StackRow;

  explicit StacksModel(QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : int(rows_.size());
  }
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  AppWiring &wiring() { return wiring_; }
  const QList<Row> &rows() const { return rows_; }
  int count() const { return int(rows_.size()); }
  QString openedId() const { return openedId_; }
  void setOpenedId(const QString &id);
  bool detailShown() const;

  // "3 screenshots", " · combined" appended when a combined text is stored (even empty).
  static QString subtitle(std::int64_t members, bool combined);

  Q_INVOKABLE void accept(const QString &stackId);
  Q_INVOKABLE void dismiss(const QString &stackId);

public slots:
  void reload();

signals:
  void countChanged();
  void openedChanged();

private:
  QList<Row> rows_;
  QString openedId_;
  StoreQuery<QList<Row>> query_;
  AppWiring wiring_{[this] { query_.follow(wiring_, this); }};
};

} // namespace quorvane
