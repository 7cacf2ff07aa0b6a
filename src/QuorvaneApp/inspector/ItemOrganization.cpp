/*
 * Turns the inspector's filing actions into store changes for one item. Each action first resolves
 * its id through target(), which yields nothing unless the inspector still shows that item, then
 * hands a write to change(). That queues the write on the hub and, when it succeeds, has the
 * item's search entry rebuilt. Tag and note texts take a longer path through submit(), which marks
 * the item's draft as submitting until the store answers, so the flag and the text are settled
 * together.
 */
#include "QuorvaneApp/inspector/ItemOrganization.h"

#include "QuorvaneApp/inspector/InspectorDetails.h"
#include "QuorvaneApp/inspector/TagGrid.h"
#include "QuorvaneApp/inspector/TextDrafts.h"
#include "QuorvaneApp/services/ActionFailure.h"
#include "QuorvaneApp/services/AppServices.h"

#include "QuorvaneCore/Uuid.h"

#include <exception>
#include <utility>

namespace quorvane {

namespace {

// Moves both ends inwards over spaces and tabs only; line breaks and other white space stay. For "
// a b\t" start stops at 1 and end at 4, giving "a b". Blank text brings start up to end, so the
// result is empty and submit() drops it.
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

void ItemOrganization::setTagDrafts(TextDrafts *drafts) {
  if (tagDrafts_ == drafts)
    return;
  tagDrafts_ = drafts;
  emit draftsChanged();
}

void ItemOrganization::setNoteDrafts(TextDrafts *drafts) {
  if (noteDrafts_ == drafts)
    return;
  noteDrafts_ = drafts;
  emit draftsChanged();
}

// Gives nothing when no inspector is set or it has been destroyed, so callers need only this one
// check before they write.
std::optional<QUuid> ItemOrganization::target(const QString &id) const {
  return inspector_ ? inspector_->shownItem(id) : std::nullopt;
}

AppServices *ItemOrganization::services() const {
  return inspector_ ? inspector_->wiring().services() : nullptr;
}

// Without a hub this returns and `answered` is never called, so a caller that sets state for
// `answered` to undo must check the hub first.
void ItemOrganization::change(const QUuid &id, const QString &sentence, std::function<void()> write,
                              std::function<void(bool stored)> answered) {
  AppServices *hub = services();
  if (!hub)
    return;
  // The answer may come after this object went: it holds only what outlives it (the hub's own
  // writes never answer after the hub).
  hub->userWrites().run(std::move(write), [hub, id, sentence, answered = std::move(answered)](
                                              const std::optional<QString> &failure) {
    if (failure) {
      ActionFailure::report(hub, sentence.arg(*failure));
    } else {
      // The item is fetched again after the write, so the index gets its new state; an item that
      // is gone by then is skipped.
      const QList<ScreenshotItem> found = hub->items({id});
      if (!found.isEmpty())
        hub->searchUpkeep().reindexSoon(found.first());
    }
    // Runs after success and failure alike, which lets submit() release its flag either way.
    if (answered)
      answered(!failure);
  });
}

void ItemOrganization::assignCategory(const QString &id, const QString &categoryId) {
  const std::optional<QUuid> uuid = target(id);
  AppServices *hub = services();
  if (!uuid || !hub)
    return;
  // Empty and malformed ids are kept apart: empty passes nullopt on to clear the category, while
  // an id that doesn't parse changes nothing.
  const std::optional<QUuid> category = categoryId.isEmpty() ? std::nullopt : parseUuid(categoryId);
  if (!categoryId.isEmpty() && !category)
    return;
  change(*uuid, tr("The category could not be set: %1"),
         [hub, category, item = *uuid] { hub->organization().assign(category, item); });
}

void ItemOrganization::toggleProject(const QString &id, const QString &projectId) {
  const std::optional<QUuid> uuid = target(id);
  const std::optional<QUuid> project = parseUuid(projectId);
  AppServices *hub = services();
  if (!uuid || !project || !hub)
    return;
  // Member or not is read when the change is made, so two quick choices undo each other.
  change(*uuid, tr("The project could not be changed: %1"), [hub, item = *uuid, project] {
    OrganizationRepository &org = hub->organization();
    QString name;
    for (const Project &p : org.fetchProjects(true))
      if (p.id == *project)
        name = p.name;
    bool member = false;
    for (const Project &p : org.projects(item))
      member = member || p.name == name;
    if (member)
      org.remove(item, *project);
    else
      org.add(item, *project);
  });
}

void ItemOrganization::removeTag(const QString &id, const QString &name) {
  const std::optional<QUuid> uuid = target(id);
  AppServices *hub = services();
  if (!uuid || !hub)
    return;
  change(*uuid, tr("The tag could not be removed: %1"),
         [hub, item = *uuid, name] { hub->organization().untag(item, name); });
}

// `trimmed` decides whether there is anything to store, while `text` stays as typed for the draft.
// With no drafts object the write still goes ahead, but nothing holds back a repeat.
void ItemOrganization::submit(TextDrafts *drafts, const QString &id, const QString &text,
                              const QString &trimmed, const QString &sentence,
                              std::function<void(AppServices &, const QUuid &)> write) {
  if (trimmed.isEmpty())
    return;
  const std::optional<QUuid> uuid = target(id);
  AppServices *hub = services();
  if (!uuid || !hub)
    return; // not the item the text was typed for: keep the text, store nothing
  if (drafts && drafts->submitting(*uuid))
    return; // the same text would be stored twice
  // Set only after the item and hub checks have passed, because an early return past this point
  // would leave the item marked and block its later submissions.
  if (drafts)
    drafts->setSubmitting(*uuid, true);
  // The drafts are held by QPointer since they may be destroyed before the answer arrives. A
  // failed write clears the flag but leaves the draft, so the text can be submitted again.
  change(
      *uuid, sentence, [hub, item = *uuid, write = std::move(write)] { write(*hub, item); },
      [drafts = QPointer<TextDrafts>(drafts), item = *uuid, text](bool stored) {
        if (!drafts)
          return;
        drafts->setSubmitting(item, false);
        // Passes the text as typed, not the trimmed form that was stored, since the draft holds
        // what was typed.
        if (stored)
          drafts->settle(item, text);
      });
}

void ItemOrganization::submitTag(const QString &id, const QString &text) {
  const QString trimmed = trimSpacesAndTabs(text);
  submit(tagDrafts_, id, text, trimmed, tr("The tag could not be added: %1"),
         [trimmed](AppServices &hub, const QUuid &item) { hub.organization().tag(item, trimmed); });
}

// Unlike a tag, a note loses line breaks at its ends too; those between its lines are kept.
void ItemOrganization::submitNote(const QString &id, const QString &text) {
  const QString trimmed = text.trimmed();
  submit(noteDrafts_, id, text, trimmed, tr("The note could not be added: %1"),
         [trimmed](AppServices &hub, const QUuid &item) {
           hub.organization().addNote(item, trimmed, QStringLiteral("user"));
         });
}

// The note is deleted by its own id alone; the item id serves to check what is shown and to
// reindex afterwards.
void ItemOrganization::deleteNote(const QString &id, const QString &noteId) {
  const std::optional<QUuid> uuid = target(id);
  const std::optional<QUuid> note = parseUuid(noteId);
  AppServices *hub = services();
  if (!uuid || !note || !hub)
    return;
  change(*uuid, tr("The note could not be deleted: %1"),
         [hub, note] { hub->organization().deleteNote(*note); });
}

int ItemOrganization::tagColumns(qreal width) const {
  return TagGrid::columns(width);
}

qreal ItemOrganization::tagColumnWidth(qreal width, int columns) const {
  return TagGrid::columnWidth(width, columns);
}

} // namespace quorvane
