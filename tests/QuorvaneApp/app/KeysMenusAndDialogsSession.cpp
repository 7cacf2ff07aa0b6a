// The real main window in a private X session with a window manager, driven with real X events
// (xdotool): the rail is one Tab stop whose arrow keys move between the sections, Ctrl+Alt+I
// works on its first press, Escape empties the search field, the Settings tabs show the focus,
// the hover preview stays away from an open menu and from the region picker, and the desktop
// dialogs follow the app's appearance with a short title. Pictures of the dialogs and the
// Settings tabs, light and dark, go to QUORVANE_SCREENS_DIR.

#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/recording/RecordingWindows.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/ImportCoordinator.h"
#include "QuorvaneApp/services/PreferenceKeys.h"
#include "QuorvaneApp/shared/HoverPreviewController.h"
#include "QuorvaneApp/shared/SystemDialogs.h"
#include "QuorvaneApp/state/AppModel.h"

#include "EventLoop.h"
#include "FrameWait.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "Platform/DisplayList.h"
#include "QuorvaneUI/ControlColors.h"
#include "QuorvaneUI/Theme.h"
#include "StartupFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace quorvane::test {
namespace {

bool xdotool(const QStringList &arguments) {
  return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

void collectItems(QQuickItem *root, QList<QQuickItem *> &into) {
  for (QQuickItem *child : root->childItems()) {
    into.append(child);
    collectItems(child, into);
  }
}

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

QList<QQuickItem *> allNamed(QQuickWindow *window, const QString &name) {
  QList<QQuickItem *> all, found;
  collectItems(window->contentItem(), all);
  for (QQuickItem *item : all)
    if (item->isVisible() && item->objectName() == name)
      found.append(item);
  return found;
}

QPoint centreOf(QQuickItem *item) {
  const QPointF scene = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  return item->window()->mapToGlobal(scene.toPoint());
}

// An open menu of the window (the context menu or one of the menu bar's): its item lies in the
// window's popup layer.
QObject *openMenu(QQuickWindow *window) {
  for (QQuickItem *layer : window->contentItem()->childItems()) {
    if (!layer->inherits("QQuickOverlay"))
      continue;
    for (QQuickItem *child : layer->childItems()) {
      QObject *popup = child->parent();
      if (child->isVisible() && popup && popup->inherits("QQuickMenu") &&
          popup->property("opened").toBool())
        return popup;
    }
  }
  return nullptr;
}

// Counts the key events the windows receive, so that a key sent through the X server is known to
// have been handled however long the server and a busy machine took to deliver it. A shortcut
// takes its key's press before any window sees it, and a dialog that Escape closes may never see
// the release: either tells the key has arrived.
class KeyEvents : public QObject {
public:
  KeyEvents() { QCoreApplication::instance()->installEventFilter(this); }
  int presses = 0;
  int releases = 0;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        watched->isWindowType() && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
      ++(event->type() == QEvent::KeyPress ? presses : releases);
    return false;
  }
};

class KeysMenusAndDialogsSession : public StartupTest {
protected:
  void TearDown() override {
    shell.reset();
    engine.reset();
    app.reset();
    ui::Theme::instance()->setMode(ui::Theme::FollowSystem);
    StartupTest::TearDown();
  }

  QUuid seed(int index, const QString &title, const QColor &colour) {
    return seedScreen(*app, index, title, colour);
  }

  void open() {
    QSettings().setValue(PreferenceKeys::onboardingCompleted, true);
    app = std::make_unique<QuorvaneApplication>(options());
    seed(0, QStringLiteral("Invoice draft"), QColor("#F4F1EA"));
    seed(1, QStringLiteral("Build log"), QColor("#DDE7F0"));
    seed(2, QStringLiteral("Flight booking"), QColor("#FF00FF"));
    engine = std::make_unique<QQmlApplicationEngine>();
    shell = std::make_unique<MainWindowShell>(*app, *engine);
    window = shell->load();
    ASSERT_TRUE(window);
    ASSERT_TRUE(spinUntil([&] { return window->isExposed(); }));
    if (AppServices *services = app->services()) {
      const QFuture<void> startup = services->startupFinished();
      ASSERT_TRUE(spinUntil([&] { return startup.isFinished(); }, 60000));
    }
    ASSERT_TRUE(spinUntil([&] { return allNamed(window, QStringLiteral("card")).size() == 3; }));
    activate(window);
    ASSERT_TRUE(frameDrawn(*window));
  }

