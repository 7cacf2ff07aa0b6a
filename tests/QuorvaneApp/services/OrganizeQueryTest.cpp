#include "QuorvaneApp/services/OrganizeQuery.h"

#include "PersistenceKit/StackRepository.h"

#include "BrowsingFixture.h"

using namespace quorvane;

namespace {
class OrganizeQueryTest : public test::BrowsingTest {};
} // namespace

// A stack counts every member, those in Recently Deleted too; the rail's badge counts only the
// stacks still waiting for an answer.
TEST_F(OrganizeQueryTest, StacksCountTheirMembersAndTheRailCountsSuggestions) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  QList<QUuid> ids;
  for (int i = 0; i < 7; ++i)
    ids.append(add(QStringLiteral("item %1").arg(i), base.addSecs(i)));
  StackRepository stacks(*store);
  const ScreenshotStack manual = stacks.createStack("Manual", {ids[0], ids[1], ids[2]}, "manual");
  const ScreenshotStack hint = stacks.createStack("Hint", {ids[3], ids[4]}, "suggested");
  const ScreenshotStack declined = stacks.createStack("Declined", {ids[5], ids[6]}, "suggested");
  EXPECT_EQ(OrganizeQuery::suggestedStackCount(*store), 2);

  repo->update(ids[1], [&](ScreenshotItem &item) { item.deletedDate = base; });
  stacks.dismiss(declined.id);
  EXPECT_EQ(OrganizeQuery::suggestedStackCount(*store), 1);
  EXPECT_EQ(OrganizeQuery::stackMemberCount(*store, manual.id), 3);
  EXPECT_EQ(OrganizeQuery::stackMemberCount(*store, declined.id), 2); // dismissed, still whole
  EXPECT_EQ(OrganizeQuery::stackMemberCount(*store, QUuid::createUuid()), 0);

  const QList<OrganizeQuery::StackRow> rows = OrganizeQuery::stacks(*store);
  ASSERT_EQ(rows.size(), 2);
  // Stacks made within the same millisecond still list the later one first.
  EXPECT_EQ(rows[0], (OrganizeQuery::StackRow{hint.id, "Hint", "suggested", false, 2}));
  EXPECT_EQ(rows[1], (OrganizeQuery::StackRow{manual.id, "Manual", "accepted", false, 3}));

  stacks.accept(hint.id);
  EXPECT_EQ(OrganizeQuery::suggestedStackCount(*store), 0);
}
