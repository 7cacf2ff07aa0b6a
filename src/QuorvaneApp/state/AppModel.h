/*
 * Offers the interface's state twice: as typed optionals and enums for C++, and as integers, enums
 * and text for QML. The QML setters convert their value and end in the typed ones, which store it
 * and emit the change signal, so both sides see the same updates. The four destination properties
 * share selectionChanged because all are derived from selection_; they are read-only, and QML
 * changes the destination through selectSidebar.
 */
#pragma once

#include "QuorvaneApp/state/ItemSelection.h"
#include "QuorvaneApp/state/SearchState.h"
#include "QuorvaneApp/state/SidebarItem.h"
#include "QuorvaneApp/state/WindowDocking.h"
#include "QuorvaneApp/state/WindowLayout.h"

#include <QObject>
#include <QUuid>

#include <optional>

namespace quorvane {

// The observable state of the user interface. It holds no library data: items are passed in
// and otherwise named by id. The search, the selected items and the window's docking are its
// parts (search, itemSelection, docking).
class AppModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(
      quorvane::AppModel::Section selectionKind READ selectionSection NOTIFY selectionChanged)
  Q_PROPERTY(QString selectionProject READ selectionProject NOTIFY selectionChanged)
  Q_PROPERTY(QString selectionTitle READ selectionTitle NOTIFY selectionChanged)
  Q_PROPERTY(bool hasSelection READ hasSidebarSelection NOTIFY selectionChanged)
  Q_PROPERTY(quorvane::AppModel::ViewMode viewMode READ viewModeValue WRITE setViewModeValue NOTIFY
                 viewModeChanged)
  Q_PROPERTY(bool inspectorVisible READ inspectorVisible WRITE setInspectorVisible NOTIFY
                 inspectorVisibleChanged)
  Q_PROPERTY(
      bool showOnboarding READ showOnboarding WRITE setShowOnboarding NOTIFY showOnboardingChanged)
  Q_PROPERTY(QString previewItemID READ previewItemIDText WRITE setPreviewItemIDText NOTIFY
                 previewItemIDChanged)
  Q_PROPERTY(quorvane::SearchState *search READ search CONSTANT)
  Q_PROPERTY(quorvane::ItemSelection *itemSelection READ itemSelection CONSTANT)
  Q_PROPERTY(quorvane::WindowDocking *docking READ docking CONSTANT)

public:
  // The rail destinations and view modes as QML compares them; the same values as
  // SidebarItem::Kind and ContentViewMode.
  enum Section {
    // Stands for an empty selection_, for which selectionKind() returns the same -1. The members
    // after it count up from 0, Inbox being 0 and Storage 10, and must keep the order of
    // SidebarItem::Kind because values are cast straight from one to the other.
    NoSection = -1,
    Inbox,
    Timeline,
    Favorites,
    Unorganized,
    RecentlyDeleted,
    Project,
    AllProjects,
    Categories,
    Sources,
    Stacks,
    Storage
  };
  Q_ENUM(Section)
  enum ViewMode { Grid, List };
  Q_ENUM(ViewMode)

  explicit AppModel(QObject *parent = nullptr);

  // Destination
  std::optional<SidebarItem> selection() const { return selection_; }
  void setSelection(std::optional<SidebarItem> item);
  Q_INVOKABLE void selectSidebar(int kind, const QString &projectName = {});
  int selectionKind() const { return selection_ ? static_cast<int>(selection_->kind()) : -1; }
  Section selectionSection() const { return static_cast<Section>(selectionKind()); }
  // The destination's title as the content column shows it ("Inbox" without one).
  QString selectionTitle() const;
  // Empty without a destination.
  QString selectionProject() const { return selection_ ? selection_->projectName() : QString(); }
  bool hasSidebarSelection() const { return selection_.has_value(); }

  ContentViewMode viewMode() const { return viewMode_; }
  void setViewMode(ContentViewMode mode);
  ViewMode viewModeValue() const { return static_cast<ViewMode>(viewMode_); }
  // The comparison yields 1 for List and 0, the value of Grid, for any other number, so a value
  // out of range from QML never reaches the enum.
  void setViewModeValue(int value) { setViewMode(static_cast<ContentViewMode>(value == List)); }

  bool inspectorVisible() const { return inspectorVisible_; }
  void setInspectorVisible(bool visible);

  SearchState *search() const { return search_; }
  ItemSelection *itemSelection() const { return itemSelection_; }
  WindowDocking *docking() const { return docking_; }

  // Onboarding
  bool showOnboarding() const { return showOnboarding_; }
  void setShowOnboarding(bool show);
  Q_INVOKABLE void completeOnboarding();

  std::optional<QUuid> previewItemID() const { return previewItemID_; }
  void setPreviewItemID(std::optional<QUuid> id);
  QString previewItemIDText() const;
  void setPreviewItemIDText(const QString &id);

signals:
  void selectionChanged();
  void viewModeChanged();
  void inspectorVisibleChanged();
  void showOnboardingChanged();
  void previewItemIDChanged();

private:
  // Starts at the inbox, and is empty only after a selection is cleared.
  std::optional<SidebarItem> selection_ = SidebarItem(SidebarItem::Kind::inbox);
  ContentViewMode viewMode_ = ContentViewMode::grid;
  bool inspectorVisible_ = true;
  // Holds only until the constructor's body replaces it with the stored answer.
  bool showOnboarding_ = true;
  std::optional<QUuid> previewItemID_;
  // The three parts are created in the constructor with this model as their parent and are not
  // replaced afterwards, which is what lets their properties be CONSTANT.
  SearchState *search_;
  ItemSelection *itemSelection_;
  WindowDocking *docking_;
};

// Stops the build when the enums drift apart at these points: Project at 5, Storage at 10, List at
// 1. A kind inserted before storage without its Section moves the last value and fails here. The
// members between are not compared, so change both enums together.
static_assert(AppModel::Storage == static_cast<int>(SidebarItem::Kind::storage) &&
              AppModel::Project == static_cast<int>(SidebarItem::Kind::projects) &&
              AppModel::List == static_cast<int>(ContentViewMode::list));

} // namespace quorvane
