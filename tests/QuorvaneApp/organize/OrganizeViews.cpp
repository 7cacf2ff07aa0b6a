// The view tests run on a QGuiApplication: keep QTest from treating it as a widgets one.
#undef QT_WIDGETS_LIB

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/shared/AppModule.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "../ViewFixture.h"
#include "EventLoop.h"
#include "PersistenceKit/OrganizationRepository.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "Platform/DesktopShare.h"
#include "QuorvaneCore/Uuid.h"
#include "QuorvaneUI/Theme.h"
#include "TempHome.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <functional>

using namespace quorvane;
using quorvane::ui::Theme;

namespace {

// A screenshot-like picture: a title bar in the accent colour and grey lines of text.

class OrganizeViewsTest : public test::ViewTest {
protected:
  // Lays out data whose numbers the tests below repeat, so changing a list or an index changes
  // their expectations. Items 0, 3 and 6 go to Receipts and item 5 to conversations, which makes 4
  // categorised out of 8. The application wraps around after five names: Firefox gets items 0, 2
  // and 5, Terminal 1 and 6, the empty name 3, Files 4, and item 7 has none.
  void seed() {
    OrganizationRepository org(*store);
    const Category receipts = org.createCategory("Receipts", std::nullopt);
    const Category chats = org.createCategory("conversations", std::nullopt);
    const QStringList apps{"Firefox", "Terminal", "Firefox", "", "Files"};
    const QStringList titles{"Invoice from Northwind", "Build failure on main", "Flight booking",
                             "Meeting notes",          "Pricing table draft",   "Chat with support",
                             "Release checklist",      "Receipt scan"};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < titles.size(); ++i) {
      // One capture without a recorded application.
      const QUuid id = addScreenshot(i, titles[i], now.addSecs(-3600 * i),
                                     i != 7 ? std::optional(apps[i % apps.size()]) : std::nullopt);
      if (i % 3 == 0)
        org.assign(receipts.id, id);
      if (i == 5)
        org.assign(chats.id, id);
      // ids[i] belongs to titles[i]; the project and stack calls below pick items by that index.
      ids.append(id);
    }
    const Project launch = org.createProject("Spring launch");
    const Project remodel = org.createProject("Kitchen remodel");
    org.createProject("Tax 2025");
    org.add(ids[0], launch.id);
    org.add(ids[1], launch.id);
    org.add(ids[2], remodel.id);
    org.setProjectArchived(remodel.id, true);
    // The suggested stack is made first and the manual one last, because ProjectsAndStacks opens
    // the newest stack and expects Booking flow there.
    hub->stacks().createStack("Support conversation", {ids[5], ids[6]},
                              StackRepository::suggestedSource);
    hub->stacks().createStack("Booking flow", {ids[2], ids[3], ids[4]},
                              StackRepository::manualSource);
  }

  QQuickItem *open(int width = 1000, int height = 680) { return openContentColumn(width, height); }

  // Goes there; the tests wait for what the destination shows.
  void go(SidebarItem destination) {
    app.setSelection(destination);
    EXPECT_TRUE(drawn());
  }

  // A light and a dark picture of the window as it is now.
  void shoot(const QString &name) {
    QDir().mkpath(QUORVANE_SCREENS_DIR);
    for (const auto &[mode, suffix] :
         {std::pair{Theme::Light, "light"}, std::pair{Theme::Dark, "dark"}}) {
      // The grab has to wait for a drawn frame, or the picture could still show the previous mode.
      // With the name projects-empty the files are projects-empty-light.png and
      // projects-empty-dark.png.
      Theme::instance()->setMode(mode);
      ASSERT_TRUE(drawn());
      const QImage image = window->grabWindow();
      ASSERT_FALSE(image.isNull());
      ASSERT_TRUE(image.save(QStringLiteral(QUORVANE_SCREENS_DIR "/%1-%2.png").arg(name, suffix)));
    }
    // Theme::instance() is shared, so the mode set in the loop would otherwise carry over into
    // what the test does next.
    Theme::instance()->setMode(Theme::Light);
    ASSERT_TRUE(drawn());
  }

