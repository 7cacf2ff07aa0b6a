/*
 * Checks creating, filling, archiving, deleting and opening projects through ProjectsModel. The
 * fixture wires one model to the test's store, services and AppModel. A test changes the library
 * through the model or the hub, calls settle() so that the change reaches the rows, and then
 * compares rows, selection and error text. A successful create is seen in two places, as a row and
 * as app.selection().
 */
#include "QuorvaneApp/organize/ProjectsModel.h"
#include "QuorvaneApp/organize/FilteredItemsModel.h"
#include "QuorvaneApp/state/AppModel.h"

#include "BusyStore.h"
#include "HubFixture.h"

#include <QSignalSpy>

using namespace quorvane;

namespace {
class ProjectsModelTest : public test::HubTest {
protected:
  void SetUp() override {
    HubTest::SetUp();
    projects.wiring().setStore(store.get());
    projects.wiring().setServices(hub.get());
    projects.wiring().setAppModel(&app);
  }
  // Handling one event can post another, so the loop runs five times. It does not wait for work
  // that takes time; the busy-store test uses spinUntil() for that.
  void settle() {
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }
  QStringList names() {
    QStringList out;
    for (const auto &row : projects.rows())
      out.append(row.name);
    return out;
  }
  // An unknown name records a failure and returns an empty row. That row is static because the
  // function returns a reference and the caller goes on reading it.
  const ProjectsModel::Row &row(const QString &name) {
    for (const auto &row : projects.rows())
      if (row.name == name)
        return row;
    ADD_FAILURE() << "no project " << name.toStdString();
    static ProjectsModel::Row none;
    return none;
  }
  // Members are destroyed in reverse order, so projects goes before the app it is wired to.
  AppModel app;
  ProjectsModel projects;
};
} // namespace

TEST(ProjectTexts, SubtitleAndTrimming) {
  EXPECT_EQ(ProjectsModel::subtitle(1, false), "1 screenshot");
  EXPECT_EQ(ProjectsModel::subtitle(0, true), "0 screenshots \u00B7 archived");
  // Trimming reaches beyond ASCII: the em space U+2003 and the ideographic space U+3000 go from
  // the ends, while the no-break space inside the name stays.
  EXPECT_EQ(ProjectsModel::trimmedName(" \t Kitchen\u00A0remodel \t"), "Kitchen\u00A0remodel");
  EXPECT_EQ(ProjectsModel::trimmedName("\u2003Launch\u3000"), "Launch");
  EXPECT_EQ(ProjectsModel::trimmedName(" \t "), "");
  EXPECT_EQ(ProjectsModel::trimmedName("\nA\n"), "\nA\n"); // line breaks are not trimmed
}

TEST_F(ProjectsModelTest, CreateTable) {
  hub->organization().createProject("Client");
  settle();
  app.setSelection(SidebarItem(SidebarItem::Kind::allProjects));
  struct Case {
    QString typed;
    bool opened;
    QString selected; // the project name then selected, empty: the selection stays
    QStringList projects;
  };
  // The rows build on each other: the last column is the whole list after that row, starting from
  // the Client made above. The first row adds nothing because Client exists; the blank one returns
  // false without setting an error text.
  const QList<Case> cases = {
      {"Client", true, "Client", {"Client"}},                         // exact name opens it
      {"client", true, "client", {"Client", "client"}},               // another letter case is new
      {"  Launch\t", true, "Launch", {"Client", "client", "Launch"}}, // trimmed
      {" \t ", false, "", {"Client", "client", "Launch"}},            // blank refused
  };
  for (const Case &c : cases) {
    // Put back for each row, or a refused name could not be told from a selection left by the row
    // before.
    app.setSelection(SidebarItem(SidebarItem::Kind::allProjects));
    EXPECT_EQ(projects.create(c.typed), c.opened) << c.typed.toStdString();
    settle();
    const auto selection = app.selection();
    if (c.selected.isEmpty())
      EXPECT_EQ(selection->kind(), SidebarItem::Kind::allProjects);
    else
      EXPECT_EQ(*selection, SidebarItem::project(c.selected));
    EXPECT_EQ(names(), c.projects);
    EXPECT_TRUE(projects.errorText().isEmpty());
  }
}

TEST_F(ProjectsModelTest, AFailedCreateShowsTheErrorAndSelectsNothing) {
  store->database().exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON Project"
                                        " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  app.setSelection(SidebarItem(SidebarItem::Kind::allProjects));
  EXPECT_FALSE(projects.create("Launch"));
  EXPECT_EQ(app.selection()->kind(), SidebarItem::Kind::allProjects);
  EXPECT_EQ(projects.errorText(), "Couldn't create the project \u201CLaunch\u201D.");
  // The banner gives the store's reason, and no statement.
  EXPECT_EQ(hub->banner().transientMessageText(),
            "Couldn't create the project \u201CLaunch\u201D: The library store refused a change: "
            "the change would break one of the library's rules.");
  store->database().exec(QStringLiteral("DROP TRIGGER temp.refuse"));
  // A create that succeeds also clears the error text of the failed one.
  EXPECT_TRUE(projects.create("Launch"));
  EXPECT_TRUE(projects.errorText().isEmpty());

  // Without services nothing is created and nothing is selected.
  ProjectsModel detached;
  detached.wiring().setServices(nullptr);
  detached.wiring().setAppModel(&app);
  app.setSelection(SidebarItem(SidebarItem::Kind::allProjects));
  // Missing services count as an error, so a text is set. drop() answers false as well, even
  // though Launch exists by now.
  EXPECT_FALSE(detached.create("Other"));
  EXPECT_EQ(app.selection()->kind(), SidebarItem::Kind::allProjects);
  EXPECT_FALSE(detached.errorText().isEmpty());
  EXPECT_FALSE(detached.drop({uuidString(newUuid())}, "Launch"));
}

