// The real application in a private X session with a window manager and a compositing manager,
// driven with real X events (xdotool): a card dragged from the Inbox through the rail onto a
// project, the hover preview and a docked window kept in front above the dimming scrim, a tray
// that starts after the application, the popover's Esc and outside click, and Quit while the
// first-run tour is open. The application's log shows no QML warning meanwhile.

#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/PreferenceKeys.h"
#include "QuorvaneApp/shared/HoverPreviewController.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/WindowLayout.h"
#include "QuorvaneApp/tray/TrayController.h"

#include "EventLoop.h"
#include "FrameWait.h"
#include "PersistenceKit/OrganizationRepository.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "Platform/X11Windows.h"
#include "QuorvaneUI/Theme.h"
#include "ScreenshotDraftBuilder.h"
#include "StartupFixture.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace quorvane::test {
namespace {

// Global because a Qt message handler is a plain function with no object to carry state. SetUp
// empties it and TearDown expects it to be empty still.
QStringList qmlWarnings;
QtMessageHandler previousHandler = nullptr;

// Keeps messages of warning level and above that mention a .qml file, and passes every message on,
// kept or not, so the normal log stays complete.
void collectQmlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  if (type != QtDebugMsg && type != QtInfoMsg && text.contains(QLatin1String(".qml")))
    qmlWarnings.append(text);
  if (previousHandler)
    previousHandler(type, context, text);
}

// Blocks until the tool exits, and the application handles no events meanwhile. That suits a
// single click or key; a drag needs PointerScript instead. A tool that can't be started or crashes
// gives a negative code and so counts as false too.
bool xdotool(const QStringList &arguments) {
  return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// xdotool commands in phases, each phase started once the application is ready for it. Driven
// by a timer and the tool's own signals, so it goes on inside a drag's nested loop; a busy
// machine then slows the drag down instead of outrunning it.
class PointerScript : public QObject {
public:
  struct Phase {
    std::function<bool()> ready; // empty: at once
    QStringList commands;
    // Used only in the failure message, when the phase's condition doesn't come true in time.
    QString waitingFor;
  };

  // The script runs from construction on: the first tick, 20 ms later, may already start phase 0.
  // It needs a running event loop, the test's own or a nested one.
  explicit PointerScript(QList<Phase> phases) : phases_(std::move(phases)) {
    connect(&tick_, &QTimer::timeout, this, [this] { step(); });
    // Only a clean exit with code 0 moves on to the next phase; a failure leaves next_ where it
    // is, so the message names the phase that broke.
    connect(&tool_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
      if (status != QProcess::NormalExit || code != 0)
        fail(QStringLiteral("xdotool failed in phase %1").arg(next_));
      else
        ++next_;
    });
    waited_.start();
    tick_.start(20);
  }

  // Also true after a failure, so a caller that has waited for this must still look at failure().
  bool finished() const { return next_ >= phases_.size() || !failure_.isEmpty(); }
  QString failure() const { return failure_; }

private:
  // One tick of the script: it stops the timer at the end, waits while the tool runs or the phase
  // isn't ready, and otherwise starts the phase's commands.
  void step() {
    if (finished()) {
      tick_.stop();
      return;
    }
    if (tool_.state() != QProcess::NotRunning)
      return;
    const Phase &phase = phases_[next_];
    // started_ equals next_ from the start of a phase until its finished signal is handled.
    // Without this check a tick between the tool's exit and that signal would run the same
    // commands twice.
    if (started_ == next_)
      return; // finished signal still to come
    if (phase.ready && !phase.ready()) {
      // The clock was last restarted when the previous phase started, so the 30 seconds include
      // the time that phase's own commands took.
      if (waited_.elapsed() > 30000)
        fail(QStringLiteral("never ready: %1").arg(phase.waitingFor));
      return;
    }
    started_ = next_;
    waited_.restart();
    tool_.start(QStringLiteral("xdotool"), phase.commands);
  }

  void fail(const QString &why) {
    failure_ = why;
    tick_.stop();
  }

  QList<Phase> phases_;
  qsizetype next_ = 0;
  // Starts at -1, not 0, or phase 0 would look as if it had been started already.
  qsizetype started_ = -1;
  QProcess tool_;
  QTimer tick_;
  QElapsedTimer waited_;
  QString failure_;
};

