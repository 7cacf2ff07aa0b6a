/*
 * Drives a tray controller through a fake icon whose place and click point the test sets, so that
 * opening, closing and placing the popover can be checked without a real tray. The fixture's two
 * factories count the icons and popovers the controller asks for, and the fake keeps a count of
 * living icons through a reference into the fixture. Placement, mark colour and panel texts are
 * plain functions, checked from values with no controller. The last test runs the panel model over
 * a store with an archived and an untitled item, then follows an opened row into the application's
 * selection.
 */
#include "QuorvaneApp/tray/TrayController.h"
#include "QuorvaneApp/shared/ItemListModel.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppPreferences.h"
#include "QuorvaneApp/tray/MenuPanelModel.h"
#include "QuorvaneApp/tray/PopoverPlacement.h"
#include "QuorvaneApp/tray/TrayIconColour.h"

#include "HubFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QWindow>

namespace quorvane::test {
namespace {

struct FakeTray : TrayIcon {
  explicit FakeTray(int &alive, QRect where) : alive_(alive), where_(where) { ++alive_; }
  ~FakeTray() override { --alive_; }
  QRect geometry() const override { return where_; }
  std::optional<QPoint> clickPoint() const override { return click_; }
  // Refers to the fixture's counter, so a fake must be destroyed before the fixture is; the
  // controllers are locals of the test bodies, which ensures it.
  int &alive_;
  QRect where_;
  std::optional<QPoint> click_;
};

class MenuBarTest : public ::testing::Test {
protected:
  // Both factories capture the fixture, so the controller must not outlive it. With trayExists
  // false the icon factory returns null before it counts, which leaves created at 0.
  std::unique_ptr<TrayController> controller(bool trayExists = true) {
    auto made = std::make_unique<TrayController>([this, trayExists]() -> std::unique_ptr<TrayIcon> {
      if (!trayExists)
        return nullptr;
      ++created;
      // The geometry is copied here, so a later change of place has to go through last->where_. By
      // default it is a null rectangle: a tray that does not tell where its icon is.
      auto tray = std::make_unique<FakeTray>(alive, trayGeometry);
      // A non-owning pointer, taken before ownership moves to the controller. It dangles once the
      // controller drops the icon, so use it only while installed() holds.
      last = tray.get();
      return tray;
    });
    made->setContentFactory([this] {
      auto *window = new QWindow;
      window->setFlags(Qt::Popup | Qt::FramelessWindowHint); // as the popover's own
      // The same size is passed to PopoverPlacement::place() in the placement tests below; change
      // them together.
      window->resize(260, 300);
      ++opened;
      return window;
    });
    return made;
  }

