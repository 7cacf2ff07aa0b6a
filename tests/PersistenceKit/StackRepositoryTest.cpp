/*
 * Runs StackRepository and ScreenshotRepository over one shared store. Membership is held by the
 * items, as stackID and stackOrder, while the stack record carries title, state and combined text.
 * Tests therefore import items, group them, and then check both sides. The rule running through
 * most cases is that a stack needs two members: whichever repository takes one away, a stack left
 * with one is deleted and its last item released. The final test covers StackMarkdown, which needs
 * no store.
 */
#include "PersistenceKit/StackRepository.h"
#include "PersistenceKit/RecordMapping.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/StackMarkdown.h"

#include "QuorvaneCore/Uuid.h"
#include "ScreenshotDraftBuilder.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace quorvane;

namespace {

// A fixed UTC time, so capture order does not depend on when the tests run.
const QDateTime kBase = QDateTime::fromString(QStringLiteral("2024-03-05T10:00:00Z"), Qt::ISODate);

// Both repositories work on the same stack, so a change made through one is visible to the other.
class StackRepositoryTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    QDir().mkpath(temp.path(QStringLiteral("lib")));
    stack =
        std::make_unique<PersistenceStack>(false, temp.path(QStringLiteral("lib/Library.store")));
    items = std::make_unique<ScreenshotRepository>(*stack);
    repo = std::make_unique<StackRepository>(*stack);
  }

  // Imports an item captured the given minutes after kBase; 30 means 10:30. Tests also ask for
  // several items with the same time, so the check guards against an import that did not create a
  // new one.
  QUuid makeItem(int minutes = 0) {
    const ImportOutcome outcome = items->importScreenshot(
        test::ScreenshotDraftBuilder().captured(kBase.addSecs(minutes * 60)));
    EXPECT_TRUE(outcome.isCreated());
    return outcome.id;
  }
  // Items are captured a minute apart, so list order is also capture order. Each call starts again
  // at 10:00, so times repeat between calls.
  QList<QUuid> makeItems(int n) {
    QList<QUuid> ids;
    for (int i = 0; i < n; ++i)
      ids << makeItem(i);
    return ids;
  }

  // value() throws for an absent item, which fails the test at once.
  ScreenshotItem item(const QUuid &id) { return items->find(id).value(); }

  QList<QUuid> memberIDs(const QUuid &stackID) {
    QList<QUuid> ids;
    for (const ScreenshotItem &member : repo->orderedMembers(stackID))
      ids << member.id;
    return ids;
  }

  // A stack of the given items with a stored combined document.
  ScreenshotStack stackWithText(const QList<QUuid> &ids) {
    // The returned copy predates setCombinedMarkdown and lacks the text. Tests that check the text
    // fetch the stack again with find.
    const ScreenshotStack created =
        repo->createStack(QStringLiteral("Session"), ids, StackRepository::suggestedSource);
    repo->setCombinedMarkdown(created.id, QStringLiteral("# Session\n\ntext"));
    return created;
  }

  // A released item has both fields reset. Order 0 is also a valid first position, so stackID is
  // what shows that the item is free.
  void expectReleased(const QUuid &id) {
    const ScreenshotItem released = item(id);
    EXPECT_FALSE(released.stackID.has_value());
    EXPECT_EQ(released.stackOrder, 0);
  }

  // Counts in the database itself, so a leftover stack shows up even if fetchAll would leave it
  // out.
  std::int64_t stackCount() {
    return Records::count<ScreenshotStack>(stack->database(), QString());
  }

  std::unique_ptr<PersistenceStack> stack;
  std::unique_ptr<ScreenshotRepository> items;
  std::unique_ptr<StackRepository> repo;
};

TEST_F(StackRepositoryTest, CreateStackOrdersMembersAndDerivesStateFromSource) {
  const QList<QUuid> ids = makeItems(3);
  const ScreenshotStack manual =
      repo->createStack(QStringLiteral("Stack · 5 Mar"), ids, StackRepository::manualSource);
  EXPECT_EQ(manual.state, StackRepository::acceptedState);
  EXPECT_EQ(manual.sourceType, StackRepository::manualSource);
  EXPECT_FALSE(manual.combinedMarkdown.has_value());
  EXPECT_EQ(repo->find(manual.id), manual);
  // stackOrder is the position in the list passed to createStack, starting at 0.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(item(ids.at(i)).stackID, manual.id);
    EXPECT_EQ(item(ids.at(i)).stackOrder, i);
  }

  // The source is compared exactly: "Manual" with a capital is not manualSource, so the stack
  // starts as suggested rather than accepted.
  for (const QString &source : {QStringLiteral("suggested"), QStringLiteral("Manual")}) {
    const ScreenshotStack other = repo->createStack(QStringLiteral("x"), makeItems(2), source);
    EXPECT_EQ(other.state, StackRepository::suggestedState) << source.toStdString();
  }

  // An item listed twice keeps its later position.
  const QUuid a = makeItem();
  const QUuid b = makeItem();
  const ScreenshotStack twice =
      repo->createStack(QStringLiteral("t"), {a, b, a}, StackRepository::suggestedSource);
  // In {a, b, a} item a ends at position 2 and b at 1, so 0 is unused. Gaps like this are allowed;
  // only the relative order counts.
  EXPECT_EQ(item(a).stackOrder, 2);
  EXPECT_EQ(item(b).stackOrder, 1);
  EXPECT_EQ(memberIDs(twice.id), (QList<QUuid>{b, a}));
}

