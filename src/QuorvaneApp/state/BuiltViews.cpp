/*
 * Answers whether a rail destination has a screen, turning QML's integer into the enum only after
 * a range check.
 */
#include "QuorvaneApp/state/BuiltViews.h"

namespace quorvane {

bool BuiltViews::hasDestination(SidebarItem::Kind kind) {
  // Every destination of the rail has its screen in this build.
  switch (kind) {
  case SidebarItem::Kind::inbox:
  case SidebarItem::Kind::timeline:
  case SidebarItem::Kind::favorites:
  case SidebarItem::Kind::unorganized:
  case SidebarItem::Kind::recentlyDeleted:
  case SidebarItem::Kind::projects:
  case SidebarItem::Kind::allProjects:
  case SidebarItem::Kind::categories:
  case SidebarItem::Kind::sources:
  case SidebarItem::Kind::stacks:
  case SidebarItem::Kind::storage:
    return true;
  }
  // Reached only by a value that is no enumerator. The switch has no default, so a compiler that
  // warns about unhandled enumerators can point out a new kind.
  return false;
}

bool BuiltViews::destination(int kind) {
  if (kind < 0 || kind > static_cast<int>(SidebarItem::Kind::storage))
    return false;
  return hasDestination(static_cast<SidebarItem::Kind>(kind));
}

} // namespace quorvane
