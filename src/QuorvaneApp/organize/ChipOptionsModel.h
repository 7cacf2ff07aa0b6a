#pragma once

#include "QuorvaneApp/organize/ChipOptions.h"
#include "QuorvaneApp/organize/StoreQuery.h"
#include "QuorvaneApp/state/AppWiring.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// The chips of the category or source browser and which one is on. No chosen name stands for
// "All". The options follow every store change; a chosen name that loses all its items stays
// chosen, with no chip on.
class ChipOptionsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(Grouping grouping READ grouping WRITE setGrouping NOTIFY groupingChanged)
  Q_PROPERTY(QString selected READ selected NOTIFY selectedChanged)
  Q_PROPERTY(bool allOn READ allOn NOTIFY selectedChanged)
  Q_PROPERTY(int allCount READ allCountValue NOTIFY optionsChanged)
  Q_PROPERTY(QString emptyHeadline READ emptyHeadline NOTIFY groupingChanged)
  Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY groupingChanged)

public:
  enum Grouping { ByCategory, BySource };
  Q_ENUM(Grouping)
  enum Role { NameRole = Qt::UserRole + 1, LabelRole, CountRole, IsOnRole };

  explicit ChipOptionsModel(QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : int(options_.size());
  }
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  AppWiring &wiring() { return wiring_; }
  Grouping grouping() const { return grouping_; }
  void setGrouping(Grouping grouping);
  const QList<ChipOptions::Option> &options() const { return options_; }
  QString selected() const { return selected_.value_or(QString()); }
  const std::optional<QString> &selection() const { return selected_; }
  bool allOn() const { return !selected_; }
  qint64 allCount() const { return ChipOptions::total(options_); }
  int allCountValue() const { return int(allCount()); }
  QString emptyHeadline() const;
  QString emptyMessage() const;

  // A chip tap: turns the chip on, or off (back to "All") when it was on.
  Q_INVOKABLE void choose(const QString &name);
  Q_INVOKABLE void chooseAll();

public slots:
  void reload();

signals:
  void groupingChanged();
  void selectedChanged();
  void optionsChanged();

private:
  void setSelection(std::optional<QString> name);

  Grouping grouping_ = ByCategory;
  std::optional<QString> selected_;
  QList<ChipOptions::Option> options_;
  StoreQuery<QList<ChipOptions::Option>> query_;
  AppWiring wiring_{[this] { query_.follow(wiring_, this); }};
};

} // namespace quorvane