TEST_F(StackRepositoryTest, CreateStackRefusesFewerThanTwoItemsAndUnknownItems) {
  const QUuid a = makeItem();
  const QUuid b = makeItem();
  const ScreenshotStack existing =
      repo->createStack(QStringLiteral("old"), {a, b}, StackRepository::suggestedSource);

  // {a, a} is refused too: the minimum of two counts distinct items, not list entries.
  for (const QList<QUuid> &ids : {QList<QUuid>{}, QList<QUuid>{a}, QList<QUuid>{a, a}}) {
    try {
      repo->createStack(QStringLiteral("new"), ids, StackRepository::manualSource);
      ADD_FAILURE() << "expected invalidInput";
    } catch (const StoreError &error) {
      EXPECT_EQ(error.kind(), StoreError::Kind::invalidInput);
    }
  }
  // An unknown item fails the whole creation: a stays where it was.
  try {
    // Moving a out of its stack would leave b alone and dissolve that stack. The failure on the
    // unknown id must therefore undo, or come before, any change to the old stack.
    repo->createStack(QStringLiteral("new"), {a, newUuid()}, StackRepository::manualSource);
    ADD_FAILURE() << "expected notFound";
  } catch (const StoreError &error) {
    EXPECT_EQ(error.kind(), StoreError::Kind::notFound);
  }
  // One stack means that no half-made new stack remains and the old one was not dissolved.
  EXPECT_EQ(stackCount(), 1);
  EXPECT_EQ(item(a).stackID, existing.id);
  EXPECT_EQ(memberIDs(existing.id), (QList<QUuid>{a, b}));
}

TEST_F(StackRepositoryTest, OrderedMembersSortByOrderThenCaptureDateThenImport) {
  // Created out of capture order on purpose, so that sorting by import alone would give a
  // different list.
  const QUuid late = makeItem(30);
  const QUuid first = makeItem(50);
  const QUuid early = makeItem(10);
  const QUuid tieA = makeItem(40);
  const QUuid tieB = makeItem(40);
  // createStack numbers these 0 to 4 as listed; the loop below overwrites the numbers to force
  // ties.
  const ScreenshotStack s = repo->createStack(QStringLiteral("s"), {late, first, early, tieA, tieB},
                                              StackRepository::suggestedSource);
  // stackOrder 1, 0, 1, 2, 2: the 0 first, the 1s by capture date, the equal 2s by import.
  for (auto [id, order] : {std::pair{late, 1}, std::pair{first, 0}, std::pair{early, 1},
                           std::pair{tieA, 2}, std::pair{tieB, 2}})
    items->update(id, [order = order](ScreenshotItem &i) { i.stackOrder = order; });
  // Both 1s are told apart by capture time, early at 10:10 and late at 10:30. The 2s share 10:40,
  // so tieA wins by being imported first.
  EXPECT_EQ(memberIDs(s.id), (QList<QUuid>{first, early, late, tieA, tieB}));
  // An unknown stack has no members; it is not an error here.
  EXPECT_TRUE(repo->orderedMembers(newUuid()).isEmpty());
}

TEST_F(StackRepositoryTest, RemovingAMemberKeepsGapsOrDissolvesBelowTwo) {
  const QList<QUuid> ids = makeItems(3);
  const ScreenshotStack s = stackWithText(ids);

  repo->remove(ids.at(1), s.id);
  expectReleased(ids.at(1));
  EXPECT_EQ(memberIDs(s.id), (QList<QUuid>{ids.at(0), ids.at(2)}));
  // The remaining orders are 0 and 2: removal does not renumber.
  EXPECT_EQ(item(ids.at(2)).stackOrder, 2);
  EXPECT_EQ(repo->find(s.id)->combinedMarkdown, QStringLiteral("# Session\n\ntext"))
      << "only combining again replaces the text";

  // This leaves one member, so the stack is deleted and ids.at(2), which nobody removed
  // explicitly, is released with its order reset from 2 to 0.
  repo->remove(ids.at(0), s.id);
  EXPECT_FALSE(repo->find(s.id).has_value());
  expectReleased(ids.at(0));
  expectReleased(ids.at(2));
}

