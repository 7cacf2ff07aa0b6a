// The view tests run on a QGuiApplication: keep QTest from treating it as a widgets one.
#undef QT_WIDGETS_LIB

#include "QuorvaneApp/app/MenuCommands.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "EventLoop.h"
#include "FrameWait.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "Platform/DesktopShare.h"
#include "QuorvaneUI/Theme.h"
#include "ScreenshotDraftBuilder.h"
#include "TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvane;
using ui::Theme;

namespace {

// Takes the place of the real desktop, so a copy chosen in the picker ends up in a list the test
// can read. Each call reports success, and copied holds the files of the latest copy, not a
// running total.
struct CopyRecorder : DesktopShare {
  QList<QUrl> copied;
  bool copyToClipboard(const QList<QUrl> &files, const std::optional<QImage> &) override {
    copied = files;
    return true;
  }
  bool composeEmail(const QList<QUrl> &) override { return true; }
  bool openWith(const QUrl &) override { return true; }
  bool showInFileManager(const QList<QUrl> &) override { return true; }
};

// A stand-in for the main window: its background, the bulk bar's share button, the banner
// where the full window puts it, and the window's share picker.
const char *kWindowQml = R"(
import QtQuick
import Quorvane.UI
import Quorvane.App

Rectangle {
    color: Theme.background
    ShareToolbarButton {
        objectName: "fullShareButton"
        x: 600; y: 400
    }
    ShareToolbarButton {
        objectName: "compactShareButton"
        compact: true
        x: 40; y: 400; width: 120
    }
    TransientMessageBanner {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 12
        maximumWidth: 420
    }
    SharePicker {}
    CommandShortcuts {}
}
)";