  // The X input focus on the window, so xdotool's keys reach it.
  void activate(QQuickWindow *target) {
    target->raise();
    target->requestActivate();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == target; }, 10000));
  }

  // Returns once the window has had the key (all of a combination's) and handled it.
  void key(const QString &keys) {
    const int presses = keyEvents.presses + int(keys.count(QLatin1Char('+'))) + 1;
    const int releases = keyEvents.releases;
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", keys}));
    ASSERT_TRUE(spinUntil(
        [&] { return keyEvents.presses >= presses || keyEvents.releases > releases; }, 10000))
        << "no key " << keys.toStdString();
  }

  QQuickItem *focused() const { return window->activeFocusItem(); }
  QString focusedName() const { return focused() ? focused()->objectName() : QString(); }
  // Whether the keys come to the named item (in the main window or `in`).
  bool focusComesTo(const QString &name, QQuickWindow *in = nullptr) {
    QQuickWindow *target = in ? in : window;
    return spinUntil(
        [&] {
          return target->activeFocusItem() && target->activeFocusItem()->objectName() == name;
        },
        3000);
  }
  // After a Tab: the keys went on from `before` to another item, which it returns.
  QQuickItem *focusMovedFrom(QQuickItem *before, QQuickWindow *in = nullptr) {
    QQuickWindow *target = in ? in : window;
    spinUntil([&] { return target->activeFocusItem() && target->activeFocusItem() != before; },
              3000);
    return target->activeFocusItem();
  }

  void save(QWindow *target, const QString &name) {
    QDir().mkpath(QUORVANE_SCREENS_DIR);
    auto *quick = qobject_cast<QQuickWindow *>(target);
    ASSERT_TRUE(quick);
    EXPECT_TRUE(quick->grabWindow().save(QStringLiteral(QUORVANE_SCREENS_DIR "/") + name));
  }

  HoverPreviewController &preview() { return *HoverPreviewController::of(&app->model()); }

  KeyEvents keyEvents;
  std::unique_ptr<QuorvaneApplication> app;
  std::unique_ptr<QQmlApplicationEngine> engine;
  std::unique_ptr<MainWindowShell> shell;
  QQuickWindow *window = nullptr;
};

TEST_F(KeysMenusAndDialogsSession, TheRailIsOneTabStopAndItsArrowsMoveBetweenTheSections) {
  ASSERT_NO_FATAL_FAILURE(open());
  // Once round the window with Tab: the rail is one stop, at the highlighted section.
  QList<QQuickItem *> stops;
  for (int i = 0; i < 120; ++i) {
    QQuickItem *before = focused();
    key(QStringLiteral("Tab"));
    QQuickItem *focus = focusMovedFrom(before);
    ASSERT_TRUE(focus);
    if (!stops.isEmpty() && focus == stops.first())
      break;
    stops.append(focus);
  }
  QStringList railStops;
  for (QQuickItem *stop : stops)
    if (stop->objectName().startsWith(QLatin1String("rail-")))
      railStops << stop->objectName();
  EXPECT_EQ(railStops, QStringList{QStringLiteral("rail-Inbox")});

  while (!focusedName().startsWith(QLatin1String("rail-"))) {
    QQuickItem *before = focused();
    key(QStringLiteral("Tab"));
    focusMovedFrom(before);
  }
  EXPECT_EQ(focusedName(), QStringLiteral("rail-Inbox"));
  const QStringList order{"rail-Inbox",    "rail-Timeline",   "rail-Favorites", "rail-Unsorted",
                          "rail-Projects", "rail-Categories", "rail-Sources",   "rail-Stacks",
                          "rail-Storage",  "rail-Deleted"};
  for (int i = 1; i < order.size(); ++i) {
    key(QStringLiteral("Down"));
    EXPECT_TRUE(focusComesTo(order[i])) << focusedName().toStdString();
  }
  key(QStringLiteral("Down"));
  spinFor(80); // the key is handled: nothing more comes of it
  EXPECT_EQ(focusedName(), QStringLiteral("rail-Deleted")) << "the last one stays";
  key(QStringLiteral("Up"));
  EXPECT_TRUE(focusComesTo(QStringLiteral("rail-Storage"))) << focusedName().toStdString();
  EXPECT_EQ(app->model().selectionKind(), int(SidebarItem::Kind::inbox))
      << "moving does not open a section";
  key(QStringLiteral("Return"));
  EXPECT_TRUE(spinUntil(
      [&] { return app->model().selectionKind() == int(SidebarItem::Kind::storage); }, 5000));
  key(QStringLiteral("Home"));
  EXPECT_TRUE(focusComesTo(QStringLiteral("rail-Inbox"))) << focusedName().toStdString();
  key(QStringLiteral("End"));
  EXPECT_TRUE(focusComesTo(QStringLiteral("rail-Deleted"))) << focusedName().toStdString();

  // Leaving the rail and coming back lands on the open section, Storage.
  key(QStringLiteral("Tab"));
  EXPECT_TRUE(spinUntil([&] { return !focusedName().startsWith(QLatin1String("rail-")); }, 3000));
  key(QStringLiteral("shift+Tab"));
  EXPECT_TRUE(focusComesTo(QStringLiteral("rail-Storage"))) << focusedName().toStdString();
}

