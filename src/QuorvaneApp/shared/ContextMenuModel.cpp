/*
 * Builds the context menu of a clicked screenshot and carries out the entry the user picks.
 * entries() gathers facts about the item, lets entryKeys() turn them into an ordered list of keys,
 * and adds labels and submenu choices. It also remembers the clicked id and its targets, which
 * trigger() uses later, so entries() should come first for the same item. trigger() dispatches on
 * the key; projects, categories and stacks are changed through the services' userWrites(), with
 * failures reported to the user. moveToTrash() stands apart and acts on one item only.
 */
#include "QuorvaneApp/shared/ContextMenuModel.h"

#include "QuorvaneApp/services/ActionFailure.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/WhenFinished.h"
#include "QuorvaneApp/shared/ShareMenu.h"
#include "QuorvaneApp/state/ItemDeletion.h"

#include "PersistenceKit/SystemCategories.h"
#include "QuorvaneCore/Uuid.h"

#include <QPointer>
#include <QVariantMap>

namespace quorvane {

// Depends on the facts alone. "-" stands for a separator; each group between two separators has at
// least one entry that is not conditional, so separators never meet or end the menu.
QStringList ContextMenuModel::entryKeys(const Facts &facts) {
  if (!facts.hasServices)
    return {};
  QStringList keys;
  keys << (facts.archived ? QStringLiteral("moveToInbox") : QStringLiteral("archive"));
  keys << (facts.favorite ? QStringLiteral("removeFavorite") : QStringLiteral("favorite"));
  keys << QStringLiteral("-");
  if (facts.anyProject)
    keys << QStringLiteral("addToProject");
  keys << QStringLiteral("setCategory") << QStringLiteral("-") << QStringLiteral("copyImage");
  if (facts.hasText)
    keys << QStringLiteral("copyText") << QStringLiteral("copyMarkdown");
  if (facts.aiConfigured)
    keys << QStringLiteral("enhanceWithAI");
  keys << QStringLiteral("showInFileManager") << QStringLiteral("-") << QStringLiteral("share");
  if (facts.inStack)
    keys << QStringLiteral("removeFromStack");
  keys << QStringLiteral("-") << QStringLiteral("delete");
  return keys;
}

QString ContextMenuModel::label(const QString &key) {
  // Built anew at each call, so the labels follow the language in use at that time. An unknown
  // key, and so also "-", gets an empty label.
  const QHash<QString, QString> labels = {
      {QStringLiteral("archive"), tr("Archive")},
      {QStringLiteral("moveToInbox"), tr("Move to Inbox")},
      {QStringLiteral("favorite"), tr("Favorite")},
      {QStringLiteral("removeFavorite"), tr("Remove Favorite")},
      {QStringLiteral("addToProject"), tr("Add to Project")},
      {QStringLiteral("setCategory"), tr("Set Category")},
      {QStringLiteral("copyImage"), tr("Copy Image")},
      {QStringLiteral("copyText"), tr("Copy Text")},
      {QStringLiteral("copyMarkdown"), tr("Copy Markdown")},
      {QStringLiteral("enhanceWithAI"), tr("Enhance with AI")},
      {QStringLiteral("showInFileManager"), tr("Show in File Manager")},
      {QStringLiteral("share"), ShareMenu::kTitle()},
      {QStringLiteral("removeFromStack"), tr("Remove from Stack")},
      {QStringLiteral("delete"), tr("Delete")},
  };
  return labels.value(key);
}

QList<QUuid> ContextMenuModel::targets(const QUuid &clicked, const QList<QUuid> &selected) {
  // With A and B selected, a click on B acts on both, while a click on C acts on C alone and
  // leaves the selection out of it.
  if (selected.size() >= 2 && selected.contains(clicked))
    return selected;
  return {clicked};
}

ContextMenuModel::ContextMenuModel(QObject *parent) : QObject(parent) {
  wiring_.start();
}

void ContextMenuModel::rewire() {
  // An answer that came from earlier services must not be used for new ones, so it is false until
  // the new services reply.
  aiConfigured_ = false;
  if (AppServices *services = wiring_.services())
    wiring_.track(connect(&services->ai(), &AICataloguing::configurationChanged, this,
                          &ContextMenuModel::refreshAIConfigured));
  refreshAIConfigured();
}

// The stored key is read asynchronously; the menu, built at once, uses the last answer, and
// each menu asks again for the next one.
void ContextMenuModel::refreshAIConfigured() {
  AppServices *services = wiring_.services();
  if (!services)
    return;
  // The reply only stores the flag and signals nothing, so a menu already built does not change.
  whenFinished(this, services->ai().aiIsConfigured(),
               [this](bool configured) { aiConfigured_ = configured; });
}

ContextMenuModel::Facts ContextMenuModel::factsFor(const QUuid &id) const {
  Facts facts;
  if (!wiring_.services())
    return facts;
  facts.hasServices = true;
  const QList<ScreenshotItem> found = wiring_.services()->items({id});
  // hasServices is already set here, so an item that was not found still gets a menu, with the
  // other facts at their defaults.
  if (found.isEmpty())
    return facts;
  const ScreenshotItem &item = found.first();
  facts.archived = item.inboxStateRaw == QStringLiteral("archived");
  facts.favorite = item.isFavorite;
  facts.inStack = item.stackID.has_value();
  // A hook set in aiIsConfigured takes precedence over the stored answer; entries() then does not
  // ask the service again either.
  facts.aiConfigured = aiIsConfigured ? aiIsConfigured() : aiConfigured_;
  try {
    // Projects are read first, so a failure here leaves hasText at its default too, and the two
    // text entries stay out of the menu.
    facts.anyProject = !wiring_.services()->organization().fetchProjects(false).isEmpty();
    const auto ocr = wiring_.services()->screenshots().ocrResult(item.id);
    facts.hasText = ocr && !ocr->rawText.isEmpty();
  } catch (const std::exception &error) {
    // The menu leaves out what it could not read.
    ActionFailure::log("Reading the context menu's facts failed:", error);
  }
  return facts;
}

QVariantList ContextMenuModel::entries(const QString &itemId) {
  QVariantList out;
  const auto id = parseUuid(itemId);
  if (!id || !wiring_.services() || !wiring_.appModel())
    return out;
  // Remembered for trigger(): the selection may change while the menu is open, and the action must
  // still reach the items the menu was built for.
  builtFor_ = *id;
  builtTargets_ = targets(*id, wiring_.appModel()->selectedIDs());
  if (!aiIsConfigured)
    refreshAIConfigured(); // for the next menu: AI may be set up or turned off meanwhile
  const Facts facts = factsFor(*id);
  const QList<ScreenshotItem> found = wiring_.services()->items({*id});
  // No value means that the item has no category or was not found; "None" is the checked choice in
  // both cases.
  const std::optional<QUuid> categoryID = found.isEmpty() ? std::nullopt : found.first().categoryID;
  for (const QString &key : entryKeys(facts)) {
    QVariantMap entry{{QStringLiteral("key"), key}, {QStringLiteral("label"), label(key)}};
    // The try block covers one entry, so a failed read costs that entry its choices and leaves the
    // rest of the menu whole.
    try {
      if (key == QStringLiteral("addToProject")) {
        // Check marks describe the clicked item only, even when the action will cover several
        // targets.
        QSet<QUuid> member;
        for (const Project &project : wiring_.services()->organization().projects(*id))
          member.insert(project.id);
        QVariantList children;
        for (const Project &project : wiring_.services()->organization().fetchProjects(false))
          children.append(QVariantMap{{QStringLiteral("id"), uuidString(project.id)},
                                      {QStringLiteral("name"), project.name},
                                      {QStringLiteral("checked"), member.contains(project.id)}});
        entry.insert(QStringLiteral("children"), children);
      } else if (key == QStringLiteral("share")) {
        // This replaces the whole map, key and label included, with the one ShareMenu builds for
        // all targets.
        entry = ShareMenu::entry(*wiring_.services(), builtTargets_);
      } else if (key == QStringLiteral("setCategory")) {
        // The empty id is what trigger() takes as the wish for no category.
        QVariantList children{QVariantMap{{QStringLiteral("id"), QString()},
                                          {QStringLiteral("name"), tr("None")},
                                          {QStringLiteral("checked"), !categoryID.has_value()}}};
        for (const Category &category : wiring_.services()->organization().fetchCategories(false))
          children.append(
              QVariantMap{{QStringLiteral("id"), uuidString(category.id)},
                          {QStringLiteral("name"), SystemCategories::displayName(category.name)},
                          {QStringLiteral("checked"), categoryID == category.id}});
        entry.insert(QStringLiteral("children"), children);
      }
    } catch (const std::exception &error) {
      // The entry shows without its choices.
      ActionFailure::log("Reading a context menu entry's choices failed:", error);
    }
    out.append(entry);
  }
  return out;
}

void ContextMenuModel::fail(const QString &sentence, const std::exception &error) const {
  // The sentence must contain a %1, which takes the reason.
  ActionFailure::report(wiring_.services(), sentence.arg(ActionFailure::reason(error)));
}

namespace {

// Files every target through the user's writes (later when the store is busy); each changed
// item is indexed again, and the first failure is told with the sentence (a %1 for the reason).
void filed(AppServices &services, const QList<QUuid> &targets, const QString &sentence,
           std::function<void(const QUuid &)> step) {
  services.userWrites().runEach(targets, std::move(step),
                                [hub = &services, sentence](const QList<QUuid> &changed,
                                                            const std::optional<QString> &failure) {
                                  // The items are read again so that the index gets them as they
                                  // are after the write. This comes before the failure is told,
                                  // since some targets may have changed while another failed.
                                  for (const ScreenshotItem &item : hub->items(changed))
                                    hub->searchUpkeep().reindexSoon(item);
                                  if (failure)
                                    ActionFailure::report(hub, sentence.arg(*failure));
                                });
}

} // namespace

// The argument's meaning depends on the key: a project id for "addToProject", a category id or
// nothing for "setCategory", a target number for "share". Other keys ignore it, and an unknown key
// does nothing.
void ContextMenuModel::trigger(const QString &itemId, const QString &key, const QString &argument) {
  const auto id = parseUuid(itemId);
  if (!id || !wiring_.services() || !wiring_.appModel())
    return;
  // The targets are those the entries were built with.
  const QList<QUuid> targetIDs =
      builtFor_ == *id ? builtTargets_ : targets(*id, wiring_.appModel()->selectedIDs());
  AppServices &services = *wiring_.services();
  if (key == QStringLiteral("archive") || key == QStringLiteral("moveToInbox")) {
    // The clicked item's state is read again at the click.
    const QList<ScreenshotItem> found = services.items({*id});
    if (found.isEmpty())
      return;
    // The state found now picks the direction, not the key, and the clicked item decides for all
    // targets.
    if (found.first().inboxStateRaw == QStringLiteral("archived"))
      services.itemActions().moveToInbox(targetIDs);
    else
      services.itemActions().archive(targetIDs);
  } else if (key == QStringLiteral("favorite") || key == QStringLiteral("removeFavorite")) {
    // Both keys lead to the same call; which of them the menu showed is not passed on.
    services.itemActions().toggleFavorite(targetIDs);
  } else if (key == QStringLiteral("addToProject")) {
    const auto projectID = parseUuid(argument);
    if (!projectID)
      return;
    // Whether the clicked item belongs to the project decides for every target. If A is in it and
    // B is not, a click on A calls remove() for both; a click on B calls add() for both.
    bool member = false;
    try {
      for (const Project &project : services.organization().projects(*id))
        member = member || project.id == *projectID;
    } catch (const std::exception &error) {
      // Nothing has been written at this point, so returning leaves every target as it was.
      return fail(tr("The project could not be changed: %1"), error);
    }
    filed(services, targetIDs, tr("The project could not be changed: %1"),
          [hub = &services, member, project = *projectID](const QUuid &target) {
            if (member)
              hub->organization().remove(target, project);
            else
              hub->organization().add(target, project);
          });
  } else if (key == QStringLiteral("setCategory")) {
    const std::optional<QUuid> categoryID = argument.isEmpty() ? std::nullopt : parseUuid(argument);
    // Text that is not an id must stop here. Its parse result equals the one for "None", and going
    // on would take the category away from all targets.
    if (!argument.isEmpty() && !categoryID)
      return;
    filed(services, targetIDs, tr("The category could not be set: %1"),
          [hub = &services, categoryID](const QUuid &target) {
            hub->organization().assign(categoryID, target);
          });
  } else if (key == QStringLiteral("copyImage")) {
    // The copy actions and the file manager act on the clicked item alone, even when the menu was
    // built for several targets.
    services.itemActions().copyImage(*id);
  } else if (key == QStringLiteral("copyText")) {
    services.markdown().copyText(*id);
  } else if (key == QStringLiteral("copyMarkdown")) {
    services.markdown().copyMarkdown(*id);
  } else if (key == QStringLiteral("enhanceWithAI")) {
    if (enhanceWithAI)
      enhanceWithAI(targetIDs);
    else
      services.ai().enhanceWithAI(targetIDs, true);
  } else if (key == QStringLiteral("showInFileManager")) {
    services.itemActions().showInFileManager(*id);
  } else if (key == QStringLiteral("share")) {
    bool isTarget = false;
    const int target = argument.toInt(&isTarget);
    // toInt() also returns 0 for text that is not a number, so the flag is needed to tell that
    // from a real target 0.
    if (isTarget)
      ShareMenu::perform(services, targetIDs, target);
  } else if (key == QStringLiteral("removeFromStack")) {
    // The stack is looked up at the click, as the item may have left it since the menu was built.
    // Only the clicked item is removed, and both ids are copied into the step because the write
    // may run later.
    const QList<ScreenshotItem> found = services.items({*id});
    if (!found.isEmpty() && found.first().stackID)
      services.userWrites().run(
          [hub = &services, item = *id, stack = *found.first().stackID] {
            hub->stacks().remove(item, stack);
          },
          [hub = &services](const std::optional<QString> &failure) {
            if (failure)
              ActionFailure::report(
                  hub, tr("The screenshot could not be removed from its stack: %1").arg(*failure));
          });
  } else if (key == QStringLiteral("delete")) {
    ItemDeletion::moveToRecentlyDeleted(&services, wiring_.appModel(), targetIDs);
  }
}

} // namespace quorvane

namespace quorvane {

// Takes only the given item, whatever else is selected, and does nothing for an unreadable id or
// without services.
void ContextMenuModel::moveToTrash(const QString &itemId) {
  const auto id = parseUuid(itemId);
  if (!id)
    return;
  AppServices *services = wiring_.services();
  if (!services)
    return;
  // Selection mode stays; the item leaves the selection once it went.
  services->itemActions().moveToRecentlyDeleted(
      {*id}, [model = QPointer<AppModel>(wiring_.appModel()), id = *id](const QList<QUuid> &gone) {
        // By the time this runs the model may be gone, the item may not have been moved, or the
        // user may have deselected it; the selection is then left alone.
        if (!model || !gone.contains(id) || !model->isSelected(id))
          return;
        QList<QUuid> kept = model->selectedIDs();
        kept.removeAll(id);
        std::optional<QUuid> primary = model->primarySelectedID();
        // With A, B and C selected and A primary, removing A leaves B and C with B as primary. If
        // A was the only one, there is no primary afterwards. A primary other than the removed
        // item is kept.
        if (primary == id)
          primary = kept.isEmpty() ? std::nullopt : std::optional<QUuid>(kept.first());
        model->setSelectedIDs(kept, primary);
      });
}

} // namespace quorvane