// Waits until the application sees the pointer at the target before pressing, so the click can't
// land at the old position. A failed ASSERT ends only this function, not the test that called it.
void clickAt(const QPoint &global) {
  ASSERT_TRUE(xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())}));
  ASSERT_TRUE(spinUntil([&] { return QCursor::pos() == global; }, 5000));
  ASSERT_TRUE(xdotool({"click", "1"}));
}

// Goes from the item's own coordinates through the scene to the screen, since xdotool works in
// screen coordinates. The item must already be in a window, and the answer holds only until the
// layout changes or the window moves.
QPoint centreOf(QQuickItem *item) {
  const QPointF scene = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  return item->window()->mapToGlobal(scene.toPoint());
}

// Depth first, each parent ahead of its children; the root itself is left out.
void collectItems(QQuickItem *root, QList<QQuickItem *> &into) {
  for (QQuickItem *child : root->childItems()) {
    into.append(child);
    collectItems(child, into);
  }
}

// Returns the first visible match in that order, so an outer item wins over one nested in it, or
// null when nothing matches. Callers poll it while the scene is still being built.
QQuickItem *findItem(QQuickWindow *window, const std::function<bool(QQuickItem *)> &match) {
  QList<QQuickItem *> all;
  collectItems(window->contentItem(), all);
  for (QQuickItem *item : all)
    if (item->isVisible() && match(item))
      return item;
  return nullptr;
}

QQuickItem *named(QQuickWindow *window, const QString &name) {
  return findItem(window, [&](QQuickItem *item) { return item->objectName() == name; });
}

// The type is matched by class name, which also accepts derived classes and spares the test the
// private Qt Quick headers.
QQuickItem *withText(QQuickWindow *window, const char *type, const QString &text) {
  return findItem(window, [&](QQuickItem *item) {
    return item->inherits(type) && item->property("text").toString() == text;
  });
}

// A plain white window, for what the scrim dims.
class WhiteWindow : public QRasterWindow {
protected:
  void paintEvent(QPaintEvent *) override {
    QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white);
  }
};

// Grabs the whole screen rather than one window, so the colour is what is seen after stacking and
// compositing. The global point indexes the image directly, which fits a screen that begins at 0,0
// with one image pixel per unit.
QColor screenPixel(const QPoint &global) {
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  return screen.pixelColor(global);
}

// Holds the running application for each test. start() builds it from the application object up to
// the exposed main window, and TearDown takes it down in reverse and then judges the collected QML
// warnings.
class DailyUseSession : public StartupTest {
protected:
  void SetUp() override {
    StartupTest::SetUp();
    qmlWarnings.clear();
    previousHandler = qInstallMessageHandler(collectQmlWarnings);
  }
  void TearDown() override {
    // The shell was built on references to the application and the engine, so it goes first. The
    // message handler stays in place until all three are gone, so a QML warning during shutdown
    // fails the test as well.
    shell.reset();
    engine.reset();
    app.reset();
    qInstallMessageHandler(previousHandler);
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
    StartupTest::TearDown();
  }

  // The application with one screenshot; `tour` leaves the first-run tour to open.
  void start(bool tour = false) {
    // Written before the application object is made, so the setting is there for anything that
    // reads it at start-up.
    if (!tour)
      QSettings().setValue(PreferenceKeys::onboardingCompleted, true);
    app = std::make_unique<QuorvaneApplication>(options());
    QDir().mkpath(temp.path("library/Originals"));
    QImage image(1280, 800, QImage::Format_RGB32);
    // This pale fill has a lightness of 239, the mean of its highest and lowest channel, 244 and
    // 234. The preview test counts on that when it expects more than 200 at the preview's centre.
    image.fill(QColor("#F4F1EA"));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, 1280, 64), QColor("#2E7D5B"));
    p.end();
    ASSERT_TRUE(image.save(temp.path("library/Originals/shot.png")));
    itemId = ScreenshotRepository(*app->persistence())
                 .importScreenshot(test::ScreenshotDraftBuilder().named(QStringLiteral("shot.png")))
                 .id;
    engine = std::make_unique<QQmlApplicationEngine>();
    shell = std::make_unique<MainWindowShell>(*app, *engine);
    window = shell->load();
    ASSERT_TRUE(window);
    ASSERT_TRUE(spinUntil([&] { return window->isExposed(); }));
  }

  // Declared in the order they depend on each other, so that even plain destruction, which runs
  // backwards, takes the shell before the engine and the application.
  std::unique_ptr<QuorvaneApplication> app;
  std::unique_ptr<QQmlApplicationEngine> engine;
  std::unique_ptr<MainWindowShell> shell;
  // Not owned here; it must not be used once TearDown has reset the shell.
  QQuickWindow *window = nullptr;
  QUuid itemId;
};

