// A QGuiApplication runs the tests: keep QTest from treating it as a widgets one.
#undef QT_WIDGETS_LIB

#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/app/MenuCommands.h"
#include "QuorvaneApp/app/StoreFailureText.h"
#include "QuorvaneApp/shared/CommandKeys.h"
#include "QuorvaneApp/tray/MenuPanelModel.h"
#include "QuorvaneApp/viewer/ViewerWindows.h"

#include "StartupFixture.h"

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "ScreenshotDraftBuilder.h"

#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace quorvane::test {
namespace {

class MainWindowShellTest : public StartupTest {};

QObject *findNamed(QQuickWindow *window, const QString &name) {
  return window->findChild<QObject *>(name, Qt::FindChildrenRecursively);
}

// Enough different colours that something was drawn.
int distinctColours(const QImage &image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7)
      colours.insert(image.pixel(x, y));
  return int(colours.size());
}

TEST_F(MainWindowShellTest, StoreFailureShowsOnlyTheFailureView) {
  QuorvaneApplication app(failingOptions());
  QQmlApplicationEngine engine;
  MainWindowShell shell(app, engine);
  QQuickWindow *window = shell.load();
  ASSERT_NE(window, nullptr);

  QObject *failure = nullptr;
  ASSERT_TRUE(
      test::spinUntil([&] { return (failure = findNamed(window, "storeFailureMessage")); }));
  EXPECT_EQ(failure->property("headline").toString(), QStringLiteral("The library couldn't open."));
  EXPECT_EQ(failure->property("message").toString(),
            StoreFailureText::message(temp.path("blocked")));
  EXPECT_EQ(findNamed(window, "fullWindow"), nullptr);
  // No tour over it, even on a first start.
  EXPECT_TRUE(app.model().showOnboarding());
  EXPECT_EQ(shell.onboardingWindow(), nullptr);
  // Never attached, so never framed by the layout.
  QCoreApplication::processEvents();
  EXPECT_EQ(app.model().docking()->window(), nullptr);
}

TEST_F(MainWindowShellTest, FullWindowAndDocking) {
  QuorvaneApplication app(options());
  app.model().completeOnboarding(); // the first tour holds the commands
  QQmlApplicationEngine engine;
  MainWindowShell shell(app, engine);
  QQuickWindow *window = shell.load();
  ASSERT_NE(window, nullptr);
  await(app.services()->startupFinished());

  ASSERT_TRUE(test::spinUntil([&] { return findNamed(window, "fullWindow") != nullptr; }));
  ASSERT_TRUE(test::spinUntil([&] { return app.model().docking()->window() == window; }));
  // Framed for the full layout on this screen (the test screen is smaller than 1240 × 780).
  const QRectF available = window->screen()->availableGeometry();
  EXPECT_EQ(window->width(), int(WindowFrames::target(WindowLayout::full, available).width()));
  EXPECT_NE(findNamed(window, "watchStatusView"), nullptr);
  // The search field says so while the index is being rebuilt.
  QObject *placeholder = nullptr;
  ASSERT_TRUE(
      test::spinUntil([&] { return (placeholder = findNamed(window, "searchPlaceholder")); }));
  EXPECT_EQ(placeholder->property("text").toString(), QStringLiteral("Search screenshots"));
  app.model().search()->setIndexRebuilding(true);
  EXPECT_EQ(placeholder->property("text").toString(),
            QStringLiteral("Search is being rebuilt\u2026"));
  app.model().search()->setIndexRebuilding(false);

  // Something is drawn, not a blank window.
  ASSERT_TRUE(test::spinUntil([&] { return window->isExposed(); }));
  const QImage image = window->grabWindow();
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(distinctColours(image), 3);

  shell.commands().trigger("dockLeft");
  ASSERT_TRUE(test::spinUntil([&] { return findNamed(window, "panelView") != nullptr; }));
  EXPECT_TRUE(test::spinUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return findNamed(window, "fullWindow") == nullptr;
  }));
  EXPECT_EQ(window->width(), 320);
  EXPECT_EQ(window->minimumWidth(), 300);
  // Every menu title stays reachable in the narrow window: the titles wrap, none runs off.
  auto *menuBar = qvariant_cast<QQuickItem *>(window->property("menuBar"));
  ASSERT_TRUE(menuBar);
  QList<QQuickItem *> titles;
  std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
    if (item->inherits("QQuickMenuBarItem"))
      titles.append(item);
    for (QQuickItem *child : item->childItems())
      walk(child);
  };
  walk(menuBar);
  ASSERT_EQ(titles.size(), 5);
  const auto outside = [&] {
    QStringList cut;
    for (QQuickItem *title : titles) {
      const QRectF frame = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
      if (frame.right() > window->width() + 0.5 || frame.bottom() > menuBar->height() + 0.5)
        cut.append(title->property("text").toString());
    }
    return cut;
  };
  test::spinUntil([&] { return outside().isEmpty(); }, 2000);
  EXPECT_EQ(outside(), QStringList());

  shell.commands().trigger("fullWindow");
  EXPECT_TRUE(test::spinUntil([&] { return findNamed(window, "fullWindow") != nullptr; }));
  EXPECT_EQ(window->minimumWidth(), 940);
}

