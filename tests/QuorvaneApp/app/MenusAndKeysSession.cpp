// The real main window in a private X session with a window manager, driven with real X events
// (xdotool) as a person uses the menus: a bar menu closed with Esc lets the next title open at
// the first click, the menus' titles keep clear of check marks and keys, Esc and Ctrl+W close
// Settings, and Shift+F10 or the Menu key open the chosen item's context menu at the item, in
// the grid, the list and the Timeline. The menus are saved light and dark for a person to look
// at; the suite runs again at twice the scale.

#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/SidebarItem.h"

#include "EventLoop.h"
#include "FrameWait.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneCore/Uuid.h"
#include "QuorvaneUI/Theme.h"
#include "StartupFixture.h"
#include "WindowDriver.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>

namespace quorvane::test {
namespace {

QPoint centreOf(QQuickItem *item) {
  return WindowDriver::centreOf(item);
}
QRectF sceneRect(QQuickItem *item) {
  return WindowDriver::sceneRect(item);
}

QQuickItem *findItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &match) {
  return WindowDriver::findItem(root, match);
}

QQuickItem *named(QQuickWindow *window, const QString &name) {
  return findItem(window->contentItem(),
                  [&](QQuickItem *item) { return item->objectName() == name; });
}

// Where a menu's entries are drawn.
QQuickItem *entriesOf(QObject *menu) {
  return menu->property("contentItem").value<QQuickItem *>();
}

class MenusAndKeysSession : public StartupTest {
protected:
  void TearDown() override {
    ui::Theme::instance()->setMode(ui::Theme::FollowSystem);
    shell.reset();
    engine.reset();
    app.reset();
    StartupTest::TearDown();
  }

  QUuid seed(int index, const QString &title) {
    return seedScreen(*app, index, title, QColor(index % 2 ? "#DDE7F0" : "#F4F1EA"));
  }

  void open() {
    app = std::make_unique<QuorvaneApplication>(options());
    for (int i = 0; i < 4; ++i)
      ids << seed(i, QStringLiteral("Shot %1").arg(i + 1));
    // The window past the first-run tour, whose own window would take the keys.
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
    ASSERT_TRUE(spinUntil([&] { return named(window, QStringLiteral("card")) != nullptr; }));
    driver.setWindow(window);
    ASSERT_TRUE(frameDrawn(*window));
  }

  void key(const char *keys) { ASSERT_TRUE(driver.key(QString::fromLatin1(keys))) << keys; }
  void pointAt(const QPoint &global) {
    ASSERT_TRUE(driver.pointAt(global)) << "the pointer did not arrive";
  }
  void clickAt(const QPoint &global, int button = 1) {
    ASSERT_TRUE(driver.clickAt(global, button)) << "the click did not arrive";
  }
  QObject *openItemMenu() { return driver.openItemMenu(); }

  QObject *barMenu(const QString &title) {
    QObject *bar = window->property("menuBar").value<QObject *>();
    if (!bar)
      return nullptr;
    for (QObject *child : bar->findChildren<QObject *>())
      if (child->inherits("QQuickMenu") && child->property("title").toString() == title)
        return child;
    return nullptr;
  }

  QQuickItem *barTitle(const QString &title) {
    return findItem(window->contentItem(), [&](QQuickItem *item) {
      return item->inherits("QQuickMenuBarItem") && item->property("text").toString() == title;
    });
  }

  QStringList litTitles() {
    QStringList lit;
    findItem(window->contentItem(), [&](QQuickItem *item) {
      if (item->inherits("QQuickMenuBarItem") && item->property("highlighted").toBool())
        lit << item->property("text").toString();
      return false;
    });
    return lit;
  }

  QQuickItem *collection() { return driver.collection(); }
  QQuickItem *cellOf(const QUuid &id) { return driver.cellOf(uuidString(id)); }
  void save(const QString &name) { EXPECT_TRUE(driver.save(QUORVANE_SCREENS_DIR, name)); }

