// The real main window driven by the keyboard alone: Tab walks it in reading order through
// the rail, the top bar, the collection and the inspector's fields, each stop drawn with a
// focus ring; Shift+Tab walks back; Space and Return press; Ctrl+F and F10 reach search and
// the menus. The window is saved at some stops, light and dark, for a person to look at.

#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"

#include "EventLoop.h"
#include "FrameWait.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneUI/Theme.h"
#include "StartupFixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace quorvane::test {
namespace {

void collectItems(QQuickItem *root, QList<QQuickItem *> &into) {
  for (QQuickItem *child : root->childItems()) {
    into.append(child);
    collectItems(child, into);
  }
}

QList<QQuickItem *> shownRings(QQuickWindow *window) {
  QList<QQuickItem *> all, rings;
  collectItems(window->contentItem(), all);
  for (QQuickItem *item : all)
    if (item->objectName() == QLatin1String("focusRing") && item->isVisible())
      rings.append(item);
  return rings;
}

// A name for a focus stop: the nearest object name up the tree, and the accessible name.
QString describe(QQuickItem *item) {
  QString path;
  for (QQuickItem *at = item; at; at = at->parentItem())
    if (!at->objectName().isEmpty()) {
      path = at->objectName();
      break;
    }
  return path + QLatin1Char('|') + QString::fromLatin1(item->metaObject()->className());
}

bool within(QQuickItem *item, const QString &objectName) {
  for (QQuickItem *at = item; at; at = at->parentItem())
    if (at->objectName() == objectName)
      return true;
  return false;
}

bool isCollection(QQuickItem *item) {
  return QString::fromLatin1(item->metaObject()->className()).contains(u"StoreCollectionView");
}

class KeyboardWalkSession : public StartupTest {
protected:
  QUuid seed(int index, const QString &title) {
    return seedScreen(*app, index, title, QColor(index ? "#DDE7F0" : "#F4F1EA"));
  }

  void open() {
    app = std::make_unique<QuorvaneApplication>(options());
    first = seed(0, QStringLiteral("Invoice draft"));
    seed(1, QStringLiteral("Build log"));
    // The first-run tour is a window of its own over this one: shown and closed at once, the
    // window manager may map and focus it after it closed, and the keys end up nowhere. The
    // walk is of a window that is past the tour.
    app->model().completeOnboarding();
    engine = std::make_unique<QQmlApplicationEngine>();
    shell = std::make_unique<MainWindowShell>(*app, *engine);
    window = shell->load();
    ASSERT_TRUE(window);
    // Every change of focus, and the key that caused it, so a failed walk says where focus went.
    QObject::connect(window, &QQuickWindow::activeFocusItemChanged, window, [this] {
      QQuickItem *focus = window->activeFocusItem();
      trail << QStringLiteral("%1 -> %2")
                   .arg(keyName.isEmpty() ? QStringLiteral("(no key)") : keyName,
                        !focus                           ? QStringLiteral("nothing")
                        : focus == window->contentItem() ? QStringLiteral("the window itself")
                                                         : describe(focus));
    });
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, window, [this](QWindow *to) {
      trail << QStringLiteral("(the keys go to %1)")
                   .arg(!to            ? QStringLiteral("no window of the app")
                        : to == window ? QStringLiteral("the main window")
                                       : to->objectName() + QLatin1Char('|') +
                                             QString::fromLatin1(to->metaObject()->className()));
    });
    if (AppServices *services = app->services())
      QObject::connect(&services->stack(), &PersistenceStack::changed, window,
                       [this] { trail << QStringLiteral("(the store changed)"); });
    ASSERT_TRUE(test::spinUntil([&] { return window->isExposed(); }));
    ASSERT_EQ(shell->onboardingWindow(), nullptr);
    // The library's start-up work writes to the store when it ends (index, stacks); the walk
    // starts after it, as on a settled window.
    if (AppServices *services = app->services()) {
      const QFuture<void> startup = services->startupFinished();
      ASSERT_TRUE(test::spinUntil([&] { return startup.isFinished(); }, 60000));
    }
    // One item chosen, so the inspector shows its fields.
    app->model().itemSelection()->setSelectedIDs({first}, first);
    // The keys go to this window itself (isActive() also holds while a window over it has them).
    window->requestActivate();
    ASSERT_TRUE(test::spinUntil([&] { return QGuiApplication::focusWindow() == window; }))
        << focusTrail();
    ASSERT_TRUE(test::spinUntil([&] {
      QList<QQuickItem *> all;
      collectItems(window->contentItem(), all);
      for (QQuickItem *item : all)
        if (item->objectName() == QLatin1String("tagField") && item->isVisible())
          return true;
      return false;
    }));
    ASSERT_TRUE(test::frameDrawn(*window));
  }