TEST_F(DailyUseSession, ACardDraggedThroughTheRailLandsInAProject) {
  start();
  OrganizationRepository(*app->persistence()).createProject(QStringLiteral("Taxes"));
  // Where the project's card will be once the rail has opened Projects.
  app->model().setSelection(SidebarItem(SidebarItem::Kind::allProjects));
  QQuickItem *project = nullptr;
  ASSERT_TRUE(spinUntil(
      [&] { return (project = withText(window, "QQuickText", QStringLiteral("Taxes"))); }));
  ASSERT_TRUE(frameDrawn(*window));
  // Only the point is kept, not the item, since the view is left again on the next line. It stays
  // right as long as Projects lays its card out at the same place when it opens during the drag.
  const QPoint onProject = centreOf(project);
  app->model().setSelection(std::nullopt);
  QQuickItem *card = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (card = named(window, QStringLiteral("card"))); }));
  ASSERT_TRUE(frameDrawn(*window));
  const QPoint from = centreOf(card);
  QQuickItem *rail = named(window, QStringLiteral("rail-Projects"));
  ASSERT_TRUE(rail);
  const QPoint onRail = centreOf(rail);

  // Each point becomes five arguments, mousemove, x, y, sleep and the pause, so three points give
  // one xdotool call of fifteen. The pauses let the application see the moves one by one instead
  // of a single jump.
  const auto moves = [](const QList<QPoint> &steps, const char *pause) {
    QStringList commands;
    for (const QPoint &p : steps)
      commands << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep"
               << pause;
    return commands;
  };
  // Over a project card, as the drag sees it.
  const auto overTaxes = [&] {
    // Most items have no such property; the conversion then gives null and the item is passed
    // over.
    return findItem(window, [](QQuickItem *item) {
             const auto *projects = item->property("projects").value<QObject *>();
             return projects &&
                    projects->property("dropTarget").toString() == QStringLiteral("Taxes");
           }) != nullptr;
  };
  AppServices *services = app->services();
  ASSERT_TRUE(services);
  // Each phase waits for what the one before should have caused: press and pull the card away by
  // up to 60 pixels, go to the rail once the drag runs, go to the project once Projects is open,
  // and release once the project is the drop target. The extra move of a few pixels at the rail
  // and at the project gives the drag one more event while it is over the target.
  PointerScript script(
      {{{},
        moves({from}, "0.4") + QStringList{"mousedown", "1", "sleep", "0.2"} +
            moves({from + QPoint(8, 4), from + QPoint(24, 10), from + QPoint(60, 20)}, "0.1"),
        {}},
       {[&] { return services->drag().dragging(); },
        moves({(from + onRail) / 2, onRail, onRail + QPoint(2, 2)}, "0.25"),
        QStringLiteral("the drag to start")},
       {[&] { return app->model().selectionKind() == int(SidebarItem::Kind::allProjects); },
        moves({(onRail + onProject) / 2, onProject, onProject + QPoint(3, 2)}, "0.3"),
        QStringLiteral("the rail to open Projects under the drag")},
       {overTaxes, QStringList{"mouseup", "1"}, QStringLiteral("the drag over the project")}});
  // A backstop only: three phases have a condition, with about 30 seconds each, so a stuck one
  // normally reports its own reason before the 120 seconds are over.
  ASSERT_TRUE(spinUntil([&] { return script.finished(); }, 120000)) << "the drag never ended";
  ASSERT_TRUE(script.failure().isEmpty()) << script.failure().toStdString();

  EXPECT_EQ(app->model().selectionKind(), int(SidebarItem::Kind::allProjects))
      << "the rail opened Projects under the drag";
  // The release is only an event sent to the application, so the result is polled from the store.
  // Exactly one project is expected, which also catches an item filed twice.
  EXPECT_TRUE(spinUntil(
      [&] {
        const QList<Project> in = OrganizationRepository(*app->persistence()).projects(itemId);
        return in.size() == 1 && in.first().name == QStringLiteral("Taxes");
      },
      10000))
      << "the drop filed the item";
  EXPECT_TRUE(window->isVisible());
}

