#pragma once

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppWiring.h"
#include "QuorvaneApp/state/SidebarItem.h"

#include "PersistenceKit/PersistenceStack.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <cstdint>
#include <optional>
#include <utility>

namespace quorvane {

// What the navigation rail shows: its ten destinations with their active flags and badges,
// and the user's initial. Counts are store counts, re-read after every store change.
class NavigationRailModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
  // The rail's items are fixed: views make one control per item and read its values from
  // `entries`, so a control keeps the keyboard focus while counts and highlights change.
  Q_PROPERTY(int count READ count CONSTANT)
  Q_PROPERTY(int inboxCount READ inboxCount NOTIFY entriesChanged)
  Q_PROPERTY(int suggestedStackCount READ suggestedStackCount NOTIFY entriesChanged)
  Q_PROPERTY(QString userInitial READ userInitial NOTIFY entriesChanged)
  Q_PROPERTY(bool projectsDropHover READ projectsDropHover WRITE setProjectsDropHover NOTIFY
                 projectsDropHoverChanged)

public:
  enum class Badge { none, inbox, suggestedStacks };
  struct Entry {
    SidebarItem destination;
    QString label;
    Badge badge = Badge::none;
  };

  explicit NavigationRailModel(QObject *parent = nullptr);

  // The rail's items, top to bottom.
  static const QList<Entry> &railEntries();
  // Whether the rail item of `destination` is highlighted: equal destinations, Inbox when
  // nothing is selected, and the Projects item for the overview or any single project.
  static bool isActive(const std::optional<SidebarItem> &selection, const SidebarItem &destination);
  static bool isProjectsActive(const std::optional<SidebarItem> &selection);
  static int badgeCount(Badge badge, int inboxCount, int suggestedStackCount);

  // Store counts; 0 when the store cannot answer.
  static int countInbox(PersistenceStack &stack);
  static int countSuggestedStacks(PersistenceStack &stack);

  AppWiring &wiring() { return wiring_; }

  QVariantList entries() const;
  static int count() { return int(railEntries().size()); }
  int inboxCount() const { return inboxCount_; }
  int suggestedStackCount() const { return stackCount_; }
  QString userInitial() const;

  bool projectsDropHover() const { return projectsDropHover_; }
  // A drag of items entering the Projects item opens the projects overview at once.
  void setProjectsDropHover(bool hover);

  // Taps: index into railEntries(). The Projects item always opens the overview.
  Q_INVOKABLE void activate(int index);
  Q_INVOKABLE void refresh();
  // On a change notice: counts again only when something was written since the last count.
  void refreshIfWritten();

  // Where the full name comes from; tests replace it.
  std::function<QString()> fullName;

signals:
  void entriesChanged();
  void projectsDropHoverChanged();

private:
  void rewire();

  int inboxCount_ = 0;
  int stackCount_ = 0;
  bool projectsDropHover_ = false;
  std::optional<std::pair<std::int64_t, std::int64_t>> countedStamp_;
  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
