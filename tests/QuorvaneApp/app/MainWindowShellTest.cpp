#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/app/CommandKeys.h"
#include "QuorvaneApp/app/MenuCommands.h"
#include "QuorvaneApp/app/StoreFailureText.h"
#include "QuorvaneApp/state/BuiltViews.h"
#include "QuorvaneApp/viewer/ViewerWindows.h"

#include "StartupFixture.h"

#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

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
  EXPECT_EQ(app.model().window(), nullptr);
}

TEST_F(MainWindowShellTest, FullWindowAndDocking) {
  QuorvaneApplication app(options());
  QQmlApplicationEngine engine;
  MainWindowShell shell(app, engine);
  QQuickWindow *window = shell.load();
  ASSERT_NE(window, nullptr);
  await(app.services()->startupFinished());

  ASSERT_TRUE(test::spinUntil([&] { return findNamed(window, "fullWindow") != nullptr; }));
  ASSERT_TRUE(test::spinUntil([&] { return app.model().window() == window; }));
  // Framed for the full layout on this screen (the test screen is smaller than 1240 × 780).
  const QRectF available = window->screen()->availableGeometry();
  EXPECT_EQ(window->width(), int(WindowFrames::target(WindowLayout::full, available).width()));
  EXPECT_NE(findNamed(window, "watchStatusView"), nullptr);
  // The search field says so while the index is being rebuilt.
  QObject *placeholder = nullptr;
  ASSERT_TRUE(
      test::spinUntil([&] { return (placeholder = findNamed(window, "searchPlaceholder")); }));
  EXPECT_EQ(placeholder->property("text").toString(), QStringLiteral("Search screenshots"));
  app.model().setSearchIndexRebuilding(true);
  EXPECT_EQ(placeholder->property("text").toString(),
            QStringLiteral("Search is being rebuilt\u2026"));
  app.model().setSearchIndexRebuilding(false);

  // Something is drawn, not a blank window.
  ASSERT_TRUE(test::spinUntil([&] { return window->isExposed(); }));
  const QImage image = window->grabWindow();
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(distinctColours(image), 3);

  if (!BuiltViews::hasSidePanel) {
    // No side panel in this build: docking is refused and the window stays whole.
    shell.commands().trigger("dockLeft");
    test::spinFor(100);
    EXPECT_NE(findNamed(window, "fullWindow"), nullptr);
    EXPECT_EQ(app.model().layout(), WindowLayout::full);
    return;
  }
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

TEST_F(MainWindowShellTest, OnboardingShowsModallyOverTheMainWindowWhileAsked) {
  QuorvaneApplication app(options());
  QQmlApplicationEngine engine;
  MainWindowShell shell(app, engine);
  app.model().setShowOnboarding(true);
  QQuickWindow *main = shell.load();
  ASSERT_NE(main, nullptr);
  QPointer<QQuickWindow> tour = shell.onboardingWindow();
  ASSERT_NE(tour, nullptr);
  EXPECT_TRUE(tour->isVisible());
  EXPECT_EQ(tour->modality(), Qt::ApplicationModal);
  EXPECT_EQ(tour->transientParent(), main);
  EXPECT_EQ(tour->size(), QSize(560, 480));
  // Closing it by hand does not end the tour.
  tour->close();
  EXPECT_TRUE(tour->isVisible());

  // The last step's button completes it and the window goes.
  QObject *state = findNamed(tour, "onboardingState");
  ASSERT_NE(state, nullptr);
  for (int i = 0; i < 7; ++i)
    QMetaObject::invokeMethod(state, "advance");
  EXPECT_FALSE(app.model().showOnboarding());
  EXPECT_TRUE(tour.isNull() || !tour->isVisible());
  EXPECT_EQ(shell.onboardingWindow(), nullptr);

  // The Welcome Tour command starts it again from the first step.
  app.model().setShowOnboarding(true);
  ASSERT_NE(shell.onboardingWindow(), nullptr);
  state = findNamed(shell.onboardingWindow(), "onboardingState");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->property("step").toInt(), 0);
}

} // namespace
} // namespace quorvane::test