  // Through the window system's key path, so shortcuts and the focus chain see it as typed; the
  // window has handled the key when this returns. (QTest's own helpers cast the application to
  // QApplication, which this one is not.)
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {}) {
    keyName = QKeySequence(int(modifiers) | key).toString();
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text);
    keyName.clear();
  }
  // Presses the key and returns where the keys went once they left the focused item (the same
  // item when they never did).
  QQuickItem *pressMovingFocus(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QQuickItem *before = window->activeFocusItem();
    press(key, modifiers);
    test::spinUntil([&] { return window->activeFocusItem() != before; }, 3000);
    return window->activeFocusItem();
  }
  bool focusComesTo(const QString &name) {
    return test::spinUntil(
        [&] {
          return window->activeFocusItem() && window->activeFocusItem()->objectName() == name;
        },
        3000);
  }

  // The focus changes of the test so far, one a line, for failure messages.
  std::string focusTrail() const { return "focus changes:\n" + trail.join(u'\n').toStdString(); }

  // The focused item has a ring that is drawn: exactly one ring shows, it surrounds (part of)
  // the focused control, and its colour is on screen at the middle of its left edge.
  void expectRing(QQuickItem *focus) {
    const QList<QQuickItem *> rings = shownRings(window);
    ASSERT_EQ(rings.size(), 1) << describe(focus).toStdString();
    QQuickItem *ring = rings.first();
    const QRectF ringRect = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    const QRectF focusRect = focus->mapRectToScene(QRectF(0, 0, focus->width(), focus->height()));
    EXPECT_TRUE(ringRect.intersects(focusRect) || ringRect.contains(focusRect))
        << describe(focus).toStdString();
    const QColor expected =
        QQmlProperty::read(ring, QStringLiteral("border.color")).value<QColor>();
    const QImage grab = window->grabWindow();
    const qreal dpr = grab.devicePixelRatio();
    const QPoint at((ringRect.left() + 1) * dpr, ringRect.center().y() * dpr);
    const QColor seen = grab.pixelColor(at);
    const int distance = std::abs(seen.red() - expected.red()) +
                         std::abs(seen.green() - expected.green()) +
                         std::abs(seen.blue() - expected.blue());
    EXPECT_LT(distance, 60) << describe(focus).toStdString() << ": ring colour "
                            << expected.name().toStdString() << " drawn as "
                            << seen.name().toStdString();
  }

  void save(const QString &name) {
    QDir().mkpath(QUORVANE_SCREENS_DIR);
    EXPECT_TRUE(window->grabWindow().save(QStringLiteral(QUORVANE_SCREENS_DIR "/") + name));
  }

  std::unique_ptr<QuorvaneApplication> app;
  std::unique_ptr<QQmlApplicationEngine> engine;
  std::unique_ptr<MainWindowShell> shell;
  QQuickWindow *window = nullptr;
  QUuid first;
  QString keyName;
  QStringList trail;
};