  void click(QQuickItem *item) {
    ASSERT_TRUE(item);
    // The window takes the click in its own coordinates, so the item's centre is mapped to the
    // scene first. The click goes to whatever lies at that point, so the item must be in view and
    // uncovered.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    EXPECT_TRUE(drawn());
  }

  // How many statements whose SQL holds `part` the store runs during `action`.
  int statementsDuring(const char *part, const std::function<void()> &action) {
    struct Count {
      const char *part;
      int count = 0;
    } counted{part};
    // SQLite calls the callback as a statement starts to run and passes the statement itself as
    // the third argument. sqlite3_sql() returns its text with the placeholders unfilled, so part
    // has to contain ? and not the bound value, spelled and spaced as in the query. A part that
    // occurs in no statement also gives 0.
    sqlite3_trace_v2(
        store->database().handle(), SQLITE_TRACE_STMT,
        [](unsigned, void *out, void *statement, void *) {
          auto *counted = static_cast<Count *>(out);
          if (std::strstr(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)), counted->part))
            ++counted->count;
          return 0;
        },
        &counted);
    action();
    // Ends the tracing while counted still exists; the callback was given a pointer to this local.
    sqlite3_trace_v2(store->database().handle(), 0, nullptr, nullptr);
    return counted.count;
  }

  // Reads one property of the items with this object name, in the order named() gives them. A
  // property an item lacks reads as an empty string.
  QStringList texts(const QString &objectName, const char *property = "text") {
    QStringList out;
    for (QQuickItem *item : named(objectName))
      out.append(item->property(property).toString());
    return out;
  }
};

} // namespace

// Nothing is seeded, so the screens show their empty states. The second half drives the New
// Project sheet by keyboard against a store that first refuses the insert and then takes it.
TEST_F(OrganizeViewsTest, EmptyScreens) {
  ASSERT_TRUE(open());
  go(SidebarItem(SidebarItem::Kind::allProjects));
  EXPECT_TRUE(test::spinUntil([&] { return named("emptyProjects").size() == 1; }));
  shoot("projects-empty");
  go(SidebarItem(SidebarItem::Kind::stacks));
  EXPECT_TRUE(test::spinUntil([&] { return named("emptyStacks").size() == 1; }));
  shoot("stacks-empty");
  go(SidebarItem(SidebarItem::Kind::categories));
  EXPECT_TRUE(test::spinUntil([&] {
    return texts("emptyState", "headline") == QStringList{"What each screenshot is."};
  })) << texts("emptyState", "headline").join(", ").toStdString();
  shoot("categories-empty");
  // No project has this name, and the empty state then uses the name as its headline.
  go(SidebarItem::project("Nowhere"));
  EXPECT_TRUE(test::spinUntil([&] {
    return texts("emptyState", "headline") == QStringList{"Nowhere"};
  })) << texts("emptyState", "headline").join(", ").toStdString();

  // New Project: a blank name cannot be created; a typed one the store refuses stays in the
  // open sheet; once the store takes it, it is made and opened.
  go(SidebarItem(SidebarItem::Kind::allProjects));
  ASSERT_TRUE(test::spinUntil([&] { return !named("newProjectPill").isEmpty(); }));
  click(named("newProjectPill").value(0));
  ASSERT_TRUE(test::spinUntil([&] { return !named("projectName").isEmpty(); }));
  // The sheet may be destroyed or just hidden once the project opens. QPointer turns null when the
  // item is deleted, so the wait at the end can test for both.
  QPointer<QQuickItem> field = named("projectName").value(0);
  EXPECT_FALSE(named("create").value(0)->property("available").toBool());
  shoot("new-project");
  field->forceActiveFocus();
  // The typed spaces stay in the field, while the message and the stored project carry the trimmed
  // Garden.
  for (const char c : QByteArray("  Garden "))
    QTest::keyClick(window.get(), c);
  EXPECT_TRUE(
      test::spinUntil([&] { return named("create").value(0)->property("available").toBool(); }));
  // The trigger aborts an insert into Project. Being TEMP, it belongs to this connection and is
  // not written to the library file.
  store->database().exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON Project"
                                        " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  QTest::keyClick(window.get(), Qt::Key_Return);
  EXPECT_TRUE(drawn());
  EXPECT_TRUE(field->isVisible()) << "the sheet stays open";
  EXPECT_EQ(field->property("text").toString(), "  Garden ");
  EXPECT_TRUE(hub->banner().transientMessageText().startsWith(
      "Couldn't create the project \u201CGarden\u201D"))
      << hub->banner().transientMessageText().toStdString();
  EXPECT_FALSE(hub->organization().findProject("Garden").has_value());
  store->database().exec(QStringLiteral("DROP TRIGGER temp.refuse"));
  // The same key again, with no retyping: the sheet has kept both the text and the focus.
  QTest::keyClick(window.get(), Qt::Key_Return);
  // The project opens in place of the list, the sheet with it.
  EXPECT_TRUE(test::spinUntil([&] { return !field || !field->isVisible(); }));
  EXPECT_TRUE(test::spinUntil(
      [&] { return app.selection() && *app.selection() == SidebarItem::project("Garden"); }));
  EXPECT_TRUE(hub->organization().findProject("Garden").has_value());
}