TEST_F(StackRepositoryTest, RemovingAnItemFromAStackItIsNotInDoesNothing) {
  const QList<QUuid> ids = makeItems(4);
  const ScreenshotStack first = stackWithText({ids.at(0), ids.at(1)});
  const ScreenshotStack second = stackWithText({ids.at(2), ids.at(3)});
  const QUuid loose = makeItem();

  // remove checks that the item belongs to the given stack. Without that check the first call
  // would pull an item out of the second stack, leaving it with one member.
  repo->remove(ids.at(2), first.id);  // in another stack
  repo->remove(loose, first.id);      // in no stack
  repo->remove(newUuid(), first.id);  // no such item
  repo->remove(ids.at(0), newUuid()); // no such stack
  EXPECT_EQ(repo->find(first.id)->combinedMarkdown, QStringLiteral("# Session\n\ntext"));
  EXPECT_EQ(repo->find(second.id)->combinedMarkdown, QStringLiteral("# Session\n\ntext"));
  EXPECT_EQ(memberIDs(first.id), (QList<QUuid>{ids.at(0), ids.at(1)}));
  EXPECT_EQ(memberIDs(second.id), (QList<QUuid>{ids.at(2), ids.at(3)}));
}

TEST_F(StackRepositoryTest, CreatingAStackFromMembersOfAnotherShrinksOrDissolvesIt) {
  const QList<QUuid> ids = makeItems(7);
  const ScreenshotStack big = stackWithText({ids.at(0), ids.at(1), ids.at(2)});
  const ScreenshotStack pair = stackWithText({ids.at(3), ids.at(4)});

  // Takes one member of each: big keeps two (and its text), pair keeps one and ends.
  const ScreenshotStack fresh =
      repo->createStack(QStringLiteral("fresh"), {ids.at(5), ids.at(0), ids.at(3), ids.at(6)},
                        StackRepository::manualSource);
  // Order follows the list given, not capture time: the item from 10:05 stays ahead of the one
  // from 10:00.
  EXPECT_EQ(memberIDs(fresh.id), (QList<QUuid>{ids.at(5), ids.at(0), ids.at(3), ids.at(6)}));
  EXPECT_EQ(memberIDs(big.id), (QList<QUuid>{ids.at(1), ids.at(2)}));
  EXPECT_EQ(repo->find(big.id)->combinedMarkdown, QStringLiteral("# Session\n\ntext"));
  EXPECT_FALSE(repo->find(pair.id).has_value());
  expectReleased(ids.at(4));
  // The stacks left are big and fresh.
  EXPECT_EQ(stackCount(), 2);
}

TEST_F(StackRepositoryTest, DeletingAMemberForGoodShrinksOrDissolvesItsStack) {
  const QList<QUuid> ids = makeItems(5);
  const ScreenshotStack big = stackWithText({ids.at(0), ids.at(1), ids.at(2)});
  const ScreenshotStack pair = stackWithText({ids.at(3), ids.at(4)});

  // The deletion goes through the item repository, which has to keep the stacks consistent as
  // well.
  items->permanentlyDelete(ids.at(0));
  EXPECT_EQ(memberIDs(big.id), (QList<QUuid>{ids.at(1), ids.at(2)}));
  // Unlike remove, permanent deletion clears the combined text, which could still contain the
  // deleted item's content.
  EXPECT_FALSE(repo->find(big.id)->combinedMarkdown.has_value());

  items->permanentlyDelete(ids.at(3));
  EXPECT_FALSE(repo->find(pair.id).has_value());
  expectReleased(ids.at(4));

  // Moving a member to Recently Deleted is not a membership change.
  items->softDelete(ids.at(1));
  // A soft-deleted item keeps its stackID and still appears among the ordered members.
  EXPECT_EQ(memberIDs(big.id), (QList<QUuid>{ids.at(1), ids.at(2)}));
}

