/*
 * Lists the stacks of the store and remembers which one is opened in detail. Whether the detail
 * shows is not stored but worked out from openedId_ and rows_, so both setOpenedId() and reload()
 * can change it and both announce it. Accepting or dismissing a stack only asks the services for
 * the write; the rows follow when the store's change notice calls reload().
 */
#include "QuorvaneApp/organize/StacksModel.h"

#include "QuorvaneApp/services/ActionFailure.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/CountText.h"

#include "PersistenceKit/StackRepository.h"
#include "PersistenceKit/StoreError.h"
#include "QuorvaneCore/Uuid.h"

namespace quorvane {

StacksModel::StacksModel(QObject *parent) : QAbstractListModel(parent) {
  wiring_.start();
}

void StacksModel::reload() {
  std::optional<QList<Row>> rows = query_.refresh(wiring_.store(), rows_, &OrganizeQuery::stacks);
  if (!rows)
    return;
  const bool counted = rows->size() != rows_.size();
  // Both answers are taken from the old rows, before they are replaced. If the opened stack drops
  // out of the list, this is true and detailShown() below is false, so openedChanged() is emitted
  // although openedId_ is the same; should the stack come back, the detail shows again.
  const bool shown = detailShown();
  beginResetModel();
  rows_ = std::move(*rows);
  endResetModel();
  // The signals wait until the reset has ended, so a listener reads the new rows.
  if (counted)
    emit countChanged();
  if (shown != detailShown())
    emit openedChanged();
}

// An id that is not listed is accepted too; the detail then shows once a reload brings that stack.
void StacksModel::setOpenedId(const QString &id) {
  if (openedId_ == id)
    return;
  openedId_ = id;
  emit openedChanged();
}

bool StacksModel::detailShown() const {
  const std::optional<QUuid> id = parseUuid(openedId_);
  if (!id)
    return false;
  // Compares parsed ids, not their text, so another spelling of the same id still matches. With no
  // rows the answer is false.
  return std::any_of(rows_.begin(), rows_.end(), [&](const Row &row) { return row.id == *id; });
}

QString StacksModel::subtitle(std::int64_t members, bool combined) {
  return CountText::screenshots(members) +
         (combined ? QStringLiteral(" \u00B7 combined") : QString());
}

void StacksModel::accept(const QString &stackId) {
  AppServices *services = wiring_.services();
  const std::optional<QUuid> id = parseUuid(stackId);
  // An unreadable id or missing services ends the call without a message.
  if (!services || !id)
    return;
  services->userWrites().run([services, id = *id] { services->stacks().accept(id); },
                             ActionFailure::told(services, tr("Couldn't keep the stack: %1")));
}

void StacksModel::dismiss(const QString &stackId) {
  AppServices *services = wiring_.services();
  const std::optional<QUuid> id = parseUuid(stackId);
  if (!services || !id)
    return;
  services->userWrites().run([services, id = *id] { services->stacks().dismiss(id); },
                             ActionFailure::told(services, tr("Couldn't dismiss the stack: %1")));
}

QVariant StacksModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size())
    return {};
  const Row &row = rows_[index.row()];
  switch (role) {
  case StackIdRole:
    return uuidString(row.id);
  case TitleRole:
    return row.title;
  case SubtitleRole:
    return subtitle(row.members, row.combined);
  case SuggestedRole:
    // Only the one suggested state gives true; the view cannot tell the other states apart by this
    // role.
    return row.state == StackRepository::suggestedState;
  case MemberCountRole:
    return qint64(row.members);
  default:
    return {};
  }
}

QHash<int, QByteArray> StacksModel::roleNames() const {
  return {{StackIdRole, "stackId"},
          {TitleRole, "title"},
          {SubtitleRole, "subtitle"},
          {SuggestedRole, "suggested"},
          {MemberCountRole, "memberCount"}};
}

} // namespace quorvane
