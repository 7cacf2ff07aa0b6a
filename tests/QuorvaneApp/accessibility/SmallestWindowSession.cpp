// The main window at its smallest size (940 × 560, the inspector open) and in a half-screen tile
// of 533 px that a tiling desktop imposes, in a private X session with openbox, light and dark,
// and at twice the scale in a second run: every Tab stop lies whole inside the window (or inside
// a list that scrolls it into view), no text runs past the edge that clips it, the rail's last
// items are not covered by the initial and its scrolling shows. Docked from a maximised window,
// the panel takes the same place as from a normal one. Pictures of each section go to
// QUORVANE_SCREENS_DIR.

#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/PreferenceKeys.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/SidebarItem.h"
#include "QuorvaneApp/state/WindowLayout.h"

#include "EventLoop.h"
#include "FrameWait.h"
#include "QuorvaneUI/Theme.h"
#include "StartupFixture.h"
#include "WindowDriver.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>

namespace quorvane::test {
namespace {

// The part of the scene that clips `item`: the window, narrowed by every clipping ancestor;
// left and right only, since a list scrolls its items in and out at its top and bottom.
QRectF clipOf(QQuickItem *item, const QRectF &window) {
  qreal left = window.left(), right = window.right();
  qreal top = window.top(), bottom = window.bottom();
  for (QQuickItem *above = item->parentItem(); above; above = above->parentItem())
    if (above->clip()) {
      const QRectF rect = WindowDriver::sceneRect(above);
      left = std::max(left, rect.left());
      right = std::min(right, rect.right());
      top = std::max(top, rect.top());
      bottom = std::min(bottom, rect.bottom());
    }
  return QRectF(QPointF(left, top), QPointF(right, std::max(top, bottom)));
}

bool insideFlickable(QQuickItem *item) {
  for (QQuickItem *above = item->parentItem(); above; above = above->parentItem())
    if (above->inherits("QQuickFlickable"))
      return true;
  return false;
}

QString describe(QQuickItem *item) {
  const QString text = item->property("text").toString();
  const QString label = !item->objectName().isEmpty() ? item->objectName()
                        : !text.isEmpty()             ? text
                                                      : item->property("help").toString();
  return label.isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : label;
}

// What is wrong at this size: Tab stops not wholly shown (unless a list scrolls them into
// view), texts that run past the edge that clips them.
QStringList cutParts(QQuickWindow *window) {
  QStringList cut;
  const QRectF whole(QPointF(0, 0), QSizeF(window->width(), window->height()));
  const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
    if (!item->isVisible() || item->opacity() < 0.05)
      return;
    const QRectF rect = WindowDriver::sceneRect(item);
    const QRectF clip = clipOf(item, whole);
    if (item->activeFocusOnTab() && item->isEnabled() && item->width() > 0) {
      const bool across = rect.left() < clip.left() - 1 || rect.right() > clip.right() + 1;
      const bool below = rect.top() < clip.top() - 1 || rect.bottom() > clip.bottom() + 1;
      if (across || (below && !insideFlickable(item)))
        cut << QStringLiteral("the control \"%1\" at %2,%3 %4×%5 in %6,%7 %8×%9")
                   .arg(describe(item))
                   .arg(rect.x())
                   .arg(rect.y())
                   .arg(rect.width())
                   .arg(rect.height())
                   .arg(clip.x())
                   .arg(clip.y())
                   .arg(clip.width())
                   .arg(clip.height());
    }
    const bool acrossShown = rect.right() > clip.left() && rect.left() < clip.right();
    const bool downShown = rect.bottom() > clip.top() && rect.top() < clip.bottom();
    if (item->inherits("QQuickText") && !item->property("text").toString().trimmed().isEmpty() &&
        acrossShown && downShown) {
      // As drawn: past its own width unless it elides or wraps.
      const qreal drawn = std::max(item->width(), item->property("contentWidth").toReal());
      const QRectF painted = item->mapRectToScene(QRectF(0, 0, drawn, item->height()));
      if (!item->property("truncated").toBool() &&
          (painted.left() < clip.left() - 1 || painted.right() > clip.right() + 1))
        cut << QStringLiteral("the text \"%1\"").arg(item->property("text").toString());
    }
    for (QQuickItem *child : item->childItems())
      visit(child);
  };
  visit(window->contentItem());
  return cut;
}

class SmallestWindowSession : public StartupTest {
protected:
  void TearDown() override {
    ui::Theme::instance()->setMode(ui::Theme::FollowSystem);
    shell.reset();
    engine.reset();
    app.reset();
    StartupTest::TearDown();
  }

