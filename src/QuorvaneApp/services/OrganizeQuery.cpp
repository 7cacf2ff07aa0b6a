/*
 * Reads the lists and counts of projects, stacks and item groups straight from the store with SQL.
 * The projects, stacks and single counts are queried anew on each call. The two grouped counts
 * share one function, which keeps its results per thread and reuses them while the store's stamp
 * stays the same.
 */
#include "QuorvaneApp/services/OrganizeQuery.h"

#include "QuorvaneApp/services/SectionQuery.h"

#include "PersistenceKit/Sqlite.h"
#include "PersistenceKit/StackRepository.h"

#include <QPointer>

namespace quorvane::OrganizeQuery {

QList<ProjectRow> projects(PersistenceStack &store) {
  QList<ProjectRow> rows;
  // COUNT(m.id) skips the null that the left join gives a project without memberships, so it
  // counts 0; COUNT(*) would count that row as 1. Column 3 is read before column 2 because
  // ProjectRow has the count before the archived flag.
  SqliteStatement statement = store.database().prepare(
      QStringLiteral("SELECT p.id, p.name, p.isArchived, COUNT(m.id) FROM Project p"
                     " LEFT JOIN ProjectMembership m ON m.projectID = p.id"
                     " GROUP BY p.id ORDER BY p.sortOrder, p.rowid"));
  while (statement.step())
    rows.append(ProjectRow{statement.get<QUuid>(0), statement.text(1), statement.int64(3),
                           statement.get<bool>(2)});
  return rows;
}

QList<StackRow> stacks(PersistenceStack &store) {
  QList<StackRow> rows;
  // The members are counted in a subquery, so a stack without items is still listed, with 0.
  // Stacks created at the same time are ordered by rowid, the later row first.
  SqliteStatement statement = store.database().prepare(
      QStringLiteral("SELECT s.id, s.title, s.state, s.combinedMarkdown IS NOT NULL,"
                     " (SELECT COUNT(*) FROM ScreenshotItem i WHERE i.stackID = s.id)"
                     " FROM ScreenshotStack s WHERE s.state != ?"
                     " ORDER BY s.createdDate DESC, s.rowid DESC"));
  statement.bindAll(StackRepository::dismissedState);
  while (statement.step())
    rows.append(StackRow{statement.get<QUuid>(0), statement.text(1), statement.text(2),
                         statement.get<bool>(3), statement.int64(4)});
  return rows;
}

std::int64_t stackMemberCount(PersistenceStack &store, const QUuid &stackID) {
  SqliteStatement count = store.database().prepare(
      QStringLiteral("SELECT COUNT(*) FROM ScreenshotItem WHERE stackID = ?"));
  count.bindAll(stackID);
  return count.step() ? count.int64(0) : 0;
}

std::int64_t suggestedStackCount(PersistenceStack &store) {
  SqliteStatement count = store.database().prepare(
      QStringLiteral("SELECT COUNT(*) FROM ScreenshotStack WHERE state = 'suggested'"));
  return count.step() ? count.int64(0) : 0;
}

namespace {
enum class Grouping { category, source };

QString groupingSql(Grouping grouping) {
  switch (grouping) {
  case Grouping::category:
    // The inner join leaves out items without a category. Grouping is by name, so two categories
    // of the same name with 3 and 2 items give one group of 5.
    return QStringLiteral("SELECT c.name, COUNT(*) FROM ScreenshotItem i"
                          " JOIN Category c ON c.id = i.categoryID"
                          " WHERE i.deletedDate IS NULL GROUP BY c.name");
  case Grouping::source:
    // An empty name is a group of its own; only a missing one joins "Unknown".
    return QStringLiteral("SELECT COALESCE(sourceAppName, 'Unknown') AS"
                          " source, COUNT(*) FROM ScreenshotItem"
                          " WHERE deletedDate IS NULL GROUP BY source");
  }
  return {};
}

QList<GroupCount> grouped(PersistenceStack &store, Grouping grouping) {
  // Counting groups reads every live item; while nothing is written, the screens opened again
  // take the counts of the last time.
  struct Cached {
    // A QPointer turns null when its store is destroyed, so a new store at the same address does
    // not match an old entry.
    QPointer<PersistenceStack> store;
    SectionQuery::StoreStamp stamp;
    Grouping grouping;
    QList<GroupCount> groups;
  };
  thread_local QList<Cached> cache;
  // Taken before the counting: if a write slips in between, the counts are filed under the older
  // stamp and the next call counts again. Without a stamp the cache is neither read nor filled.
  const std::optional<SectionQuery::StoreStamp> stamp = SectionQuery::storeStamp(store);
  if (stamp) {
    for (const Cached &entry : std::as_const(cache)) {
      if (entry.store == &store && entry.stamp == *stamp && entry.grouping == grouping)
        return entry.groups;
    }
  }
  QList<GroupCount> out;
  SqliteStatement statement = store.database().prepare(groupingSql(grouping));
  while (statement.step())
    out.append(GroupCount{statement.text(0), statement.int64(1)});
  if (stamp) {
    // Entries of destroyed stores go, as do this store's entries with another stamp or the same
    // grouping. With both groupings cached, the first count after a write drops both and adds one.
    cache.removeIf([&](const Cached &entry) {
      return !entry.store ||
             (entry.store == &store && (entry.stamp != *stamp || entry.grouping == grouping));
    });
    cache.append(Cached{&store, *stamp, grouping, out});
  }
  return out;
}
} // namespace

QList<GroupCount> categoryCounts(PersistenceStack &store) {
  return grouped(store, Grouping::category);
}

QList<GroupCount> sourceCounts(PersistenceStack &store) {
  return grouped(store, Grouping::source);
}

} // namespace quorvane::OrganizeQuery