// The first frame already shows the Inbox laid out: cards at their size and the inspector in
// its place, without a slide; the view makes only the cards it shows, not a screenful of cards
// of no size first. A resize places the inspector at once; showing and hiding it still slide.
TEST_F(MainWindowShellTest, TheFirstFrameShowsTheInboxLaidOut) {
  {
    PersistenceStack stack(false, storePath());
    ScreenshotRepository repo(stack);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 60; ++i) {
      repo.importScreenshot(test::ScreenshotDraftBuilder()
                                .named(QStringLiteral("Screenshot %1.png").arg(i))
                                .captured(now.addSecs(-60 * i)));
    }
  }
  QuorvaneApplication app(options());
  app.model().completeOnboarding();
  app.model().setInspectorVisible(true);
  QQmlApplicationEngine engine;
  MainWindowShell shell(app, engine);
  QQuickWindow *window = shell.load();
  ASSERT_NE(window, nullptr);

  struct Frame {
    int cards = 0;
    int cardsOfNoSize = 0;
    qreal inspectorOffset = -1; // from its place at the trailing edge
    qreal bodyWidth = 0;
  };
  std::vector<Frame> frames;
  // Views made by a Repeater or Loader are found by their place in the scene.
  const auto itemsNamed = [window](const QString &name) {
    QList<QQuickItem *> found;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
      if (item->objectName() == name)
        found.append(item);
      for (QQuickItem *child : item->childItems())
        walk(child);
    };
    walk(window->contentItem());
    return found;
  };
  const auto look = [&] {
    QQuickItem *inspector = itemsNamed("inspectorPlace").value(0);
    if (!inspector || itemsNamed("grid").isEmpty())
      return;
    Frame frame;
    for (QQuickItem *card : itemsNamed("card")) {
      ++frame.cards;
      if (card->width() <= 0 || card->height() <= 0)
        ++frame.cardsOfNoSize;
    }
    frame.bodyWidth = inspector->parentItem()->width();
    frame.inspectorOffset = std::abs(inspector->x() - (frame.bodyWidth - inspector->width()));
    frames.push_back(frame);
  };
  QObject::connect(window, &QQuickWindow::afterSynchronizing, window, look, Qt::DirectConnection);
  ASSERT_TRUE(test::spinUntil([&] { return !frames.empty(); }));
  const Frame first = frames.front();
  EXPECT_GT(first.cards, 0);
  EXPECT_EQ(first.cardsOfNoSize, 0);
  EXPECT_LT(first.cards, 40); // what a window shows, with the view's cache, not all 60
  EXPECT_LT(first.inspectorOffset, 0.5);

  QQuickItem *inspector = itemsNamed("inspectorPlace").value(0);
  ASSERT_NE(inspector, nullptr);
  const qreal wide = frames.back().bodyWidth;
  window->setWidth(window->width() - 120);
  ASSERT_TRUE(test::spinUntil([&] { return frames.back().bodyWidth < wide - 60; }));
  // The first frame of the new width.
  const auto resized = std::find_if(frames.cbegin(), frames.cend(), [&](const Frame &frame) {
    return frame.bodyWidth < wide - 60;
  });
  EXPECT_LT(resized->inspectorOffset, 0.5);

  app.model().setInspectorVisible(false);
  EXPECT_TRUE(inspector->isVisible()); // sliding out
  EXPECT_TRUE(test::spinUntil([&] { return !inspector->isVisible(); }));
  EXPECT_EQ(inspector->x(), inspector->parentItem()->width());
}

