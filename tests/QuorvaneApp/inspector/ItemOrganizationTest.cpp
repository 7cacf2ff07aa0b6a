/*
 * Drives the tag, note, category and project actions of ItemOrganization without a window and
 * checks what became of them in the store, the banner and the text drafts. The selection in the
 * model decides which item the inspector shows, and the id read from the inspector is handed to
 * the action. One group makes actions fail on a read-only store or a removed item, one test covers
 * plain success, and the last group holds the store busy. An item has to be selected before its id
 * is read, and the banner is cleared before the action, so that any message found later comes from
 * it.
 */
#include "BusyStore.h"
#include "HubFixture.h"
#include "ReadOnlyStore.h"
#include "TypedText.h"

#include "QuorvaneApp/inspector/InspectorDetails.h"
#include "QuorvaneApp/inspector/ItemOrganization.h"
#include "QuorvaneApp/state/AppModel.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// What the item's organisation holds, to see that a failed change stored nothing.
struct Filing {
  std::optional<QUuid> category;
  QStringList projects;
  QStringList tags;
  QStringList notes;
  // Compares all four members; for the lists the order counts too.
  bool operator==(const Filing &) const = default;
};

// googletest finds this through the namespace of its argument, so it must stay in the same one as
// the type.
void PrintTo(const Filing &f, std::ostream *os) {
  *os << "projects " << f.projects.join(',').toStdString() << ", tags "
      << f.tags.join(',').toStdString() << ", notes " << f.notes.join(',').toStdString();
}

// Selects both how the test makes the change fail and which reason it expects in the banner.
enum class Fault {
  readOnlyStore, // the store refuses writes
  itemRemoved,   // the item went between the view's read and the action
};

struct Case {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char *name;
  Fault fault;
  // Runs the action on the shown item; true when the action says to empty its field.
  std::function<bool(ItemOrganization &, const QString &id, const Project &, const Note &)> act;
  const char *sentence; // what the banner starts with
};

void PrintTo(const Case &c, std::ostream *os) {
  *os << c.name;
}

class ItemOrganizationTest : public test::HubTest, public ::testing::WithParamInterface<Case> {
protected:
  // The base is set up first, as the hub is used right after it.
  void SetUp() override {
    HubTest::SetUp();
    inspector.wiring().setAppModel(&model);
    inspector.wiring().setServices(hub.get());
    organization.setInspector(&inspector);
    organization.setTagDrafts(&tagDrafts);
    organization.setNoteDrafts(&noteDrafts);
  }

  // Reads everything back through the hub, not from the inspector. For an item that is gone the
  // category stays empty, and the test expects the lists to be empty as well, which makes the
  // result equal to Filing().
  Filing filing(const QUuid &id) {
    Filing f;
    if (const auto found = hub->screenshots().find(id))
      f.category = found->categoryID;
    for (const Project &p : hub->organization().projects(id))
      f.projects.append(p.name);
    for (const Tag &t : hub->organization().tags(id))
      f.tags.append(t.name);
    for (const Note &n : hub->organization().notes(id))
      f.notes.append(n.content);
    return f;
  }

  // The organization holds pointers to the inspector and the drafts. Declared last, it is
  // destroyed first.
  AppModel model;
  InspectorDetails inspector;
  TextDrafts tagDrafts;
  TextDrafts noteDrafts;
  ItemOrganization organization;
};

TEST_P(ItemOrganizationTest, AFailedChangeIsToldKeepsTheTextAndStoresNothing) {
  const Case &c = GetParam();
  const QUuid a = addItem(QStringLiteral("Receipt"));
  const Category receipts = hub->organization().createCategory("Receipts", std::nullopt);
  const Project alpha = hub->organization().createProject("alpha");
  hub->organization().createProject("zeta");
  // The item gets a category, a project, a tag and a note, so the removing actions have something
  // to remove and a lost entry would show in the comparison.
  hub->organization().assign(receipts.id, a);
  hub->organization().add(a, alpha.id);
  hub->organization().tag(a, QStringLiteral("kept"));
  const Note note = hub->organization().addNote(a, QStringLiteral("kept"), QStringLiteral("user"));
  model.itemSelection()->setSelectedIDs({a}, a);
  ASSERT_TRUE(inspector.hasItem());
  const Filing before = filing(a);
  hub->banner().setTransientMessage(std::nullopt);

  bool emptied = false;
  if (c.fault == Fault::readOnlyStore) {
    // The store is read-only just for this block, so the action must run inside it; the state is
    // read back after it has ended.
    test::ReadOnlyStore readOnly(*store);
    emptied = c.act(organization, inspector.itemId(), alpha, note);
  } else {
    // Gone from the store while the inspector still shows what it read.
    hub->screenshots().permanentlyDelete(a);
    emptied = c.act(organization, inspector.itemId(), alpha, note);
  }

  // Says something about tags and notes only, since the actions without a text field return false
  // in any case.
  EXPECT_FALSE(emptied) << "the field keeps what was typed";
  const QString message = hub->banner().transientMessageText();
  EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.sentence))) << message.toStdString();
  // The banner names the action first and then the reason, and the two are checked apart.
  const char *reason = c.fault == Fault::readOnlyStore ? "can only be read" : "no longer exists";
  EXPECT_TRUE(message.contains(QString::fromUtf8(reason))) << message.toStdString();
  if (c.fault == Fault::readOnlyStore)
    EXPECT_EQ(filing(a), before);
  else
    EXPECT_EQ(filing(a), Filing());
}

