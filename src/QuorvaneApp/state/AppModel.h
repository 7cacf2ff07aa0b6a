#pragma once

#include "QuorvaneApp/state/SidebarItem.h"
#include "QuorvaneApp/state/WindowLayout.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QVariantMap>
#include <QWindow>

#include <optional>

namespace quorvane {

// The observable state of the user interface. It holds no library data: items are passed in
// and otherwise named by id.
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
  Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
  Q_PROPERTY(bool searchRunning READ searchRunning NOTIFY searchRunningChanged)
  Q_PROPERTY(
      bool showOnboarding READ showOnboarding WRITE setShowOnboarding NOTIFY showOnboardingChanged)
  Q_PROPERTY(QStringList searchOrder READ searchOrderText NOTIFY searchResultsChanged)
  Q_PROPERTY(QVariantMap searchSnippets READ searchSnippetsMap NOTIFY searchResultsChanged)
  Q_PROPERTY(
      bool searchIndexRebuilding READ searchIndexRebuilding NOTIFY searchIndexRebuildingChanged)
  Q_PROPERTY(QStringList selectedIDs READ selectedIDsText NOTIFY selectedIDsChanged)
  Q_PROPERTY(QString primarySelectedID READ primarySelectedIDText NOTIFY selectedIDsChanged)
  Q_PROPERTY(QString previewItemID READ previewItemIDText WRITE setPreviewItemIDText NOTIFY
                 previewItemIDChanged)
  Q_PROPERTY(
      bool selectionMode READ selectionMode WRITE setSelectionMode NOTIFY selectionModeChanged)
  Q_PROPERTY(quorvane::AppModel::Layout layout READ layoutValue NOTIFY layoutChanged)
  Q_PROPERTY(bool keepPanelInFront READ keepPanelInFront WRITE setKeepPanelInFront NOTIFY
                 keepPanelInFrontChanged)

public:
  // The rail destinations, layouts and view modes as QML compares them; the same values as
  // SidebarItem::Kind, WindowLayout and ContentViewMode.
  enum Section {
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
  enum Layout { Full, PanelLeft, PanelRight };
  Q_ENUM(Layout)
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
  QString selectionProject() const { return selection_ ? selection_->projectName() : QString(); }
  bool hasSidebarSelection() const { return selection_.has_value(); }

  ContentViewMode viewMode() const { return viewMode_; }
  void setViewMode(ContentViewMode mode);
  ViewMode viewModeValue() const { return static_cast<ViewMode>(viewMode_); }
  void setViewModeValue(int value) { setViewMode(static_cast<ContentViewMode>(value == List)); }

  bool inspectorVisible() const { return inspectorVisible_; }
  void setInspectorVisible(bool visible);

  // Search
  QString searchText() const { return searchText_; }
  void setSearchText(const QString &text);
  const QList<QUuid> &searchOrder() const { return searchOrder_; }
  const QHash<QUuid, QString> &searchSnippets() const { return searchSnippets_; }
  // Replaces the order and snippets of the last search together.
  void setSearchResults(QList<QUuid> order, QHash<QUuid, QString> snippets);
  // The same for the results of a search for `answeredText`; results for a text other than the
  // current one are stale and dropped (false).
  bool setSearchResults(const QString &answeredText, QList<QUuid> order,
                        QHash<QUuid, QString> snippets);
  QStringList searchOrderText() const;
  // A query for the current text is waiting or running: its results are not in yet.
  bool searchRunning() const { return searchRunning_; }
  void setSearchRunning(bool running);
  QVariantMap searchSnippetsMap() const;
  // The search index is being rebuilt: an empty answer says nothing about the library.
  bool searchIndexRebuilding() const { return searchIndexRebuilding_; }
  void setSearchIndexRebuilding(bool rebuilding);

  // Display order of one list under the current search: hits in rank order, then the other
  // items whose title or source-app name contains the text, in their own order.
  template <typename Item> QList<Item> applySearch(const QList<Item> &items) const {
    return applySearch(items, [this](const Item &item) {
      return containsText(item.title, searchText_) || containsText(item.sourceAppName, searchText_);
    });
  }
  // The same for items that do not carry their title and source: `textMatches(item)` says
  // whether one of them contains searchText(); it is asked only about items that are no hit.
  template <typename Item, typename TextMatches>
  QList<Item> applySearch(const QList<Item> &items, TextMatches &&textMatches) const;
  // Whether the title or source-app name contains the text as a search means it.
  static bool containsText(const std::optional<QString> &value, const QString &text);

  // Onboarding
  bool showOnboarding() const { return showOnboarding_; }
  void setShowOnboarding(bool show);
  Q_INVOKABLE void completeOnboarding();