TEST_F(OrganizeViewsTest, CategoriesAndSources) {
  seed();
  ASSERT_TRUE(open());
  go(SidebarItem(SidebarItem::Kind::categories));
  ASSERT_TRUE(test::spinUntil([&] {
    return !named("allChip").isEmpty() && named("allChip").first()->property("count") == 4 &&
           named("card").size() == 8;
  }));
  // "All" counts the categorised items; chips in code-point order.
  EXPECT_EQ(named("allChip").first()->property("count").toInt(), 4);
  EXPECT_EQ(texts("chip", "name"), (QStringList{"Receipts", "conversations"}));
  EXPECT_EQ(named("card").size(), 8);
  shoot("categories");
  // The first chip is Receipts, with items 0, 3 and 6, hence three cards.
  click(named("chip").first());
  EXPECT_TRUE(test::spinUntil([&] { return named("card").size() == 3; }));
  EXPECT_TRUE(named("chip").first()->property("on").toBool());
  // The chip that is on turns off: every item, read at once, not first those of no category.
  EXPECT_EQ(statementsDuring("FROM Category WHERE name = ?",
                             [&] {
                               // The wait for eight cards stands inside the counted action;
                               // outside it, a query that ran late would be missed. No lookup by
                               // category name may run when the chip goes off.
                               click(named("chip").first());
                               EXPECT_TRUE(
                                   test::spinUntil([&] { return named("card").size() == 8; }));
                             }),
            0);
  go(SidebarItem(SidebarItem::Kind::sources));
  ASSERT_TRUE(test::spinUntil([&] {
    return !named("allChip").isEmpty() && named("allChip").first()->property("count") == 8 &&
           named("chip").size() == 5;
  }));
  // Firefox has 3 and Terminal 2; the three groups with one item follow by name, the empty one
  // first. Unknown stands for item 7, which has no recorded application.
  EXPECT_EQ(texts("chip", "name"), (QStringList{"Firefox", "Terminal", "", "Files", "Unknown"}));
  shoot("sources");
  // From one chip straight to another: only the chosen source's cards, none left of the last.
  const auto sourcesShown = [&] {
    QStringList out;
    for (QQuickItem *card : named("card"))
      out << card->parentItem()->property("item").toMap().value("sourceAppName").toString();
    return out;
  };
  click(named("chip").first());
  // QStringList(3, "Firefox") is a list of three equal names, so one card left over from another
  // source, or one too few, fails the comparison.
  EXPECT_TRUE(test::spinUntil([&] { return sourcesShown() == QStringList(3, "Firefox"); }))
      << sourcesShown().join(", ").toStdString();
  click(named("chip").at(1));
  EXPECT_TRUE(test::spinUntil([&] { return sourcesShown() == QStringList(2, "Terminal"); }))
      << sourcesShown().join(", ").toStdString();
  EXPECT_EQ(statementsDuring("COALESCE(sourceAppName, 'Unknown') = ?",
                             [&] {
                               click(named("allChip").first());
                               EXPECT_TRUE(
                                   test::spinUntil([&] { return named("card").size() == 8; }));
                             }),
            0);
}

