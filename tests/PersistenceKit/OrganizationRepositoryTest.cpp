/*
 * Tests how projects, categories, tags and notes are named, ordered, attached to screenshots and
 * removed. The first tests cover the plain helpers for tag names, name order and the built-in
 * categories; the rest run OrganizationRepository over a store file that the fixture opens afresh
 * for each test. Items are brought in through ScreenshotRepository on the same stack, so both
 * repositories see the same rows. Results are checked through the repository and by counting table
 * rows, which shows leftovers that its own queries might hide.
 */
#include "PersistenceKit/OrganizationRepository.h"
#include "PersistenceKit/NameOrder.h"
#include "PersistenceKit/RecordMapping.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SystemCategories.h"
#include "PersistenceKit/TagNames.h"

#include "QuorvaneCore/Uuid.h"
#include "ScreenshotDraftBuilder.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QThread>

using namespace quorvane;

namespace {

// Each case is an input and the stored form it must give. Names made only of separators, like a
// null string, normalise to an empty name, which the repository refuses further down.
TEST(TagNames, NormalizesSurroundingSpacesAndTabsAndLetterCase) {
  struct Case {
    QString input;
    QString expected;
  };
  const Case cases[] = {
      {QStringLiteral("  Follow Up\t"), QStringLiteral("follow up")},
      {QStringLiteral("\t\tPRICING  "), QStringLiteral("pricing")},
      // No-break, en and ideographic spaces are space separators too.
      {QStringLiteral("\u00A0Client\u2002\u3000"), QStringLiteral("client")},
      // Line breaks are not trimmed and inner spaces stay.
      {QStringLiteral("Build\n"), QStringLiteral("build\n")},
      {QStringLiteral("\nBuild"), QStringLiteral("\nbuild")},
      {QStringLiteral("A  B"), QStringLiteral("a  b")},
      // Locale-independent lower-casing, beyond ASCII.
      {QStringLiteral("ÄRGER ÉTÉ ΣΟΦΊΑ"), QStringLiteral("ärger été σοφία")},
      // Full mapping with context: a word-final sigma, a dotted capital I (the same in every
      // locale, Turkish included).
      {QStringLiteral("\u039F\u0394\u039F\u03A3"), QStringLiteral("\u03BF\u03B4\u03BF\u03C2")},
      {QStringLiteral("İstanbul"), QStringLiteral("i\u0307stanbul")},
      {QStringLiteral("   "), QString()},
      {QStringLiteral("\t \u00A0"), QString()},
      {QString(), QString()},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TagNames::normalize(c.input), c.expected) << c.input.toStdString();
}

TEST(NameOrder, DigitsByValueAndLetterCaseIgnored) {
  QStringList names{QStringLiteral("item 10"), QStringLiteral("Item 2"), QStringLiteral("banana"),
                    QStringLiteral("Apple"),   QStringLiteral("item 1"), QStringLiteral("Zebra"),
                    QStringLiteral("apple 3")};
  // The second argument extracts the name to sort by; here the strings are the names. "Item 2" has
  // to land between "item 1" and "item 10", which a comparison character by character would not
  // do.
  NameOrder::sortByName(names, [](const QString &s) { return s; });
  EXPECT_EQ(names, (QStringList{QStringLiteral("Apple"), QStringLiteral("apple 3"),
                                QStringLiteral("banana"), QStringLiteral("item 1"),
                                QStringLiteral("Item 2"), QStringLiteral("item 10"),
                                QStringLiteral("Zebra")}));
}

TEST(NameOrder, NamesEqualButForCaseHaveAStableOrder) {
  const NameOrder::LocalizedStandard less;
  const QString upper = QStringLiteral("Travel");
  const QString lower = QStringLiteral("travel");
  // Exactly one of the two comes first, whichever order they are asked in.
  EXPECT_NE(less(upper, lower), less(lower, upper));
  // A name must not come before itself; sorting algorithms rely on this of any comparison they are
  // given.
  EXPECT_FALSE(less(upper, upper));
}

TEST(SystemCategories, FourteenUniqueNamesInCreationOrder) {
  const auto &all = SystemCategories::all();
  ASSERT_EQ(all.size(), 14);
  EXPECT_EQ(all.first().name, QStringLiteral("AI conversation"));
  EXPECT_EQ(all.first().icon, QStringLiteral("bubble.left.and.text.bubble.right"));
  EXPECT_EQ(all.at(7).name, QStringLiteral("Travel"));
  EXPECT_EQ(all.last().name, QStringLiteral("Product research"));
  EXPECT_EQ(all.last().icon, QStringLiteral("magnifyingglass"));
  // A set drops duplicates, so it reaches 14 only if no name occurs twice.
  QSet<QString> names;
  for (const auto &definition : all) {
    EXPECT_FALSE(definition.icon.isEmpty()) << definition.name.toStdString();
    names.insert(definition.name);
  }
  EXPECT_EQ(names.size(), 14);
}

// ---- repository over a real store file ---------------------------------------------------

class OrganizationRepositoryTest : public test::QuorvaneTest {
protected:
  // The folder is made before the store is opened in it, and both repositories share the one
  // stack.
  void SetUp() override {
    QDir().mkpath(temp.path(QStringLiteral("lib")));
    stack =
        std::make_unique<PersistenceStack>(false, temp.path(QStringLiteral("lib/Library.store")));
    items = std::make_unique<ScreenshotRepository>(*stack);
    repo = std::make_unique<OrganizationRepository>(*stack);
  }