// Shows the QML scene above in a real window on top of a real store and service hub, so the tests
// send mouse and key events and then compare what the services hold with what is drawn. Items are
// made through addItem, and the selection goes through app, as the buttons and shortcuts follow
// it.
class ShareViewsTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    QDir().mkpath(temp.path("store"));
    store = std::make_unique<PersistenceStack>(false, temp.path("store/Library.store"));
    AppServices::Options options;
    options.libraryRoot = temp.path("library");
    options.cachesRoot = temp.path("caches");
    auto owned = std::make_unique<CopyRecorder>();
    // The plain pointer is taken before ownership moves into the options. It may be used only
    // while the hub lives.
    desktop = owned.get();
    options.desktop = std::move(owned);
    hub = std::make_unique<AppServices>(*store, std::move(options));
    // Startup ends through the event loop, so events have to be pumped here. The wait is capped at
    // 20 seconds.
    test::spinUntil([&] { return hub->startupFinished().isFinished(); }, 20000);
    AppObjects objects;
    objects.model = &app;
    objects.store = store.get();
    objects.services = hub.get();
    commands = std::make_unique<MenuCommands>(&app, hub.get(), nullptr);
    objects.commands = commands.get();
    // The scope must stand before the QML is created, because the components in the scene get the
    // model, services and commands through it and not from the scene's text.
    scope.emplace(objects);

    engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get());
    component.setData(kWindowQml, QUrl::fromLocalFile(temp.path("ShareWindow.qml")));
    QObject *made = component.create();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // scene that did not load. The component's error string carries the QML message.
    ASSERT_TRUE(made) << component.errorString().toStdString();
    window = std::make_unique<QQuickWindow>();
    window->resize(900, 600);
    root = qobject_cast<QQuickItem *>(made);
    // An item is drawn only once it hangs below a window's content item; create() alone leaves it
    // outside any window.
    root->setParentItem(window->contentItem());
    root->setSize(QSizeF(900, 600));
    window->show();
    app.attach(window.get());
    window->resize(900, 600); // attaching applies the full layout's size
    ASSERT_TRUE(test::frameDrawn(*window));
    // Nothing binds the root to the window, so its size is copied once the window has settled. The
    // banner is anchored to the root's bottom edge and would sit wrongly with an older size.
    root->setSize(window->size());
  }
  void TearDown() override {
    // The theme is one object for the whole process. Resetting it here keeps a test that ended in
    // dark mode from changing the colours of the next one.
    Theme::instance()->setMode(Theme::Light);
    // Teardown runs against the order of SetUp: the window and engine go before the scope they
    // read from, then the commands, then the hub they were given, and last the store below the
    // hub.
    window.reset();
    engine.reset();
    scope.reset();
    commands.reset();
    hub.reset();
    store.reset();
  }

  // Writes a real PNG below the library root before importing its record, since sharing needs a
  // file to copy. The byte count is read from the saved file, so record and disk agree. Names must
  // differ within a test, or the second image overwrites the first.
  QUuid addItem(const QString &name) {
    QDir().mkpath(hub->libraryRoot() + "/Originals");
    const QString rel = "Originals/" + name + ".png";
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor("#3B6EA5"));
    EXPECT_TRUE(image.save(hub->libraryRoot() + "/" + rel));
    return ScreenshotRepository(*store)
        .importScreenshot(test::ScreenshotDraftBuilder()
                              .named(name + ".png")
                              .bytes(QFileInfo(hub->libraryRoot() + "/" + rel).size())
                              .size(320, 200))
        .id;
  }

  QObject *picker() { return root->findChild<QObject *>("sharePicker"); }
  QQuickItem *pickerItem() {
    // Steps up from the content item to the item around it, whose position and size the tests take
    // as the picker's outer box.
    return qvariant_cast<QQuickItem *>(picker()->property("contentItem"))->parentItem();
  }
  // Walks the visual tree from the window's content item and collects matches with parents before
  // children. Only shown items count, so an empty list means "not on screen", and value(0) on it
  // gives a null pointer for the caller to assert on.
  QList<QQuickItem *> named(const QString &objectName) {
    QList<QQuickItem *> out;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
      // isVisible() is false as soon as an ancestor is hidden, so cutting the whole branch here
      // loses no shown item.
      if (!item->isVisible())
        return;
      if (item->objectName() == objectName)
        out.append(item);
      for (QQuickItem *child : item->childItems())
        walk(child);
    };
    walk(window->contentItem());
    return out;
  }
  // Finds a shown picker row by the title in its model data; null when no such row is on screen.
  QQuickItem *target(const QString &title) {
    for (QQuickItem *row : named("shareTarget")) {
      if (row->property("modelData").toMap().value("title").toString() == title)
        return row;
    }
    return nullptr;
  }
  // Sends a real mouse click to the item's centre in window coordinates, so the item has to be
  // laid out and uncovered first. That is why callers wait for a drawn frame after opening the
  // picker.
  void click(QQuickItem *item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
  }
  // Saves what the window shows for people to look at; nothing is compared with a reference. A
  // failed assertion here returns only from this helper, and the calling test goes on.
  void shoot(const QString &name) {
    ASSERT_TRUE(test::frameDrawn(*window));
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    QDir().mkpath(QUORVANE_SCREENS_DIR);
    ASSERT_TRUE(image.save(QStringLiteral(QUORVANE_SCREENS_DIR "/") + name + ".png"));
  }
  bool pickerOpen() { return picker()->property("opened").toBool(); }

  // Declared first and therefore destroyed last, after the commands and window that were given its
  // address.
  AppModel app;
  std::unique_ptr<PersistenceStack> store;
  std::unique_ptr<AppServices> hub;
  CopyRecorder *desktop = nullptr;
  std::unique_ptr<MenuCommands> commands;
  // Optional because it can be built only after the store, hub and commands exist, and must end at
  // a set point in TearDown.
  std::optional<AppObjects::Scope> scope;
  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<QQuickWindow> window;
  QQuickItem *root = nullptr;
};

} // namespace