TEST_F(KeysMenusAndDialogsSession, CtrlAltIShowsAndHidesTheInspectorFromTheFirstPress) {
  ASSERT_NO_FATAL_FAILURE(open());
  const bool shown = app->model().inspectorVisible();
  key(QStringLiteral("ctrl+alt+i"));
  EXPECT_TRUE(spinUntil([&] { return app->model().inspectorVisible() != shown; }, 3000))
      << "the first press";
  key(QStringLiteral("ctrl+alt+i"));
  EXPECT_TRUE(spinUntil([&] { return app->model().inspectorVisible() == shown; }, 3000))
      << "the second press";
}

TEST_F(KeysMenusAndDialogsSession, EscapeEmptiesTheSearchField) {
  ASSERT_NO_FATAL_FAILURE(open());
  key(QStringLiteral("ctrl+f"));
  ASSERT_TRUE(focusComesTo(QStringLiteral("searchInput"))) << focusedName().toStdString();
  ASSERT_TRUE(xdotool({"type", "--delay", "40", "log"}));
  ASSERT_TRUE(spinUntil([&] { return app->model().search()->text() == QStringLiteral("log"); }));
  key(QStringLiteral("Escape"));
  EXPECT_TRUE(spinUntil([&] { return app->model().search()->text().isEmpty(); }, 3000));
  EXPECT_EQ(focusedName(), QStringLiteral("searchInput")) << "the keys stay in the field";
  EXPECT_TRUE(named(window, QStringLiteral("searchPlaceholder")) != nullptr);
}

