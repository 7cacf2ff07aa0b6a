// An item's context menu opened from the keyboard in the real main window, in a private X session
// with openbox and the accessibility bus of a private D-Bus session: the menu takes the colours
// of the appearance chosen while the app runs, and a screen reader (a pyatspi client reading the
// tree from the outside) finds the open menu and its entries every time. Pictures of the menu
// after each switch go to QUORVANE_SCREENS_DIR.

#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"

#include "EventLoop.h"
#include "FrameWait.h"
#include "QuorvaneCore/Uuid.h"
#include "QuorvaneUI/ControlColors.h"
#include "QuorvaneUI/Theme.h"
#include "StartupFixture.h"
#include "WindowDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <functional>

namespace quorvane::test {
namespace {

// A colour of an item's or a popup's palette, by its role's name.
QColor paletteColor(QObject *owner, const char *role) {
  auto *palette = owner->property("palette").value<QObject *>();
  return palette ? palette->property(role).value<QColor>() : QColor();
}

bool near(const QColor &a, const QColor &b) {
  return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
         std::abs(a.blue() - b.blue()) <= 6;
}

void walk(const QJsonObject &node, const std::function<void(const QJsonObject &)> &visit) {
  visit(node);
  for (const QJsonValue child : node.value("children").toArray())
    walk(child.toObject(), visit);
}

bool has(const QJsonObject &node, const char *state) {
  return node.value("states").toArray().contains(QJsonValue(QString::fromLatin1(state)));
}

class ItemMenuSession : public StartupTest {
protected:
  void TearDown() override {
    ui::Theme::instance()->setMode(ui::Theme::FollowSystem);
    shell.reset();
    engine.reset();
    app.reset();
    StartupTest::TearDown();
  }

  void open() {
    app = std::make_unique<QuorvaneApplication>(options());
    for (int i = 0; i < 3; ++i)
      ids << seedScreen(*app, i, QStringLiteral("Shot %1").arg(i + 1),
                        QColor(i % 2 ? "#DDE7F0" : "#F4F1EA"));
    app->model().completeOnboarding();
    engine = std::make_unique<QQmlApplicationEngine>();
    shell = std::make_unique<MainWindowShell>(*app, *engine);
    window = shell->load();
    ASSERT_TRUE(window);
    ASSERT_TRUE(spinUntil([&] { return window->isExposed(); }));
    if (AppServices *services = app->services()) {
      const QFuture<void> startup = services->startupFinished();
      ASSERT_TRUE(spinUntil([&] { return startup.isFinished(); }, 60000));
    }
    window->requestActivate();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window; }, 10000));
    chosen = ids.at(1);
    app->model().itemSelection()->setSelectedIDs({chosen}, chosen);
    driver.setWindow(window);
    ASSERT_TRUE(spinUntil([&] { return collection() && cell(); }, 10000));
    ASSERT_TRUE(frameDrawn(*window));
  }

  QQuickItem *collection() { return driver.collection(); }
  QQuickItem *cell() { return driver.cellOf(uuidString(chosen)); }
  void key(const char *keys) { ASSERT_TRUE(driver.key(QString::fromLatin1(keys))) << keys; }

  // Opens the chosen item's menu with `keys`, as a keyboard user does.
  QObject *openWithKeys(const char *keys) {
    QQuickItem *grid = collection();
    EXPECT_TRUE(grid);
    if (!grid)
      return nullptr;
    grid->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(grid->hasActiveFocus());
    EXPECT_TRUE(driver.key(QString::fromLatin1(keys))) << "no key " << keys;
    QObject *menu = nullptr;
    EXPECT_TRUE(spinUntil(
        [&] { return (menu = driver.openItemMenu()) && menu->property("opened").toBool(); }, 5000))
        << "no context menu after " << keys;
    return menu;
  }

  void closeMenu(QObject *menu) {
    ASSERT_NO_FATAL_FAILURE(key("Escape"));
    ASSERT_TRUE(spinUntil([&] { return !menu->property("visible").toBool(); }, 5000));
  }

  void save(const QString &name) { EXPECT_TRUE(driver.save(QUORVANE_SCREENS_DIR, name)); }

  // The colour drawn just inside the menu's lower edge, under no entry.
  QColor drawnFace(QObject *menu) {
    auto *face = menu->property("background").value<QQuickItem *>();
    if (!face)
      return {};
    const QPointF inside = face->mapToScene(QPointF(face->width() / 2, face->height() - 2));
    const QImage shot = window->grabWindow();
    // The picture in device pixels, whatever the scale.
    const qreal ratio = qreal(shot.width()) / window->width();
    return shot.pixelColor((inside * ratio).toPoint());
  }

  // The application's tree as the accessibility bus gives it to a screen reader.
  QJsonObject dumpTree() {
    QProcess dump;
    dump.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(QUORVANE_DUMP_TREE), QString::number(QCoreApplication::applicationPid())});
    // The client calls back into this process: keep its event loop turning meanwhile.
    EXPECT_TRUE(spinUntil([&] { return dump.state() == QProcess::NotRunning; }, 90000));
    EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(dump.readAllStandardOutput()).object();
  }

  WindowDriver driver;
  std::unique_ptr<QuorvaneApplication> app;
  std::unique_ptr<QQmlApplicationEngine> engine;
  std::unique_ptr<MainWindowShell> shell;
  QQuickWindow *window = nullptr;
  QList<QUuid> ids;
  QUuid chosen;
};