TEST_F(ShareViewsTest, PickerOpensAtItsAnchorAndEscapeDismissesIt) {
  const QUuid a = addItem("Alpha");
  const QUuid b = addItem("Beta");
  app.setSelectedIDs({a, b}, a);
  QQuickItem *button = named("fullShareButton").value(0);
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->isEnabled());
  click(button);
  ASSERT_TRUE(test::spinUntil([&] { return pickerOpen(); }, 5000));
  ASSERT_TRUE(test::frameDrawn(*window)) << "the picker laid out";
  ASSERT_TRUE(hub->sharing()->currentPicker());
  // Copied out, because the current picker is gone once it is dismissed while the rectangle is
  // still needed for comparison.
  const QRectF anchor = hub->sharing()->currentPicker()->anchor;
  EXPECT_EQ(anchor.topLeft(), button->mapToScene(QPointF()));
  // Below the button, horizontally centred on it.
  const auto pickerRect = [&] {
    // Measured anew on each call, as the picker's place can change until its layout has settled.
    return QRectF(pickerItem()->mapToScene(QPointF()), pickerItem()->size());
  };
  EXPECT_TRUE(test::spinUntil([&] {
    return std::abs(pickerRect().center().x() - anchor.center().x()) <= 1.0 &&
           pickerRect().top() > anchor.bottom();
  }));
  // Checks the settled rectangle again one edge at a time, so that a failure prints the actual
  // numbers instead of only a timed-out wait.
  const QRectF drawn = pickerRect();
  EXPECT_NEAR(drawn.center().x(), anchor.center().x(), 1.0);
  EXPECT_GT(drawn.top(), anchor.bottom());
  EXPECT_LE(drawn.bottom(), 600);
  EXPECT_EQ(named("shareTarget").size(), 4); // two items: no "Open With…"
  shoot("picker-light");
  Theme::instance()->setMode(Theme::Dark);
  shoot("picker-dark");
  Theme::instance()->setMode(Theme::Light);

  QTest::keyClick(window.get(), Qt::Key_Escape);
  // Waits for the service to drop the picker, then checks that the view followed. Cancelling is no
  // error, so the banner has to stay empty.
  EXPECT_TRUE(test::spinUntil([&] { return !hub->sharing()->currentPicker(); }, 5000));
  EXPECT_FALSE(pickerOpen());
  EXPECT_TRUE(hub->banner().transientMessageText().isEmpty());

  // A click outside dismisses it as well.
  click(button);
  ASSERT_TRUE(test::spinUntil([&] { return pickerOpen(); }, 5000));
  // The point is near the top left corner, away from both the button at 600, 400 and the picker
  // below it.
  QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(test::spinUntil([&] { return !hub->sharing()->currentPicker(); }, 5000));
  EXPECT_TRUE(hub->banner().transientMessageText().isEmpty());
}

TEST_F(ShareViewsTest, ChosenCopyHandsOverStagedFilesOnly) {
  const QUuid a = addItem("Alpha");
  app.setSelectedIDs({a}, a);
  // The share command's picker: no control, so it hangs from the top of the window.
  ASSERT_TRUE(hub->sharing()->presentPicker(hub->itemActions().shareCandidates(hub->items({a})),
                                            window.get(), QRectF(), app.shareEdge()));
  ASSERT_TRUE(test::spinUntil([&] { return pickerOpen(); }, 5000));
  ASSERT_TRUE(test::frameDrawn(*window)) << "the picker laid out";
  const auto pickerRect = [&] {
    return QRectF(pickerItem()->mapToScene(QPointF()), pickerItem()->size());
  };
  // With an empty anchor the picker still has to land inside the window: at least 40 pixels from
  // the top and not past the height of 600.
  EXPECT_TRUE(
      test::spinUntil([&] { return pickerRect().top() >= 40 && pickerRect().bottom() <= 600; }));
  const QRectF drawn = pickerRect();
  EXPECT_GE(drawn.top(), 40);
  EXPECT_LE(drawn.bottom(), 600);
  EXPECT_TRUE(desktop->copied.isEmpty()); // nothing staged before a choice

  QQuickItem *copy = target("Copy");
  ASSERT_TRUE(copy);
  click(copy);
  // The files reach the desktop some time after the click, so the recorder is polled rather than
  // read at once.
  ASSERT_TRUE(test::spinUntil([&] { return !desktop->copied.isEmpty(); }, 10000));
  ASSERT_EQ(desktop->copied.size(), 1);
  const QString path = desktop->copied.first().toLocalFile();
  // The shared file has to be a copy outside the library, so the receiving program never gets the
  // path of the original. It keeps the item's own file name.
  EXPECT_FALSE(path.startsWith(hub->libraryRoot())) << path.toStdString();
  EXPECT_EQ(QFileInfo(path).fileName(), "Alpha.png");
  EXPECT_FALSE(hub->sharing()->currentPicker());
  EXPECT_FALSE(pickerOpen());
}

TEST_F(ShareViewsTest, ControlShiftSOpensThePickerOnceSomethingIsSelected) {
  const QUuid a = addItem("Alpha");
  // Nothing selected: the shortcut does nothing.
  QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  test::spinFor(200); // a picker opens well within this; none may
  EXPECT_FALSE(hub->sharing()->currentPicker());
  // The shortcut follows the selection made after it was set up.
  app.setSelectedIDs({a}, a);
  ASSERT_TRUE(test::frameDrawn(*window));
  QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(test::spinUntil([&] { return pickerOpen(); }, 5000));
  EXPECT_EQ(hub->sharing()->currentPicker()->edge, Qt::BottomEdge);
  // One selected item offers five targets, against four for the two items in the first test: "Open
  // With…" needs a single file.
  EXPECT_EQ(named("shareTarget").size(), 5);
}