TEST_F(DailyUseSession, ThePreviewAndAPanelKeptInFrontStayAboveTheScrim) {
  ASSERT_TRUE(spinUntil([] { return X11Windows::hasCompositingManager(); }, 10000))
      << "xcompmgr did not start";
  WhiteWindow desk;
  desk.setFlags(Qt::Window | Qt::FramelessWindowHint);
  desk.setGeometry(0, 0, 1280, 800);
  desk.show();
  ASSERT_TRUE(spinUntil([&] { return desk.isExposed(); }));
  start();
  HoverPreviewController &preview = *HoverPreviewController::of(&app->model());
  ASSERT_TRUE(preview.translucent());
  preview.setTiming({std::chrono::milliseconds(10), std::chrono::milliseconds(10)});
  app->model().setKeepPanelInFront(true);
  app->model().apply(WindowLayout::panelRight, false);
  // The panel layout is 320 wide, so x = 160 below is its middle.
  ASSERT_TRUE(spinUntil([&] { return window->width() == 320 && window->isExposed(); }));
  window->raise();
  const QPoint inPanel = window->mapToGlobal(QPoint(160, 200));
  const QPoint onDesk(40, 760);
  // The panel is on the screen once the screen shows what the panel draws there.
  ASSERT_TRUE(frameDrawn(*window));
  // What the window itself draws serves as the expected colour. The grab is in device pixels: at a
  // ratio of 2 the point 160,200 is read at 320,400.
  const QImage drawnPanel = window->grabWindow();
  const QColor panelColour =
      drawnPanel.pixelColor((QPointF(160, 200) * drawnPanel.devicePixelRatio()).toPoint());
  // Allows 8 steps in each channel: 244 against 236 still matches, 244 against 235 doesn't.
  const auto near = [](const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
  };
  EXPECT_TRUE(spinUntil([&] { return near(screenPixel(inPanel), panelColour); }, 10000))
      << screenPixel(inPanel).name().toStdString() << " on the screen, "
      << panelColour.name().toStdString() << " drawn";
  // Taken from the screen before any scrim exists, so that the later check can ask for exact
  // equality.
  const QColor panelBefore = screenPixel(inPanel);

  // The order the two windows reach the screen: compositors that stack override-redirect
  // windows in the order they appear (sway's XWayland) put the later one on top.
  struct MapOrder : QObject {
    QStringList events;
    bool eventFilter(QObject *watched, QEvent *event) override {
      auto *window = qobject_cast<QQuickWindow *>(watched);
      if (window && window->objectName().startsWith(QLatin1String("hover")) &&
          (event->type() == QEvent::Show || event->type() == QEvent::Expose)) {
        const QString entry =
            window->objectName() +
            (event->type() == QEvent::Show ? QStringLiteral(" shown") : QStringLiteral(" exposed"));
        // Keeps only the first of each entry, so a repeated Expose can't change the order that is
        // compared.
        if (!events.contains(entry))
          events.append(entry);
      }
      return false;
    }
  } mapOrder;
  // Installed on the application, not on a window, because it must also catch the first events of
  // windows that may not have been created yet.
  qApp->installEventFilter(&mapOrder);
  const auto scrimBeforePreview = [&] {
    // With the events "hoverScrimWindow shown", "hoverScrimWindow exposed", "hoverPreviewWindow
    // shown" the indexes are 1 and 2, which passes. An entry that never came has index -1 and
    // fails either half of the test.
    const qsizetype scrim = mapOrder.events.indexOf(QStringLiteral("hoverScrimWindow exposed"));
    const qsizetype preview = mapOrder.events.indexOf(QStringLiteral("hoverPreviewWindow shown"));
    return scrim >= 0 && preview > scrim;
  };

  HoverPreviewController::Request request;
  request.path = temp.path("library/Originals/shot.png");
  request.title = QStringLiteral("Shot");
  request.window = window;
  preview.schedule(request);
  ASSERT_TRUE(spinUntil([&] {
    return shell->previewWindow() && shell->previewWindow()->isExposed() && shell->scrimWindow() &&
           shell->scrimWindow()->isExposed();
  }));
  EXPECT_TRUE(scrimBeforePreview()) << mapOrder.events.join(", ").toStdString();
  // Shown again after a hide: the scrim again first.
  preview.hideNow();
  // Hiding a window can bring an Expose event too. The list is therefore cleared only when both
  // windows are gone, or a late event would pass for part of the second showing.
  ASSERT_TRUE(spinUntil(
      [&] { return !shell->previewWindow()->isExposed() && !shell->scrimWindow()->isExposed(); }));
  mapOrder.events.clear();
  preview.schedule(request);
  ASSERT_TRUE(spinUntil([&] {
    return mapOrder.events.contains(QStringLiteral("hoverPreviewWindow exposed")) &&
           mapOrder.events.contains(QStringLiteral("hoverScrimWindow exposed"));
  })) << mapOrder.events.join(", ").toStdString();
  EXPECT_TRUE(scrimBeforePreview()) << mapOrder.events.join(", ").toStdString();
  qApp->removeEventFilter(&mapOrder);
  const QRect frame = shell->previewWindow()->geometry();
  // Past the scrim's fade: the rest of the screen is dimmed.
  EXPECT_TRUE(spinUntil([&] { return screenPixel(onDesk).lightness() < 200; }, 10000))
      << "the scrim dims the rest of the screen";
  const QColor onPreview = screenPixel(frame.center());
  EXPECT_GT(onPreview.lightness(), 200) << "the preview is dimmed: the scrim lies above it";
  EXPECT_LT(screenPixel(onDesk).lightness(), 200) << "the scrim dims the rest of the screen";
  // Where the preview happens to cover the point in the panel, the pixel says nothing about the
  // panel, so the check is left out.
  if (!frame.contains(inPanel)) {
    EXPECT_EQ(screenPixel(inPanel), panelBefore) << "the kept-in-front panel is dimmed";
  }

  QDir().mkpath(QUORVANE_SCREENS_DIR);
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
      QStringLiteral(QUORVANE_SCREENS_DIR "/preview-composited.png")));
  preview.hideNow();
  EXPECT_TRUE(spinUntil([&] { return !shell->previewWindow()->isVisible(); }));
}

