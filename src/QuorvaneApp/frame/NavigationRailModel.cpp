/*
 * Joins a fixed table of destinations with two cached store counts and the current selection to
 * describe the navigation rail. The callback held by wiring_ runs rewire(), which subscribes to
 * selection and store changes and then counts once. A selection change just re-emits
 * entriesChanged, while a store change goes through refreshIfWritten() and recounts if the store
 * stamp has moved. Taps and drags go the other way, as setSelection() on the app model, whose
 * selectionChanged signal updates the highlight.
 */
#include "QuorvaneApp/frame/NavigationRailModel.h"

#include "QuorvaneApp/frame/UserInitial.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/OrganizeQuery.h"
#include "QuorvaneApp/services/SectionQuery.h"

#include <QVariantMap>

#include <exception>

namespace quorvane {

NavigationRailModel::NavigationRailModel(QObject *parent)
    : QObject(parent), fullName(&UserInitial::fullUserName) {
  // Started in the body, once the members are initialised, because rewire() writes the counts and
  // the stamp.
  wiring_.start();
}

const QList<NavigationRailModel::Entry> &NavigationRailModel::railEntries() {
  using K = SidebarItem::Kind;
  // Built at the first call and kept, labels included. The order matters: activate() takes a
  // position in this list, and entries() returns its maps in the same order.
  static const QList<Entry> entries = {
      {SidebarItem(K::inbox), SidebarItem(K::inbox).title(), Badge::inbox},
      {SidebarItem(K::timeline), SidebarItem(K::timeline).title(), Badge::none},
      {SidebarItem(K::favorites), SidebarItem(K::favorites).title(), Badge::none},
      {SidebarItem(K::unorganized), tr("Unsorted"), Badge::none},
      {SidebarItem(K::allProjects), tr("Projects"), Badge::none},
      {SidebarItem(K::categories), SidebarItem(K::categories).title(), Badge::none},
      {SidebarItem(K::sources), SidebarItem(K::sources).title(), Badge::none},
      {SidebarItem(K::stacks), SidebarItem(K::stacks).title(), Badge::suggestedStacks},
      {SidebarItem(K::storage), tr("Storage"), Badge::none},
      {SidebarItem(K::recentlyDeleted), tr("Deleted"), Badge::none},
  };
  return entries;
}

bool NavigationRailModel::isProjectsActive(const std::optional<SidebarItem> &selection) {
  // Kinds are compared, not whole items, so a selection of kind projects lights the Projects item
  // although it is not equal to the allProjects destination.
  return selection && (selection->kind() == SidebarItem::Kind::allProjects ||
                       selection->kind() == SidebarItem::Kind::projects);
}

bool NavigationRailModel::isActive(const std::optional<SidebarItem> &selection,
                                   const SidebarItem &destination) {
  if (destination.kind() == SidebarItem::Kind::allProjects)
    return isProjectsActive(selection);
  // Tested after Projects, which is already inactive for an empty selection, so Inbox alone is
  // highlighted then.
  if (!selection)
    return destination.kind() == SidebarItem::Kind::inbox;
  return *selection == destination;
}

int NavigationRailModel::badgeCount(Badge badge, int inboxCount, int suggestedStackCount) {
  switch (badge) {
  case Badge::inbox:
    return inboxCount;
  case Badge::suggestedStacks:
    return suggestedStackCount;
  case Badge::none:
    break;
  }
  return 0;
}

// TopBarState calls this too, so the rail badge and the top bar take their number from the same
// count.
int NavigationRailModel::countInbox(PersistenceStack &stack) {
  // The Inbox's stats count the same items; they share one pass.
  try {
    return int(SectionQuery::inboxTextCounts(stack).total);
  } catch (const std::exception &) {
    return 0;
  }
}

int NavigationRailModel::countSuggestedStacks(PersistenceStack &stack) {
  try {
    return int(OrganizeQuery::suggestedStackCount(stack));
  } catch (const std::exception &) {
    return 0;
  }
}

void NavigationRailModel::rewire() {
  // The model and the services are hooked independently, since either may be null. The selection
  // signal is forwarded straight to entriesChanged because the highlight is worked out on read and
  // needs no recount.
  if (AppModel *model = wiring_.appModel())
    wiring_.track(
        connect(model, &AppModel::selectionChanged, this, &NavigationRailModel::entriesChanged));
  if (AppServices *services = wiring_.services())
    wiring_.trackStoreChanges(&services->stack(), [this] { refreshIfWritten(); });
  // Runs whatever was wired, so losing the services puts both counts back to 0.
  refresh();
}

void NavigationRailModel::refreshIfWritten() {
  AppServices *services = wiring_.services();
  // Counting is skipped only if a stamp was kept and still matches. When storeStamp() gave no
  // value, countedStamp_ is empty and the notice leads to a recount.
  if (services && countedStamp_ && SectionQuery::storeStamp(services->stack()) == countedStamp_)
    return;
  refresh();
}

void NavigationRailModel::refresh() {
  AppServices *services = wiring_.services();
  // The stamp is taken before the counts. A write that lands in between leaves an older stamp
  // behind, so the next notice counts again; the other order could store a stamp newer than the
  // counts and skip that write.
  countedStamp_ = services ? SectionQuery::storeStamp(services->stack()) : std::nullopt;
  inboxCount_ = services ? countInbox(services->stack()) : 0;
  stackCount_ = services ? countSuggestedStacks(services->stack()) : 0;
  emit entriesChanged();
}

QVariantList NavigationRailModel::entries() const {
  const AppModel *model = wiring_.appModel();
  const std::optional<SidebarItem> selection =
      model ? model->selection() : std::optional<SidebarItem>();
  QVariantList list;
  for (const Entry &entry : railEntries()) {
    list.append(QVariantMap{
        {QStringLiteral("kind"), int(entry.destination.kind())},
        {QStringLiteral("label"), entry.label},
        {QStringLiteral("symbol"), entry.destination.symbol()},
        {QStringLiteral("badge"), badgeCount(entry.badge, inboxCount_, stackCount_)},
        {QStringLiteral("active"), isActive(selection, entry.destination)},
        {QStringLiteral("isProjects"), entry.destination.kind() == SidebarItem::Kind::allProjects},
    });
  }
  return list;
}

QString NavigationRailModel::userInitial() const {
  // Calling an empty std::function throws, so an unset fullName is replaced by an empty name,
  // which gives an empty initial.
  return UserInitial::initial(fullName ? fullName() : QString());
}

void NavigationRailModel::setProjectsDropHover(bool hover) {
  if (projectsDropHover_ != hover) {
    projectsDropHover_ = hover;
    emit projectsDropHoverChanged();
  }
  // Outside the change test above, so a repeated true selects the overview again. A false leaves
  // the selection where it is.
  if (AppModel *model = wiring_.appModel(); hover && model)
    model->setSelection(SidebarItem(SidebarItem::Kind::allProjects));
}

void NavigationRailModel::activate(int index) {
  AppModel *model = wiring_.appModel();
  // With ten entries the valid indices are 0 to 9; -1 or 10 is ignored.
  if (!model || index < 0 || index >= railEntries().size())
    return;
  model->setSelection(railEntries().at(index).destination);
}

} // namespace quorvane