  WindowDriver driver;
  std::unique_ptr<QuorvaneApplication> app;
  std::unique_ptr<QQmlApplicationEngine> engine;
  std::unique_ptr<MainWindowShell> shell;
  QQuickWindow *window = nullptr;
  QList<QUuid> ids;
};

TEST_F(MenusAndKeysSession, ATitleOpensItsMenuAtTheFirstClickAfterEsc) {
  ASSERT_NO_FATAL_FAILURE(open());
  QObject *library = barMenu(QStringLiteral("Library"));
  QObject *view = barMenu(QStringLiteral("View"));
  QQuickItem *libraryTitle = barTitle(QStringLiteral("Library"));
  QQuickItem *viewTitle = barTitle(QStringLiteral("View"));
  ASSERT_TRUE(library && view && libraryTitle && viewTitle);
  // Whether the menu is open (or closed) once the click has arrived, and stays so: hovering a
  // title may open a menu that the click then closes again.
  const auto settled = [&](QObject *menu, bool open) {
    if (!spinUntil([&] { return menu->property("opened").toBool() == open; }, 3000))
      return false;
    spinFor(300); // nothing the pointer or the click set off changes it back
    return menu->property("opened").toBool() == open;
  };

  // A menu closed with Esc while the pointer rests on its title.
  ASSERT_NO_FATAL_FAILURE(clickAt(centreOf(libraryTitle)));
  ASSERT_TRUE(settled(library, true)) << "Library did not open";
  ASSERT_NO_FATAL_FAILURE(key("Escape"));
  ASSERT_TRUE(settled(library, false)) << "Esc left Library open";
  ASSERT_NO_FATAL_FAILURE(clickAt(centreOf(viewTitle)));
  EXPECT_TRUE(settled(view, true)) << "the first click on View after Esc opened nothing";
  ASSERT_NO_FATAL_FAILURE(key("Escape"));
  ASSERT_TRUE(settled(view, false));

  // Once the pointer has left the bar, no title stays lit.
  ASSERT_NO_FATAL_FAILURE(pointAt(window->mapToGlobal(QPoint(window->width() / 2, 400))));
  EXPECT_TRUE(spinUntil([&] { return litTitles().isEmpty(); }, 3000))
      << litTitles().join(", ").toStdString();

  // The same after Esc closes a card's context menu.
  QQuickItem *card = cellOf(ids.first());
  ASSERT_TRUE(card);
  ASSERT_NO_FATAL_FAILURE(clickAt(centreOf(card), 3));
  ASSERT_TRUE(spinUntil([&] { return openItemMenu() != nullptr; }, 5000)) << "no context menu";
  QObject *menu = openItemMenu();
  ASSERT_TRUE(spinUntil([&] { return menu->property("opened").toBool(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(key("Escape"));
  ASSERT_TRUE(spinUntil([&] { return !menu->property("visible").toBool(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(clickAt(centreOf(viewTitle)));
  EXPECT_TRUE(settled(view, true))
      << "the first click on View after the card's menu opened nothing";
  ASSERT_NO_FATAL_FAILURE(key("Escape"));
  ASSERT_TRUE(settled(view, false));
  ASSERT_NO_FATAL_FAILURE(pointAt(window->mapToGlobal(QPoint(window->width() / 2, 400))));
  EXPECT_TRUE(spinUntil([&] { return litTitles().isEmpty(); }, 3000))
      << litTitles().join(", ").toStdString();

  // A click on the open menu's own title still closes it, and the next one opens it.
  ASSERT_NO_FATAL_FAILURE(clickAt(centreOf(libraryTitle)));
  ASSERT_TRUE(settled(library, true));
  ASSERT_NO_FATAL_FAILURE(clickAt(centreOf(libraryTitle)));
  EXPECT_TRUE(settled(library, false)) << "a click on the title left its menu open";
  ASSERT_NO_FATAL_FAILURE(clickAt(centreOf(libraryTitle)));
  EXPECT_TRUE(settled(library, true)) << "the title did not open its menu again";
  ASSERT_NO_FATAL_FAILURE(key("Escape"));
}

// In every menu of the bar: a check mark and the title beside it do not overlap, a title ends
// before its key, and nothing runs past the menu's edge.
TEST_F(MenusAndKeysSession, TitlesKeepClearOfCheckMarksAndKeys) {
  ASSERT_NO_FATAL_FAILURE(open());
  for (const auto &[mode, appearance] :
       {std::pair{ui::Theme::Light, "light"}, std::pair{ui::Theme::Dark, "dark"}}) {
    ui::Theme::instance()->setMode(mode);
    ASSERT_TRUE(frameDrawn(*window));
    for (const QString &name :
         QStringList{"Quorvane", "Screenshot", "Library", "Window Layout", "View"}) {
      SCOPED_TRACE(name.toStdString() + " " + appearance);
      QObject *menu = barMenu(name);
      QQuickItem *title = barTitle(name);
      ASSERT_TRUE(menu && title);
      ASSERT_NO_FATAL_FAILURE(clickAt(centreOf(title)));
      ASSERT_TRUE(spinUntil([&] { return menu->property("opened").toBool(); }, 5000));
      ASSERT_TRUE(frameDrawn(*window)) << "the menu laid out";
      const int count = menu->property("count").toInt();
      int checked = 0, keyed = 0;
      for (int i = 0; i < count; ++i) {
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
        if (!entry || !entry->isVisible() || !entry->property("keyText").isValid())
          continue; // separators
        const QString text = entry->property("text").toString();
        SCOPED_TRACE(text.toStdString());
        EXPECT_GE(entry->width() + 0.5, entry->implicitWidth()) << "the menu is too narrow";
        // Where the title's letters are drawn, in the entry.
        auto *content = entry->property("contentItem").value<QQuickItem *>();
        ASSERT_TRUE(content);
        QQuickItem *label = findItem(content, [&](QQuickItem *item) {
          return item->inherits("QQuickText") && item->property("text").toString() == text;
        });
        ASSERT_TRUE(label) << "no title drawn";
        const QRectF letters =
            label->mapRectToItem(entry, QRectF(0, 0, label->implicitWidth(), label->height()));
        EXPECT_LE(letters.right(), entry->width());
        if (entry->property("checkable").toBool()) {
          ++checked;
          auto *mark = entry->property("indicator").value<QQuickItem *>();
          ASSERT_TRUE(mark);
          const QRectF box =
              mark->mapRectToItem(entry, QRectF(0, 0, mark->width(), mark->height()));
          EXPECT_LE(box.right(), letters.left()) << "the check mark covers the title";
        }
        if (!entry->property("keyText").toString().isEmpty()) {
          ++keyed;
          auto *keyLabel = entry->findChild<QQuickItem *>(QStringLiteral("menuItemKey"));
          ASSERT_TRUE(keyLabel);
          const QRectF keyBox = keyLabel->mapRectToItem(
              entry, QRectF(0, 0, keyLabel->implicitWidth(), keyLabel->height()));
          EXPECT_LE(letters.right() + 12, keyBox.left()) << "the title runs into its key";
          EXPECT_LE(keyBox.right(), entry->width());
        }
      }
      if (name == "Library" || name == "Window Layout") {
        EXPECT_GT(checked, 0);
      }
      if (name == "Screenshot" || name == "Library") {
        EXPECT_GT(keyed, 0);
      }
      if (name == "Screenshot" || name == "Library" || name == "Window Layout")
        save(QStringLiteral("menu-%1-%2")
                 .arg(QString(name).replace(' ', '-').toLower(), QString::fromLatin1(appearance)));
      ASSERT_NO_FATAL_FAILURE(key("Escape"));
      ASSERT_TRUE(spinUntil([&] { return !menu->property("visible").toBool(); }, 5000));
      ASSERT_TRUE(frameDrawn(*window));
    }
  }
}

TEST_F(MenusAndKeysSession, EscAndCtrlWCloseSettings) {
  ASSERT_NO_FATAL_FAILURE(open());
  struct Case {
    const char *keys;
    bool inField; // the keys in a text field rather than on the window
  };
  for (const Case &c :
       {Case{"Escape", false}, Case{"ctrl+w", false}, Case{"Escape", true}, Case{"ctrl+w", true}}) {
    SCOPED_TRACE(std::string(c.keys) + (c.inField ? " in a field" : ""));
    shell->openSettings();
    QQuickWindow *settings = shell->settingsWindow();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == settings; }, 10000));
    ASSERT_TRUE(frameDrawn(*settings));
    if (c.inField) {
      QQuickItem *aiTab = named(settings, QStringLiteral("tab-AI"));
      ASSERT_TRUE(aiTab);
      ASSERT_NO_FATAL_FAILURE(clickAt(centreOf(aiTab)));
      QQuickItem *field = nullptr;
      ASSERT_TRUE(spinUntil([&] { return (field = named(settings, "modelField")); }, 5000));
      if (!field->isEnabled()) { // with AI off
        QQuickItem *enable = named(settings, QStringLiteral("enableAI"));
        ASSERT_TRUE(enable);
        auto *toggle = enable->findChild<QQuickItem *>(QStringLiteral("switch"));
        ASSERT_TRUE(toggle);
        ASSERT_NO_FATAL_FAILURE(clickAt(centreOf(toggle)));
        ASSERT_TRUE(spinUntil([&] { return field->isEnabled(); }, 5000));
      }
      ASSERT_NO_FATAL_FAILURE(clickAt(centreOf(field)));
      ASSERT_TRUE(spinUntil([&] { return field->hasActiveFocus(); }, 5000));
    }
    ASSERT_NO_FATAL_FAILURE(key(c.keys));
    EXPECT_TRUE(spinUntil([&] { return !settings->isVisible(); }, 5000)) << "Settings stayed open";
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() != settings; }, 5000));
  }
}

// Shift+F10 and the Menu key open the chosen item's menu over its cell; Esc closes it and the
// keys are back with the item.
TEST_F(MenusAndKeysSession, TheMenuKeysOpenTheChosenItemsMenuAtIt) {
  ASSERT_NO_FATAL_FAILURE(open());
  struct Case {
    const char *name;
    SidebarItem::Kind section;
    bool list;
  };
  for (const Case &c :
       {Case{"grid", SidebarItem::Kind::inbox, false}, Case{"list", SidebarItem::Kind::inbox, true},
        Case{"timeline", SidebarItem::Kind::timeline, false}}) {
    SCOPED_TRACE(c.name);
    app->model().setSelection(SidebarItem(c.section));
    app->model().setViewMode(c.list ? ContentViewMode::list : ContentViewMode::grid);
    const QUuid chosen = ids.at(2);
    app->model().itemSelection()->setSelectedIDs({chosen}, chosen);
    QQuickItem *cell = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (cell = cellOf(chosen)) && collection(); }, 10000));
    ASSERT_TRUE(frameDrawn(*window));
    QQuickItem *keys = collection();
    keys->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(keys->hasActiveFocus());

    struct Press {
      const char *keys;
      ui::Theme::Mode mode;
      const char *appearance;
    };
    for (const Press &press :
         {Press{"shift+F10", ui::Theme::Light, "light"}, Press{"Menu", ui::Theme::Dark, "dark"}}) {
      SCOPED_TRACE(press.keys);
      ui::Theme::instance()->setMode(press.mode);
      ASSERT_TRUE(frameDrawn(*window));
      ASSERT_NO_FATAL_FAILURE(key(press.keys));
      QObject *menu = nullptr;
      ASSERT_TRUE(spinUntil([&] { return (menu = openItemMenu()); }, 5000)) << "no context menu";
      ASSERT_TRUE(spinUntil([&] { return menu->property("opened").toBool(); }, 5000));
      // Over the cell, not where the pointer happens to be.
      QQuickItem *drawn = entriesOf(menu);
      ASSERT_TRUE(drawn);
      const QRectF at = sceneRect(drawn);
      const QRectF where = sceneRect(cell);
      EXPECT_TRUE(where.adjusted(-2, -2, 2, 2).contains(at.topLeft()) ||
                  (at.top() >= where.top() - 2 && at.top() <= where.bottom() + 2 &&
                   at.left() >= where.left() && at.left() <= where.right()))
          << "menu at " << at.x() << "," << at.y() << ", item at " << where.x() << "," << where.y()
          << " " << where.width() << "x" << where.height();
      EXPECT_EQ(menu->property("currentIndex").toInt(), 0) << "the first entry is chosen";
      ASSERT_TRUE(frameDrawn(*window));
      save(QStringLiteral("item-menu-%1-%2")
               .arg(QString::fromLatin1(c.name), QString::fromLatin1(press.appearance)));
      ASSERT_NO_FATAL_FAILURE(key("Escape"));
      ASSERT_TRUE(spinUntil([&] { return !menu->property("visible").toBool(); }, 5000));
      EXPECT_TRUE(spinUntil([&] { return keys->hasActiveFocus(); }, 3000))
          << "the keys did not come back to the item";
      EXPECT_EQ(app->model().itemSelection()->primarySelectedID(), chosen);
    }
    ui::Theme::instance()->setMode(ui::Theme::FollowSystem);
  }
}

} // namespace
} // namespace quorvane::test