TEST_F(KeysMenusAndDialogsSession, TheSettingsTabsShowTheFocus) {
  ASSERT_NO_FATAL_FAILURE(open());
  shell->openSettings();
  QQuickWindow *settings = shell->settingsWindow();
  ASSERT_TRUE(settings);
  ASSERT_TRUE(spinUntil([&] { return settings->isExposed(); }));
  ASSERT_NO_FATAL_FAILURE(activate(settings));
  QQuickItem *tab = nullptr;
  for (int i = 0; i < 40 && !tab; ++i) {
    QQuickItem *before = settings->activeFocusItem();
    key(QStringLiteral("Tab"));
    QQuickItem *focus = focusMovedFrom(before, settings);
    if (focus && focus->objectName().startsWith(QLatin1String("tab-")))
      tab = focus;
  }
  ASSERT_TRUE(tab) << "Tab reaches the tabs";
  for (const auto &[mode, name] :
       {std::pair{ui::Theme::Light, "light"}, std::pair{ui::Theme::Dark, "dark"}}) {
    ui::Theme::instance()->setMode(mode);
    ASSERT_TRUE(frameDrawn(*settings));
    QQuickItem *ring = nullptr;
    for (QQuickItem *child : tab->findChildren<QQuickItem *>())
      if (child->objectName() == QLatin1String("focusRing") && child->isVisible())
        ring = child;
    ASSERT_TRUE(ring) << "a ring marks the focused tab";
    // Drawn where the tab is, in the ring's colour.
    const QImage grab = settings->grabWindow();
    const qreal dpr = grab.devicePixelRatio();
    const QRectF at = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    const QColor expected =
        QQmlProperty::read(ring, QStringLiteral("border.color")).value<QColor>();
    const QColor seen = grab.pixelColor(int((at.left() + 1) * dpr), int(at.center().y() * dpr));
    EXPECT_LT(std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green()) +
                  std::abs(seen.blue() - expected.blue()),
              60)
        << "ring " << expected.name().toStdString() << " drawn as " << seen.name().toStdString();
    save(settings, QStringLiteral("settings-tab-focus-%1.png").arg(QString::fromLatin1(name)));
  }
  // The next tab is the next stop, and Space opens it.
  EXPECT_EQ(tab->objectName(), QStringLiteral("tab-General"));
  key(QStringLiteral("Tab"));
  QQuickItem *next = focusMovedFrom(tab, settings);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->objectName(), QStringLiteral("tab-AI"));
  key(QStringLiteral("space"));
  EXPECT_TRUE(spinUntil([&] { return next->property("checked").toBool(); }, 3000));
}

TEST_F(KeysMenusAndDialogsSession, NoPreviewOpensOverAnOpenMenu) {
  ASSERT_NO_FATAL_FAILURE(open());
  preview().setTiming({std::chrono::milliseconds(10), std::chrono::milliseconds(10)});
  const QList<QQuickItem *> cards = allNamed(window, QStringLiteral("card"));
  ASSERT_EQ(cards.size(), 3);
  const QPoint first = centreOf(cards[0]);
  const QPoint second = centreOf(cards[1]);
  ASSERT_TRUE(xdotool({"mousemove", QString::number(first.x()), QString::number(first.y())}));
  ASSERT_TRUE(spinUntil([&] { return preview().shown(); }, 5000)) << "a preview shows at rest";
  ASSERT_TRUE(xdotool({"click", "3"}));
  QObject *menu = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (menu = openMenu(window)); }, 5000)) << "the context menu";
  EXPECT_TRUE(spinUntil([&] { return !preview().shown(); }, 3000)) << "the menu hides it";

  // The pointer rests on another card while the menu is open: no preview, the menu stays.
  // Each rest is many times the shortened delay: a preview would show within it; none may.
  ASSERT_TRUE(xdotool({"mousemove", QString::number(second.x()), QString::number(second.y())}));
  spinFor(600);
  ASSERT_TRUE(xdotool({"mousemove", QString::number(second.x() + 3), QString::number(second.y())}));
  spinFor(600);
  EXPECT_FALSE(preview().shown());
  EXPECT_EQ(preview().counts().presentations, 1);
  EXPECT_TRUE(menu->property("opened").toBool()) << "the menu is still open";

  key(QStringLiteral("Escape"));
  ASSERT_TRUE(spinUntil([&] { return !openMenu(window); }, 3000));
  ASSERT_TRUE(xdotool({"mousemove", QString::number(first.x()), QString::number(first.y())}));
  EXPECT_TRUE(spinUntil([&] { return preview().shown(); }, 5000)) << "previews come back";
}