bool submitTag(ItemOrganization &o, const QString &id, const Project &, const Note &) {
  return test::typeTag(o, id, QStringLiteral("urgent"));
}
bool submitNote(ItemOrganization &o, const QString &id, const Project &, const Note &) {
  return test::typeNote(o, id, QStringLiteral("call back about the refund"));
}
// An empty category id stands for no category, so this takes the item out of the one it was filed
// under.
bool clearCategory(ItemOrganization &o, const QString &id, const Project &, const Note &) {
  o.assignCategory(id, QString());
  return false;
}
// The test has put the item into alpha beforehand, so toggling it means leaving.
bool leaveProject(ItemOrganization &o, const QString &id, const Project &alpha, const Note &) {
  o.toggleProject(id, uuidString(alpha.id));
  return false;
}
bool removeTag(ItemOrganization &o, const QString &id, const Project &, const Note &) {
  o.removeTag(id, QStringLiteral("kept"));
  return false;
}
bool deleteNote(ItemOrganization &o, const QString &id, const Project &, const Note &note) {
  o.deleteNote(id, uuidString(note.id));
  return false;
}

// Each case pairs an action with a fault and the sentence for that action. The test names end in
// the case name, as in AFailedChangeIsToldKeepsTheTextAndStoresNothing/TagOnReadOnlyStore.
INSTANTIATE_TEST_SUITE_P(
    Actions, ItemOrganizationTest,
    ::testing::Values(
        Case{"TagOnReadOnlyStore", Fault::readOnlyStore, submitTag, "The tag could not be added"},
        Case{"TagOnRemovedItem", Fault::itemRemoved, submitTag, "The tag could not be added"},
        Case{"NoteOnReadOnlyStore", Fault::readOnlyStore, submitNote,
             "The note could not be added"},
        Case{"NoteOnRemovedItem", Fault::itemRemoved, submitNote, "The note could not be added"},
        Case{"CategoryOnReadOnlyStore", Fault::readOnlyStore, clearCategory,
             "The category could not be set"},
        Case{"CategoryOnRemovedItem", Fault::itemRemoved, clearCategory,
             "The category could not be set"},
        Case{"ProjectOnReadOnlyStore", Fault::readOnlyStore, leaveProject,
             "The project could not be changed"},
        Case{"ProjectOnRemovedItem", Fault::itemRemoved, leaveProject,
             "The project could not be changed"},
        Case{"RemoveTagOnReadOnlyStore", Fault::readOnlyStore, removeTag,
             "The tag could not be removed"},
        Case{"DeleteNoteOnReadOnlyStore", Fault::readOnlyStore, deleteNote,
             "The note could not be deleted"},
        Case{"DeleteNoteOnRemovedItem", Fault::itemRemoved, deleteNote,
             "The note could not be deleted"}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

using ItemOrganizationStoredTest = test::HubTest;

// Once the store takes the change, the field empties and nothing is said.
TEST_F(ItemOrganizationStoredTest, EmptiesTheFieldAndSaysNothing) {
  // Built here in the fixture's order, so that the organization again goes before the objects it
  // points to.
  AppModel model;
  InspectorDetails inspector;
  inspector.wiring().setAppModel(&model);
  inspector.wiring().setServices(hub.get());
  TextDrafts tagDrafts;
  TextDrafts noteDrafts;
  ItemOrganization organization;
  organization.setInspector(&inspector);
  organization.setTagDrafts(&tagDrafts);
  organization.setNoteDrafts(&noteDrafts);
  const QUuid a = addItem(QStringLiteral("Receipt"));
  model.itemSelection()->setSelectedIDs({a}, a);
  hub->banner().setTransientMessage(std::nullopt);
  EXPECT_TRUE(test::typeTag(organization, inspector.itemId(), QStringLiteral(" urgent ")));
  EXPECT_TRUE(test::typeNote(organization, inspector.itemId(), QStringLiteral("call back")));
  // The message itself must be absent, not merely empty.
  EXPECT_FALSE(hub->banner().transientMessage().has_value());
  EXPECT_EQ(hub->organization().tags(a).size(), 1);
  EXPECT_EQ(hub->organization().notes(a).size(), 1);
}

} // namespace
} // namespace quorvane