TEST_F(DailyUseSession, ALateTrayGetsTheIconAndThePopoverTakesEscAndOutsideClicks) {
  start();
  TrayController tray(&makeSystemTrayIcon);
  // The factory uses the shell when it is called, not now. The controller is local to the test and
  // so is gone before TearDown resets the shell.
  tray.setContentFactory([this] { return shell->createMenuPanel(); });
  tray.installIfNeeded();
  ASSERT_TRUE(tray.installed()) << "no icon waits for a tray that starts later";

  QProcess trayer;
  // Started only after the icon was installed, which is the order under test.
  trayer.start(QStringLiteral("trayer"),
               {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                "--height", "32", "--SetDockType", "true", "--SetPartialStrut", "true"});
  ASSERT_TRUE(trayer.waitForStarted());
  // Runs on every way out, including a failed ASSERT, so no tray is left on the screen for the
  // next test.
  const auto stopTrayer = qScopeGuard([&] {
    trayer.terminate();
    trayer.waitForFinished(3000);
  });
  ASSERT_TRUE(spinUntil([&] { return !tray.iconGeometry().isEmpty(); }, 15000))
      << "the icon never reached the tray";
  spinFor(300); // the tray embeds the icon; there is nothing of it to wait for here

  // The user works in the main window, then opens the popover from the tray.
  clickAt(window->mapToGlobal(QPoint(window->width() / 2, -10))); // its title bar
  EXPECT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window; }, 5000));
  clickAt(tray.iconGeometry().center());
  ASSERT_TRUE(spinUntil([&] { return tray.popoverShown(); }, 5000));
  // Esc is sent to whatever holds the keyboard, so the grab has to be in place before the key is
  // pressed.
  EXPECT_TRUE(spinUntil([&] { return tray.popoverGrabbed(); }, 5000)) << "keyboard and pointer";
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  EXPECT_TRUE(spinUntil([&] { return !tray.popoverShown(); }, 5000)) << "Esc closes it";

  spinFor(400); // past the reopen guard
  clickAt(tray.iconGeometry().center());
  ASSERT_TRUE(spinUntil([&] { return tray.popoverShown(); }, 5000));
  EXPECT_TRUE(spinUntil([&] { return tray.popoverGrabbed(); }, 5000)) << "keyboard and pointer";
  clickAt(QPoint(60, 700)); // elsewhere on the screen
  EXPECT_TRUE(spinUntil([&] { return !tray.popoverShown(); }, 5000))
      << "a click elsewhere closes it";
}

