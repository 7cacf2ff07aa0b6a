#pragma once

#include "PersistenceKit/PersistenceStack.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>

namespace quorvane {

// The store queries behind the organising screens and the rail's stack badge: projects and
// stacks with their member counts, and live items grouped by category or source application.
// Every condition is a constant in the SQL text; outside values are only ever bound. Each
// throws StoreError when the store cannot answer.
namespace OrganizeQuery {

// One project as the overview lists it.
struct ProjectRow {
  QUuid id;
  QString name;
  std::int64_t count = 0; // memberships, items in Recently Deleted included
  bool archived = false;
  bool operator==(const ProjectRow &) const = default;
};

// Every project, archived ones included, by sortOrder (then creation).
QList<ProjectRow> projects(PersistenceStack &store);

// One stack as the stacks screen lists it.
struct StackRow {
  QUuid id;
  QString title;
  QString state;
  bool combined = false;    // a combined text is stored (even an empty one)
  std::int64_t members = 0; // items in Recently Deleted included
  bool operator==(const StackRow &) const = default;
};

// The stacks that are not dismissed (unknown states included), newest first.
QList<StackRow> stacks(PersistenceStack &store);
// The stack's members, items in Recently Deleted included.
std::int64_t stackMemberCount(PersistenceStack &store, const QUuid &stackID);
// Stacks waiting to be accepted or dismissed.
std::int64_t suggestedStackCount(PersistenceStack &store);

// One group of live items with its size.
struct GroupCount {
  QString name;
  std::int64_t count = 0;
  bool operator==(const GroupCount &) const = default;
};

// The group of items without a source application (and of an application of that name).
inline const QString unknownSource = QStringLiteral("Unknown");

// Live items with a category, one group per category name, in no particular order.
QList<GroupCount> categoryCounts(PersistenceStack &store);
// Live items by source application, those without one under unknownSource (an empty name is a
// group of its own), in no particular order.
QList<GroupCount> sourceCounts(PersistenceStack &store);

} // namespace OrganizeQuery
} // namespace quorvane
