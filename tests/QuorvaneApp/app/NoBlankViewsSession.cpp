// The real main window under a private X session with a window manager: every rail
// destination, every top-bar control and a double click on a card, clicked with xdotool. Each
// shows something drawn; no click opens an empty window, strip or column.

#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/state/AppModel.h"

#include "EventLoop.h"
#include "FrameWait.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneUI/Theme.h"
#include "ScreenshotDraftBuilder.h"
#include "StartupFixture.h"
#include "WindowDriver.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// Enough different colours that something was drawn.
int distinctColours(const QImage &image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3)
      colours.insert(image.pixel(x, y));
  return int(colours.size());
}

QPoint centreOf(QQuickItem *item) {
  return WindowDriver::centreOf(item);
}

// Every item under `root` in the item tree (delegates have no QObject parent to find them by).
void collectItems(QQuickItem *root, QList<QQuickItem *> &into) {
  for (QQuickItem *child : root->childItems()) {
    into.append(child);
    collectItems(child, into);
  }
}

QQuickItem *findItem(QQuickWindow *window, const QString &name) {
  QList<QQuickItem *> all;
  collectItems(window->contentItem(), all);
  for (QQuickItem *item : all)
    if (item->objectName() == name && item->isVisible())
      return item;
  return nullptr;
}

QList<QWindow *> shownWindows() {
  QList<QWindow *> shown;
  for (QWindow *window : QGuiApplication::topLevelWindows())
    if (window->isVisible())
      shown.append(window);
  return shown;
}

class NoBlankViewsSession : public StartupTest {
protected:
  QUuid seedOne() {
    QDir().mkpath(temp.path("library/Originals"));
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(QColor("#F4F1EA"));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, 1280, 64), QColor("#2E7D5B"));
    p.fillRect(QRect(120, 200, 700, 40), QColor("#333333"));
    p.end();
    EXPECT_TRUE(image.save(temp.path("library/Originals/shot.png")));
    return ScreenshotRepository(*app->persistence())
        .importScreenshot(test::ScreenshotDraftBuilder().named(QStringLiteral("shot.png")))
        .id;
  }

  // What the content column shows is drawn, not a blank. A busy machine may take a while to
  // lay out and draw a view that came back; a blank that stays is the fault.
  void expectContentDrawn(const char *what) {
    int colours = 0;
    const bool drawn = test::spinUntil(
        [&] {
          auto *column = findItem(window, QStringLiteral("contentColumn"));
          if (!column)
            return false;
          const QImage grab = window->grabWindow();
          const QRectF area =
              column->mapRectToScene(QRectF(0, 0, column->width(), column->height()));
          colours = distinctColours(grab.copy(area.toRect()));
          return colours > 8;
        },
        10000);
    EXPECT_TRUE(drawn) << what << ": the content column looks blank (" << colours << " colours)";
  }

  // Returns once the window has had the click (two for a double click).
  void clickAt(const QPoint &global, bool twice = false) {
    ASSERT_TRUE(driver.clickAt(global, 1, twice ? 2 : 1)) << "the click did not arrive";
  }

  WindowDriver driver;
  std::unique_ptr<QuorvaneApplication> app;
  std::unique_ptr<QQmlApplicationEngine> engine;
  std::unique_ptr<MainWindowShell> shell;
  QQuickWindow *window = nullptr;
};