TEST_F(OrganizeViewsTest, ProjectsAndStacks) {
  seed();
  ASSERT_TRUE(open());
  go(SidebarItem(SidebarItem::Kind::allProjects));
  EXPECT_TRUE(test::spinUntil([&] {
    return texts("projectName") == QStringList{"Spring launch", "Kitchen remodel", "Tax 2025"};
  })) << texts("projectName").join(", ").toStdString();
  shoot("projects");
  go(SidebarItem::project("Spring launch"));
  EXPECT_TRUE(test::spinUntil([&] { return named("card").size() == 2; }));
  shoot("project");

  go(SidebarItem(SidebarItem::Kind::stacks));
  EXPECT_TRUE(test::spinUntil([&] {
    return named("accept").size() == 1 && !named("stackList").isEmpty();
  })); // the suggestion only
  shoot("stacks");
  QQuickItem *list = named("stackList").value(0);
  QObject *stacks = list->property("model").value<QObject *>();
  ASSERT_TRUE(stacks);
  // Open the manual stack, the newest.
  stacks->setProperty("openedId", uuidString(hub->stacks().fetchAll(false).value(0).id));
  ASSERT_TRUE(test::spinUntil([&] {
    return named("titleField").size() == 1 && named("card").size() == 3 &&
           named("titleField").first()->property("text").toString() == "Booking flow";
  }));
  ASSERT_TRUE(drawn());
  // The detail opens at its top: back, delete and the title are in view, and stay there when
  // the combined text arrives and the header grows.
  const auto headerInView = [&](const char *when) {
    // More than one item may be named grid. The one with a contentY property is the one that
    // scrolls, and its top edge in the scene is the limit for the header items.
    QQuickItem *grid = nullptr;
    for (QQuickItem *candidate : named("grid"))
      if (candidate->property("contentY").isValid())
        grid = candidate;
    ASSERT_TRUE(grid) << when;
    const qreal top = grid->mapToScene(QPointF(0, 0)).y();
    for (const char *name : {"backButton", "deleteButton", "titleField"}) {
      QQuickItem *item = named(name).value(0);
      ASSERT_TRUE(item) << name << " " << when;
      // Half a pixel of rounding is allowed: with the top at 52, a header item at 51.5 passes and
      // one at 51 fails.
      EXPECT_GE(item->mapToScene(QPointF(0, 0)).y(), top - 0.5) << name << " " << when;
    }
  };
  headerInView("on opening");
  EXPECT_EQ(texts("memberCount"), QStringList{"3 screenshots"});
  EXPECT_EQ(named("card").size(), 3);
  // The write goes to the hub and not through the view, so the open detail has to pick it up by
  // itself.
  hub->stacks().setCombinedMarkdown(hub->stacks().fetchAll(false).value(0).id,
                                    "# Booking flow\n\nStep one: choose the dates.\n");
  EXPECT_TRUE(test::spinUntil([&] { return named("preview").size() == 1; }));
  ASSERT_TRUE(drawn());
  headerInView("after the combined text arrived");
  shoot("stack-detail");
}