TEST_F(DailyUseSession, QuitWorksWhileTheFirstTourIsOpen) {
  start(true);
  QQuickWindow *tour = shell->onboardingWindow();
  ASSERT_TRUE(tour);
  ASSERT_TRUE(spinUntil([&] { return tour->isExposed(); }));
  ASSERT_TRUE(frameDrawn(*tour));
  // The held window under the tour, in both appearances, for a person to look at.
  QDir().mkpath(QUORVANE_SCREENS_DIR);
  for (const auto &[mode, name] : {std::pair{ui::Theme::Dark, "tour-over-main-dark"},
                                   std::pair{ui::Theme::Light, "tour-over-main-light"}}) {
    // The theme is one object for the whole process, which is why the mode is set back to
    // FollowSystem after the loop.
    ui::Theme::instance()->setMode(mode);
    ASSERT_TRUE(frameDrawn(*window));
    ASSERT_TRUE(frameDrawn(*tour));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
        QStringLiteral(QUORVANE_SCREENS_DIR "/") + name + ".png"));
  }
  ui::Theme::instance()->setMode(ui::Theme::FollowSystem);
  // Drops every connection to quit, so the signal is only counted and the test process lives on.
  // This must come before the spy is made, or the spy would be disconnected along with the rest.
  QObject::disconnect(engine.get(), &QQmlEngine::quit, nullptr, nullptr); // the test stays
  QSignalSpy quit(engine.get(), &QQmlEngine::quit);

  // Ctrl+Q in the tour.
  ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == tour; }, 5000));
  ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
  EXPECT_TRUE(spinUntil([&] { return quit.count() == 1; }, 5000)) << "Ctrl+Q";

  // Quit in the main window's menu.
  QQuickItem *menuTitle = withText(window, "QQuickMenuBarItem", QStringLiteral("Quorvane"));
  ASSERT_TRUE(menuTitle);
  clickAt(centreOf(menuTitle));
  QQuickItem *quitItem = nullptr;
  ASSERT_TRUE(spinUntil(
      [&] { return (quitItem = withText(window, "QQuickMenuItem", QStringLiteral("Quit"))); },
      5000))
      << "the menu did not open over the tour";
  // The item can be found before the menu has been drawn at its place; a click computed too early
  // could miss it.
  ASSERT_TRUE(frameDrawn(*window));
  clickAt(centreOf(quitItem));
  // The spy still holds the signal from Ctrl+Q, so the menu's own quit makes it two.
  EXPECT_TRUE(spinUntil([&] { return quit.count() == 2; }, 5000)) << "Quit in the menu";
  EXPECT_TRUE(app->model().showOnboarding()) << "the first tour stays until it is done";
}

} // namespace
} // namespace quorvane::test

// The tray icon is a widget on X11, so this suite runs on a QApplication (the shared main makes
// a QGuiApplication); otherwise as the shared main does.
int main(int argc, char **argv) {
  ::testing::InitGoogleMock(&argc, argv);
  // A default QSettings, as used in start(), takes its location from these two names, so they are
  // set before anything else of the application runs.
  QCoreApplication::setOrganizationName("Quorvane");
  QCoreApplication::setApplicationName("Quorvane");
  // Declared ahead of the QApplication, so it is in place when that starts and is destroyed after
  // it.
  quorvane::test::TempHome processHome;
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