TEST_F(KeysMenusAndDialogsSession, NoPreviewOverTheRegionPickerNorInItsStill) {
  ASSERT_NO_FATAL_FAILURE(open());
  AppServices *services = app->services();
  ASSERT_TRUE(services);
  auto *windows = dynamic_cast<RecordingWindows *>(services->recording()->surfaces());
  ASSERT_TRUE(windows);
  preview().setTiming({std::chrono::milliseconds(10), std::chrono::milliseconds(10)});

  // The magenta screenshot's preview is on screen when the picker is asked for.
  HoverPreviewController::Request request;
  request.path = temp.path("library/Originals/shot2.png");
  request.window = window;
  preview().schedule(request);
  ASSERT_TRUE(spinUntil([&] {
    return preview().shown() && shell->previewWindow() && shell->previewWindow()->isExposed();
  }));
  ASSERT_TRUE(frameDrawn(*shell->previewWindow())) << "the preview is on the screen";
  const QRect frame = preview().frame();

  bool answered = false;
  services->recording()->pickRegion(DisplayList::displayID(QGuiApplication::primaryScreen()),
                                    [&](const std::optional<QRectF> &) { answered = true; });
  EXPECT_FALSE(preview().shown()) << "the preview goes before the picker takes its still";
  ASSERT_TRUE(
      spinUntil([&] { return windows->pickerWindow() && windows->pickerWindow()->isExposed(); }));
  const QImage still = windows->regionPicker()->backdrop();
  ASSERT_FALSE(still.isNull());
  const QColor underPreview = still.pixelColor(frame.center() * still.devicePixelRatio());
  EXPECT_NE(underPreview.name(), QStringLiteral("#ff00ff")) << "the preview is in the still";

  // A card under the picker asks again: nothing shows while the picker is open.
  preview().schedule(request);
  spinFor(400); // many times the shortened delay: a preview would show within this; none may
  EXPECT_FALSE(preview().shown());

  windows->regionPicker()->cancel();
  ASSERT_TRUE(spinUntil([&] { return answered && !windows->regionPickerOpen(); }));
  services->recording()->closeOptions();
  preview().schedule(request);
  EXPECT_TRUE(spinUntil([&] { return preview().shown(); }, 5000)) << "previews come back";
}

// The dialog's own background, away from its controls: its top-left corner.
QColor dialogBackground(QWidget *dialog) {
  const QImage image = dialog->grab().toImage();
  return image.pixelColor(3, 3);
}

TEST_F(KeysMenusAndDialogsSession, DesktopDialogsFollowTheAppearanceAndKeepTheirTitleShort) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_TRUE(SystemDialogs::available());
  QDir().mkpath(QUORVANE_SCREENS_DIR);
  const auto topLevel = [](const QString &name) -> QWidget * {
    for (QWidget *widget : QApplication::topLevelWidgets())
      if (widget->objectName() == name && widget->isVisible())
        return widget;
    return nullptr;
  };

  ui::Theme::instance()->setMode(ui::Theme::Dark);
  const ImportCoordinator::FolderRequest request =
      WatchedFolderChoice::chooseFolderRequest(QDir::homePath());
  QFuture<std::optional<QString>> chosen = SystemDialogs::chooseFolder(request);
  QWidget *folder = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (folder = topLevel(QStringLiteral("folderDialog"))); }));
  EXPECT_EQ(folder->windowTitle(), QStringLiteral("Choose Screenshot Folder"));
  auto *message = folder->findChild<QLabel *>(QStringLiteral("folderMessage"));
  ASSERT_TRUE(message) << "the sentence is in the dialog";
  EXPECT_EQ(message->text(), request.message);
  EXPECT_TRUE(message->isVisible());
  ASSERT_TRUE(
      spinUntil([&] { return folder->windowHandle() && folder->windowHandle()->isExposed(); }));
  EXPECT_TRUE(spinUntil([&] { return dialogBackground(folder).lightness() < 80; }, 5000))
      << "dark in dark mode";
  EXPECT_EQ(folder->palette().color(QPalette::Window),
            ui::ControlColors::palette(true).color(QPalette::Window));
  folder->grab().save(QStringLiteral(QUORVANE_SCREENS_DIR "/folder-dialog-dark.png"));
  ui::Theme::instance()->setMode(ui::Theme::Light);
  EXPECT_TRUE(spinUntil([&] { return dialogBackground(folder).lightness() > 180; }, 5000))
      << "light again with the app";
  folder->grab().save(QStringLiteral(QUORVANE_SCREENS_DIR "/folder-dialog-light.png"));
  qobject_cast<QDialog *>(folder)->reject();
  ASSERT_TRUE(spinUntil([&] { return chosen.isFinished(); }));

  ui::Theme::instance()->setMode(ui::Theme::Dark);
  QFuture<bool> answer = SystemDialogs::askRedirect(
      ScreenshotRedirect::offerText(QStringLiteral("Screenshot"), QStringLiteral("Pictures")));
  QWidget *offer = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (offer = topLevel(QStringLiteral("redirectOffer"))); }));
  ASSERT_TRUE(
      spinUntil([&] { return offer->windowHandle() && offer->windowHandle()->isExposed(); }));
  EXPECT_TRUE(spinUntil([&] { return dialogBackground(offer).lightness() < 80; }, 5000))
      << "dark in dark mode";
  offer->grab().save(QStringLiteral(QUORVANE_SCREENS_DIR "/redirect-offer-dark.png"));
  ui::Theme::instance()->setMode(ui::Theme::Light);
  EXPECT_TRUE(spinUntil([&] { return dialogBackground(offer).lightness() > 180; }, 5000))
      << "light again with the app";
  offer->grab().save(QStringLiteral(QUORVANE_SCREENS_DIR "/redirect-offer-light.png"));
  // Escape declines, from the keyboard alone.
  ASSERT_TRUE(spinUntil([&] { return offer->isActiveWindow(); }, 5000));
  key(QStringLiteral("Escape"));
  ASSERT_TRUE(spinUntil([&] { return answer.isFinished(); }, 5000));
  EXPECT_FALSE(answer.result());
}

