// The rail and the top bar offscreen over a real store: the control with the keyboard focus
// keeps it while their lists change under it (a capture arrives and the counts are read
// again; Return or Space moves the highlight to another destination).

// The view tests run on a QGuiApplication: keep QTest from treating it as a widgets one.
#undef QT_WIDGETS_LIB

#include "QuorvaneApp/shared/AppModule.h"
#include "QuorvaneApp/state/SidebarItem.h"

#include "../ViewFixture.h"
#include "EventLoop.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace quorvane;

namespace {

class FrameFocusViews : public test::ViewTest {
protected:
  // One frame part alone in an offscreen window that has the keys.
  void open(const QString &file, int width, int height) {
    engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get(), AppModule::file(file));
    auto *item = qobject_cast<QQuickItem *>(component.create(engine->rootContext()));
    ASSERT_TRUE(item) << component.errorString().toStdString();
    window = std::make_unique<QQuickWindow>();
    window->resize(width, height);
    item->setParentItem(window->contentItem());
    item->setSize(QSizeF(width, height));
    window->show();
    window->requestActivate();
    ASSERT_TRUE(test::spinUntil([&] { return window->isActive(); }));
  }

  QQuickItem *control(const QString &objectName) const {
    const QList<QQuickItem *> found = named(objectName);
    return found.size() == 1 ? found.first() : nullptr;
  }

  QString focusName() const {
    QQuickItem *focus = window->activeFocusItem();
    return !focus ? QStringLiteral("nothing")
                  : focus->objectName() + QLatin1Char('|') + focus->metaObject()->className();
  }

  struct Change {
    const char *what;
    std::function<void()> make;
    // True once the view shows the change.
    std::function<bool()> shown;
  };

  // Puts the focus on the control as Tab would, makes the change and checks that the same
  // control, still there, has the focus once the view shows it.
  void expectFocusKept(const QString &objectName, const Change &change) {
    SCOPED_TRACE(change.what);
    QPointer<QQuickItem> focused = control(objectName);
    ASSERT_TRUE(focused) << objectName.toStdString();
    focused->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_EQ(window->activeFocusItem(), focused.data()) << focusName().toStdString();
    change.make();
    ASSERT_TRUE(test::spinUntil(change.shown));
    test::spinFor(50); // focus that moves away late would have moved by now
    ASSERT_TRUE(focused) << "the focused control was destroyed; focus is on "
                         << focusName().toStdString();
    EXPECT_EQ(window->activeFocusItem(), focused.data()) << focusName().toStdString();
    EXPECT_TRUE(focused->hasActiveFocus());
  }
};

TEST_F(FrameFocusViews, RailKeepsTheFocusedDestinationWhileCountsAndTheHighlightChange) {
  ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("frame/NavigationRail.qml"), 80, 900));
  const auto badge = [&] {
    QQuickItem *inbox = control(QStringLiteral("rail-Inbox"));
    return inbox ? inbox->property("badge").toInt() : -1;
  };
  const auto active = [&](const QString &name) {
    QQuickItem *item = control(name);
    return item && item->property("active").toBool();
  };
  int added = 0;
  const auto arrive = [&] {
    addScreenshot(added, QStringLiteral("Arrived %1").arg(added), QDateTime::currentDateTime(),
                  std::nullopt);
    ++added;
  };
  const auto arrived = [&] { return badge() == added; };
  const QList<std::pair<QString, Change>> cases = {
      {QStringLiteral("rail-Inbox"),
       {"a capture arrives while the Inbox has the focus", arrive, arrived}},
      {QStringLiteral("rail-Favorites"),
       {"a capture arrives while another destination has the focus", arrive, arrived}},
      {QStringLiteral("rail-Favorites"),
       {"Return opens the focused destination",
        [&] { QTest::keyClick(window.get(), Qt::Key_Return); },
        [&] { return active(QStringLiteral("rail-Favorites")); }}},
      {QStringLiteral("rail-Timeline"),
       {"Space opens the focused destination",
        [&] { QTest::keyClick(window.get(), Qt::Key_Space); },
        [&] { return active(QStringLiteral("rail-Timeline")); }}},
      {QStringLiteral("rail-Timeline"),
       {"the destination changes elsewhere",
        [&] { app.setSelection(SidebarItem(SidebarItem::Kind::inbox)); },
        [&] { return active(QStringLiteral("rail-Inbox")); }}},
  };
  for (const auto &[name, change] : cases)
    ASSERT_NO_FATAL_FAILURE(expectFocusKept(name, change));
  EXPECT_EQ(app.selectionSection(), AppModel::Inbox);
}

TEST_F(FrameFocusViews, TopBarQuickLinkKeepsTheFocusWhenItOpensItsDestination) {
  ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("frame/TopBar.qml"), 1000, 62));
  const QString timeline = QStringLiteral("quickLink-Timeline");
  ASSERT_NO_FATAL_FAILURE(
      expectFocusKept(timeline, {"Return opens the focused quick link",
                                 [&] { QTest::keyClick(window.get(), Qt::Key_Return); },
                                 [&] { return app.selectionSection() == AppModel::Timeline; }}));
  ASSERT_NO_FATAL_FAILURE(
      expectFocusKept(timeline, {"a capture arrives",
                                 [&] {
                                   addScreenshot(0, QStringLiteral("Arrived"),
                                                 QDateTime::currentDateTime(), std::nullopt);
                                 },
                                 [&] { return control(QStringLiteral("newPill")) != nullptr; }}));
}

} // namespace