  void open() {
    QSettings().setValue(PreferenceKeys::onboardingCompleted, true);
    app = std::make_unique<QuorvaneApplication>(options());
    for (int i = 0; i < 4; ++i)
      ids << seedScreen(*app, i, QStringLiteral("A long title of a screenshot, number %1").arg(i),
                        QColor(i % 2 ? "#DDE7F0" : "#F4F1EA"));
    engine = std::make_unique<QQmlApplicationEngine>();
    shell = std::make_unique<MainWindowShell>(*app, *engine);
    window = shell->load();
    ASSERT_TRUE(window);
    ASSERT_TRUE(spinUntil([&] { return window->isExposed(); }));
    if (AppServices *services = app->services()) {
      const QFuture<void> startup = services->startupFinished();
      ASSERT_TRUE(spinUntil([&] { return startup.isFinished(); }, 60000));
    }
    app->model().setInspectorVisible(true);
    app->model().itemSelection()->setSelectedIDs({ids.first()}, ids.first());
    driver.setWindow(window);
  }

  // Gives the window this size, as the window manager or a tiling desktop would.
  void resizeTo(int width, int height) {
    window->setMinimumSize(
        QSize(std::min(width, window->minimumWidth()), std::min(height, window->minimumHeight())));
    window->resize(width, height);
    ASSERT_TRUE(
        spinUntil([&] { return window->width() == width && window->height() == height; }, 10000))
        << window->width() << "×" << window->height();
    ASSERT_TRUE(frameDrawn(*window));
  }

  void show(SidebarItem::Kind section) {
    app->model().setSelection(SidebarItem(section));
    spinFor(200); // the section's view is built and laid out
    ASSERT_TRUE(frameDrawn(*window));
  }

  std::unique_ptr<QuorvaneApplication> app;
  std::unique_ptr<QQmlApplicationEngine> engine;
  std::unique_ptr<MainWindowShell> shell;
  QQuickWindow *window = nullptr;
  WindowDriver driver;
  QList<QUuid> ids;
};

TEST_F(SmallestWindowSession, EveryControlIsWholeAndNoTextIsCut) {
  ASSERT_NO_FATAL_FAILURE(open());
  const struct {
    SidebarItem::Kind kind;
    const char *name;
  } sections[] = {{SidebarItem::Kind::inbox, "inbox"},
                  {SidebarItem::Kind::stacks, "stacks"},
                  {SidebarItem::Kind::storage, "storage"}};
  for (const int height : {560, 600}) {
    ASSERT_NO_FATAL_FAILURE(resizeTo(940, height));
    for (const auto mode : {ui::Theme::Light, ui::Theme::Dark}) {
      ui::Theme::instance()->setMode(mode);
      const QString appearance = mode == ui::Theme::Light ? "light" : "dark";
      for (const auto &section : sections) {
        SCOPED_TRACE(QStringLiteral("%1 at 940×%2, %3")
                         .arg(section.name)
                         .arg(height)
                         .arg(appearance)
                         .toStdString());
        ASSERT_NO_FATAL_FAILURE(show(section.kind));
        QQuickItem *record = driver.named(QStringLiteral("recordPill"));
        ASSERT_TRUE(record) << "no Record button";
        const QStringList cut = cutParts(window);
        EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
        if (height == 560) {
          EXPECT_TRUE(driver.save(QUORVANE_SCREENS_DIR,
                                  QStringLiteral("smallest-%1-%2").arg(section.name, appearance)));
        }
      }
    }
  }
}

TEST_F(SmallestWindowSession, TheRailShowsItsScrollingAndKeepsItsLastItemsClearOfTheInitial) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(resizeTo(940, 560));
  QQuickItem *initial = driver.named(QStringLiteral("userInitial"));
  QQuickItem *rail = driver.named(QStringLiteral("railItems"));
  ASSERT_TRUE(initial && rail);
  // The rail lays its destinations out again after the window's new size has been drawn.
  QQuickItem *below = nullptr;
  spinUntil([&] { return (below = driver.named(QStringLiteral("railMoreBelow"))) != nullptr; },
            5000);
  ASSERT_TRUE(below) << "no sign that more destinations lie below";
  const QRectF avatar = WindowDriver::sceneRect(initial);
  const QRectF shownRail = WindowDriver::sceneRect(rail);
  EXPECT_FALSE(shownRail.intersects(avatar)) << "the initial covers the rail";
  if (rail->property("contentHeight").toReal() > rail->height()) {
    EXPECT_TRUE(below->isVisible());
    // Tab into the rail and End: Deleted comes into view, whole, and the sign moves up.
    QQuickItem *inbox = driver.named(QStringLiteral("rail-Inbox"));
    ASSERT_TRUE(inbox);
    inbox->forceActiveFocus(Qt::TabFocusReason);
    window->requestActivate();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window; }, 10000));
    ASSERT_TRUE(driver.key(QStringLiteral("End")));
    QQuickItem *deleted = driver.named(QStringLiteral("rail-Deleted"));
    ASSERT_TRUE(deleted);
    ASSERT_TRUE(spinUntil([&] { return deleted->hasActiveFocus(); }));
    ASSERT_TRUE(frameDrawn(*window));
    const QRectF last = WindowDriver::sceneRect(deleted);
    EXPECT_TRUE(shownRail.adjusted(-1, -1, 1, 1).contains(last)) << "Deleted is not whole";
    EXPECT_FALSE(below->isVisible());
    QQuickItem *above = driver.named(QStringLiteral("railMoreAbove"));
    ASSERT_TRUE(above);
    EXPECT_TRUE(above->isVisible());
  }
}