TEST_F(KeysMenusAndDialogsSession, TheAISendQuestionFollowsTheAppearanceAndAnswersFromTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_TRUE(SystemDialogs::available());
  QDir().mkpath(QUORVANE_SCREENS_DIR);
  const auto shownBox = []() -> QMessageBox * {
    for (QWidget *widget : QApplication::topLevelWidgets())
      if (widget->objectName() == QLatin1String("aiSendConfirmation") && widget->isVisible())
        return qobject_cast<QMessageBox *>(widget);
    return nullptr;
  };

  ui::Theme::instance()->setMode(ui::Theme::Dark);
  QFuture<AICataloguing::Confirmation> declined =
      SystemDialogs::confirmAISend(3, QStringLiteral("Anthropic"));
  QMessageBox *box = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (box = shownBox()); }));
  EXPECT_EQ(box->text(), AICataloguing::confirmationMessage(3, QStringLiteral("Anthropic")));
  ASSERT_TRUE(spinUntil([&] { return box->windowHandle() && box->windowHandle()->isExposed(); }));
  EXPECT_TRUE(spinUntil([&] { return dialogBackground(box).lightness() < 80; }, 5000))
      << "dark in dark mode";
  box->grab().save(QStringLiteral(QUORVANE_SCREENS_DIR "/ai-send-dark.png"));
  ui::Theme::instance()->setMode(ui::Theme::Light);
  EXPECT_TRUE(spinUntil([&] { return dialogBackground(box).lightness() > 180; }, 5000))
      << "light again with the app";
  box->grab().save(QStringLiteral(QUORVANE_SCREENS_DIR "/ai-send-light.png"));
  ASSERT_TRUE(spinUntil([&] { return box->isActiveWindow(); }, 5000));
  key(QStringLiteral("Escape"));
  ASSERT_TRUE(spinUntil([&] { return declined.isFinished(); }, 5000));
  EXPECT_FALSE(declined.result().send);
  EXPECT_FALSE(declined.result().dontAskAgain);

  // "Don't ask again", then Return on the default button: sent, and not asked again.
  QFuture<AICataloguing::Confirmation> sent =
      SystemDialogs::confirmAISend(1, QStringLiteral("Anthropic"));
  ASSERT_TRUE(spinUntil([&] { return (box = shownBox()) && box->isActiveWindow(); }, 5000));
  box->checkBox()->setChecked(true);
  key(QStringLiteral("Return"));
  ASSERT_TRUE(spinUntil([&] { return sent.isFinished(); }, 5000));
  EXPECT_TRUE(sent.result().send);
  EXPECT_TRUE(sent.result().dontAskAgain);
}

} // namespace
} // namespace quorvane::test

// Desktop dialogs are widgets, so this suite runs on a QApplication (the shared main makes a
// QGuiApplication); otherwise as the shared main does.
int main(int argc, char **argv) {
  ::testing::InitGoogleMock(&argc, argv);
  QCoreApplication::setOrganizationName("Quorvane");
  QCoreApplication::setApplicationName("Quorvane");
  quorvane::test::TempHome processHome;
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
