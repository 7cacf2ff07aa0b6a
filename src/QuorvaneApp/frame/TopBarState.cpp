/*
 * Works out the top bar's texts, symbols and flags on read, from the app model, the recording
 * controller and one cached inbox count. rewire() ties the signals of those sources to the single
 * stateChanged signal, so one notice makes views read the properties again. The inbox count is the
 * only value kept here; store notices renew it through refreshIfWritten() when the store stamp has
 * moved. The commands call into the model or the services and emit nothing themselves.
 */
#include "QuorvaneApp/frame/TopBarState.h"

#include "QuorvaneApp/frame/NavigationRailModel.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/shared/BulkActions.h"

#include <QVariantMap>

namespace quorvane {

TopBarState::TopBarState(QObject *parent) : QObject(parent) {
  // Started last, because rewire() writes the count and the stamp and emits stateChanged.
  wiring_.start();
}

const QList<TopBarState::QuickLink> &TopBarState::quickLinkTable() {
  using K = SidebarItem::Kind;
  // Built once at the first call. openQuickLink() takes a position in this list, and quickLinks()
  // keeps the same order.
  static const QList<QuickLink> links = {
      {tr("Inbox"), SidebarItem(K::inbox)},
      {tr("Timeline"), SidebarItem(K::timeline)},
      {tr("Projects"), SidebarItem(K::allProjects)},
  };
  return links;
}

QString TopBarState::titleFor(const std::optional<SidebarItem> &selection) {
  return selection ? selection->title() : tr("Inbox");
}

bool TopBarState::isQuickLinkActive(const std::optional<SidebarItem> &selection,
                                    const SidebarItem &destination) {
  // Whole items are compared, so a selection of kind projects does not light the allProjects link.
  return selection && *selection == destination;
}

QString TopBarState::newItemsTextFor(int inboxCount) {
  // A count of 3 gives "3 IN INBOX"; 0 gives an empty string.
  return inboxCount >= 1 ? tr("%1 IN INBOX").arg(inboxCount) : QString();
}

void TopBarState::rewire() {
  if (AppModel *model = wiring_.appModel()) {
    // The braced list compiles because both signals have the same member pointer type; a signal
    // with other parameters needs its own connect.
    for (auto signal : {&AppModel::selectionChanged, &AppModel::viewModeChanged})
      wiring_.track(connect(model, signal, this, &TopBarState::stateChanged));
    // Selection mode belongs to the ItemSelection object, not to the model, and selectLabel()
    // depends on it.
    wiring_.track(connect(model->itemSelection(), &ItemSelection::selectionModeChanged, this,
                          &TopBarState::stateChanged));
  }
  if (AppServices *services = wiring_.services()) {
    wiring_.trackStoreChanges(&services->stack(), [this] { refreshIfWritten(); });
    // The services may have no recorder; recording() and toggleRecording() make the same test.
    if (RecordingController *recorder = services->recording())
      wiring_.track(connect(recorder, &RecordingController::isRecordingChanged, this,
                            &TopBarState::stateChanged));
  }
  // Also reached with nothing wired, which sets the count to 0 and announces the fallback values.
  refresh();
}

void TopBarState::refreshIfWritten() {
  AppServices *services = wiring_.services();
  // A missing stamp counts as changed, so the first notice after a failed stamp read counts again.
  if (services && countedStamp_ && SectionQuery::storeStamp(services->stack()) == countedStamp_)
    return;
  refresh();
}

void TopBarState::refresh() {
  AppServices *services = wiring_.services();
  // Taken before the count, so a write between the two steps leaves an old stamp and is picked up
  // by the next notice.
  countedStamp_ = services ? SectionQuery::storeStamp(services->stack()) : std::nullopt;
  inboxCount_ = services ? NavigationRailModel::countInbox(services->stack()) : 0;
  emit stateChanged();
}

QString TopBarState::title() const {
  const AppModel *model = wiring_.appModel();
  return titleFor(model ? model->selection() : std::optional<SidebarItem>());
}

QVariantList TopBarState::quickLinks() const {
  const AppModel *model = wiring_.appModel();
  // Without a model the selection is empty and no link is active, although title() then reads
  // "Inbox".
  const std::optional<SidebarItem> selection =
      model ? model->selection() : std::optional<SidebarItem>();
  QVariantList list;
  for (const QuickLink &link : quickLinkTable())
    list.append(
        QVariantMap{{QStringLiteral("title"), link.title},
                    {QStringLiteral("active"), isQuickLinkActive(selection, link.destination)}});
  return list;
}

QString TopBarState::selectLabel() const {
  const AppModel *model = wiring_.appModel();
  return selectLabelFor(model && model->itemSelection()->selectionMode());
}

QString TopBarState::viewModeSymbol() const {
  const AppModel *model = wiring_.appModel();
  // The symbol shows the mode a press leads to: the grid symbol in list mode, the list symbol in
  // grid mode. Without a model it is the list symbol.
  const bool list = model && model->viewMode() == ContentViewMode::list;
  return list ? QStringLiteral("square.grid.2x2") : QStringLiteral("list.bullet");
}

bool TopBarState::recording() const {
  AppServices *services = wiring_.services();
  return services && services->recording() && services->recording()->isRecording();
}

void TopBarState::openQuickLink(int index) {
  AppModel *model = wiring_.appModel();
  // With three links the valid indices are 0 to 2; others are ignored.
  if (!model || index < 0 || index >= quickLinkTable().size())
    return;
  model->setSelection(quickLinkTable().at(index).destination);
}

void TopBarState::pressSelect() {
  if (AppModel *model = wiring_.appModel())
    BulkActions::pressSelectDone(*model);
}

void TopBarState::toggleViewMode() {
  // Grid goes to list, and a mode other than grid goes to grid.
  if (AppModel *model = wiring_.appModel())
    model->setViewMode(model->viewMode() == ContentViewMode::grid ? ContentViewMode::list
                                                                  : ContentViewMode::grid);
}

void TopBarState::dock() {
  if (AppModel *model = wiring_.appModel(); model)
    model->docking()->apply(WindowLayout::panelRight, true);
}

void TopBarState::toggleInspector() {
  if (AppModel *model = wiring_.appModel())
    model->setInspectorVisible(!model->inspectorVisible());
}

void TopBarState::toggleRecording() {
  if (AppServices *services = wiring_.services(); services && services->recording())
    services->recording()->toggle();
}

} // namespace quorvane
