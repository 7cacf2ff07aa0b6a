#include "QuorvaneApp/state/AppModel.h"

#include "QuorvaneApp/services/PreferenceKeys.h"

#include "QuorvaneCore/Uuid.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace quorvane {

AppModel::AppModel(QObject *parent) : QObject(parent) {
  QSettings defaults;
  showOnboarding_ = !defaults.value(PreferenceKeys::onboardingCompleted, false).toBool();
  layout_ = windowLayoutFromString(defaults.value(PreferenceKeys::windowLayout).toString())
                .value_or(WindowLayout::full);
}

QString AppModel::selectionTitle() const {
  if (!selection_)
    return SidebarItem(SidebarItem::Kind::inbox).title();
  if (selection_->kind() == SidebarItem::Kind::projects)
    return selection_->projectName();
  return selection_->title();
}

void AppModel::setSelection(std::optional<SidebarItem> item) {
  if (selection_ == item)
    return;
  selection_ = std::move(item);
  emit selectionChanged();
}

void AppModel::selectSidebar(int kind, const QString &projectName) {
  if (kind < 0 || kind > static_cast<int>(SidebarItem::Kind::storage)) {
    setSelection(std::nullopt);
    return;
  }
  const auto k = static_cast<SidebarItem::Kind>(kind);
  setSelection(k == SidebarItem::Kind::projects ? SidebarItem::project(projectName)
                                                : SidebarItem(k));
}

void AppModel::setViewMode(ContentViewMode mode) {
  if (viewMode_ == mode)
    return;
  viewMode_ = mode;
  emit viewModeChanged();
}

void AppModel::setInspectorVisible(bool visible) {
  if (inspectorVisible_ == visible)
    return;
  inspectorVisible_ = visible;
  emit inspectorVisibleChanged();
}

void AppModel::setSearchText(const QString &text) {
  if (searchText_ == text)
    return;
  searchText_ = text;
  emit searchTextChanged();
}

void AppModel::setSearchIndexRebuilding(bool rebuilding) {
  if (searchIndexRebuilding_ == rebuilding)
    return;
  searchIndexRebuilding_ = rebuilding;
  emit searchIndexRebuildingChanged();
}

void AppModel::setSearchResults(QList<QUuid> order, QHash<QUuid, QString> snippets) {
  QList<QUuid> unique;
  QSet<QUuid> seen;
  for (const QUuid &id : order) {
    if (!seen.contains(id)) {
      seen.insert(id);
      unique.append(id);
    }
  }
  searchOrder_ = std::move(unique);
  searchSnippets_ = std::move(snippets);
  emit searchResultsChanged();
}

bool AppModel::setSearchResults(const QString &answeredText, QList<QUuid> order,
                                QHash<QUuid, QString> snippets) {
  if (answeredText != searchText_)
    return false;
  setSearchResults(std::move(order), std::move(snippets));
  return true;
}

void AppModel::setSearchRunning(bool running) {
  if (searchRunning_ == running)
    return;
  searchRunning_ = running;
  emit searchRunningChanged();
}

QStringList AppModel::searchOrderText() const {
  QStringList out;
  for (const QUuid &id : searchOrder_)
    out.append(uuidString(id));
  return out;
}

QVariantMap AppModel::searchSnippetsMap() const {
  QVariantMap out;
  for (auto it = searchSnippets_.constBegin(); it != searchSnippets_.constEnd(); ++it)
    out.insert(uuidString(it.key()), it.value());
  return out;
}

bool AppModel::containsText(const std::optional<QString> &value, const QString &text) {
  return value && value->contains(text, Qt::CaseInsensitive);
}

void AppModel::setShowOnboarding(bool show) {
  if (showOnboarding_ == show)
    return;
  showOnboarding_ = show;
  emit showOnboardingChanged();
}

void AppModel::completeOnboarding() {
  QSettings().setValue(PreferenceKeys::onboardingCompleted, true);
  setShowOnboarding(false);
}

QStringList AppModel::selectedIDsText() const {
  QStringList out;
  for (const QUuid &id : selectedIDs_)
    out.append(uuidString(id));
  return out;
}

QString AppModel::primarySelectedIDText() const {
  return primarySelectedID_ ? uuidString(*primarySelectedID_) : QString();
}

void AppModel::select(const QUuid &id, bool toggle) {
  if (!toggle) {
    selectedIDs_ = {id};
    primarySelectedID_ = id;
  } else if (!selectedIDs_.contains(id)) {
    selectedIDs_.append(id);
    primarySelectedID_ = id;
  } else {
    selectedIDs_.removeAll(id);
    if (primarySelectedID_ == id) {
      primarySelectedID_ =
          selectedIDs_.isEmpty() ? std::nullopt : std::optional<QUuid>(selectedIDs_.first());
    }
  }
  emit selectedIDsChanged();
}

void AppModel::select(const QString &id, bool toggle) {
  if (const auto parsed = parseUuid(id))
    select(*parsed, toggle);
}

void AppModel::clearSelection() {
  const bool changed = !selectedIDs_.isEmpty() || primarySelectedID_.has_value();
  selectedIDs_.clear();
  primarySelectedID_.reset();
  if (changed)
    emit selectedIDsChanged();
  setSelectionMode(false);
}