TEST_F(KeyboardWalkSession, TabReachesEveryPartInReadingOrderWithARing) {
  ASSERT_NO_FATAL_FAILURE(open());
  QList<QQuickItem *> stops;
  for (int i = 0; i < 120; ++i) {
    QQuickItem *focus = pressMovingFocus(Qt::Key_Tab);
    ASSERT_TRUE(focus) << "focus lost after " << i + 1 << " Tabs\n" << focusTrail();
    ASSERT_NE(focus, window->contentItem()) << "focus lost after " << i + 1 << " Tabs\n"
                                            << focusTrail();
    if (!stops.isEmpty() && focus == stops.first())
      break; // round the window once
    SCOPED_TRACE(describe(focus).toStdString());
    expectRing(focus);
    stops.append(focus);
  }
  ASSERT_FALSE(stops.isEmpty());
  ASSERT_LT(stops.size(), 120) << "Tab never came back to the first stop\n" << focusTrail();

  const auto firstIndex = [&](const std::function<bool(QQuickItem *)> &match) {
    for (int i = 0; i < stops.size(); ++i)
      if (match(stops[i]))
        return i;
    return -1;
  };
  const int rail = firstIndex([](QQuickItem *s) { return s->objectName().startsWith("rail-"); });
  const int quickLink =
      firstIndex([](QQuickItem *s) { return s->objectName().startsWith("quickLink-"); });
  const int search = firstIndex([](QQuickItem *s) { return s->objectName() == "searchInput"; });
  const int select = firstIndex([](QQuickItem *s) { return s->objectName() == "selectPill"; });
  const int inspectorPill =
      firstIndex([](QQuickItem *s) { return s->objectName() == "inspectorPill"; });
  const int collection = firstIndex(isCollection);
  const int category = firstIndex([](QQuickItem *s) { return within(s, "categoryButton"); });
  const int tags = firstIndex([](QQuickItem *s) { return s->objectName() == "tagField"; });
  const int notes = firstIndex([](QQuickItem *s) { return s->objectName() == "noteField"; });
  QStringList seen;
  for (QQuickItem *s : stops)
    seen << describe(s);
  const std::string walk = seen.join(u'\n').toStdString();
  for (const int found :
       {rail, quickLink, search, select, inspectorPill, collection, category, tags, notes})
    ASSERT_GE(found, 0) << walk << '\n' << focusTrail();
  // Reading order: rail, top bar left to right, the collection, the inspector top down.
  EXPECT_LT(rail, quickLink) << walk;
  EXPECT_LT(quickLink, search) << walk;
  EXPECT_LT(search, select) << walk;
  EXPECT_LT(select, inspectorPill) << walk;
  EXPECT_LT(inspectorPill, collection) << walk;
  EXPECT_LT(collection, category) << walk;
  EXPECT_LT(category, tags) << walk;
  EXPECT_LT(tags, notes) << walk;

  // Shift+Tab walks the same stops backwards.
  for (int i = stops.size() - 1; i >= stops.size() - 6 && i >= 0; --i) {
    EXPECT_EQ(pressMovingFocus(Qt::Key_Backtab, Qt::ShiftModifier), stops[i])
        << describe(stops[i]).toStdString();
  }
}