TEST_F(ShareViewsTest, ButtonsAreDisabledWithoutASelection) {
  for (const char *name : {"fullShareButton", "compactShareButton"}) {
    QQuickItem *button = named(name).value(0);
    ASSERT_TRUE(button) << name;
    EXPECT_FALSE(button->isEnabled()) << name;
  }
  const QUuid a = addItem("Alpha");
  app.setSelectedIDs({a}, a);
  // Read without waiting: a button has to follow the selection at once.
  EXPECT_TRUE(named("compactShareButton").value(0)->isEnabled());
  EXPECT_EQ(named("compactShareButton").value(0)->property("text").toString(), "");
  EXPECT_EQ(named("fullShareButton").value(0)->property("text").toString(), "Share");
}

TEST_F(ShareViewsTest, BannerWrapsALongMessage) {
  EXPECT_TRUE(named("transientMessageBanner").isEmpty());
  hub->banner().flash(QStringLiteral("Short note"));
  ASSERT_TRUE(test::spinUntil([&] { return !named("transientMessageText").isEmpty(); }));
  QQuickItem *text = named("transientMessageText").value(0);
  EXPECT_TRUE(test::spinUntil([&] { return text->property("lineCount").toInt() == 1; }))
      << text->property("lineCount").toInt();
  // Comes while the first message may still show. The same text item is read before and after, so
  // the banner must reuse it for the new message.
  hub->banner().flash(
      QStringLiteral("Some selected screenshots couldn't be found and were left out. "
                     "The others were shared; the missing ones may have been moved or "
                     "deleted outside the library."));
  ASSERT_TRUE(test::spinUntil([&] {
    return !named("transientMessageBanner").isEmpty() && text->property("lineCount").toInt() > 1;
  }));
  ASSERT_TRUE(test::frameDrawn(*window));
  QQuickItem *banner = named("transientMessageBanner").value(0);
  // 420 is the maximumWidth set in the scene above. A long message has to grow in lines, not in
  // width, and must not be cut off.
  EXPECT_LE(banner->width(), 420);
  EXPECT_GT(text->property("lineCount").toInt(), 1);
  EXPECT_FALSE(text->property("truncated").toBool());
  // The banner's lower edge may reach 588 at most: the window's 600 less the margin of 12, with
  // half a pixel for rounding.
  EXPECT_LE(banner->mapToScene(QPointF(0, banner->height())).y(), 600 - 12 + 0.5);
  shoot("banner-light");
  Theme::instance()->setMode(Theme::Dark);
  shoot("banner-dark");
}

TEST_F(ShareViewsTest, ASecondMessageStaysItsFullTime) {
  using namespace std::chrono_literals;
  const auto duration = 600ms;
  hub->banner().setFlashDuration(duration);
  QElapsedTimer first;
  first.start();
  hub->banner().flash(QStringLiteral("First"));
  test::spinFor(300); // half the first message's time: the second comes while it shows
  // Started just before the flash, so this clock never reads less than the time the second message
  // has been up.
  QElapsedTimer second;
  second.start();
  hub->banner().flash(QStringLiteral("Second"));
  // Past the first message's end: the second is still shown while its own time runs.
  test::spinUntil([&] { return first.elapsed() > duration.count() + 100; }, 5000);
  // At about 700 ms on the first clock the second reads near 400 ms, below the limit of 550, and
  // the message must still show. On a slow machine the second may already be due to end, so the
  // check is left out then.
  if (second.elapsed() < duration.count() - 50) {
    EXPECT_EQ(hub->banner().transientMessageText(), "Second");
    EXPECT_EQ(named("transientMessageBanner").size(), 1);
  }
  EXPECT_TRUE(
      test::spinUntil([&] { return hub->banner().transientMessageText().isEmpty(); }, 5000));
  // Twenty milliseconds of slack let the banner's timer fire slightly early: 580 ms is enough for
  // a duration of 600.
  EXPECT_GE(second.elapsed(), duration.count() - 20);
  EXPECT_TRUE(test::spinUntil([&] { return named("transientMessageBanner").isEmpty(); }));
}