void AppModel::setSelectedIDs(const QList<QUuid> &ids) {
  setSelectedIDs(ids, primarySelectedID_);
}

void AppModel::setSelectedIDs(const QList<QUuid> &ids, const std::optional<QUuid> &primary) {
  QList<QUuid> unique;
  for (const QUuid &id : ids) {
    if (!unique.contains(id))
      unique.append(id);
  }
  if (unique == selectedIDs_ && primary == primarySelectedID_)
    return;
  selectedIDs_ = std::move(unique);
  primarySelectedID_ = primary;
  emit selectedIDsChanged();
}

void AppModel::handleCardClick(const QUuid &id, Qt::KeyboardModifiers modifiers) {
  select(id, modifiers.testFlag(Qt::ControlModifier) ? true : selectionMode_);
}

void AppModel::handleCardClick(const QString &id, int modifiers) {
  if (const auto parsed = parseUuid(id))
    handleCardClick(*parsed, Qt::KeyboardModifiers(modifiers));
}

void AppModel::retainSelection(const QSet<QUuid> &listed) {
  QList<QUuid> kept;
  for (const QUuid &id : selectedIDs_) {
    if (listed.contains(id))
      kept.append(id);
  }
  if (kept.size() == selectedIDs_.size())
    return;
  selectedIDs_ = kept;
  if (primarySelectedID_ && !listed.contains(*primarySelectedID_))
    primarySelectedID_ = kept.isEmpty() ? std::nullopt : std::optional<QUuid>(kept.first());
  emit selectedIDsChanged();
}

void AppModel::setPreviewItemID(std::optional<QUuid> id) {
  if (previewItemID_ == id)
    return;
  previewItemID_ = id;
  emit previewItemIDChanged();
}

QString AppModel::previewItemIDText() const {
  return previewItemID_ ? uuidString(*previewItemID_) : QString();
}

void AppModel::setPreviewItemIDText(const QString &id) {
  const auto parsed = parseUuid(id);
  setPreviewItemID(parsed ? std::optional<QUuid>(*parsed) : std::nullopt);
}

void AppModel::setSelectionMode(bool on) {
  if (selectionMode_ == on)
    return;
  selectionMode_ = on;
  emit selectionModeChanged();
}

void AppModel::setKeepPanelInFront(bool on) {
  if (keepPanelInFront_ != on) {
    keepPanelInFront_ = on;
    emit keepPanelInFrontChanged();
  }
  applyWindowLevel();
}

void AppModel::attach(QWindow *window) {
  if (window == nullptr || window_ == window)
    return;
  window_ = window;
  windowFramed_ = false;
  apply(layout_, false);
}

Qt::Edge AppModel::shareEdgeFor(WindowLayout layout) {
  switch (layout) {
  case WindowLayout::panelLeft:
    return Qt::RightEdge;
  case WindowLayout::panelRight:
    return Qt::LeftEdge;
  case WindowLayout::full:
    break;
  }
  return Qt::BottomEdge;
}

void AppModel::apply(WindowLayout layout, bool /*animate*/) {
  emit layoutApplying();
  const WindowLayout previous = layout_;
  // Leaving the full window keeps its frame (where the user put it) for the way back.
  if (window_ && windowFramed_ && !isDocked(previous) && isDocked(layout))
    QSettings().setValue(PreferenceKeys::fullWindowFrame, window_->geometry());
  if (layout_ != layout) {
    layout_ = layout;
    emit layoutChanged();
  }
  QSettings().setValue(PreferenceKeys::windowLayout, toString(layout));
  if (!window_)
    return;
  QScreen *screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
  if (!screen)
    return;
  const QRectF available = screen->availableGeometry();
  QRectF frame = WindowFrames::target(layout, available);
  if (windowFramed_ && isDocked(previous) && !isDocked(layout)) {
    // Back from docking: the full window's last frame, while it still fits on this screen.
    const QRectF kept = QSettings().value(PreferenceKeys::fullWindowFrame).toRectF();
    if (kept.isValid() && available.contains(kept.center()) && kept.width() <= available.width() &&
        kept.height() <= available.height())
      frame = kept;
  }
  // A maximised or full-screen window keeps the window manager's frame whatever it is given:
  // it becomes a normal window first.
  if (window_->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen))
    window_->setWindowStates(Qt::WindowNoState);
  window_->setGeometry(frame.toRect());
  windowFramed_ = true;
  applyWindowLevel();
}

void AppModel::applyWindowLevel() {
  if (!window_)
    return;
  const bool inFront = isDocked(layout_) && keepPanelInFront_;
  keptInFront_ = inFront;
  const Qt::WindowFlags flags = window_->flags();
  if (flags.testFlag(Qt::WindowStaysOnTopHint) == inFront)
    return;
  // Changing flags hides a shown window on X11; show it again.
  const bool wasVisible = window_->isVisible();
  window_->setFlag(Qt::WindowStaysOnTopHint, inFront);
  if (wasVisible)
    window_->show();
}

} // namespace quorvane