  // Imports a screenshot whose file name is built from the hash and returns its id. Tests pass a
  // different hash for each item, and the check below makes sure a new item was created rather
  // than an existing one returned.
  QUuid makeItem(const QString &hash) {
    const ImportOutcome outcome = items->importScreenshot(
        test::ScreenshotDraftBuilder()
            .named(hash + QStringLiteral(".png"))
            .storedAt(QStringLiteral("Originals/2024/03/%1.png").arg(uuidString(newUuid())))
            .hash(hash));
    EXPECT_TRUE(outcome.isCreated());
    return outcome.id;
  }

  // A table name cannot be bound as an SQL parameter, so it is joined into the text; the callers
  // pass literals. COUNT(*) gives one row even for an empty table, so a single step is enough.
  std::int64_t count(const char *table) {
    auto s = stack->database().prepare(QStringLiteral("SELECT COUNT(*) FROM ") +
                                       QString::fromLatin1(table));
    s.step();
    return s.int64(0);
  }

  // Looks the tag up by its stored name, so callers must pass the normalised form: "pricing", not
  // "Pricing". A miss records a failure and returns an empty Tag, which lets the test carry on.
  Tag tagRecord(const QString &name) {
    auto tag = Records::fetchOne<Tag>(stack->database(), QStringLiteral("WHERE name = ?"), name);
    EXPECT_TRUE(tag.has_value()) << name.toStdString();
    return tag.value_or(Tag{});
  }

  // Keeps the order in which the repository returns the tags, since some tests check it.
  QStringList tagNames(const QUuid &itemID) {
    QStringList names;
    for (const Tag &tag : repo->tags(itemID))
      names << tag.name;
    return names;
  }

  // Fails if the operation returns normally or throws a StoreError of another kind. An exception
  // of any other type is not caught here and fails the test through GoogleTest. The message must
  // not be empty either.
  template <typename F> void expectStoreError(StoreError::Kind kind, F &&operation) {
    try {
      operation();
      ADD_FAILURE() << "expected a StoreError";
    } catch (const StoreError &error) {
      EXPECT_EQ(error.kind(), kind) << error.message().toStdString();
      EXPECT_FALSE(error.message().isEmpty());
    }
  }

