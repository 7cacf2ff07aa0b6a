/*
 * Holds one stack in two parts that follow the same id: a snapshot of its record and member count,
 * and a child list of its members. setStackId() moves both to another stack, and rewire() gives
 * both the same store. The actions pass the id to the services and leave the snapshot alone; it is
 * read again on the store's change notice.
 */
#include "QuorvaneApp/organize/StackDetailModel.h"

#include "QuorvaneApp/organize/ProjectsModel.h"
#include "QuorvaneApp/services/ActionFailure.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/CountText.h"
#include "QuorvaneApp/services/OrganizeQuery.h"

#include "PersistenceKit/StackRepository.h"
#include "PersistenceKit/StoreError.h"
#include "QuorvaneCore/Uuid.h"

#include <memory>

namespace quorvane {

StackDetailModel::StackDetailModel(QObject *parent)
    : QObject(parent), members_(new FilteredItemsModel(this)) {
  // Filter and activity are set before the wiring starts, so the child list is in stack mode from
  // its first store on. Staying active, it depends on the id alone.
  members_->setFilter(FilteredItemsModel::ByStack);
  members_->setActive(true);
  wiring_.start();
}

void StackDetailModel::rewire() {
  // The child list has a wiring of its own, so it is handed on here each time. It comes before
  // follow(), which reloads this model at once and may emit stackChanged().
  members_->wiring().setAppModel(wiring_.appModel());
  members_->wiring().setServices(wiring_.services());
  members_->wiring().setStore(wiring_.store());
  query_.follow(wiring_, this);
}

std::optional<QUuid> StackDetailModel::id() const {
  return parseUuid(stackId_);
}

void StackDetailModel::setStackId(const QString &id) {
  if (stackId_ == id)
    return;
  stackId_ = id;
  // The stamp only tells whether the store was written to, not which stack was read. Without this,
  // reload() would find the stamp unchanged and keep the previous stack.
  query_.forget();
  members_->setValue(id);
  reload();
  // Announced once the new stack is read, so a title taken on the change is the new one.
  emit stackIdChanged();
}

void StackDetailModel::reload() {
  const std::optional<QUuid> stackID = id();
  std::optional<Shown> shown =
      query_.refresh(wiring_.store(), shown_, [&stackID](PersistenceStack &store) {
        Shown read;
        // An unreadable id is a valid result with no stack and a count of 0, so it clears what was
        // shown.
        if (!stackID)
          return read;
        // Both reads belong to one query: if either throws, refresh() gives the empty value, never
        // a title with a missing count.
        read.stack = StackRepository(store).find(*stackID);
        read.memberCount = OrganizeQuery::stackMemberCount(store, *stackID);
        return read;
      });
  if (!shown)
    return;
  shown_ = std::move(*shown);
  emit stackChanged();
}

QString StackDetailModel::combineLabel() const {
  // A stored combined text counts even when it is empty.
  return combined() ? tr("Recombine") : tr("Combine into Markdown");
}

QString StackDetailModel::countText() const {
  return CountText::screenshots(shown_.memberCount);
}

bool StackDetailModel::commitRename(const QString &typed) {
  const QString title = ProjectsModel::trimmedName(typed);
  // With "Trip" stored, typing " Trip " trims to the same title and returns false without a write.
  if (title.isEmpty() || !shown_.stack || title == shown_.stack->title)
    return false;
  AppServices *services = wiring_.services();
  if (!services)
    return false;
  // Shared with the completion, which may run after this function has returned and would then
  // write to a dead local. In that case the caller has already been given false.
  auto stored = std::make_shared<bool>(false);
  services->userWrites().run(
      [services, id = shown_.stack->id, title] { services->stacks().rename(id, title); },
      [services, stored](const std::optional<QString> &failure) {
        *stored = !failure;
        // The field keeps what was typed.
        if (failure)
          ActionFailure::report(services, tr("Couldn't rename the stack: %1").arg(*failure));
      });
  return *stored;
}

void StackDetailModel::combine() {
  // id() only checks that the text parses, not that the stack was found in the store.
  if (AppServices *services = wiring_.services(); services && id())
    services->markdown().generateCombinedMarkdown(*id());
}

void StackDetailModel::copy() {
  if (AppServices *services = wiring_.services(); services && id())
    services->markdown().copyCombinedMarkdown(*id());
}

void StackDetailModel::exportMarkdown() {
  if (AppServices *services = wiring_.services(); services && id())
    services->markdown().exportCombinedMarkdown(*id());
}

void StackDetailModel::dissolve() {
  AppServices *services = wiring_.services();
  if (!services || !id())
    return;
  services->userWrites().run([services, id = *id()] { services->stacks().dissolve(id); },
                             ActionFailure::told(services, tr("Couldn't dissolve the stack: %1")));
}

} // namespace quorvane