  // Multi-selection. Insertion order is kept so the primary item after a removal is defined.
  QList<QUuid> selectedIDs() const { return selectedIDs_; }
  bool isSelected(const QUuid &id) const { return selectedIDs_.contains(id); }
  std::optional<QUuid> primarySelectedID() const { return primarySelectedID_; }
  QStringList selectedIDsText() const;
  QString primarySelectedIDText() const;
  void select(const QUuid &id, bool toggle);
  Q_INVOKABLE void select(const QString &id, bool toggle);
  Q_INVOKABLE void clearSelection();
  // Replaces the selected ids (duplicates dropped); the primary item is left as it was.
  void setSelectedIDs(const QList<QUuid> &ids);
  // Replaces the selected ids and the primary item together.
  void setSelectedIDs(const QList<QUuid> &ids, const std::optional<QUuid> &primary);
  // Ctrl plays the part of the Command key: a Ctrl-click always toggles.
  void handleCardClick(const QUuid &id, Qt::KeyboardModifiers modifiers);
  Q_INVOKABLE void handleCardClick(const QString &id, int modifiers);
  // Keeps only the selected ids that are still listed (after a section or search change).
  void retainSelection(const QSet<QUuid> &listed);

  std::optional<QUuid> previewItemID() const { return previewItemID_; }
  void setPreviewItemID(std::optional<QUuid> id);
  QString previewItemIDText() const;
  void setPreviewItemIDText(const QString &id);

  bool selectionMode() const { return selectionMode_; }
  void setSelectionMode(bool on);

  // Window layout and docking
  WindowLayout layout() const { return layout_; }
  Layout layoutValue() const { return static_cast<Layout>(layout_); }
  // The side of its anchor on which the share picker prefers to open: below in the full
  // window, away from the screen edge when docked.
  static Qt::Edge shareEdgeFor(WindowLayout layout);
  Qt::Edge shareEdge() const { return shareEdgeFor(layout_); }
  bool keepPanelInFront() const { return keepPanelInFront_; }
  void setKeepPanelInFront(bool on);
  QWindow *window() const { return window_; }
  Q_INVOKABLE void attach(QWindow *window);
  void apply(WindowLayout layout, bool animate);
  Q_INVOKABLE void applyLayout(int layout, bool animate = true) {
    apply(static_cast<WindowLayout>(layout), animate);
  }
  // Whether the held window is kept above other windows.
  bool windowKeptInFront() const { return keptInFront_; }
  // Something outside the main window (the tray's popover) wants it shown and raised; the
  // application's window shell answers mainWindowRequested.
  void requestMainWindow() { emit mainWindowRequested(); }

signals:
  void selectionChanged();
  void viewModeChanged();
  void inspectorVisibleChanged();
  void searchTextChanged();
  void searchResultsChanged();
  void searchIndexRebuildingChanged();
  void searchRunningChanged();
  void showOnboardingChanged();
  void selectedIDsChanged();
  void previewItemIDChanged();
  void selectionModeChanged();
  void layoutChanged();
  // A layout is about to be applied (the same one too): what floats over the window goes.
  void layoutApplying();
  void keepPanelInFrontChanged();
  void mainWindowRequested();

private:
  void applyWindowLevel();

  std::optional<SidebarItem> selection_ = SidebarItem(SidebarItem::Kind::inbox);
  ContentViewMode viewMode_ = ContentViewMode::grid;
  bool inspectorVisible_ = true;
  QString searchText_;
  bool searchRunning_ = false;
  bool showOnboarding_ = true;
  QList<QUuid> searchOrder_;
  QHash<QUuid, QString> searchSnippets_;
  bool searchIndexRebuilding_ = false;
  QList<QUuid> selectedIDs_;
  std::optional<QUuid> primarySelectedID_;
  std::optional<QUuid> previewItemID_;
  bool selectionMode_ = false;
  WindowLayout layout_ = WindowLayout::full;
  bool keepPanelInFront_ = true;
  bool keptInFront_ = false;
  QPointer<QWindow> window_;
  // The held window was framed for a layout (its first framing follows no other layout).
  bool windowFramed_ = false;
};

static_assert(AppModel::Storage == static_cast<int>(SidebarItem::Kind::storage) &&
              AppModel::Project == static_cast<int>(SidebarItem::Kind::projects) &&
              AppModel::PanelRight == static_cast<int>(WindowLayout::panelRight) &&
              AppModel::List == static_cast<int>(ContentViewMode::list));

template <typename Item, typename TextMatches>
QList<Item> AppModel::applySearch(const QList<Item> &items, TextMatches &&textMatches) const {
  if (searchText_.isEmpty())
    return items;
  QHash<QUuid, qsizetype> rank;
  rank.reserve(searchOrder_.size());
  for (qsizetype i = 0; i < searchOrder_.size(); ++i)
    rank.insert(searchOrder_[i], i);
  QList<std::pair<qsizetype, qsizetype>> hits; // (rank, index)
  QList<Item> others;
  for (qsizetype i = 0; i < items.size(); ++i) {
    const Item &item = items[i];
    const auto found = rank.constFind(item.id);
    if (found != rank.constEnd())
      hits.append({found.value(), i});
    else if (textMatches(item))
      others.append(item);
  }
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  QList<Item> result;
  result.reserve(hits.size() + others.size());
  for (const auto &[r, index] : hits)
    result.append(items[index]);
  result.append(others);
  return result;
}

} // namespace quorvane