// The same menu, first opened in one appearance, opened again after a switch to the other: its
// face, its palette and its submenu's follow the window.
TEST_F(ItemMenuSession, TheMenuFollowsTheAppearanceSwitchedWhileTheAppRuns) {
  ASSERT_NO_FATAL_FAILURE(open());
  struct Switch {
    ui::Theme::Mode first, then;
    const char *name;
  };
  for (const Switch &s : {Switch{ui::Theme::Light, ui::Theme::Dark, "dark"},
                          Switch{ui::Theme::Dark, ui::Theme::Light, "light"}}) {
    SCOPED_TRACE(s.name);
    ui::Theme::instance()->setMode(s.first);
    ASSERT_TRUE(frameDrawn(*window));
    QObject *menu = openWithKeys("shift+F10");
    ASSERT_TRUE(menu);
    ASSERT_NO_FATAL_FAILURE(closeMenu(menu));

    ui::Theme::instance()->setMode(s.then);
    const QPalette colours = ui::ControlColors::palette(s.then == ui::Theme::Dark);
    // The menu draws its face in the base colour.
    const QColor face = colours.color(QPalette::Base);
    ASSERT_TRUE(spinUntil([&] { return paletteColor(window->contentItem(), "base") == face; }));
    ASSERT_TRUE(frameDrawn(*window));
    QObject *again = openWithKeys("Menu");
    ASSERT_TRUE(again);
    EXPECT_EQ(again, menu) << "the card's own menu, opened a second time";
    for (const auto &[role, name] :
         {std::pair{QPalette::Base, "base"}, std::pair{QPalette::Text, "text"},
          std::pair{QPalette::Highlight, "highlight"}})
      EXPECT_EQ(paletteColor(again, name).name().toStdString(),
                colours.color(role).name().toStdString())
          << name;
    QColor drawn;
    EXPECT_TRUE(spinUntil([&] { return near(drawn = drawnFace(again), face); }, 3000))
        << "drawn " << drawn.name().toStdString() << ", expected " << face.name().toStdString();
    save(QStringLiteral("item-menu-after-switch-to-%1").arg(QString::fromLatin1(s.name)));

    // Down to "Set Category", Right opens its submenu.
    ASSERT_NO_FATAL_FAILURE(key("Down"));
    ASSERT_NO_FATAL_FAILURE(key("Down"));
    ASSERT_NO_FATAL_FAILURE(key("Right"));
    QObject *sub = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
          for (QObject *child : again->findChildren<QObject *>())
            if (child->inherits("QQuickMenu") && child->property("opened").toBool())
              sub = child;
          return sub != nullptr;
        },
        5000))
        << "no submenu";
    EXPECT_EQ(paletteColor(sub, "base").name().toStdString(), face.name().toStdString());
    ASSERT_NO_FATAL_FAILURE(key("Escape"));
    ASSERT_NO_FATAL_FAILURE(closeMenu(again));
  }
}

// Shift+F10 and the Menu key, each a few times over: every time, the screen reader finds the
// open menu and its entries by their titles.
TEST_F(ItemMenuSession, AScreenReaderFindsTheMenuOpenedFromTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(open());
  for (int round = 0; round < 3; ++round) {
    for (const char *keys : {"shift+F10", "Menu"}) {
      SCOPED_TRACE(std::string(keys) + " round " + std::to_string(round));
      QObject *menu = openWithKeys(keys);
      ASSERT_TRUE(menu);
      const QJsonObject tree = dumpTree();
      ASSERT_FALSE(tree.isEmpty());
      QStringList menus, entries;
      walk(tree, [&](const QJsonObject &node) {
        const QString role = node.value("role").toString();
        if ((role == "menu" || role == "popup menu") && has(node, "showing"))
          menus << role;
        if (role == "menu item" && has(node, "showing"))
          entries << node.value("name").toString();
      });
      const std::string seen = entries.join(" | ").toStdString();
      EXPECT_FALSE(menus.isEmpty()) << "no open menu in the tree; entries: " << seen;
      for (const char *entry : {"Archive", "Favorite", "Set Category", "Delete"})
        EXPECT_TRUE(entries.contains(QString::fromLatin1(entry))) << entry << " in " << seen;
      ASSERT_NO_FATAL_FAILURE(closeMenu(menu));
    }
  }
}

} // namespace
} // namespace quorvane::test