  // Declared first so that it is destroyed last, after the two repositories constructed from it.
  std::unique_ptr<PersistenceStack> stack;
  std::unique_ptr<ScreenshotRepository> items;
  std::unique_ptr<OrganizationRepository> repo;
};

TEST_F(OrganizationRepositoryTest, CreateProjectFindsByExactNameAndPlacesAfterHighestSortOrder) {
  const Project first = repo->createProject(QStringLiteral("Research"));
  EXPECT_EQ(first.sortOrder, 0);
  EXPECT_FALSE(first.isArchived);
  EXPECT_FALSE(first.detail || first.icon || first.colorName);
  // The two dates may be equal on a new project, hence <= and not <.
  EXPECT_LE(first.createdDate, first.modifiedDate);

  // The same name again, archived or not, is the same project; letter case makes another.
  repo->setProjectArchived(first.id, true);
  // The project found is archived, so the lookup by name must not skip archived ones, or a second
  // "Research" would appear.
  EXPECT_EQ(repo->createProject(QStringLiteral("Research")).id, first.id);
  EXPECT_EQ(count("Project"), 1);
  const Project lower = repo->createProject(QStringLiteral("research"));
  EXPECT_NE(lower.id, first.id);
  EXPECT_EQ(lower.sortOrder, 1);
  EXPECT_EQ(repo->findProject(QStringLiteral("research"))->id, lower.id);
  EXPECT_FALSE(repo->findProject(QStringLiteral("RESEARCH")).has_value());
}

TEST_F(OrganizationRepositoryTest, NextSortOrderCountsArchivedProjects) {
  // Projects at 0, 1 and 5, the one at 5 archived: the next one goes to 6.
  for (auto [name, order, archived] :
       {std::tuple{"A", 0, false}, std::tuple{"B", 1, false}, std::tuple{"C", 5, true}}) {
    // Inserted as a record, since createProject() chooses the sort order itself and could not
    // leave the gap between 1 and 5.
    Project project = Project::create(newUuid(), QString::fromLatin1(name), order);
    project.isArchived = archived;
    Records::insert(stack->database(), project);
  }
  // One above the highest order, 5 + 1, although that project is archived. Going by the visible
  // ones would give 2, and counting projects would give 3.
  EXPECT_EQ(repo->createProject(QStringLiteral("D")).sortOrder, 6);

  QStringList visible;
  for (const Project &p : repo->fetchProjects(false))
    visible << p.name;
  EXPECT_EQ(visible, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")}));
  EXPECT_EQ(repo->fetchProjects(true).size(), 4);
  // With archived projects included, C at 5 sits between B at 1 and D at 6.
  EXPECT_EQ(repo->fetchProjects(true).at(2).name, QStringLiteral("C"));
}

TEST_F(OrganizationRepositoryTest, ProjectNamesMustBeNonBlankAndUnique) {
  const Project research = repo->createProject(QStringLiteral("Research"));
  const Project design = repo->createProject(QStringLiteral("Design"));

  // A null name, spaces and a tab are each refused, both on creating and on renaming.
  for (const QString &blank : {QString(), QStringLiteral("   "), QStringLiteral("\t")}) {
    expectStoreError(StoreError::Kind::invalidInput, [&] { repo->createProject(blank); });
    expectStoreError(StoreError::Kind::invalidInput,
                     [&] { repo->renameProject(design.id, blank); });
  }
  // Renaming to a taken name is an error, whereas createProject() with a taken name returns the
  // existing project.
  expectStoreError(StoreError::Kind::constraint,
                   [&] { repo->renameProject(design.id, QStringLiteral("Research")); });
  expectStoreError(StoreError::Kind::notFound,
                   [&] { repo->renameProject(newUuid(), QStringLiteral("Other")); });
  // The refused calls must leave nothing behind: still two projects, each under its old name and
  // id.
  EXPECT_EQ(count("Project"), 2);
  EXPECT_EQ(repo->findProject(QStringLiteral("Design"))->id, design.id);
  EXPECT_EQ(repo->findProject(QStringLiteral("Research"))->id, research.id);

  // A new name, and a project's own name, are accepted.
  repo->renameProject(design.id, QStringLiteral("Design"));
  repo->renameProject(design.id, QStringLiteral("Redesign 2026"));
  const auto renamed = repo->findProject(QStringLiteral("Redesign 2026"));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->id, design.id);
  EXPECT_GE(renamed->modifiedDate, design.modifiedDate);
}

TEST_F(OrganizationRepositoryTest, MembershipsAreAddedOnceAndGoWithTheirProject) {
  const QUuid a = makeItem(QStringLiteral("a"));
  const QUuid b = makeItem(QStringLiteral("b"));
  const Project research = repo->createProject(QStringLiteral("Research"));
  const Project other = repo->createProject(QStringLiteral("Other"));

  // Dates are compared below with a strict "later than", and QDateTime counts in milliseconds, so
  // some time has to pass between the steps.
  QThread::msleep(5);
  repo->add(a, research.id);
  const QDateTime afterFirst = repo->findProject(QStringLiteral("Research"))->modifiedDate;
  EXPECT_GT(afterFirst, research.modifiedDate);
  QThread::msleep(5);
  repo->add(a, research.id);
  // Adding the same member again is no change, so it must not touch the project's date either. The
  // pause before it makes a wrongly updated date visible.
  EXPECT_EQ(repo->findProject(QStringLiteral("Research"))->modifiedDate, afterFirst);
  EXPECT_EQ(repo->memberCount(research.id), 1);

  repo->add(a, other.id);
  repo->add(b, research.id);
  ASSERT_EQ(repo->projects(a).size(), 2);
  EXPECT_EQ(repo->projects(a).at(0).id, research.id);
  EXPECT_EQ(repo->memberCount(research.id), 2);

  // Removing an item that is not a member changes nothing.
  repo->remove(b, other.id);
  // The three are a in Research, a in Other and b in Research; b was never in Other, so the
  // removal had nothing to take.
  EXPECT_EQ(count("ProjectMembership"), 3);
  repo->remove(a, other.id);
  EXPECT_EQ(repo->projects(a).size(), 1);

  expectStoreError(StoreError::Kind::notFound, [&] { repo->add(newUuid(), research.id); });
  expectStoreError(StoreError::Kind::notFound, [&] { repo->add(a, newUuid()); });

  repo->deleteProject(research.id);
  // Two memberships were left after a went out of Other, both in Research, and they go with it.
  // The screenshots themselves stay.
  EXPECT_EQ(count("ProjectMembership"), 0);
  EXPECT_EQ(count("ScreenshotItem"), 2);
  EXPECT_TRUE(repo->projects(a).isEmpty());
  EXPECT_FALSE(repo->findProject(QStringLiteral("Research")));
}

TEST_F(OrganizationRepositoryTest, SeedingSystemCategoriesIsIdempotentAndExactByName) {
  repo->seedSystemCategories();
  // Row order is insertion order here, so the rows can be compared with the definitions one by
  // one, which also checks that seeding keeps their order.
  const auto seeded = Records::fetch<Category>(stack->database(), QStringLiteral("ORDER BY rowid"));
  ASSERT_EQ(seeded.size(), 14);
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(seeded.at(i).name, SystemCategories::all().at(i).name);
    EXPECT_EQ(seeded.at(i).icon, SystemCategories::all().at(i).icon);
    EXPECT_TRUE(seeded.at(i).isSystem);
    EXPECT_FALSE(seeded.at(i).isArchived);
  }
  repo->seedSystemCategories();
  EXPECT_EQ(count("Category"), 14);

