/*
 * Changes the interface's state through setters that return early on an equal value, so a change
 * signal means the value really differed and a binding that writes it back does not loop. The
 * onboarding flag is read from QSettings on construction and saved by completeOnboarding alone;
 * setShowOnboarding changes it in memory only.
 */
#include "QuorvaneApp/state/AppModel.h"

#include "QuorvaneApp/services/PreferenceKeys.h"

#include "QuorvaneCore/Uuid.h"

#include <QSettings>

namespace quorvane {

AppModel::AppModel(QObject *parent)
    : QObject(parent), search_(new SearchState(this)), itemSelection_(new ItemSelection(this)),
      docking_(new WindowDocking(this)) {
  // A key that was never written reads as false, so a first start shows the onboarding.
  showOnboarding_ = !QSettings().value(PreferenceKeys::onboardingCompleted, false).toBool();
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

void AppModel::setShowOnboarding(bool show) {
  if (showOnboarding_ == show)
    return;
  showOnboarding_ = show;
  emit showOnboardingChanged();
}

void AppModel::completeOnboarding() {
  // Saved before the signal goes out, so a slot that reads the setting already finds it true.
  QSettings().setValue(PreferenceKeys::onboardingCompleted, true);
  setShowOnboarding(false);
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

// Text that does not parse as a UUID clears the preview rather than leaving the old item in place.
void AppModel::setPreviewItemIDText(const QString &id) {
  const auto parsed = parseUuid(id);
  setPreviewItemID(parsed ? std::optional<QUuid>(*parsed) : std::nullopt);
}

} // namespace quorvane
