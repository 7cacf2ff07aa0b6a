// The view tests run on a QGuiApplication: keep QTest from treating it as a widgets one.
#undef QT_WIDGETS_LIB

#include "QuorvaneApp/shared/AppModule.h"

#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneUI/Theme.h"
#include "ViewFixture.h"

#include <QPainter>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

using namespace quorvane;
using ui::Theme;

namespace {

// The docked panel alone in an offscreen window the width of a docked strip.
class PanelViewTest : public test::ViewTest {
protected:
  // Owned here, since setParentItem() sets only the visual parent. It has to go before the window
  // and the engine it depends on.
  std::unique_ptr<QQuickItem> root;

  // Inbox: "Invoice" (favourite), "Build log"; archived: "Receipt" (favourite), "Old notes".
  void seed() {
    ScreenshotRepository repo(*store);
    const QStringList titles{"Invoice from Northwind", "Build log", "Receipt scan", "Old notes"};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < titles.size(); ++i) {
      // Each item is ten minutes older than the one before, from 10 to 40 minutes ago, so ids runs
      // newest first.
      const QUuid id = addScreenshot(i, titles[i], now.addSecs(-600 * (i + 1)), "Firefox");
      repo.update(id, [&](ScreenshotItem &item) {
        // Indexes 0 and 2 are favourites, 2 and 3 archived: each mix of the two flags occurs once,
        // giving 2 in the inbox, 2 favourites and 4 in all.
        item.isFavorite = i == 0 || i == 2;
        if (i >= 2)
          item.setInboxState(InboxState::archived);
      });
      ids.append(id);
    }
  }

  // Can be called repeatedly in one test: the old item goes first, then its window, then the
  // engine is replaced. The selection and search text live in app and carry over to the new panel.
  QQuickItem *open(WindowLayout layout = WindowLayout::panelLeft) {
    app.docking()->apply(layout, false);
    root.reset();
    window.reset();
    engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get(), AppModule::file("panel/PanelView.qml"));
    QObject *made = component.create(engine->rootContext());
    EXPECT_TRUE(made) << component.errorString().toStdString();
    // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is recorded
    // above and the caller asserts on the null.
    if (!made)
      return nullptr;
    window = std::make_unique<QQuickWindow>();
    window->resize(320, 780);
    auto *item = qobject_cast<QQuickItem *>(made);
    item->setParentItem(window->contentItem());
    item->setSize(QSizeF(320, 780));
    root.reset(item);
    window->show();
    EXPECT_TRUE(test::frameDrawn(*window));
    return item;
  }

  QQuickItem *one(const char *name) {
    const QList<QQuickItem *> found = named(QString::fromLatin1(name));
    return found.isEmpty() ? nullptr : found.first();
  }
  // A missing item gives an empty string, so a comparison with the expected text fails instead of
  // crashing.
  QString text(const char *name) {
    QQuickItem *item = one(name);
    return item ? item->property("text").toString() : QString();
  }
  // Sends a real mouse press and release to the item's centre, in window coordinates, then waits
  // for a frame so the next look sees the result. A missing item ends only this helper; the
  // calling test runs on.
  void click(const char *name) {
    QQuickItem *item = one(name);
    ASSERT_TRUE(item) << name;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    EXPECT_TRUE(test::frameDrawn(*window));
  }
  // The cards listed; none while the empty state shows.
  int cards() {
    QQuickItem *list = one("panelList");
    return list ? list->property("count").toInt() : 0;
  }
  void save(const QString &name) {
    ASSERT_TRUE(test::frameDrawn(*window));
    QDir().mkpath(QUORVANE_SCREENS_DIR);
    EXPECT_TRUE(window->grabWindow().save(QStringLiteral(QUORVANE_SCREENS_DIR "/") + name));
  }
  // The theme is one shared instance, so a dark mode left set would reach the next test.
  void TearDown() override {
    root.reset();
    Theme::instance()->setMode(Theme::Light);
    test::ViewTest::TearDown();
  }
};

} // namespace