  // A deleted system category comes back, empty and with a new id.
  const Category email = *repo->findCategory(QStringLiteral("Email"));
  repo->deleteCategory(email.id);
  repo->seedSystemCategories();
  const auto again = repo->findCategory(QStringLiteral("Email"));
  ASSERT_TRUE(again);
  EXPECT_NE(again->id, email.id);
  EXPECT_EQ(count("Category"), 14);
}

TEST_F(OrganizationRepositoryTest, SeedingRespectsArchivedAndDifferentlyCasedNames) {
  // A category of the user's own that happens to carry a built-in name, and is archived as well.
  // Seeding must accept it as it is and not add a second "Travel".
  Category archivedTravel =
      Category::create(newUuid(), QStringLiteral("Travel"), std::nullopt, false);
  archivedTravel.isArchived = true;
  Records::insert(stack->database(), archivedTravel);
  repo->createCategory(QStringLiteral("email"), std::nullopt);

  repo->seedSystemCategories();
  EXPECT_EQ(count("Category"), 15); // 13 new + archived Travel + lower-case email
  EXPECT_EQ(repo->findCategory(QStringLiteral("Travel"))->id, archivedTravel.id);
  // Names are matched exactly, so the user's "email" does not stand in for the built-in "Email";
  // the two exist side by side.
  EXPECT_TRUE(repo->findCategory(QStringLiteral("Email"))->isSystem);
  EXPECT_FALSE(repo->findCategory(QStringLiteral("email"))->isSystem);

  const auto visible = repo->fetchCategories(false);
  // Fifteen rows less the archived Travel.
  EXPECT_EQ(visible.size(), 14);
  EXPECT_EQ(visible.at(0).name, QStringLiteral("AI conversation"));
  EXPECT_EQ(visible.at(1).name, QStringLiteral("Calendar"));
  EXPECT_EQ(visible.at(2).name, QStringLiteral("Coding"));
  for (const Category &c : visible)
    EXPECT_NE(c.name, QStringLiteral("Travel"));
  EXPECT_EQ(repo->fetchCategories(true).size(), 15);
}