TEST_F(NoBlankViewsSession, EveryControlShowsSomething) {
  app = std::make_unique<QuorvaneApplication>(options());
  seedOne();
  engine = std::make_unique<QQmlApplicationEngine>();
  shell = std::make_unique<MainWindowShell>(*app, *engine);
  window = shell->load();
  ASSERT_TRUE(window);
  ASSERT_TRUE(test::spinUntil([&] { return window->isExposed(); }));
  // A first start opens the tour over the window; finished, it leaves the window to the user.
  QQuickWindow *tour = shell->onboardingWindow();
  ASSERT_TRUE(tour);
  ASSERT_TRUE(test::spinUntil([&] { return tour->isExposed(); }));
  EXPECT_GT(distinctColours(tour->grabWindow()), 8) << "an empty onboarding window";
  app->model().completeOnboarding();
  ASSERT_TRUE(test::spinUntil([&] { return shell->onboardingWindow() == nullptr; }));
  ASSERT_TRUE(test::spinUntil([&] { return findItem(window, QStringLiteral("card")) != nullptr; }));
  ASSERT_TRUE(test::frameDrawn(*window));
  // The window in both appearances, for a person to look at.
  QDir().mkpath(QUORVANE_SCREENS_DIR);
  for (const auto &[mode, name] :
       {std::pair{ui::Theme::Dark, "main-dark"}, std::pair{ui::Theme::Light, "main-light"}}) {
    ui::Theme::instance()->setMode(mode);
    ASSERT_TRUE(test::frameDrawn(*window));
    EXPECT_TRUE(
        window->grabWindow().save(QStringLiteral(QUORVANE_SCREENS_DIR "/") + name + ".png"));
  }
  const QList<QWindow *> before = shownWindows();
  const int width = window->width();

  // By name: the rail rebuilds its items when the destination changes.
  QStringList controls;
  QList<QQuickItem *> all;
  collectItems(window->contentItem(), all);
  for (QQuickItem *item : all) {
    const QString name = item->objectName();
    if (name.startsWith(QLatin1String("rail-")) || name.startsWith(QLatin1String("quickLink-")) ||
        name == QLatin1String("dockPill") || name == QLatin1String("recordPill") ||
        name == QLatin1String("viewModePill") || name == QLatin1String("inspectorPill"))
      controls.append(name);
  }
  ASSERT_GE(controls.size(), 14); // ten destinations, three quick links, the bar's buttons

  for (const QString &controlName : controls) {
    const QByteArray name = controlName.toUtf8();
    SCOPED_TRACE(name.constData());
    QQuickItem *control = findItem(window, controlName);
    ASSERT_TRUE(control);
    ASSERT_NO_FATAL_FAILURE(clickAt(centreOf(control)));
    const auto opened = [&] {
      QList<QWindow *> windows = shownWindows();
      for (QWindow *old : before)
        windows.removeAll(old);
      return windows;
    };

    if (controlName == QLatin1String("recordPill")) {
      // Record opens the recording options, drawn, and nothing else.
      ASSERT_TRUE(test::spinUntil([&] { return !opened().isEmpty(); }))
          << "Record opened no options panel";
      test::spinFor(100); // a second window would come with the first
      ASSERT_EQ(opened().size(), 1);
      auto *panel = qobject_cast<QQuickWindow *>(opened().first());
      ASSERT_TRUE(panel);
      EXPECT_EQ(panel->title(), QStringLiteral("Record Screen"));
      EXPECT_TRUE(test::spinUntil([&] { return distinctColours(panel->grabWindow()) > 8; }))
          << "an empty options panel";
      panel->close();
      ASSERT_TRUE(test::spinUntil([&] { return !panel->isVisible(); }));
    } else if (controlName != QLatin1String("dockPill")) {
      test::spinFor(500); // a window the click opened would be shown by now; none may be
    }
    if (controlName == QLatin1String("dockPill")) {
      // Dock turns the window into the drawn side panel; its expand button brings the full
      // window back where it was.
      ASSERT_TRUE(test::spinUntil([&] { return window->width() == 320; }))
          << "docking left the window " << window->width() << " wide";
      QQuickItem *panel = nullptr;
      ASSERT_TRUE(
          test::spinUntil([&] { return (panel = findItem(window, QStringLiteral("panelView"))); }));
      EXPECT_TRUE(test::spinUntil([&] { return distinctColours(window->grabWindow()) > 8; }))
          << "an empty side panel";
      ASSERT_TRUE(test::frameDrawn(*window)) << "the side panel laid out";
      QQuickItem *expand = findItem(window, QStringLiteral("expandButton"));
      ASSERT_TRUE(expand);
      ASSERT_NO_FATAL_FAILURE(clickAt(centreOf(expand)));
      ASSERT_TRUE(test::spinUntil([&] { return window->width() == width; }));
      ASSERT_TRUE(test::spinUntil(
          [&] { return findItem(window, QStringLiteral("contentColumn")) != nullptr; }));
      EXPECT_EQ(app->model().docking()->layout(), WindowLayout::full);
      ASSERT_TRUE(test::frameDrawn(*window));
    }
    EXPECT_EQ(shownWindows(), before) << "a click opened a window";
    EXPECT_EQ(window->width(), width) << "the window changed its shape";
    expectContentDrawn(name.constData());
  }

  // Back in the Inbox, a double click on a card never opens an empty window.
  app->model().selectSidebar(AppModel::Inbox);
  app->model().setViewModeValue(AppModel::Grid);
  QQuickItem *card = nullptr;
  ASSERT_TRUE(test::spinUntil([&] { return (card = findItem(window, QStringLiteral("card"))); }));
  ASSERT_TRUE(test::frameDrawn(*window));
  ASSERT_NO_FATAL_FAILURE(clickAt(centreOf(card), true));
  const auto viewerShown = [&] {
    for (QWindow *shown : shownWindows())
      if (!before.contains(shown) && shown->objectName() == QStringLiteral("viewerWindow") &&
          shown->isExposed())
        return true;
    return false;
  };
  EXPECT_TRUE(test::spinUntil(viewerShown)) << "a double click opens the item's viewer";
  for (QWindow *shown : shownWindows()) {
    if (before.contains(shown))
      continue;
    auto *quick = qobject_cast<QQuickWindow *>(shown);
    ASSERT_TRUE(quick) << "an unknown window opened";
    EXPECT_TRUE(test::spinUntil([&] { return distinctColours(quick->grabWindow()) > 8; }))
        << "an empty window opened";
  }
}

} // namespace
} // namespace quorvane::test
