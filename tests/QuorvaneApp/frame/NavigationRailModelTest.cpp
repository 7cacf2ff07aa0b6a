/*
 * Checks the model behind the navigation rail: its fixed list of entries, which of them is
 * highlighted for a given selection, what taps and drags do to that selection, and how the badges
 * track the store. The highlight and tap tests wire a rail to a bare AppModel, change one and read
 * the other, so they need no store. The badge test brings in a store, whose counts reach the rail
 * through the event loop, so it waits before it compares. The last test covers the user's initial,
 * first as plain functions and then through the rail's replaceable name source.
 */
#include "HubFixture.h"

#include "QuorvaneApp/frame/NavigationRailModel.h"
#include "QuorvaneApp/frame/UserInitial.h"
#include "QuorvaneApp/state/AppModel.h"

#include "PersistenceKit/StackRepository.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace quorvane {
namespace {

using K = SidebarItem::Kind;

// Returns a list instead of a single label, so that two highlighted entries at once, or none, also
// fail the comparison.
QStringList activeLabels(const NavigationRailModel &rail) {
  QStringList labels;
  for (const QVariant &entry : rail.entries())
    if (entry.toMap().value("active").toBool())
      labels.append(entry.toMap().value("label").toString());
  return labels;
}

// A missing or zero badge converts to 0 and is left out. An expected map therefore also states
// that the entries it doesn't name show no badge.
QMap<QString, int> badges(const NavigationRailModel &rail) {
  QMap<QString, int> result;
  for (const QVariant &entry : rail.entries())
    if (int badge = entry.toMap().value("badge").toInt())
      result.insert(entry.toMap().value("label").toString(), badge);
  return result;
}

// The order matters beyond looks: activate() takes a position in this list, counted from 0, so 4
// is Projects and 7 is Stacks in the tap test below.
TEST(NavigationRailModelTest, TenItemsInOrderWithTheirLabelsAndSymbols) {
  QStringList labels;
  QStringList symbols;
  for (const auto &entry : NavigationRailModel::railEntries()) {
    labels.append(entry.label);
    symbols.append(entry.destination.symbol());
  }
  EXPECT_EQ(labels, QStringList({"Inbox", "Timeline", "Favorites", "Unsorted", "Projects",
                                 "Categories", "Sources", "Stacks", "Storage", "Deleted"}));
  EXPECT_EQ(symbols, QStringList({"tray", "calendar.day.timeline.left", "heart",
                                  "square.stack.3d.up.slash", "folder", "square.grid.2x2",
                                  "app.badge", "square.stack", "internaldrive", "trash"}));
}

TEST(NavigationRailModelTest, ActiveRule) {
  AppModel model;
  NavigationRailModel rail;
  rail.wiring().setAppModel(&model);
  struct Case {
    std::optional<SidebarItem> selection;
    QStringList active;
  };
  // One rail goes through the rows in turn, so a highlight left over from the row before would
  // show up as a second label. No selection counts as the Inbox, and a single project, which has
  // no entry of its own, lights Projects.
  const QList<Case> cases = {
      {std::nullopt, {"Inbox"}},
      {SidebarItem(K::inbox), {"Inbox"}},
      {SidebarItem(K::unorganized), {"Unsorted"}},
      {SidebarItem(K::allProjects), {"Projects"}},
      {SidebarItem::project("Garden"), {"Projects"}},
      {SidebarItem(K::stacks), {"Stacks"}},
      {SidebarItem(K::recentlyDeleted), {"Deleted"}},
      {SidebarItem(K::storage), {"Storage"}},
  };
  for (const Case &c : cases) {
    model.setSelection(c.selection);
    EXPECT_EQ(activeLabels(rail), c.active)
        << (c.selection ? c.selection->title().toStdString() : "nothing");
  }
}

TEST(NavigationRailModelTest, TapsSetTheDestinationAndProjectsAlwaysOpensTheOverview) {
  AppModel model;
  model.setSearchText("report");
  model.setViewMode(ContentViewMode::list);
  NavigationRailModel rail;
  rail.wiring().setAppModel(&model);
  // Position 7 is Stacks. The search text and view mode set above stay untouched until the checks
  // after the second tap, so those cover both taps.
  SidebarItem expected = SidebarItem(K::stacks);
  rail.activate(7);
  EXPECT_EQ(model.selection(), expected);
  // Moves away first, so that the tap on Projects has a selection to replace.
  model.setSelection(SidebarItem(K::timeline));
  expected = SidebarItem(K::allProjects);
  rail.activate(4);
  EXPECT_EQ(model.selection(), expected);
  EXPECT_EQ(model.searchText(), "report");
  EXPECT_EQ(model.viewMode(), ContentViewMode::list);

  // A drag of items entering the Projects item opens the overview; leaving changes nothing.
  model.setSelection(SidebarItem(K::timeline));
  expected = SidebarItem(K::allProjects);
  rail.setProjectsDropHover(true);
  EXPECT_EQ(model.selection(), expected);
  // Back to the Timeline before the drag leaves: if leaving also opened the overview, the
  // selection would no longer be the Timeline.
  model.setSelection(SidebarItem(K::timeline));
  rail.setProjectsDropHover(false);
  EXPECT_EQ(model.selection(), SidebarItem(K::timeline));
}

class NavigationRailBadgesTest : public test::HubTest {};

TEST_F(NavigationRailBadgesTest, BadgesFollowTheStoreLive) {
  AppModel model;
  NavigationRailModel rail;
  rail.wiring().setAppModel(&model);
  EXPECT_TRUE(badges(rail).isEmpty()); // no services: no counts
  rail.wiring().setServices(hub.get());
  EXPECT_TRUE(badges(rail).isEmpty());

  const QUuid a = addItem(QStringLiteral("A"));
  const QUuid b = addItem(QStringLiteral("B"));
  const QUuid c = addItem(QStringLiteral("C"));
  // The counts follow a write through the event loop, so the count is waited for first and the
  // whole badge map is compared after it.
  ASSERT_TRUE(test::spinUntil([&] { return rail.inboxCount() == 3; }));
  EXPECT_EQ(badges(rail), (QMap<QString, int>{{"Inbox", 3}}));

  // Archiving A and deleting B each take one item out of the Inbox: 3 - 1 - 1 leaves C.
  hub->itemActions().archive({a});
  hub->itemActions().moveToRecentlyDeleted({b});
  ASSERT_TRUE(test::spinUntil([&] { return rail.inboxCount() == 1; }));

  // Putting C into a stack doesn't take it out of the Inbox, so the Inbox badge stays at 1 while
  // the Stacks badge appears.
  hub->stacks().createStack(QStringLiteral("Session"), {a, c}, QStringLiteral("suggested"));
  ASSERT_TRUE(test::spinUntil([&] { return rail.suggestedStackCount() == 1; }));
  EXPECT_EQ(badges(rail), (QMap<QString, int>{{"Inbox", 1}, {"Stacks", 1}}));

  // A write by another connection shows at the next change notice, even one that wrote nothing.
  sqlite3 *other = nullptr;
  // Opens the same database file directly through SQLite, so that the write below bypasses the hub
  // entirely.
  ASSERT_EQ(sqlite3_open(temp.path("store/Library.store").toUtf8().constData(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "UPDATE ScreenshotItem SET inboxStateRaw = 'archived'", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  // The empty transaction supplies that notice. The count must then be read from the file again:
  // adjusting the old value by what this transaction changed would leave it at 1.
  hub->stack().transaction([] {});
  ASSERT_TRUE(test::spinUntil([&] { return rail.inboxCount() == 0; }));
}

TEST(UserInitialTest, FirstGraphemeUpperCased) {
  struct Case {
    QString name;
    QString initial;
  };
  // Taking the first QChar would fail two of these rows: it would lose the combining accent and
  // cut the emoji's surrogate pair in half. The initial can also be longer than the letter it
  // comes from, as "ß" gives "SS".
  const QList<Case> cases = {
      {QString::fromUtf8("émile Zola"), QString::fromUtf8("É")},
      {QString::fromUtf8("e\u0301mile"), QString::fromUtf8("E\u0301")}, // combining accent kept
      {QString::fromUtf8("ßen"), QStringLiteral("SS")},                 // full case mapping
      {QString::fromUtf8("😀 Smile"), QString::fromUtf8("😀")},           // beyond the BMP
      {QStringLiteral("ada Lovelace"), QStringLiteral("A")},
      {QString(), QString()},
  };
  for (const Case &c : cases)
    EXPECT_EQ(UserInitial::initial(c.name), c.initial) << c.name.toStdString();

  // The name is what stands before the first comma of the field. When nothing stands there, the
  // result is empty and the text after the comma isn't used instead.
  EXPECT_EQ(UserInitial::fullNameFromGecos(QString::fromUtf8("Émile Zola,,,")),
            QString::fromUtf8("Émile Zola"));
  EXPECT_EQ(UserInitial::fullNameFromGecos(QStringLiteral(",Room 5")), QString());

  NavigationRailModel rail;
  // The name source is a function that can be swapped. The second swap must show at once, so an
  // initial worked out earlier may not be kept.
  rail.fullName = [] { return QString::fromUtf8("émile Zola"); };
  EXPECT_EQ(rail.userInitial(), QString::fromUtf8("É"));
  rail.fullName = [] { return QString(); };
  EXPECT_EQ(rail.userInitial(), QString());
}

} // namespace
} // namespace quorvane
