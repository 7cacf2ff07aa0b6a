#include "QuorvaneApp/state/SidebarItem.h"

#include "QuorvaneApp/services/SectionQuery.h"

namespace quorvane {

SectionQuery::Section SidebarItem::section() const {
  switch (kind_) {
  case Kind::inbox:
    return SectionQuery::Section::inbox;
  case Kind::favorites:
    return SectionQuery::Section::favorites;
  case Kind::unorganized:
    return SectionQuery::Section::unorganized;
  default:
    return SectionQuery::Section::live;
  }
}

QString SidebarItem::title() const {
  switch (kind_) {
  case Kind::inbox:
    return QStringLiteral("Inbox");
  case Kind::timeline:
    return QStringLiteral("Timeline");
  case Kind::favorites:
    return QStringLiteral("Favorites");
  case Kind::unorganized:
    return QStringLiteral("Unorganized");
  case Kind::recentlyDeleted:
    return QStringLiteral("Recently Deleted");
  case Kind::projects:
    return projectName_;
  case Kind::allProjects:
    return QStringLiteral("Projects");
  case Kind::categories:
    return QStringLiteral("Categories");
  case Kind::sources:
    return QStringLiteral("Sources");
  case Kind::stacks:
    return QStringLiteral("Stacks");
  case Kind::storage:
    return QStringLiteral("Storage & Cleanup");
  }
  return {};
}

QString SidebarItem::symbol() const {
  switch (kind_) {
  case Kind::inbox:
    return QStringLiteral("tray");
  case Kind::timeline:
    return QStringLiteral("calendar.day.timeline.left");
  case Kind::favorites:
    return QStringLiteral("heart");
  case Kind::unorganized:
    return QStringLiteral("square.stack.3d.up.slash");
  case Kind::recentlyDeleted:
    return QStringLiteral("trash");
  case Kind::projects:
    return QStringLiteral("circle.fill");
  case Kind::allProjects:
    return QStringLiteral("folder");
  case Kind::categories:
    return QStringLiteral("square.grid.2x2");
  case Kind::sources:
    return QStringLiteral("app.badge");
  case Kind::stacks:
    return QStringLiteral("square.stack");
  case Kind::storage:
    return QStringLiteral("internaldrive");
  }
  return {};
}

QString contentViewModeTitle(ContentViewMode mode) {
  return mode == ContentViewMode::grid ? QStringLiteral("Grid") : QStringLiteral("List");
}

} // namespace quorvane