TEST_F(OrganizationRepositoryTest, CategoryAndTagListsUseLocalizedNameOrder) {
  // Created out of order and in mixed case, so neither insertion order nor plain character order
  // gives the expected list: "screens 2" must come before "Screens 10".
  for (const char *name : {"Screens 10", "screens 2", "Screens 1", "alpha", "Beta"})
    repo->createCategory(QString::fromLatin1(name), std::nullopt);
  QStringList names;
  for (const Category &c : repo->fetchCategories(true))
    names << c.name;
  EXPECT_EQ(names, (QStringList{QStringLiteral("alpha"), QStringLiteral("Beta"),
                                QStringLiteral("Screens 1"), QStringLiteral("screens 2"),
                                QStringLiteral("Screens 10")}));

  // This form of tag() takes only a name and attaches it to no item. The list below shows the
  // lower-case stored names, so "V9" comes back as "v9", ahead of "v10" by value.
  for (const char *name : {"v10", "V9", "b", "A"})
    repo->tag(QString::fromLatin1(name));
  QStringList tags;
  for (const Tag &t : repo->fetchTags())
    tags << t.name;
  EXPECT_EQ(tags, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("v9"),
                               QStringLiteral("v10")}));
}

TEST_F(OrganizationRepositoryTest, CreateAssignMergeAndDeleteCategories) {
  const QUuid a = makeItem(QStringLiteral("a"));
  const QUuid b = makeItem(QStringLiteral("b"));
  const QUuid c = makeItem(QStringLiteral("c"));
  const Category receipts = repo->createCategory(QStringLiteral("Receipts"), QStringLiteral("doc"));
  EXPECT_FALSE(receipts.isSystem);
  // An existing name is returned unchanged; its icon is not replaced.
  EXPECT_EQ(repo->createCategory(QStringLiteral("Receipts"), QStringLiteral("cart")), receipts);
  const Category bills = repo->createCategory(QStringLiteral("Bills"), std::nullopt);

  // Taken before the assignment, because assigning a category also has to move the item's modified
  // date forward.
  const QDateTime before = items->find(a)->modifiedDate;
  QThread::msleep(5);
  repo->assign(receipts.id, a);
  repo->assign(receipts.id, b);
  repo->assign(bills.id, c);
  EXPECT_EQ(items->find(a)->categoryID, receipts.id);
  EXPECT_GT(items->find(a)->modifiedDate, before);
  expectStoreError(StoreError::Kind::notFound, [&] { repo->assign(newUuid(), a); });
  // The failed assignment must leave the category the item already had.
  EXPECT_EQ(items->find(a)->categoryID, receipts.id);

  // Into itself: nothing changes, nothing is deleted.
  repo->mergeCategory(receipts.id, receipts.id);
  EXPECT_TRUE(repo->findCategory(QStringLiteral("Receipts")));
  EXPECT_EQ(items->find(a)->categoryID, receipts.id);

  // Moves a and b from Receipts to Bills, where c already is, and removes the emptied Receipts.
  repo->mergeCategory(receipts.id, bills.id);
  EXPECT_FALSE(repo->findCategory(QStringLiteral("Receipts")));
  for (const QUuid &id : {a, b, c})
    EXPECT_EQ(items->find(id)->categoryID, bills.id);

  // Passing no category clears the item's current one.
  repo->assign(std::nullopt, c);
  EXPECT_FALSE(items->find(c)->categoryID);
  repo->deleteCategory(bills.id);
  // Deleting a category leaves its items without one; it does not delete them.
  EXPECT_FALSE(items->find(a)->categoryID);
  EXPECT_EQ(count("ScreenshotItem"), 3);
  expectStoreError(StoreError::Kind::notFound, [&] { repo->deleteCategory(bills.id); });
}