// Counts, filters, selection and the confirmed delete, through real clicks.
TEST_F(PanelViewTest, ChipsSelectionAndBulkDelete) {
  seed();
  ASSERT_TRUE(open());
  EXPECT_EQ(text("heroCount"), "2");
  EXPECT_EQ(text("heroCaption"), "Ready to file, favorite, or stack.");
  EXPECT_EQ(cards(), 2);

  const struct {
    const char *chip;
    int listed;
  } chips[] = {{"chipFavorites", 2}, {"chipAll", 4}, {"chipInbox", 2}};
  for (const auto &c : chips) {
    click(c.chip);
    EXPECT_EQ(cards(), c.listed) << c.chip;
    EXPECT_EQ(text("heroCount"), "2") << "the inbox count ignores the filter";
  }

  // Select shows the selection bar with nothing selected; the bulk bar waits for an id.
  app.itemSelection()->setSelectedIDs({ids[1]}, ids[1]);
  click("panelSelectPill");
  EXPECT_TRUE(app.itemSelection()->selectionMode());
  EXPECT_EQ(text("selectedCount"), "0 selected");
  EXPECT_EQ(one("panelBulkBar"), nullptr);
  // The All chip comes first because selectAll takes just the listed items; under Inbox it would
  // give 2, not 4.
  click("chipAll");
  click("selectAll");
  EXPECT_EQ(text("selectedCount"), "4 selected");
  ASSERT_TRUE(one("panelBulkBar"));
  EXPECT_EQ(text("panelDeleteButton"), "Delete 4");
  EXPECT_TRUE(one("panelStackButton")->isEnabled());
  click("chipInbox"); // the archived two stay selected
  EXPECT_EQ(app.itemSelection()->selectedIDs().size(), 4);

  click("panelDeleteButton");
  // Searched for as a plain QObject, because one() returns only QQuickItems.
  QObject *dialog = root->findChild<QObject *>("panelConfirmDelete");
  ASSERT_TRUE(dialog);
  // Waits until the dialog reports itself open, so that the picture and the click on its button do
  // not come too early.
  ASSERT_TRUE(test::spinUntil([&] { return dialog->property("opened").toBool(); }));
  EXPECT_EQ(dialog->property("title").toString(), "Delete 4 screenshots?");
  save("panel-confirm-light.png");
  click("panelConfirmDeleteButton");
  ASSERT_TRUE(test::spinUntil([&] { return cards() == 0; }));
  // Deletion follows the selection, not the list: the two archived items are marked too, though
  // the Inbox chip hides them. The records stay in the store with a deletion date.
  for (const QUuid &id : ids)
    EXPECT_TRUE(ScreenshotRepository(*store).find(id)->deletedDate.has_value());
  EXPECT_FALSE(app.itemSelection()->selectionMode());
  EXPECT_EQ(one("selectionBar"), nullptr);
  EXPECT_EQ(one("panelBulkBar"), nullptr);
  EXPECT_EQ(text("heroCount"), "0");
}

// A stack needs two; Done ends selection mode and empties the selection.
TEST_F(PanelViewTest, StackNeedsTwoAndDoneClears) {
  seed();
  ASSERT_TRUE(open());
  click("panelSelectPill");
  app.itemSelection()->setSelectedIDs({ids[0]});
  // The selection was set on the model, not by a click, so the bar has to be waited for before its
  // button is read.
  ASSERT_TRUE(test::spinUntil([&] { return one("panelStackButton"); }));
  ASSERT_TRUE(test::frameDrawn(*window));
  EXPECT_FALSE(one("panelStackButton")->isEnabled());
  EXPECT_EQ(one("panelSelectPill")->property("label").toString(), "Done");
  click("panelSelectPill");
  EXPECT_FALSE(app.itemSelection()->selectionMode());
  EXPECT_TRUE(app.itemSelection()->selectedIDs().isEmpty());
  EXPECT_EQ(one("panelSelectPill")->property("label").toString(), "Select");
}