TEST_F(SmallestWindowSession, InAHalfScreenTileRecordIsReachedByMouseAndKeys) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(resizeTo(533, 770));
  for (const auto mode : {ui::Theme::Light, ui::Theme::Dark}) {
    ui::Theme::instance()->setMode(mode);
    ASSERT_NO_FATAL_FAILURE(show(SidebarItem::Kind::storage));
    QQuickItem *record = driver.named(QStringLiteral("recordPill"));
    ASSERT_TRUE(record);
    const QRectF rect = WindowDriver::sceneRect(record);
    EXPECT_GE(rect.left(), 0);
    EXPECT_LE(rect.right(), window->width()) << "Record is cut at the right edge";
    EXPECT_TRUE(driver.save(
        QUORVANE_SCREENS_DIR,
        QStringLiteral("tile-533-%1").arg(mode == ui::Theme::Light ? "light" : "dark")));
  }
  window->requestActivate();
  ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window; }, 10000));
  QQuickItem *record = driver.named(QStringLiteral("recordPill"));
  bool reached = false;
  for (int i = 0; i < 60 && !reached; ++i) {
    ASSERT_TRUE(driver.key(QStringLiteral("Tab")));
    reached = record->hasActiveFocus();
  }
  EXPECT_TRUE(reached) << "Tab never reaches Record";
}

TEST_F(SmallestWindowSession, DockedFromAMaximisedWindowThePanelTakesTheSamePlace) {
  ASSERT_NO_FATAL_FAILURE(open());
  const QRect available = window->screen()->availableGeometry();
  // Docked from a normal window, then back.
  app->model().docking()->apply(WindowLayout::panelRight, false);
  ASSERT_TRUE(spinUntil([&] { return window->width() == 320; }, 10000));
  spinFor(500); // the window manager places the frame
  const QRect fromNormal = window->geometry();
  const QRect fromNormalFrame = window->frameGeometry();
  EXPECT_EQ(fromNormal.top(), available.top());
  EXPECT_EQ(fromNormal.height(), available.height());
  app->model().docking()->apply(WindowLayout::full, false);
  ASSERT_TRUE(spinUntil([&] { return window->width() > 320; }, 10000));

  // Maximised by the window manager, then docked.
  window->showMaximized();
  ASSERT_TRUE(spinUntil(
      [&] { return (window->windowStates() & Qt::WindowMaximized) && window->width() > 940; },
      10000));
  app->model().docking()->apply(WindowLayout::panelRight, false);
  ASSERT_TRUE(spinUntil([&] { return window->width() == 320; }, 10000));
  spinFor(500);
  EXPECT_FALSE(window->windowStates() & Qt::WindowMaximized);
  EXPECT_EQ(window->geometry(), fromNormal);
  EXPECT_EQ(window->frameGeometry(), fromNormalFrame) << "framed otherwise";
}

} // namespace
} // namespace quorvane::test