TEST_F(OrganizationRepositoryTest, TagsAreNormalisedFoundOrCreatedAndCounted) {
  const QUuid a = makeItem(QStringLiteral("a"));
  const QUuid b = makeItem(QStringLiteral("b"));

  repo->tag(a, QStringLiteral("  Pricing\t"));
  EXPECT_EQ(count("Tag"), 1);
  // The surrounding spaces and tab are gone and the case is lowered before the tag is stored, so
  // it is found under "pricing".
  EXPECT_EQ(tagRecord(QStringLiteral("pricing")).usageCount, 1);
  // Any variant on the same item changes nothing; on a second item it reuses the tag.
  repo->tag(a, QStringLiteral("PRICING"));
  repo->tag(a, QStringLiteral("\tpricing  "));
  EXPECT_EQ(count("TagAssignment"), 1);
  EXPECT_EQ(tagRecord(QStringLiteral("pricing")).usageCount, 1);
  repo->tag(b, QStringLiteral("Pricing"));
  EXPECT_EQ(count("Tag"), 1);
  EXPECT_EQ(tagRecord(QStringLiteral("pricing")).usageCount, 2);

  // A trailing line break is part of the name.
  repo->tag(a, QStringLiteral("Client\n"));
  // Tags come back in the order they were attached: by name, "client" would precede "pricing".
  EXPECT_EQ(tagNames(a), (QStringList{QStringLiteral("pricing"), QStringLiteral("client\n")}));

  // A name that normalises to nothing creates no tag and no assignment.
  for (const QString &blank : {QString(), QStringLiteral("   "), QStringLiteral(" \t ")}) {
    // Both forms of tag() refuse a blank name, the one for an item and the one that only makes the
    // tag.
    expectStoreError(StoreError::Kind::invalidInput, [&] { repo->tag(a, blank); });
    expectStoreError(StoreError::Kind::invalidInput, [&] { repo->tag(blank); });
  }
  EXPECT_EQ(count("Tag"), 2);
  // The three are "pricing" on a and b, and the name with the line break on a.
  EXPECT_EQ(count("TagAssignment"), 3);
  expectStoreError(StoreError::Kind::notFound, [&] { repo->tag(newUuid(), QStringLiteral("x")); });
  // The item is missing, so the tag "x" must not be left behind without a use.
  EXPECT_EQ(count("Tag"), 2);
}

TEST_F(OrganizationRepositoryTest, UntagMatchesNormalisedNameAndNeverGoesBelowZero) {
  const QUuid a = makeItem(QStringLiteral("a"));
  const QUuid b = makeItem(QStringLiteral("b"));
  repo->tag(a, QStringLiteral("follow up"));
  repo->tag(b, QStringLiteral("follow up"));
  repo->tag(a, QStringLiteral("client"));

  // Untagging normalises its argument as tagging does, so the capitals and the trailing space
  // still match. Only a's assignment goes, which takes the count from 2 to 1.
  repo->untag(a, QStringLiteral("FOLLOW UP "));
  EXPECT_EQ(tagNames(a), QStringList{QStringLiteral("client")});
  EXPECT_EQ(tagRecord(QStringLiteral("follow up")).usageCount, 1);

  // A name the item does not carry changes nothing.
  repo->untag(a, QStringLiteral("follow up"));
  repo->untag(a, QStringLiteral("unknown"));
  // What is left is "client" on a and "follow up" on b. A repeated or unknown name must not lower
  // a count.
  EXPECT_EQ(count("TagAssignment"), 2);
  EXPECT_EQ(tagRecord(QStringLiteral("follow up")).usageCount, 1);

  // A count that is already 0 stays 0; the tag itself stays.
  stack->database().exec(QStringLiteral("UPDATE Tag SET usageCount = 0"));
  repo->untag(b, QStringLiteral("Follow Up"));
  EXPECT_TRUE(tagNames(b).isEmpty());
  EXPECT_EQ(tagRecord(QStringLiteral("follow up")).usageCount, 0);
  EXPECT_EQ(count("Tag"), 2);
}

TEST_F(OrganizationRepositoryTest, MergeTagMovesAssignmentsOnceAndMergeIntoItselfDoesNothing) {
  const QUuid a = makeItem(QStringLiteral("a"));
  const QUuid b = makeItem(QStringLiteral("b"));
  const QUuid c = makeItem(QStringLiteral("c"));
  // The starting point: a has source and other, b has source and target, c has target, five
  // assignments in total.
  for (const QUuid &id : {a, b})
    repo->tag(id, QStringLiteral("source"));
  for (const QUuid &id : {b, c})
    repo->tag(id, QStringLiteral("target"));
  repo->tag(a, QStringLiteral("other"));
  const Tag source = tagRecord(QStringLiteral("source"));
  const Tag target = tagRecord(QStringLiteral("target"));

  repo->mergeTag(source.id, source.id);
  // The whole record is compared, so a merge into itself may not change even the count.
  EXPECT_EQ(tagRecord(QStringLiteral("source")), source);
  EXPECT_EQ(count("TagAssignment"), 5);

  repo->mergeTag(source.id, target.id);
  EXPECT_EQ(count("Tag"), 2);
  // The target had b and c and gains a. Since b carried both tags it is counted once, giving 3 and
  // not 4.
  EXPECT_EQ(tagRecord(QStringLiteral("target")).usageCount, 3);
  // The moved assignment keeps its place: source was attached before other, so target is now
  // listed first.
  EXPECT_EQ(tagNames(a), (QStringList{QStringLiteral("target"), QStringLiteral("other")}));
  EXPECT_EQ(tagNames(b), QStringList{QStringLiteral("target")});
  EXPECT_EQ(tagNames(c), QStringList{QStringLiteral("target")});
  // Five less the duplicate that b would have had.
  EXPECT_EQ(count("TagAssignment"), 4);
  expectStoreError(StoreError::Kind::notFound, [&] { repo->mergeTag(source.id, target.id); });
}

