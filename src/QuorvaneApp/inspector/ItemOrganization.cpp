#include "QuorvaneApp/inspector/ItemOrganization.h"

#include "QuorvaneApp/inspector/InspectorDetails.h"
#include "QuorvaneApp/inspector/TagGrid.h"
#include "QuorvaneApp/services/ActionFailure.h"
#include "QuorvaneApp/services/AppServices.h"

#include "QuorvaneCore/Uuid.h"

#include <exception>

namespace quorvane {

namespace {

QString trimSpacesAndTabs(const QString &text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (start < end && blank(text.at(start)))
    ++start;
  while (end > start && blank(text.at(end - 1)))
    --end;
  return text.mid(start, end - start);
}

} // namespace

ItemOrganization::ItemOrganization(QObject *parent) : QObject(parent) {}

void ItemOrganization::setInspector(InspectorDetails *inspector) {
  if (inspector_ == inspector)
    return;
  inspector_ = inspector;
  emit inspectorChanged();
}

std::optional<QUuid> ItemOrganization::target(const QString &id) const {
  return inspector_ ? inspector_->shownItem(id) : std::nullopt;
}

void ItemOrganization::reindex(const QUuid &id) {
  AppServices *services = inspector_ ? inspector_->wiring().services() : nullptr;
  if (!services)
    return;
  const QList<ScreenshotItem> found = services->items({id});
  if (!found.isEmpty())
    services->searchUpkeep().reindexSoon(found.first());
}

void ItemOrganization::fail(const QString &sentence, const std::exception &error) const {
  ActionFailure::report(inspector_ ? inspector_->wiring().services() : nullptr,
                        sentence.arg(ActionFailure::reason(error)));
}

void ItemOrganization::assignCategory(const QString &id, const QString &categoryId) {
  const std::optional<QUuid> uuid = target(id);
  if (!uuid || !inspector_->wiring().services())
    return;
  const std::optional<QUuid> category = categoryId.isEmpty() ? std::nullopt : parseUuid(categoryId);
  if (!categoryId.isEmpty() && !category)
    return;
  try {
    inspector_->wiring().services()->organization().assign(category, *uuid);
  } catch (const std::exception &error) {
    return fail(tr("The category could not be set: %1"), error);
  }
  reindex(*uuid);
}

void ItemOrganization::toggleProject(const QString &id, const QString &projectId) {
  const std::optional<QUuid> uuid = target(id);
  const std::optional<QUuid> project = parseUuid(projectId);
  if (!uuid || !project || !inspector_->wiring().services())
    return;
  OrganizationRepository &org = inspector_->wiring().services()->organization();
  try {
    QString name;
    for (const Project &p : org.fetchProjects(true))
      if (p.id == *project)
        name = p.name;
    bool member = false;
    for (const Project &p : org.projects(*uuid))
      member = member || p.name == name;
    if (member)
      org.remove(*uuid, *project);
    else
      org.add(*uuid, *project);
  } catch (const std::exception &error) {
    return fail(tr("The project could not be changed: %1"), error);
  }
  reindex(*uuid);
}

void ItemOrganization::removeTag(const QString &id, const QString &name) {
  const std::optional<QUuid> uuid = target(id);
  if (!uuid || !inspector_->wiring().services())
    return;
  try {
    inspector_->wiring().services()->organization().untag(*uuid, name);
  } catch (const std::exception &error) {
    return fail(tr("The tag could not be removed: %1"), error);
  }
  reindex(*uuid);
}

bool ItemOrganization::submitTag(const QString &id, const QString &text) {
  const QString trimmed = trimSpacesAndTabs(text);
  if (trimmed.isEmpty())
    return false;
  const std::optional<QUuid> uuid = target(id);
  if (!uuid)
    return false; // not the item the text was typed for: keep the text, store nothing
  if (AppServices *services = inspector_->wiring().services()) {
    try {
      services->organization().tag(*uuid, trimmed);
    } catch (const std::exception &error) {
      fail(tr("The tag could not be added: %1"), error);
      return false; // the field keeps the text
    }
    reindex(*uuid);
  }
  return true;
}

bool ItemOrganization::submitNote(const QString &id, const QString &text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty())
    return false;
  const std::optional<QUuid> uuid = target(id);
  if (!uuid)
    return false;
  if (AppServices *services = inspector_->wiring().services()) {
    try {
      services->organization().addNote(*uuid, trimmed, QStringLiteral("user"));
    } catch (const std::exception &error) {
      fail(tr("The note could not be added: %1"), error);
      return false; // the field keeps the text
    }
    reindex(*uuid);
  }
  return true;
}

void ItemOrganization::deleteNote(const QString &id, const QString &noteId) {
  const std::optional<QUuid> uuid = target(id);
  const std::optional<QUuid> note = parseUuid(noteId);
  if (!uuid || !note || !inspector_->wiring().services())
    return;
  try {
    inspector_->wiring().services()->organization().deleteNote(*note);
  } catch (const std::exception &error) {
    return fail(tr("The note could not be deleted: %1"), error);
  }
  reindex(*uuid);
}

int ItemOrganization::tagColumns(qreal width) const {
  return TagGrid::columns(width);
}

qreal ItemOrganization::tagColumnWidth(qreal width, int columns) const {
  return TagGrid::columnWidth(width, columns);
}

} // namespace quorvane
