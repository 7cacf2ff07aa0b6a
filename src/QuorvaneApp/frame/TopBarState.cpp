#include "QuorvaneApp/frame/TopBarState.h"

#include "QuorvaneApp/frame/NavigationRailModel.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/SectionQuery.h"

#include <QVariantMap>

namespace quorvane {

TopBarState::TopBarState(QObject *parent) : QObject(parent) {}

const QList<TopBarState::QuickLink> &TopBarState::quickLinkTable() {
  using K = SidebarItem::Kind;
  static const QList<QuickLink> links = {
      {QStringLiteral("Inbox"), SidebarItem(K::inbox)},
      {QStringLiteral("Timeline"), SidebarItem(K::timeline)},
      {QStringLiteral("Projects"), SidebarItem(K::allProjects)},
  };
  return links;
}

QString TopBarState::titleFor(const std::optional<SidebarItem> &selection) {
  return selection ? selection->title() : QStringLiteral("Inbox");
}

bool TopBarState::isQuickLinkActive(const std::optional<SidebarItem> &selection,
                                    const SidebarItem &destination) {
  return selection && *selection == destination;
}

QString TopBarState::newItemsTextFor(int inboxCount) {
  return inboxCount >= 1 ? QStringLiteral("%1 NEW").arg(inboxCount) : QString();
}

void TopBarState::pressSelectDone(AppModel &model) {
  if (model.selectionMode()) {
    model.clearSelection();
    return;
  }
  model.setSelectionMode(true);
  model.setSelectedIDs({});
}

void TopBarState::setAppModel(AppModel *model) {
  if (model_ == model)
    return;
  for (const auto &c : modelConnections_)
    disconnect(c);
  modelConnections_.clear();
  model_ = model;
  if (model_) {
    for (auto signal :
         {&AppModel::selectionChanged, &AppModel::selectionModeChanged, &AppModel::viewModeChanged})
      modelConnections_.append(connect(model_, signal, this, &TopBarState::stateChanged));
  }
  emit wiringChanged();
  emit stateChanged();
}

QObject *TopBarState::servicesObject() const {
  return services_;
}

void TopBarState::setServicesObject(QObject *services) {
  setServices(qobject_cast<AppServices *>(services));
}

void TopBarState::setServices(AppServices *services) {
  if (services_ == services)
    return;
  for (const auto &c : serviceConnections_)
    disconnect(c);
  serviceConnections_.clear();
  services_ = services;
  if (services_) {
    serviceConnections_.append(connect(&services_->stack(), &PersistenceStack::changed, this,
                                       &TopBarState::refreshIfWritten));
    if (RecordingController *recorder = services_->recording())
      serviceConnections_.append(connect(recorder, &RecordingController::isRecordingChanged, this,
                                         &TopBarState::stateChanged));
  }
  emit wiringChanged();
  refresh();
}

void TopBarState::refreshIfWritten() {
  if (services_ && countedStamp_ && SectionQuery::storeStamp(services_->stack()) == countedStamp_)
    return;
  refresh();
}

void TopBarState::refresh() {
  countedStamp_ = services_ ? SectionQuery::storeStamp(services_->stack()) : std::nullopt;
  inboxCount_ = services_ ? NavigationRailModel::countInbox(services_->stack()) : 0;
  emit stateChanged();
}

QString TopBarState::title() const {
  return titleFor(model_ ? model_->selection() : std::optional<SidebarItem>());
}

QVariantList TopBarState::quickLinks() const {
  const std::optional<SidebarItem> selection =
      model_ ? model_->selection() : std::optional<SidebarItem>();
  QVariantList list;
  for (const QuickLink &link : quickLinkTable())
    list.append(
        QVariantMap{{QStringLiteral("title"), link.title},
                    {QStringLiteral("active"), isQuickLinkActive(selection, link.destination)}});
  return list;
}

QString TopBarState::selectLabel() const {
  return selectLabelFor(model_ && model_->selectionMode());
}

QString TopBarState::viewModeSymbol() const {
  const bool list = model_ && model_->viewMode() == ContentViewMode::list;
  return list ? QStringLiteral("square.grid.2x2") : QStringLiteral("list.bullet");
}

bool TopBarState::recording() const {
  return services_ && services_->recording() && services_->recording()->isRecording();
}

void TopBarState::openQuickLink(int index) {
  if (model_ && index >= 0 && index < quickLinkTable().size())
    model_->setSelection(quickLinkTable().at(index).destination);
}

void TopBarState::pressSelect() {
  if (model_)
    pressSelectDone(*model_);
}

void TopBarState::toggleViewMode() {
  if (model_)
    model_->setViewMode(model_->viewMode() == ContentViewMode::grid ? ContentViewMode::list
                                                                    : ContentViewMode::grid);
}

void TopBarState::dock() {
  if (model_)
    model_->apply(WindowLayout::panelRight, true);
}

void TopBarState::toggleInspector() {
  if (model_)
    model_->setInspectorVisible(!model_->inspectorVisible());
}

void TopBarState::toggleRecording() {
  if (services_ && services_->recording())
    services_->recording()->toggle();
}

} // namespace quorvane
