#pragma once

#include <QHash>
#include <QString>

namespace quorvane {

namespace SectionQuery {
enum class Section;
}

// A destination of the navigation rail. `projects` carries the project's name; names that
// differ only in letter case are different destinations.
class SidebarItem {
public:
  enum class Kind {
    inbox,
    timeline,
    favorites,
    unorganized,
    recentlyDeleted,
    projects,
    allProjects,
    categories,
    sources,
    stacks,
    storage
  };

  SidebarItem(Kind kind = Kind::inbox) : kind_(kind) {}
  static SidebarItem project(QString name) { return SidebarItem(Kind::projects, std::move(name)); }

  Kind kind() const { return kind_; }
  const QString &projectName() const { return projectName_; }
  QString title() const;
  QString symbol() const;
  // Which items the destination lists: Inbox, Favorites and Unorganized have their own; every
  // other destination lists every live item.
  SectionQuery::Section section() const;

  bool operator==(const SidebarItem &other) const {
    return kind_ == other.kind_ && (kind_ != Kind::projects || projectName_ == other.projectName_);
  }

private:
  SidebarItem(Kind kind, QString name) : kind_(kind), projectName_(std::move(name)) {}
  Kind kind_;
  QString projectName_;
};

inline size_t qHash(const SidebarItem &item, size_t seed = 0) {
  return item.kind() == SidebarItem::Kind::projects
             ? qHashMulti(seed, static_cast<int>(item.kind()), item.projectName())
             : qHashMulti(seed, static_cast<int>(item.kind()));
}

enum class ContentViewMode { grid, list };
QString contentViewModeTitle(ContentViewMode mode);

} // namespace quorvane