// Quit in the menu (and its Ctrl+Q) ends the event loop as a termination signal does, so the
// application shuts down in order.
TEST_F(MainWindowShellTest, QuitEndsTheEventLoop) {
  QuorvaneApplication app(options());
  QQmlApplicationEngine engine;
  MainWindowShell shell(app, engine);
  QQuickWindow *window = shell.load();
  ASSERT_NE(window, nullptr);
  await(app.services()->startupFinished());
  QObject *quit = nullptr;
  ASSERT_TRUE(test::spinUntil([&] { return (quit = findNamed(window, "command-quit")); }));

  constexpr int notQuit = 7;
  QTimer::singleShot(0, quit, [quit] { QMetaObject::invokeMethod(quit, "trigger"); });
  // Only a guard against a hang: the quit arrives on the next turns of the loop.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(notQuit); });
  guard.start(10000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

// The menus show each entry's key, as the table gives it; Settings and Quit too.
TEST_F(MainWindowShellTest, MenusShowTheirKeys) {
  QuorvaneApplication app(options());
  QQmlApplicationEngine engine;
  MainWindowShell shell(app, engine);
  QQuickWindow *window = shell.load();
  ASSERT_NE(window, nullptr);
  await(app.services()->startupFinished());
  const auto keyShown = [&](const QString &entry) {
    QObject *item = nullptr;
    test::spinUntil([&] { return (item = findNamed(window, entry)); });
    if (!item)
      return QStringLiteral("<no %1>").arg(entry);
    QObject *key = item->findChild<QObject *>(QStringLiteral("menuItemKey"));
    return key ? key->property("text").toString() : QStringLiteral("<no key>");
  };
  EXPECT_EQ(keyShown("command-archive"), CommandKeys::text("archive"));
  EXPECT_EQ(keyShown("command-archive"), "Ctrl+E");
  EXPECT_EQ(keyShown("command-dockLeft"), CommandKeys::text("dockLeft"));
  EXPECT_EQ(keyShown("command-settings"), CommandKeys::text("settings"));
  EXPECT_EQ(keyShown("command-enhanceWithAI"), QString());
}

TEST_F(MainWindowShellTest, PreviewSheetFollowsThePreviewedItem) {
  QuorvaneApplication app(options());
  QQmlApplicationEngine engine;
  MainWindowShell shell(app, engine);
  QQuickWindow *window = shell.load();
  ASSERT_NE(window, nullptr);
  await(app.services()->startupFinished());
  QObject *sheet = nullptr;
  ASSERT_TRUE(test::spinUntil([&] { return (sheet = findNamed(window, "quickPreviewSheet")); }));

  app.model().setPreviewItemID(QUuid::createUuid());
  EXPECT_TRUE(test::spinUntil([&] { return sheet->property("visible").toBool(); }));
  // Closing the sheet (Escape, the Done button) clears the previewed item.
  QMetaObject::invokeMethod(sheet, "close");
  EXPECT_TRUE(test::spinUntil([&] { return !app.model().previewItemID().has_value(); }));

  app.model().setPreviewItemID(QUuid::createUuid());
  EXPECT_TRUE(test::spinUntil([&] { return sheet->property("visible").toBool(); }));
  app.model().setPreviewItemID(std::nullopt);
  EXPECT_TRUE(test::spinUntil([&] { return !sheet->property("visible").toBool(); }));

  // Esc closes it, as it closes any sheet.
  window->requestActivate();
  ASSERT_TRUE(test::spinUntil([&] { return QGuiApplication::focusWindow() == window; }, 5000));
  app.model().setPreviewItemID(QUuid::createUuid());
  EXPECT_TRUE(test::spinUntil([&] { return sheet->property("opened").toBool(); }));
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_TRUE(test::spinUntil([&] { return !app.model().previewItemID().has_value(); }, 5000))
      << "Esc left Quick Look open";
}

// The names of the animations running in the window, with the item each one moves.
QStringList runningAnimations(QQuickWindow *window) {
  QStringList running;
  for (QObject *object : window->findChildren<QObject *>()) {
    if (!object->inherits("QQuickAbstractAnimation") || !object->property("running").toBool())
      continue;
    QString path = QString::fromLatin1(object->metaObject()->className());
    for (QObject *parent = object->parent(); parent; parent = parent->parent())
      if (!parent->objectName().isEmpty()) {
        path += QStringLiteral(" in ") + parent->objectName();
        break;
      }
    running << path;
  }
  return running;
}

// Once the window has nothing to do, nothing animates: an animation, even of an item the user
// cannot see, draws the whole window again at every frame. The preview sheet's spinner runs
// only while the sheet is open.
TEST_F(MainWindowShellTest, NothingAnimatesOnceIdle) {
  QuorvaneApplication app(options());
  app.model().completeOnboarding();
  QQmlApplicationEngine engine;
  MainWindowShell shell(app, engine);
  QQuickWindow *window = shell.load();
  ASSERT_NE(window, nullptr);
  await(app.services()->startupFinished());
  ASSERT_TRUE(test::spinUntil([&] { return findNamed(window, "quickPreviewSheet") != nullptr; }));
  EXPECT_TRUE(test::spinUntil([&] { return runningAnimations(window).isEmpty(); }))
      << runningAnimations(window).join(QStringLiteral(", ")).toStdString();

  // An item whose file cannot be read keeps the spinner while the sheet is open.
  app.model().setPreviewItemID(QUuid::createUuid());
  EXPECT_TRUE(test::spinUntil([&] { return !runningAnimations(window).isEmpty(); }));
  app.model().setPreviewItemID(std::nullopt);
  EXPECT_TRUE(test::spinUntil([&] { return runningAnimations(window).isEmpty(); }))
      << runningAnimations(window).join(QStringLiteral(", ")).toStdString();
}

TEST_F(MainWindowShellTest, ViewerOpensOncePerItem) {
  QuorvaneApplication app(options());
  QQmlApplicationEngine engine;
  MainWindowShell shell(app, engine);
  await(app.services()->startupFinished());
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  shell.openViewer(id);
  shell.openViewer(id);
  EXPECT_EQ(shell.viewers().count(), 1);
  EXPECT_TRUE(app.model().previewItemIDText().isEmpty()) << "the viewer, not Quick Look";
  // An id that finds no item: the window says "Screenshot" and keeps its minimum size.
  QWindow *viewer = shell.viewers().window(*parseUuid(id));
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->title(), QStringLiteral("Screenshot"));
  EXPECT_EQ(viewer->minimumSize(), QSize(520, 400));
  shell.openViewer(QUuid::createUuid().toString(QUuid::WithoutBraces));
  EXPECT_EQ(shell.viewers().count(), 2);

  // Esc and Ctrl+W close a viewer, as they close desktop windows.
  for (const auto &[key, modifiers] :
       {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()},
        std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
    shell.openViewer(id);
    QPointer<QWindow> open = shell.viewers().window(*parseUuid(id));
    ASSERT_NE(open, nullptr);
    open->requestActivate();
    ASSERT_TRUE(test::spinUntil([&] { return QGuiApplication::focusWindow() == open; }, 5000));
    QTest::keyClick(open, key, modifiers);
    EXPECT_TRUE(test::spinUntil([&] { return open.isNull() || !open->isVisible(); }, 5000))
        << QKeySequence(key | modifiers).toString().toStdString();
  }
}

// The tray popover's rows bring back a main window the user closed, through the shell that
// owns it (the popover knows no window).
TEST_F(MainWindowShellTest, TheTrayPopoverBringsBackTheMainWindow) {
  QuorvaneApplication app(options());
  QQmlApplicationEngine engine;
  MainWindowShell shell(app, engine);
  QQuickWindow *window = shell.load();
  ASSERT_NE(window, nullptr);
  await(app.services()->startupFinished());
  const std::unique_ptr<QQuickWindow> popover(shell.createMenuPanel());
  ASSERT_NE(popover, nullptr);
  auto *panel = popover->findChild<MenuPanelModel *>(QString(), Qt::FindChildrenRecursively);
  ASSERT_NE(panel, nullptr);
  for (const auto &open : std::vector<std::function<void()>>{
           [&] { panel->openMain(); }, [&] { panel->openItem(QUuid::createUuid().toString()); }}) {
    window->hide();
    ASSERT_FALSE(window->isVisible());
    open();
    EXPECT_TRUE(window->isVisible());
  }
}

TEST_F(MainWindowShellTest, SettingsOpenInOneWindow) {
  QuorvaneApplication app(options());
  QQmlApplicationEngine engine;
  MainWindowShell shell(app, engine);
  ASSERT_NE(shell.load(), nullptr);
  await(app.services()->startupFinished());
  shell.openSettings();
  QQuickWindow *settings = shell.settingsWindow();
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->isVisible());
  EXPECT_EQ(settings->width(), 520);
  EXPECT_NE(findNamed(settings, "aiSettingsTab"), nullptr);
  // Again: the open window comes forward, no second one.
  settings->close();
  shell.openSettings();
  EXPECT_EQ(shell.settingsWindow(), settings);
  EXPECT_TRUE(settings->isVisible());
}