TEST_F(KeyboardWalkSession, SpaceAndReturnPressAndShortcutsReachSearchAndMenus) {
  ASSERT_NO_FATAL_FAILURE(open());
  const auto tabTo = [&](const std::function<bool(QQuickItem *)> &match) {
    for (int i = 0; i < 120; ++i) {
      QQuickItem *focus = pressMovingFocus(Qt::Key_Tab);
      if (focus && match(focus))
        return focus;
    }
    return static_cast<QQuickItem *>(nullptr);
  };

  // Space presses a top-bar button.
  ASSERT_TRUE(tabTo([](QQuickItem *s) { return s->objectName() == "inspectorPill"; }))
      << focusTrail();
  const bool inspector = app->model().inspectorVisible();
  press(Qt::Key_Space);
  EXPECT_TRUE(test::spinUntil([&] { return app->model().inspectorVisible() != inspector; }, 3000));
  press(Qt::Key_Space);
  EXPECT_TRUE(test::spinUntil([&] { return app->model().inspectorVisible() == inspector; }, 3000));

  // Return presses a rail destination, reached with the arrows (the rail is one Tab stop).
  ASSERT_TRUE(tabTo([](QQuickItem *s) {
    return s->objectName().startsWith(QLatin1String("rail-"));
  })) << focusTrail();
  press(Qt::Key_Home);
  ASSERT_TRUE(focusComesTo(QStringLiteral("rail-Inbox"))) << focusTrail();
  press(Qt::Key_Down);
  ASSERT_TRUE(focusComesTo(QStringLiteral("rail-Timeline"))) << focusTrail();
  press(Qt::Key_Down);
  ASSERT_TRUE(focusComesTo(QStringLiteral("rail-Favorites"))) << focusTrail();
  const int before = app->model().selectionKind();
  press(Qt::Key_Return);
  EXPECT_TRUE(test::spinUntil([&] { return app->model().selectionKind() != before; }, 3000));

  // Ctrl+F from anywhere puts the keys into search.
  QQuickItem *search = nullptr;
  {
    QList<QQuickItem *> all;
    collectItems(window->contentItem(), all);
    for (QQuickItem *item : all)
      if (item->objectName() == QLatin1String("searchInput"))
        search = item;
  }
  ASSERT_TRUE(search);
  EXPECT_FALSE(search->hasActiveFocus());
  press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(test::spinUntil([&] { return search->hasActiveFocus(); }, 3000));
  for (const char letter : {'l', 'o', 'g'})
    press(Qt::Key_A + (letter - 'a'), Qt::NoModifier, QString(QLatin1Char(letter)));
  EXPECT_TRUE(test::spinUntil([&] { return app->model().search()->text() == "log"; }, 3000))
      << app->model().search()->text().toStdString();

  // F10 opens the first menu of the menu bar.
  QObject *menuBar = window->property("menuBar").value<QObject *>();
  ASSERT_TRUE(menuBar);
  QObject *firstMenu = nullptr;
  for (QObject *child : menuBar->findChildren<QObject *>())
    if (child->inherits("QQuickMenu") && child->property("title").toString() == "Quorvane")
      firstMenu = child;
  ASSERT_TRUE(firstMenu);
  EXPECT_FALSE(firstMenu->property("opened").toBool());
  press(Qt::Key_F10);
  EXPECT_TRUE(test::spinUntil([&] { return firstMenu->property("opened").toBool(); }, 3000));
  press(Qt::Key_Escape);
  EXPECT_TRUE(test::spinUntil([&] { return !firstMenu->property("visible").toBool(); }, 3000));
}

TEST_F(KeyboardWalkSession, RingsInLightAndDark) {
  ASSERT_NO_FATAL_FAILURE(open());
  const QList<std::pair<QString, std::function<bool(QQuickItem *)>>> wanted = {
      {"rail", [](QQuickItem *s) { return s->objectName().startsWith("rail-"); }},
      {"search", [](QQuickItem *s) { return s->objectName() == "searchInput"; }},
      {"button", [](QQuickItem *s) { return s->objectName() == "viewModePill"; }},
      {"grid", isCollection},
      {"tags", [](QQuickItem *s) { return s->objectName() == "tagField"; }},
  };
  for (const auto &[mode, appearance] :
       {std::pair{ui::Theme::Light, "light"}, std::pair{ui::Theme::Dark, "dark"}}) {
    ui::Theme::instance()->setMode(mode);
    ASSERT_TRUE(test::frameDrawn(*window));
    for (const auto &[what, match] : wanted) {
      QQuickItem *found = nullptr;
      for (int i = 0; i < 120 && !found; ++i) {
        QQuickItem *focus = pressMovingFocus(Qt::Key_Tab);
        if (focus && match(focus))
          found = focus;
      }
      ASSERT_TRUE(found) << what.toStdString() << '\n' << focusTrail();
      ASSERT_TRUE(test::frameDrawn(*window));
      expectRing(found);
      save(QStringLiteral("focus-%1-%2.png").arg(what, QString::fromLatin1(appearance)));
    }
  }
}

} // namespace
} // namespace quorvane::test
