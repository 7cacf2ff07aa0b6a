#include "QuorvaneApp/organize/ChipOptionsModel.h"

#include "PersistenceKit/SystemCategories.h"

namespace quorvane {

ChipOptionsModel::ChipOptionsModel(QObject *parent) : QAbstractListModel(parent) {
  wiring_.start();
}

void ChipOptionsModel::setGrouping(Grouping grouping) {
  if (grouping_ == grouping)
    return;
  grouping_ = grouping;
  query_.forget();
  emit groupingChanged();
  setSelection(std::nullopt);
  reload();
}

void ChipOptionsModel::reload() {
  // A failed query leaves no chips but "All".
  std::optional<QList<ChipOptions::Option>> options =
      query_.refresh(wiring_.store(), options_, [this](PersistenceStack &store) {
        return grouping_ == ByCategory ? ChipOptions::categories(store)
                                       : ChipOptions::sources(store);
      });
  if (!options)
    return;
  beginResetModel();
  options_ = std::move(*options);
  endResetModel();
  emit optionsChanged();
}

void ChipOptionsModel::choose(const QString &name) {
  setSelection(selected_ == name ? std::nullopt : std::optional<QString>(name));
}

void ChipOptionsModel::chooseAll() {
  setSelection(std::nullopt);
}

void ChipOptionsModel::setSelection(std::optional<QString> name) {
  if (selected_ == name)
    return;
  selected_ = std::move(name);
  if (!options_.isEmpty())
    emit dataChanged(index(0), index(int(options_.size()) - 1), {IsOnRole});
  emit selectedChanged();
}

QVariant ChipOptionsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= options_.size())
    return {};
  const ChipOptions::Option &option = options_[index.row()];
  switch (role) {
  case NameRole:
    return option.name;
  case LabelRole:
    return grouping_ == ByCategory ? SystemCategories::displayName(option.name) : option.name;
  case CountRole:
    return qint64(option.count);
  case IsOnRole:
    return selected_ == option.name;
  default:
    return {};
  }
}

QHash<int, QByteArray> ChipOptionsModel::roleNames() const {
  return {{NameRole, "name"}, {LabelRole, "label"}, {CountRole, "count"}, {IsOnRole, "isOn"}};
}

QString ChipOptionsModel::emptyHeadline() const {
  return grouping_ == ByCategory ? tr("What each screenshot is.") : tr("Where it came from.");
}

QString ChipOptionsModel::emptyMessage() const {
  return grouping_ == ByCategory
             ? QStringLiteral("Assign categories from a screenshot's inspector or right-click "
                              "menu \u2014 receipts, conversations, listings, designs.")
             : QStringLiteral(
                   "Every screenshot remembers the app that was frontmost when you captured it.");
}

} // namespace quorvane