TEST_F(OrganizationRepositoryTest, DeleteTagRemovesItsAssignmentsOnly) {
  QList<QUuid> ids;
  for (const char *hash : {"a", "b", "c"}) {
    ids << makeItem(QString::fromLatin1(hash));
    // Every item carries both tags, so there are six assignments, and deleting one tag must remove
    // exactly three.
    repo->tag(ids.last(), QStringLiteral("doomed"));
    repo->tag(ids.last(), QStringLiteral("kept"));
  }
  repo->deleteTag(tagRecord(QStringLiteral("doomed")).id);
  EXPECT_EQ(count("Tag"), 1);
  EXPECT_EQ(count("TagAssignment"), 3);
  for (const QUuid &id : ids)
    EXPECT_EQ(tagNames(id), QStringList{QStringLiteral("kept")});
  // The count of the other tag must not drop along with the deleted one.
  EXPECT_EQ(tagRecord(QStringLiteral("kept")).usageCount, 3);
}

TEST_F(OrganizationRepositoryTest, NotesKeepTheirContentAndOrder) {
  const QUuid a = makeItem(QStringLiteral("a"));
  // Leading spaces and line breaks are there to show that note text, unlike tag names, is stored
  // untrimmed.
  const QString content = QStringLiteral("  first line\nsecond\n");
  const Note first = repo->addNote(a, content, QStringLiteral("user"));
  EXPECT_EQ(first.content, content);
  EXPECT_EQ(first.noteType, QStringLiteral("user"));
  EXPECT_EQ(first.screenshotID, a);
  // Gives the two notes different creation times, so their order does not hang on a tie.
  QThread::msleep(2);
  const Note second = repo->addNote(a, QStringLiteral("later"), QStringLiteral("user"));
  ASSERT_EQ(repo->notes(a).size(), 2);
  EXPECT_EQ(repo->notes(a).at(0).id, first.id);
  EXPECT_EQ(repo->notes(a).at(1).id, second.id);

  QThread::msleep(2);
  // Editing the older note must not move it: it is still read at index 0 below, with a later
  // modified date and the same creation date.
  repo->updateNote(first.id, QStringLiteral("changed"));
  const Note updated = repo->notes(a).at(0);
  EXPECT_EQ(updated.content, QStringLiteral("changed"));
  EXPECT_GT(updated.modifiedDate, first.modifiedDate);
  EXPECT_EQ(updated.createdDate, first.createdDate);

  repo->deleteNote(second.id);
  EXPECT_EQ(repo->notes(a).size(), 1);
  expectStoreError(StoreError::Kind::notFound, [&] { repo->deleteNote(second.id); });
  expectStoreError(StoreError::Kind::notFound,
                   [&] { repo->addNote(newUuid(), QStringLiteral("x"), QStringLiteral("user")); });

  // Deleting the item for good takes its notes, memberships and tags with it.
  repo->add(a, repo->createProject(QStringLiteral("P")).id);
  repo->tag(a, QStringLiteral("t"));
  // The rows that link to the item go with it, while the project and the tag stay. The tag's count
  // falls from 1 to 0, so the deletion has to update it as untagging would.
  items->permanentlyDelete(a);
  EXPECT_EQ(count("Note"), 0);
  EXPECT_EQ(count("ProjectMembership"), 0);
  EXPECT_EQ(count("TagAssignment"), 0);
  EXPECT_EQ(count("Project"), 1);
  EXPECT_EQ(tagRecord(QStringLiteral("t")).usageCount, 0);
}

} // namespace