namespace quorvane {
namespace {

// While another program holds the store, a tag or note waits with its item: the text stays in
// the item's draft when another item is shown, and leaves it only once the store took it.
class ItemOrganizationBusyTest : public ItemOrganizationTest {
protected:
  void giveUpAfter(std::chrono::milliseconds limit) {
    UserWrites::Timing timing;
    timing.giveUpAfter = limit;
    hub->userWrites().setTiming(timing);
  }
  bool settled() {
    // True as soon as no write is waiting, whether it was stored or given up, so callers must
    // check which of the two happened. False after 15 seconds.
    return test::spinUntil([this] { return !hub->userWrites().waiting(); }, 15000);
  }
};

TEST_F(ItemOrganizationBusyTest, TypedTextWaitsWithItsItemUntilTheStoreTakesIt) {
  const QUuid a = addItem(QStringLiteral("Receipt"));
  const QUuid b = addItem(QStringLiteral("Invoice"));
  model.itemSelection()->setSelectedIDs({a}, a);
  // Kept as a copy, because the inspector's id follows the selection and will be that of the other
  // item later on.
  const QString typedFor = inspector.itemId();
  hub->banner().setTransientMessage(std::nullopt);
  QStringList settledIDs;
  QObject::connect(&tagDrafts, &TextDrafts::settled,
                   [&](const QString &id) { settledIDs.append(id); });
  {
    test::BusyStore busy(*store);
    // False means the text is not stored yet, so the field must not be emptied.
    EXPECT_FALSE(test::typeTag(organization, typedFor, QStringLiteral("urgent")));
    EXPECT_FALSE(test::typeNote(organization, typedFor, QStringLiteral("call back")));
    // Return pressed again while it waits stores it once.
    EXPECT_FALSE(test::typeNote(organization, typedFor, QStringLiteral("call back")));
    model.itemSelection()->setSelectedIDs({b}, b);
    // Lets events run with the other item selected and the store still held; the waiting text must
    // survive that in the first item's draft.
    test::spinFor(50);
    EXPECT_EQ(tagDrafts.draft(typedFor), QStringLiteral("urgent"));
  }
  ASSERT_TRUE(settled());
  EXPECT_FALSE(hub->banner().transientMessage().has_value());
  // Both texts land on the item they were typed for, although the other one was selected when the
  // store became free, and the note is there once in spite of two presses.
  EXPECT_EQ(filing(a).tags, QStringList({"urgent"}));
  EXPECT_EQ(filing(a).notes, QStringList({"call back"}));
  EXPECT_EQ(filing(b), Filing());
  EXPECT_EQ(tagDrafts.draft(typedFor), QString());
  EXPECT_EQ(noteDrafts.draft(typedFor), QString());
  // Only the tag drafts are listened to, so one stored tag gives exactly one entry.
  EXPECT_EQ(settledIDs, QStringList({typedFor}));
}

TEST_F(ItemOrganizationBusyTest, ATagRefusedAsBusyIsToldAndStaysWhenAnotherItemIsShown) {
  giveUpAfter(std::chrono::milliseconds(200));
  const QUuid a = addItem(QStringLiteral("Receipt"));
  const QUuid b = addItem(QStringLiteral("Invoice"));
  model.itemSelection()->setSelectedIDs({a}, a);
  const QString typedFor = inspector.itemId();
  hub->banner().setTransientMessage(std::nullopt);
  {
    test::BusyStore busy(*store);
    EXPECT_FALSE(test::typeTag(organization, typedFor, QStringLiteral("urgent")));
    model.itemSelection()->setSelectedIDs({b}, b);
    // Awaited while the store is still held, so the write runs into its limit of 200 milliseconds;
    // after the block it could be stored instead.
    ASSERT_TRUE(settled());
  }
  const QString message = hub->banner().transientMessageText();
  EXPECT_TRUE(message.startsWith(QStringLiteral("The tag could not be added")))
      << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("another program is using the library")))
      << message.toStdString();
  EXPECT_EQ(filing(a), Filing());
  // Back on the item, the field shows the text again, and Return stores it now.
  model.itemSelection()->setSelectedIDs({a}, a);
  EXPECT_EQ(tagDrafts.draft(typedFor), QStringLiteral("urgent"));
  // The store is free now, so the same text is taken at once and the call returns true.
  EXPECT_TRUE(test::typeTag(organization, typedFor, tagDrafts.draft(typedFor)));
  EXPECT_EQ(filing(a).tags, QStringList({"urgent"}));
}

} // namespace
} // namespace quorvane
