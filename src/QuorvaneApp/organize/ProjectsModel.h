#pragma once

#include "QuorvaneApp/organize/StoreQuery.h"
#include "QuorvaneApp/services/OrganizeQuery.h"
#include "QuorvaneApp/state/AppWiring.h"

#include <QAbstractListModel>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace quorvane {

// Every project, archived ones included, by sortOrder, with its number of memberships (items
// in Recently Deleted included), and what the overview does with them: create, open, archive,
// delete and file dropped items.
class ProjectsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(QString dropTarget READ dropTarget WRITE setDropTarget NOTIFY dropTargetChanged)
  Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
  // A project asked for waits for a busy store.
  Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
  Q_PROPERTY(QString dragType READ dragType CONSTANT)

public:
  enum Role { ProjectIdRole = Qt::UserRole + 1, NameRole, CountRole, ArchivedRole, SubtitleRole };

  using Row = OrganizeQuery::ProjectRow;

  explicit ProjectsModel(QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : int(rows_.size());
  }
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  AppWiring &wiring() { return wiring_; }
  const QList<Row> &rows() const { return rows_; }
  int count() const { return int(rows_.size()); }
  QString dropTarget() const { return dropTarget_; }
  void setDropTarget(const QString &name);
  QString errorText() const { return errorText_; }
  bool creating() const { return creating_; }
  static QString dragType();

  // "12 screenshots", " · archived" appended for an archived project.
  static QString subtitle(std::int64_t count, bool archived);
  // The name as typed without surrounding spaces and tabs.
  static QString trimmedName(const QString &typed);

  // Creates the project (or finds the one of exactly that name) and opens it, then tells
  // created(). A blank name does nothing. When the project does not exist afterwards, the error
  // is shown and the selection stays. While another program holds the store this returns at
  // once and the answer comes once it lets go. True when the project was opened before this
  // returned.
  Q_INVOKABLE bool create(const QString &typed);
  Q_INVOKABLE bool isBlank(const QString &typed) const { return trimmedName(typed).isEmpty(); }
  Q_INVOKABLE void open(const QString &name);
  Q_INVOKABLE void setArchived(const QString &projectId, bool archived);
  Q_INVOKABLE void remove(const QString &projectId);
  // Files the dropped items (one payload of the item-id type each) into the project; true
  // when at least one payload carried an id.
  Q_INVOKABLE bool drop(const QStringList &payloads, const QString &projectName);

public slots:
  void reload();

signals:
  void countChanged();
  void dropTargetChanged();
  void errorTextChanged();
  void creatingChanged();
  // The project of that name exists and was opened, as asked by create().
  void created(const QString &name);

private:
  void setErrorText(const QString &text);
  void setCreating(bool creating);

  QList<Row> rows_;
  QString dropTarget_;
  QString errorText_;
  bool creating_ = false;
  StoreQuery<QList<Row>> query_;
  AppWiring wiring_{[this] { query_.follow(wiring_, this); }};
};

} // namespace quorvane