// In both appearances the current chip reads at least as clearly as the others, a disabled
// Stack looks disabled, Delete is drawn in the destructive colour, and the bar's buttons carry
// their symbols.
TEST_F(PanelViewTest, ChipsAndBulkBarReadTheirState) {
  seed();
  // Relative luminance from 0 for black to 1 for white: each channel is made linear, then weighted
  // by how bright the eye finds it.
  const auto luminance = [](const QColor &c) {
    const auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  // Contrast ratio, the same in either order. Black on white gives (1 + 0.05) / (0 + 0.05) = 21,
  // equal colours give 1.
  const auto contrast = [&](const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  for (const Theme::Mode mode : {Theme::Light, Theme::Dark}) {
    Theme::instance()->setMode(mode);
    ASSERT_TRUE(open());
    Theme *theme = Theme::instance();
    // The start values make the check fail if no chip is current, or if there are no others to
    // compare with.
    double current = 0, others = 1e9;
    for (QQuickItem *label : named("chipLabel")) {
      const bool isCurrent = label->parentItem()->property("current").toBool();
      const QColor colour = label->property("color").value<QColor>();
      // Each label is measured against the fill used for its state: card for the current chip,
      // surfaceSecondary for the rest.
      if (isCurrent)
        current = contrast(colour, theme->card());
      else
        others = std::min(others, contrast(colour, theme->surfaceSecondary()));
    }
    EXPECT_GE(current, others) << "mode " << mode;

    click("panelSelectPill");
    app.itemSelection()->setSelectedIDs({ids[0]});
    ASSERT_TRUE(test::spinUntil([&] { return one("panelStackButton"); }));
    ASSERT_TRUE(test::frameDrawn(*window));
    EXPECT_FALSE(one("panelStackButton")->isEnabled());
    QColor stackText, archiveText;
    for (QQuickItem *label : named("barButtonLabel")) {
      if (label->property("text").toString() == "Stack")
        stackText = label->property("color").value<QColor>();
      if (label->property("text").toString() == "Archive")
        archiveText = label->property("color").value<QColor>();
    }
    // A label that was not found leaves an invalid colour, which would differ from the other one
    // and pass the next check for the wrong reason.
    ASSERT_TRUE(stackText.isValid() && archiveText.isValid());
    EXPECT_NE(stackText, archiveText) << "mode " << mode;
    EXPECT_EQ(named("barButtonSymbol").size(), 3);

    // Delete's face, beside its label, is the destructive colour's red.
    QQuickItem *del = one("panelDeleteButton");
    // Six pixels in from the left edge at half height.
    const QPointF inside = del->mapToScene(QPointF(6, del->height() / 2));
    const QImage grab = window->grabWindow();
    // The grab is in device pixels: at a ratio of 2, the window point (20, 700) is read at (40,
    // 1400).
    const QColor face = grab.pixelColor(inside.toPoint() * grab.devicePixelRatio());
    // A margin of 30 out of 255 accepts a different red in each mode but not a grey, whose
    // channels are equal.
    EXPECT_GT(face.red(), face.green() + 30) << face.name().toStdString();
    app.itemSelection()->clearSelection();
  }
}

// Runs without seed(), so the list is empty even before a search. The same empty-state item then
// changes its message in place, which is why the pointer taken earlier is still read.
TEST_F(PanelViewTest, EmptyStates) {
  ASSERT_TRUE(open());
  EXPECT_EQ(text("heroCount"), "0");
  EXPECT_EQ(text("heroCaption"), "All organized — nothing waiting.");
  QQuickItem *empty = one("panelEmptyState");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->property("headline").toString(), "It's already organized.");
  EXPECT_TRUE(empty->property("message").toString().contains("Press Print Screen"));
  app.search()->setText("harbour");
  EXPECT_EQ(empty->property("message").toString(), "No screenshots match “harbour”.");
}

// Both edges and both appearances, with a selection and an empty search, for a person to look at.
TEST_F(PanelViewTest, Pictures) {
  seed();
  // Four pictures per appearance, eight files in all; the suffix keeps the dark ones from
  // overwriting the light ones.
  for (const auto &[mode, suffix] :
       {std::pair{Theme::Light, "light"}, std::pair{Theme::Dark, "dark"}}) {
    Theme::instance()->setMode(mode);
    ASSERT_TRUE(open(WindowLayout::panelLeft));
    EXPECT_TRUE(one("dockLeftButton")->property("active").toBool());
    EXPECT_FALSE(one("dockRightButton")->property("active").toBool());
    save(QStringLiteral("panel-left-%1.png").arg(suffix));
    app.itemSelection()->setSelectedIDs({ids[0]}, ids[0]); // the expanded card
    save(QStringLiteral("panel-expanded-%1.png").arg(suffix));
    app.itemSelection()->clearSelection();

    ASSERT_TRUE(open(WindowLayout::panelRight));
    EXPECT_TRUE(one("dockRightButton")->property("active").toBool());
    click("panelSelectPill");
    app.itemSelection()->setSelectedIDs({ids[0], ids[1]});
    save(QStringLiteral("panel-right-selecting-%1.png").arg(suffix));
    app.itemSelection()->clearSelection();
    app.search()->setText("harbour");
    save(QStringLiteral("panel-no-match-%1.png").arg(suffix));
    // The search text outlives the panel, so left in place it would filter the next appearance's
    // first pictures.
    app.search()->setText({});
  }
}