// The tour over the main window holds its content and commands but not its menu bar, so Quit
// (menu, Ctrl+Q) always works; the first tour runs to its end, a replayed one closes with Esc or
// the close button.
TEST_F(MainWindowShellTest, TheTourHoldsTheWindowButNeverQuit) {
  QuorvaneApplication app(options());
  QQmlApplicationEngine engine;
  MainWindowShell shell(app, engine);
  app.model().setShowOnboarding(true);
  QQuickWindow *main = shell.load();
  ASSERT_NE(main, nullptr);
  QPointer<QQuickWindow> tour = shell.onboardingWindow();
  ASSERT_NE(tour, nullptr);
  EXPECT_TRUE(tour->isVisible());
  EXPECT_EQ(tour->transientParent(), main);
  EXPECT_EQ(tour->size(), QSize(560, 480));

  // Held: the content and every command, and the hover preview; not the menu bar.
  EXPECT_EQ(QGuiApplication::modalWindow(), nullptr) << "a modal tour blocks the menu bar";
  EXPECT_TRUE(shell.tourShown());
  auto *content = qobject_cast<QQuickItem *>(findNamed(main, "layoutContent"));
  ASSERT_NE(content, nullptr);
  EXPECT_FALSE(content->isEnabled());
  for (const QString &menu : shell.commands().menus())
    for (const CommandState &command : shell.commands().commands(menu))
      EXPECT_FALSE(command.enabled) << command.id.toStdString();
  EXPECT_TRUE(shell.previewBlocked());
  QObject *quitAction = nullptr;
  ASSERT_TRUE(test::spinUntil([&] { return (quitAction = findNamed(main, "command-quit")); }));
  EXPECT_TRUE(quitAction->property("enabled").toBool());

  // The first tour: closing by hand and Esc do not end it; Quit in the menu works (Ctrl+Q, a
  // binding of the X11 key scheme, is driven under X in the daily-use session test).
  QObject::disconnect(&engine, &QQmlEngine::quit, nullptr, nullptr); // the test's process stays
  QSignalSpy quit(&engine, &QQmlEngine::quit);
  tour->requestActivate();
  ASSERT_TRUE(test::spinUntil([&] { return QGuiApplication::focusWindow() == tour; }, 5000));
  tour->close();
  QTest::keyClick(tour, Qt::Key_Escape);
  test::spinFor(100); // a close would be done by now; the tour stays
  EXPECT_TRUE(tour->isVisible());
  EXPECT_TRUE(app.model().showOnboarding());
  QMetaObject::invokeMethod(quitAction, "trigger");
  EXPECT_TRUE(test::spinUntil([&] { return quit.count() == 1; }, 5000)) << "Quit in the menu";

  // The last step's button completes it; the window and the hold go.
  QObject *state = findNamed(tour, "onboardingState");
  ASSERT_NE(state, nullptr);
  for (int i = 0; i < 7; ++i)
    QMetaObject::invokeMethod(state, "advance");
  EXPECT_FALSE(app.model().showOnboarding());
  EXPECT_EQ(shell.onboardingWindow(), nullptr);
  EXPECT_FALSE(shell.tourShown());
  EXPECT_TRUE(content->isEnabled());
  EXPECT_TRUE(shell.commands().command(QStringLiteral("welcomeTour"))->enabled);

  // Replayed from the menu: from the first step, and Esc or the close button ends it.
  for (const bool byEsc : {true, false}) {
    app.model().setShowOnboarding(true);
    QQuickWindow *replay = shell.onboardingWindow();
    ASSERT_NE(replay, nullptr);
    state = findNamed(replay, "onboardingState");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->property("step").toInt(), 0);
    if (byEsc) {
      replay->requestActivate();
      ASSERT_TRUE(test::spinUntil([&] { return QGuiApplication::focusWindow() == replay; }, 5000));
      QTest::keyClick(replay, Qt::Key_Escape);
    } else {
      replay->close();
    }
    EXPECT_TRUE(test::spinUntil([&] { return shell.onboardingWindow() == nullptr; }, 5000))
        << (byEsc ? "Esc" : "the close button");
    EXPECT_FALSE(app.model().showOnboarding());
  }
}

} // namespace
} // namespace quorvane::test
