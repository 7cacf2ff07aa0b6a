/*
 * Turns a destination of the rail into what the interface needs of it: the section of items to
 * list, a title and a symbol name. All three depend on the kind alone, except that a project's
 * title is its own name.
 */
#include "QuorvaneApp/state/SidebarItem.h"

#include "QuorvaneApp/services/SectionQuery.h"

#include <QCoreApplication>

namespace quorvane {

SectionQuery::Section SidebarItem::section() const {
  switch (kind_) {
  case Kind::inbox:
    return SectionQuery::Section::inbox;
  case Kind::favorites:
    return SectionQuery::Section::favorites;
  case Kind::unorganized:
    return SectionQuery::Section::unorganized;
  // The timeline and a project both give live here, so the section does not tell them apart; that
  // takes kind() and projectName().
  default:
    return SectionQuery::Section::live;
  }
}

// The literals are the lookup keys for translations under the context "SidebarItem": rewording
// one, or changing the context, loses its existing translation.
QString SidebarItem::title() const {
  switch (kind_) {
  case Kind::inbox:
    return QCoreApplication::translate("SidebarItem", "Inbox");
  case Kind::timeline:
    return QCoreApplication::translate("SidebarItem", "Timeline");
  case Kind::favorites:
    return QCoreApplication::translate("SidebarItem", "Favorites");
  case Kind::unorganized:
    return QCoreApplication::translate("SidebarItem", "Unorganized");
  case Kind::recentlyDeleted:
    return QCoreApplication::translate("SidebarItem", "Recently Deleted");
  case Kind::projects:
    // The name is shown as it was given, untranslated, and is empty for an item built from the
    // kind alone.
    return projectName_;
  case Kind::allProjects:
    return QCoreApplication::translate("SidebarItem", "Projects");
  case Kind::categories:
    return QCoreApplication::translate("SidebarItem", "Categories");
  case Kind::sources:
    return QCoreApplication::translate("SidebarItem", "Sources");
  case Kind::stacks:
    return QCoreApplication::translate("SidebarItem", "Stacks");
  case Kind::storage:
    return QCoreApplication::translate("SidebarItem", "Storage & Cleanup");
  }
  // Every kind returns above. Without a default case the compiler can warn when a new kind is not
  // handled here.
  return {};
}

// Symbol names stay outside translation, so they are the same in every language.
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

// Whatever is not grid is titled as the list, so a third mode would need its own branch here.
QString contentViewModeTitle(ContentViewMode mode) {
  return mode == ContentViewMode::grid ? QCoreApplication::translate("SidebarItem", "Grid")
                                       : QCoreApplication::translate("SidebarItem", "List");
}

} // namespace quorvane