  int alive = 0;
  int created = 0;
  int opened = 0;
  QRect trayGeometry;
  FakeTray *last = nullptr;
};

TEST_F(MenuBarTest, OneIconThatFollowsThePreference) {
  // With no stored value the preference takes its default, and the checks below need that default
  // to show the icon.
  QSettings().remove(QStringLiteral("showMenuBarIcon"));
  AppPreferences preferences;
  auto tray = controller();
  tray->follow(preferences);
  EXPECT_TRUE(tray->installed());
  // follow() has already installed the icon, so this call must change nothing: created stays at 1.
  tray->installIfNeeded();
  EXPECT_EQ(created, 1);
  EXPECT_EQ(alive, 1);

  // Turned off while the popover is open: the popover closes, then the icon goes.
  last->onActivated();
  ASSERT_TRUE(tray->popoverShown());
  // A QPointer turns null when its window is destroyed, which is how the release is seen after the
  // controller has let go of the popover.
  QPointer<QWindow> popover = tray->popover();
  preferences.setShowMenuBarIcon(false);
  EXPECT_FALSE(tray->installed());
  EXPECT_EQ(alive, 0);
  EXPECT_FALSE(tray->popoverShown());
  // No event loop runs here, so a window released by deferred deletion would stay alive until
  // these events are delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(popover.isNull()) << "closed and released";

  preferences.setShowMenuBarIcon(true);
  EXPECT_TRUE(tray->installed());
  EXPECT_EQ(created, 2);
  preferences.setShowMenuBarIcon(true);
  QSettings().remove(QStringLiteral("showMenuBarIcon"));
}

TEST_F(MenuBarTest, NoStoreOrNoTrayMeansNoIcon) {
  // Both conditions must hold; each of the next two lines fails just one of them.
  EXPECT_TRUE(TrayController::shouldInstall(true, true));
  EXPECT_FALSE(TrayController::shouldInstall(false, true)) << "the store failed to open";
  EXPECT_FALSE(TrayController::shouldInstall(true, false)) << "no tray on this desktop";
  auto tray = controller(false);
  tray->installIfNeeded();
  EXPECT_FALSE(tray->installed());
  tray->toggle(); // nothing to open from, no crash
  EXPECT_EQ(opened, 0);
}

TEST_F(MenuBarTest, EachOpeningBuildsAFreshPopoverAndAClickThatClosedItDoesNotReopen) {
  auto tray = controller();
  tray->installIfNeeded();
  last->onActivated();
  ASSERT_TRUE(tray->popoverShown());
  // Kept only to compare addresses with the second popover; it is not dereferenced after the
  // close.
  QWindow *first = tray->popover();
  last->onActivated(); // the icon again: closes
  EXPECT_FALSE(tray->popoverShown());
  // Closing by the icon does not arm the guard against reopening, so the very next activation
  // opens a new popover. Only the close by focus loss below makes the controller ignore an
  // activation.
  last->onActivated();
  ASSERT_TRUE(tray->popoverShown());
  EXPECT_EQ(opened, 2);
  EXPECT_NE(tray->popover(), first);

  // Closed by the popover losing the focus to a click on the icon: that click's own activation
  // arrives just after and must not open it again.
  tray->handleFocusLoss();
  EXPECT_FALSE(tray->popoverShown());
  // This follows the focus loss at once, within the guard's time. A longer wait would make it a
  // fresh click that may open the popover.
  last->onActivated();
  EXPECT_FALSE(tray->popoverShown()) << "the reopen race";
  EXPECT_EQ(opened, 2);
}

TEST(PopoverPlacement, AtTheTrayOrCentredAndOnTheScreen) {
  const QRect screen(0, 0, 1280, 800);
  // The popover is centred on its anchor with a gap of 4. An icon at x 600, 24 wide, has its
  // centre at 611 in whole pixels, so x is 611 - 130 = 481 and y is 24 + 4 = 28. At the bottom it
  // goes above: 776 - 4 - 300 = 472. A click at 640, 790 gives 510 and 486 the same way. At the
  // right edge 1274 - 130 = 1144 would overrun the screen, so x becomes 1280 - 260 = 1020.
  const QSize size(260, 300);
  struct Case {
    const char *name;
    QRect tray;
    std::optional<QPoint> click;
    QPoint expected;
  } cases[] = {
      {"under a top panel's icon", {600, 0, 24, 24}, std::nullopt, {481, 28}},
      {"above a bottom panel's icon", {600, 776, 24, 24}, std::nullopt, {481, 472}},
      {"the icon wins over the click", {600, 0, 24, 24}, QPoint(10, 790), {481, 28}},
      {"no geometry: under the tray's click", {}, QPoint(640, 10), {510, 14}},
      {"no geometry, bottom: above the tray's click", {}, QPoint(640, 790), {510, 486}},
      {"the tray tells nothing: centred", {}, std::nullopt, {510, 250}},
      {"clamped at the right edge", {1270, 0, 10, 24}, std::nullopt, {1020, 28}},
      {"clamped at the left edge", {0, 0, 10, 24}, std::nullopt, {0, 28}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(PopoverPlacement::place(size, c.tray, c.click, screen), c.expected) << c.name;
  // Centred on a second screen's area.
  EXPECT_EQ(PopoverPlacement::place(size, {}, std::nullopt, QRect(1280, 0, 1920, 1080)),
            QPoint(2110, 390));
}

// The popover opens where the tray says, never at the pointer's last place in a window of ours.
TEST_F(MenuBarTest, ThePopoverOpensAtTheTrayElseCentred) {
  auto tray = controller();
  tray->installIfNeeded();
  QScreen *screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect available = screen->availableGeometry();
  last->onActivated();
  ASSERT_TRUE(tray->popoverShown());
  // The fake has neither geometry nor click point yet, so the popover must be centred in the
  // screen's available area.
  EXPECT_EQ(tray->popover()->position(),
            PopoverPlacement::place(QSize(260, 300), {}, std::nullopt, available));
  EXPECT_EQ(tray->popover()->geometry().center().x(), available.center().x());
  tray->closePopover();

  // The place is read afresh at each opening, so moving the existing icon is enough. Its centre is
  // 51 from the left edge, less than half the popover's 260, so x is clamped to the edge.
  last->where_ = QRect(available.left() + 40, available.top(), 24, 24);
  last->onActivated();
  ASSERT_TRUE(tray->popoverShown());
  EXPECT_EQ(tray->popover()->position(), QPoint(available.left(), available.top() + 28))
      << "under the icon, at the screen's left edge";
  tray->closePopover();

  last->where_ = QRect();
  // With the geometry null again, the click point becomes the anchor, near enough to the bottom
  // that the popover has to open upwards.
  last->click_ = QPoint(available.right() - 100, available.bottom() - 2);
  last->onActivated();
  ASSERT_TRUE(tray->popoverShown());
  // QRect::bottom() is top + height - 1, hence the extra 1: the popover ends just above the gap
  // over the click.
  EXPECT_EQ(tray->popover()->geometry().bottom(),
            available.bottom() - 2 - PopoverPlacement::gap - 1);
}

// The mark is drawn for the bar it sits in: the tray's own colour, else one that stands out on
// the bar, else an outlined light mark that reads on a bar of either brightness (a plain black
// mark vanished on a dark bar).
TEST(TrayIconColour, MarkForTheBar) {
  using TrayIconColour::Bar;
  using TrayIconColour::Choice;
  using TrayIconColour::darkMark;
  using TrayIconColour::lightMark;
  // A light colour set against a white bar in the first case, to show that the tray's own colour
  // is taken as it is. In the light bar's case the scheme is dark, yet the dark mark is expected:
  // a known bar colour outranks the scheme. The second colour of a Choice is the outline, set only
  // where the bar's brightness stays unknown.
  const QColor trayText(0xEE, 0xEE, 0xEC);
  struct Case {
    const char *name;
    Bar bar;
    Choice expected;
  } cases[] = {
      {"the tray's own colour", {trayText, QColor(Qt::white), false, "XFCE"}, {trayText, {}}},
      {"a dark bar", {{}, QColor(0x2B, 0x30, 0x3B), {}, "sway"}, {lightMark, {}}},
      {"a light bar", {{}, QColor(0xEF, 0xF0, 0xF1), true, "KDE"}, {darkMark, {}}},
      {"GNOME's top bar is dark in a light scheme",
       {{}, {}, false, "ubuntu:GNOME"},
       {lightMark, {}}},
      {"a dark scheme", {{}, {}, true, "sway"}, {lightMark, {}}},
      {"a KDE panel in a light scheme", {{}, {}, false, "KDE"}, {darkMark, {}}},
      {"a light scheme says nothing of a sway bar", {{}, {}, false, "sway"}, {lightMark, darkMark}},
      {"nothing known", {{}, {}, {}, ""}, {lightMark, darkMark}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TrayIconColour::choose(c.bar), c.expected) << c.name;
}

TEST(MenuPanelTexts, TaglineWatchLabelSubtitleAndRowIndices) {
  EXPECT_EQ(MenuPanelModel::taglineText(0), QStringLiteral("Capture anything. Find everything."));
  EXPECT_EQ(MenuPanelModel::taglineText(1), QStringLiteral("1 waiting in your Inbox"));
  EXPECT_EQ(MenuPanelModel::taglineText(12), QStringLiteral("12 waiting in your Inbox"));

  const QStringList paths{QStringLiteral("/home/a/Pictures/Screenshots")};
  // Paused outranks both the folder and the count of new items.
  EXPECT_EQ(MenuPanelModel::watchLabel(true, true, paths, 4), QStringLiteral("Watching paused"));
  EXPECT_EQ(MenuPanelModel::watchLabel(false, true, paths, 0),
            QStringLiteral("Watching Screenshots"));
  EXPECT_EQ(MenuPanelModel::watchLabel(false, true, paths, 3),
            QStringLiteral("Watching Screenshots · 3 new this session"));
  // Without watching, or with an empty folder list, the count of 3 must not show.
  EXPECT_EQ(MenuPanelModel::watchLabel(false, false, paths, 3),
            QStringLiteral("Not watching a folder yet"));
  EXPECT_EQ(MenuPanelModel::watchLabel(false, true, {}, 3),
            QStringLiteral("Not watching a folder yet"));

  const QDateTime now = QDateTime::currentDateTime();
  const QDateTime then = now.addSecs(-300);
  // The time's wording is taken from the function itself, so the checks below cover only how the
  // application's name is joined to it. A null name counts as no name.
  const QString when = MenuPanelModel::recentSubtitle(std::nullopt, then, now);
  EXPECT_FALSE(when.isEmpty());
  EXPECT_EQ(MenuPanelModel::recentSubtitle(QString(), then, now), when);
  EXPECT_EQ(MenuPanelModel::recentSubtitle(QStringLiteral("Editor"), then, now),
            QStringLiteral("Editor · ") + when);

  EXPECT_EQ(MenuPanelModel::actionBaseFor(0, true), 1);  // watch 0, record 1, open 2, quit 3
  EXPECT_EQ(MenuPanelModel::actionBaseFor(0, false), 0); // record 0, open 1, quit 2
  // The base is the index of the record row: three recent rows and the watch row come before it,
  // so 3 + 1 = 4.
  EXPECT_EQ(MenuPanelModel::actionBaseFor(3, true), 4);
  EXPECT_EQ(MenuPanelModel::quitHint(), QStringLiteral("Ctrl+Q"));
}

class MenuPanelModelTest : public HubTest {};

TEST_F(MenuPanelModelTest, RecentRowsCountArchivedItemsButTheInboxDoesNot) {
  // Items are added out of time order, so the rows must be sorted by date. The archived one is the
  // newest: the recent rows are archived, middle and the untitled one, which pushes out the
  // oldest. The Inbox still counts the oldest but not the archived one, which also makes 3.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QUuid oldest = addItem(QStringLiteral("oldest"), now.addSecs(-400));
  addItem(std::nullopt, now.addSecs(-300));
  const QUuid archived = addItem(QStringLiteral("archived"), now.addSecs(-10));
  addItem(QStringLiteral("middle"), now.addSecs(-100));
  hub->itemActions().archive({archived});

  MenuPanelModel panel;
  panel.wiring().setServices(hub.get());
  panel.setImporter(nullptr);
  panel.refresh();
  EXPECT_EQ(panel.tagline(), QStringLiteral("3 waiting in your Inbox"));
  ASSERT_EQ(panel.recent().size(), 3);
  const auto row = [&](int i) { return panel.recent().at(i).toMap(); };
  EXPECT_EQ(row(0).value("title").toString(), QStringLiteral("archived"));
  EXPECT_EQ(row(1).value("title").toString(), QStringLiteral("middle"));
  EXPECT_TRUE(row(2).value("title").toString().startsWith(QStringLiteral("Shot ")))
      << "the file name stands in for a missing title";
  // No importer, so no watch row: the three recent rows alone come before the record row.
  EXPECT_EQ(panel.actionBase(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(row(i).value("id").toString(), uuidString(oldest));

  // Opening the archived item lands on the Inbox with it as the only selection, although the
  // Inbox's list does not show it.
  AppModel model;
  ItemListModel list;
  list.wiring().setAppModel(&model);
  list.wiring().setStore(store.get());
  // Ties the list's section to the selection, with no selection standing for the Inbox. Opening
  // the item therefore changes the section on the way, and the selected ID must survive that.
  QObject::connect(&model, &AppModel::selectionChanged, &list, [&] {
    list.setSection(model.selection().value_or(SidebarItem(SidebarItem::Kind::inbox)));
  });
  // Starts away from the Inbox, so that openItem() has a real change of section to make.
  model.setSelection(SidebarItem(SidebarItem::Kind::timeline));
  panel.wiring().setAppModel(&model);
  QSignalSpy dismissed(&panel, &MenuPanelModel::dismissRequested);
  panel.openItem(row(0).value("id").toString());
  EXPECT_EQ(dismissed.size(), 1);
  EXPECT_EQ(model.selection(), SidebarItem(SidebarItem::Kind::inbox));
  EXPECT_EQ(model.selectedIDs(), QList<QUuid>{archived});
}

} // namespace
} // namespace quorvane::test
