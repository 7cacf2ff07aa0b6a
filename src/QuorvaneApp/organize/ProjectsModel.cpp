/*
 * Shows the store's projects as list rows and passes the user's actions on to the app's services.
 * The actions do not edit rows_: a write comes back through the store's change notice, which calls
 * reload(), and that replaces the rows when the query gives a different list. Project ids cross to
 * the interface as text and are parsed again on the way in; an action whose id cannot be read does
 * nothing.
 */
#include "QuorvaneApp/organize/ProjectsModel.h"

#include "QuorvaneApp/services/ActionFailure.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/CountText.h"
#include "QuorvaneApp/state/AppModel.h"

#include "PersistenceKit/OrganizationRepository.h"
#include "PersistenceKit/StoreError.h"
#include "QuorvaneCore/Uuid.h"

#include <QMimeData>

#include <memory>

namespace quorvane {

ProjectsModel::ProjectsModel(QObject *parent) : QAbstractListModel(parent) {
  // The wiring's callback uses query_, and following a store calls reload(), which uses rows_.
  // Both are declared before wiring_, so they exist by the time it can run.
  wiring_.start();
}

void ProjectsModel::reload() {
  std::optional<QList<Row>> rows = query_.refresh(wiring_.store(), rows_, &OrganizeQuery::projects);
  // No value means nothing was written or the rows are equal. Returning here spares the views a
  // reset, which would make them rebuild their delegates.
  if (!rows)
    return;
  // Taken before rows_ is overwritten. A change that keeps the number of rows, such as a new name,
  // resets the model without countChanged().
  const bool counted = rows->size() != rows_.size();
  beginResetModel();
  rows_ = std::move(*rows);
  endResetModel();
  if (counted)
    emit countChanged();
}

QVariant ProjectsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size())
    return {};
  const Row &row = rows_[index.row()];
  switch (role) {
  case ProjectIdRole:
    return uuidString(row.id);
  case NameRole:
    return row.name;
  case CountRole:
    // std::int64_t is plain long on some platforms, which QVariant does not take directly; qint64
    // is long long on all of them.
    return qint64(row.count);
  case ArchivedRole:
    return row.archived;
  case SubtitleRole:
    return subtitle(row.count, row.archived);
  default:
    return {};
  }
}

QHash<int, QByteArray> ProjectsModel::roleNames() const {
  return {{ProjectIdRole, "projectId"},
          {NameRole, "name"},
          {CountRole, "count"},
          {ArchivedRole, "archived"},
          {SubtitleRole, "subtitle"}};
}

void ProjectsModel::setDropTarget(const QString &name) {
  if (dropTarget_ == name)
    return;
  dropTarget_ = name;
  emit dropTargetChanged();
}

void ProjectsModel::setErrorText(const QString &text) {
  if (errorText_ == text)
    return;
  errorText_ = text;
  emit errorTextChanged();
}

QString ProjectsModel::dragType() {
  return ItemDrag::screenshotIDType;
}

QString ProjectsModel::subtitle(std::int64_t count, bool archived) {
  return CountText::screenshots(count) +
         (archived ? QStringLiteral(" \u00B7 archived") : QString());
}

// Moves two ends inward over blanks and copies what lies between, so "\t My  project " gives "My
// project" with its inner spaces kept. The second loop stops at begin, so a text of blanks alone
// gives an empty name.
QString ProjectsModel::trimmedName(const QString &typed) {
  // Spaces and tabs, not line breaks.
  const auto blank = [](QChar c) {
    // A tab is a control character in Unicode, not a space separator, so it needs its own test.
    // The category also covers the no-break space.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
  };
  qsizetype begin = 0;
  qsizetype end = typed.size();
  while (begin < end && blank(typed[begin]))
    ++begin;
  while (end > begin && blank(typed[end - 1]))
    --end;
  return typed.mid(begin, end - begin);
}

bool ProjectsModel::create(const QString &typed) {
  const QString name = trimmedName(typed);
  if (name.isEmpty())
    return false;
  // Without services no write is tried; project stays empty and the error text says that the
  // library isn't open.
  AppServices *services = wiring_.services();
  std::optional<Project> project;
  QString reason;
  if (services) {
    try {
      project = services->organization().createProject(name);
    } catch (const StoreError &error) {
      // Kept even if the lookup below finds the project; it is used only when there is still none.
      reason = ActionFailure::reason(error);
      // The write may have failed after the project was made elsewhere: look once more.
      try {
        project = services->organization().findProject(name);
      } catch (const StoreError &) {
        // Not there either: the error text below says the project was not created.
      }
    }
  }
  // A project that does not exist is not opened as if it had been created.
  if (!project) {
    // The text on the screen leaves out the store's reason; the report below carries it. That
    // report goes through the services, so it is skipped when there are none.
    setErrorText(services ? tr("Couldn't create the project \u201C%1\u201D.").arg(name)
                          : tr("Projects can't be created while the library isn't open."));
    if (services)
      ActionFailure::report(services,
                            tr("Couldn't create the project \u201C%1\u201D: %2").arg(name, reason));
    return false;
  }
  // Clears the message of an earlier failed attempt, which would otherwise stay beside the opened
  // project.
  setErrorText({});
  // Opens by the name in the returned record, not by the typed text.
  open(project->name);
  return true;
}

void ProjectsModel::open(const QString &name) {
  if (AppModel *model = wiring_.appModel())
    model->setSelection(SidebarItem::project(name));
}

void ProjectsModel::setArchived(const QString &projectId, bool archived) {
  // The id is captured by value below, so the write needs nothing of this call's locals if it runs
  // after the return. The failure message is picked now, from the direction asked for.
  AppServices *services = wiring_.services();
  const std::optional<QUuid> id = parseUuid(projectId);
  if (!services || !id)
    return;
  // Refused, the store keeps the state it had; the card shows it.
  services->userWrites().run(
      [services, id = *id, archived] { services->organization().setProjectArchived(id, archived); },
      ActionFailure::told(services, archived ? tr("Couldn't archive the project: %1")
                                             : tr("Couldn't restore the project: %1")));
}

void ProjectsModel::remove(const QString &projectId) {
  AppServices *services = wiring_.services();
  const std::optional<QUuid> id = parseUuid(projectId);
  if (!services || !id)
    return;
  services->userWrites().run([services, id = *id] { services->organization().deleteProject(id); },
                             ActionFailure::told(services, tr("Couldn't delete the project: %1")));
}

// Wraps each payload in its own mime object of the item-id type, so that the drop handler gets
// mime data although the caller only has strings.
bool ProjectsModel::drop(const QStringList &payloads, const QString &projectName) {
  AppServices *services = wiring_.services();
  if (!services)
    return false;
  // owned holds the objects while list lends plain pointers to them. Both end with this call, so
  // the pointers are valid only during handleProjectDrop().
  std::vector<std::unique_ptr<QMimeData>> owned;
  QList<const QMimeData *> list;
  for (const QString &payload : payloads) {
    auto data = std::make_unique<QMimeData>();
    data->setData(ItemDrag::screenshotIDType, payload.toUtf8());
    list.append(data.get());
    // Moving the unique_ptr hands over ownership but leaves the object where it is, so the pointer
    // just added to list stays good.
    owned.push_back(std::move(data));
  }
  return services->drag().handleProjectDrop(list, projectName);
}

} // namespace quorvane