// While another program holds the store the window goes on turning; the project is made and
// opened once the store is let go, and told by created().
TEST_F(ProjectsModelTest, ACreateWaitsForABusyStoreWithoutHoldingTheWindow) {
  app.setSelection(SidebarItem(SidebarItem::Kind::allProjects));
  QSignalSpy created(&projects, &ProjectsModel::created);
  test::BusyStore busy(*store);
  test::LoopTicks loop;
  // Here false means not opened yet. creating() tells this apart from a failure, so both have to
  // be read together.
  EXPECT_FALSE(projects.create("Launch")) << "not opened before the store takes it";
  EXPECT_TRUE(projects.creating()) << "still asked: a create that waited the store out failed";
  test::spinFor(400);
  EXPECT_GE(loop.ticks, 3);
  EXPECT_EQ(created.count(), 0);
  EXPECT_EQ(app.selection()->kind(), SidebarItem::Kind::allProjects);

  busy.release();
  ASSERT_TRUE(test::spinUntil([&] { return created.count() == 1; }, 10000));
  EXPECT_EQ(created.first().first().toString(), "Launch");
  EXPECT_FALSE(projects.creating());
  EXPECT_EQ(*app.selection(), SidebarItem::project("Launch"));
  settle();
  EXPECT_EQ(names(), QStringList({"Launch"}));
  EXPECT_TRUE(projects.errorText().isEmpty());
}

TEST_F(ProjectsModelTest, DropFilesSeveralItemsAndCountsIncludeDeletedMembers) {
  const QUuid a = addItem(QStringLiteral("a"));
  const QUuid b = addItem(QStringLiteral("b"));
  const QUuid gone = addItem(QStringLiteral("gone"));
  hub->organization().createProject("Launch");
  settle();
  // Several payloads, one unknown id and one that is no id at all: accepted, only items filed.
  EXPECT_TRUE(
      projects.drop({uuidString(a), uuidString(b), uuidString(newUuid()), "junk"}, "Launch"));
  // An empty drop is refused, unlike the one above, in which some of the payloads were usable.
  EXPECT_FALSE(projects.drop({}, "Launch"));
  EXPECT_TRUE(projects.drop({uuidString(gone)}, "Launch"));
  settle();
  // The item is marked as deleted after it was filed and stays a member: the card counts a, b and
  // gone, while the grid below lists the two live ones.
  hub->screenshots().update(
      gone, [](ScreenshotItem &item) { item.deletedDate = QDateTime::currentDateTimeUtc(); });
  settle();
  EXPECT_EQ(row("Launch").count, 3); // the card counts the item in Recently Deleted

  FilteredItemsModel grid;
  grid.wiring().setStore(store.get());
  grid.setFilter(FilteredItemsModel::ByProject);
  grid.setValue("Launch");
  grid.setActive(true);
  EXPECT_EQ(grid.count(), 2);
  grid.setValue("launch"); // exact name only
  EXPECT_EQ(grid.count(), 0);
}

TEST_F(ProjectsModelTest, ArchiveAndDeleteKeepTheItems) {
  const QUuid a = addItem(QStringLiteral("a"));
  const Project one = hub->organization().createProject("One");
  const Project two = hub->organization().createProject("Two");
  const Project three = hub->organization().createProject("Three");
  // The item sits in two projects, so removing One can show that neither the item nor its place in
  // Two goes with it.
  hub->organization().add(a, one.id);
  hub->organization().add(a, two.id);
  settle();
  projects.setArchived(uuidString(one.id), true);
  settle();
  EXPECT_EQ(names(), (QStringList{"One", "Two", "Three"})); // archived stays in its place
  EXPECT_TRUE(row("One").archived);
  EXPECT_EQ(projects.data(projects.index(0), ProjectsModel::SubtitleRole).toString(),
            "1 screenshot \u00B7 archived");
  projects.setArchived(uuidString(one.id), false);
  settle();
  EXPECT_FALSE(row("One").archived);

  projects.remove(uuidString(one.id));
  // A string that is no id is ignored: the check below finds just One gone.
  projects.remove(QStringLiteral("not an id"));
  settle();
  EXPECT_EQ(names(), (QStringList{"Two", "Three"}));
  EXPECT_EQ(hub->items({a}).size(), 1);
  EXPECT_EQ(row("Two").count, 1); // its other project keeps it
  EXPECT_EQ(three.name, "Three");

  projects.open("Two");
  EXPECT_EQ(*app.selection(), SidebarItem::project("Two"));
}