TEST_F(StackRepositoryTest, DissolveReleasesEveryMemberAndDeletesTheStack) {
  const QList<QUuid> ids = makeItems(3);
  const ScreenshotStack s = stackWithText(ids);
  repo->dissolve(s.id);
  EXPECT_FALSE(repo->find(s.id).has_value());
  for (const QUuid &id : ids)
    expectReleased(id);
  // Dissolving deletes the stack record only; all three items are still stored.
  EXPECT_EQ(Records::count<ScreenshotItem>(stack->database(), QString()), 3);

  // A stack without members (as an older store may hold) is deleted too.
  const ScreenshotStack empty =
      ScreenshotStack::create(newUuid(), QStringLiteral("empty"), StackRepository::manualSource);
  // Inserted directly, because createStack refuses a stack without members.
  Records::insert(stack->database(), empty);
  repo->dissolve(empty.id);
  EXPECT_EQ(stackCount(), 0);
  try {
    // A stack that is already gone is reported as notFound, whereas remove ignores an unknown
    // stack.
    repo->dissolve(empty.id);
    ADD_FAILURE() << "expected notFound";
  } catch (const StoreError &error) {
    EXPECT_EQ(error.kind(), StoreError::Kind::notFound);
  }
}

TEST_F(StackRepositoryTest, StatesAndListsNewestFirst) {
  const ScreenshotStack older =
      repo->createStack(QStringLiteral("older"), makeItems(2), StackRepository::suggestedSource);
  const ScreenshotStack newer =
      repo->createStack(QStringLiteral("newer"), makeItems(2), StackRepository::suggestedSource);

  // Reduces stacks to their ids, so the checks compare order and presence without the other
  // fields.
  auto ids = [](const QList<ScreenshotStack> &list) {
    QList<QUuid> out;
    for (const auto &s : list)
      out << s.id;
    return out;
  };
  EXPECT_EQ(ids(repo->fetchAll(false)), (QList<QUuid>{newer.id, older.id}));

  repo->dismiss(newer.id);
  EXPECT_EQ(repo->find(newer.id)->state, StackRepository::dismissedState);
  EXPECT_EQ(memberIDs(newer.id).size(), 2); // a dismissed stack keeps its members
  // Passing false leaves dismissed stacks out; passing true includes them without changing the
  // order.
  EXPECT_EQ(ids(repo->fetchAll(false)), QList<QUuid>{older.id});
  EXPECT_EQ(ids(repo->fetchAll(true)), (QList<QUuid>{newer.id, older.id}));

  // Dismissal is not final: a dismissed stack can be accepted, and then dismissed again.
  repo->accept(newer.id);
  EXPECT_EQ(repo->find(newer.id)->state, StackRepository::acceptedState);
  repo->dismiss(newer.id);
  // Dismissing twice is harmless and leaves the state as it was.
  repo->dismiss(newer.id);
  EXPECT_EQ(repo->find(newer.id)->state, StackRepository::dismissedState);

  EXPECT_FALSE(repo->find(newUuid()).has_value());
  // An unknown id is an empty result for find but an error for a state change.
  EXPECT_THROW(repo->accept(newUuid()), StoreError);
}

TEST_F(StackRepositoryTest, RenameStoresTitleExactlyAndKeepsTheCombinedMarkdown) {
  const ScreenshotStack s = stackWithText(makeItems(2));

  // The document keeps its text (and its old heading) until it is combined again.
  for (const QString &title :
       {QStringLiteral("Session"), QStringLiteral("   "), QString(), QStringLiteral(" Spaced ")}) {
    repo->rename(s.id, title);
    const ScreenshotStack renamed = *repo->find(s.id);
    // Titles are neither trimmed nor refused when blank. A null QString compares equal to an empty
    // one, so that case holds whichever of the two is read back.
    EXPECT_EQ(renamed.title, title);
    EXPECT_EQ(renamed.combinedMarkdown, QStringLiteral("# Session\n\ntext"));
    // s holds the date from creation, before the text was set, so this only requires that the date
    // does not move backwards.
    EXPECT_GE(renamed.modifiedDate, s.modifiedDate);
  }
}

TEST(StackMarkdown, DocumentHeadingAndMemberText) {
  // A level-one heading, one blank line, then the body with its line breaks unchanged.
  EXPECT_EQ(StackMarkdown::document(QStringLiteral("Chat session · 3 screenshots"),
                                    QStringLiteral("line one\nline two")),
            QStringLiteral("# Chat session · 3 screenshots\n\nline one\nline two"));

  ScreenshotItem item;
  // With neither text set the result is absent, not an empty string.
  EXPECT_FALSE(StackMarkdown::memberText(item).has_value());
  item.markdownText = QStringLiteral("generated");
  EXPECT_EQ(StackMarkdown::memberText(item), QStringLiteral("generated"));
  // The user's edit takes precedence while the generated text is still present.
  item.userEditedMarkdown = QStringLiteral("edited");
  EXPECT_EQ(StackMarkdown::memberText(item), QStringLiteral("edited"));
}

} // namespace
