// The view tests run on a QGuiApplication: keep QTest from treating it as a widgets one.
#undef QT_WIDGETS_LIB

// The Settings window, the Storage & Cleanup screen and the onboarding tour opened offscreen
// on a seeded library, light and dark; PNGs go to <build>/screens/<folder> to be looked at.
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/shared/AppModule.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"
#include "QuorvaneApp/state/AppPreferences.h"

#include "../ViewFixture.h"
#include "CoordinatorTestSupport.h"
#include "EventLoop.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "Platform/DesktopShare.h"
#include "QuorvaneUI/Theme.h"
#include "ScreenshotDraftBuilder.h"
#include "TempHome.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Each test runs its window once per entry; the name ends the PNG's file name, so light and dark
// pictures lie side by side.
const struct {
  ui::Theme::Mode mode;
  const char *name;
} themes[] = {{ui::Theme::Light, "light"}, {ui::Theme::Dark, "dark"}};

// Gives each test its own store, library and services under a temporary folder, and the objects
// the QML reads through a scope. Tests seed items with addShot(), open a QML file with
// openWindow() or openItemInWindow(), find parts of it with named() and save a picture with
// shoot().
class ThreeScreensViews : public test::QuorvaneTest {
protected:
  void SetUp() override {
    QDir().mkpath(temp.path("store"));
    store = std::make_unique<PersistenceStack>(false, temp.path("store/Library.store"));
    AppServices::Options options;
    options.libraryRoot = temp.path("library");
    options.cachesRoot = temp.path("caches");
    options.desktop = std::make_unique<test::QuietDesktop>();
    // The options own the desktop object through a unique_ptr, so they can only be moved in.
    hub = std::make_unique<AppServices>(*store, std::move(options));
    // Lets the services finish their startup work before a test adds items or opens a window.
    test::spinUntil([&] { return hub->startupFinished().isFinished(); }, 20000);
    AppObjects objects;
    objects.model = &app;
    objects.store = store.get();
    objects.services = hub.get();
    objects.preferences = &preferences;
    // The scope is handed plain pointers, so it comes last, once everything it points to exists.
    scope.emplace(objects);
  }
  void TearDown() override {
    // The theme is one shared instance, so a dark pass would otherwise carry over into the next
    // test.
    ui::Theme::instance()->setMode(ui::Theme::Light);
    // Users go before what they use: windows before the engine that runs their QML, then the
    // scope, then the services, and last the store they were built on.
    windows.clear();
    engine.reset();
    scope.reset();
    hub.reset();
    store.reset();
  }

  // An item whose picture is a small window-like drawing in `colour`.
  QUuid addShot(const QString &title, QColor colour, int width, int height,
                std::optional<std::int64_t> hash, int minutesAgo) {
    // The counter keeps file names apart even when two shots share a title.
    const QString rel = QStringLiteral("Originals/%1.png").arg(counter++);
    QDir().mkpath(hub->libraryRoot() + "/Originals");
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor("#EDEDED"));
    QPainter p(&image);
    // The title bar is a twelfth of the height but at least 4 pixels: 66 for a height of 800, and
    // 4 rather than 3 for a height of 40.
    p.fillRect(QRect(0, 0, width, std::max(4, height / 12)), colour);
    // Eight grey bars stand in for text. At a height of 800 they are 20 pixels high, and the last
    // starts at 133 + 466 = 599, well inside the picture.
    for (int line = 0; line < 8; ++line)
      p.fillRect(
          QRect(width / 5, height / 6 + line * height / 12, width / 2, std::max(2, height / 40)),
          QColor(60, 60, 60, 90));
    // Painting has to end before the image is saved.
    p.end();
    EXPECT_TRUE(image.save(hub->libraryRoot() + "/" + rel));
    // The record gets a fixed 400'000 bytes whatever the PNG weighs, so sizes in the report do not
    // depend on image compression.
    const QUuid id =
        hub->screenshots()
            .importScreenshot(
                test::ScreenshotDraftBuilder()
                    .named(title + ".png")
                    .storedAt(rel)
                    .bytes(400'000)
                    .size(width, height)
                    .captured(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo)))
            .id;
    // Marks the text as read, so the item can be compared at once. A test that wants a pending
    // item sets the status back afterwards.
    hub->screenshots().update(id, [&](ScreenshotItem &item) {
      item.title = title;
      item.perceptualHash = hash;
      item.setOcrStatus(ProcessingStatus::done);
    });
    return id;
  }

  // For QML files whose root is a window. The fixture owns the result: the pointer is good until
  // windows.clear(). Returns null, with a failed check, when the file does not load or its root is
  // something else.
  QQuickWindow *openWindow(const QString &file) {
    // Made on first use and then shared by the windows of one test.
    if (!engine)
      engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get(), AppModule::file(file));
    QObject *made = component.create(engine->rootContext());
    EXPECT_TRUE(made) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(made);
    if (!window) {
      delete made;
      return nullptr;
    }
    windows.emplace_back(window);
    window->show();
    EXPECT_TRUE(test::frameDrawn(*window));
    return window;
  }

  // For QML files whose root is an item: it is put into a plain window of the given size. The
  // returned pointer follows the same ownership as in openWindow().
  QQuickWindow *openItemInWindow(const QString &file, int width, int height) {
    if (!engine)
      engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get(), AppModule::file(file));
    QObject *made = component.create(engine->rootContext());
    EXPECT_TRUE(made) << component.errorString().toStdString();
    auto *item = qobject_cast<QQuickItem *>(made);
    if (!item)
      return nullptr;
    auto *window = new QQuickWindow;
    windows.emplace_back(window);
    window->resize(width, height);
    window->setColor(ui::Theme::instance()->background()); // the content column's fill
    // Sets only the visual parent, not the QObject one, so findChild() on the window does not
    // reach this item; named() has a second search for that.
    item->setParentItem(window->contentItem());
    // A window does not resize items placed in it by hand, so the item gets the window's size
    // here.
    item->setSize(QSizeF(width, height));
    window->show();
    EXPECT_TRUE(test::frameDrawn(*window));
    return window;
  }

  // A failed ASSERT in here leaves only this function; the calling test goes on. A picture of the
  // same name from an earlier run is overwritten.
  void shoot(QQuickWindow *window, const QString &folder, const QString &name) {
    ASSERT_TRUE(test::frameDrawn(*window));
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    // The macro has to be a string literal, as it is joined to the one next to it.
    const QString dir = QStringLiteral(QUORVANE_SCREENS_DIR "/") + folder;
    QDir().mkpath(dir);
    ASSERT_TRUE(image.save(dir + "/" + name + ".png"));
  }

  // Searches the window's QObject children first, then the item tree, depth first. Objects that
  // are not items, such as models, can only turn up in the first search. Hidden items are found
  // too, so callers check visibility themselves. Returns null when nothing has the name or the
  // item found there is not a T.
  template <typename T = QObject> T *named(QQuickWindow *window, const QString &name) {
    if (T *found = window->findChild<T *>(name, Qt::FindChildrenRecursively))
      return found;
    // Items set into a window from C++ hang in the item tree, not under the window.
    std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *item) -> QQuickItem * {
      if (item->objectName() == name)
        return item;
      for (QQuickItem *child : item->childItems())
        if (QQuickItem *hit = walk(child))
          return hit;
      return nullptr;
    };
    return qobject_cast<T *>(walk(window->contentItem()));
  }

  int counter = 0;
  AppModel app;
  AppPreferences preferences;
  // Declared so that destruction in reverse order matches TearDown(): windows first, the store
  // after all that uses it, and the two models above last.
  std::unique_ptr<PersistenceStack> store;
  std::unique_ptr<AppServices> hub;
  std::optional<AppObjects::Scope> scope;
  std::unique_ptr<QQmlEngine> engine;
  std::vector<std::unique_ptr<QQuickWindow>> windows;
};

} // namespace

TEST_F(ThreeScreensViews, SettingsTabs) {
  // A hand-edited limit beyond the stepper: opening the AI tab must not save it clamped.
  SettingsRepository settings(*store);
  SettingsData data = settings.load();
  data.ai.enabled = true;
  data.ai.monthlyLimit = 7000;
  data.ai.usedThisMonth = 12;
  settings.save(data);
  // Read back rather than copied from data, so the later comparison is between two loads from the
  // store.
  const SettingsData before = settings.load();

  for (const auto &theme : themes) {
    ui::Theme::instance()->setMode(theme.mode);
    QQuickWindow *window = openWindow("settings/SettingsWindow.qml");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width(), 520);
    QObject *view = named(window, "settingsView");
    ASSERT_TRUE(view);
    const char *tabs[] = {"general", "ai", "about"};
    // The index picks the tab and its name in the array above, so the two orders must agree.
    for (int tab = 0; tab < 3; ++tab) {
      view->setProperty("currentIndex", tab);
      shoot(window, "settings", QStringLiteral("%1-%2").arg(tabs[tab], theme.name));
    }
    QObject *ai = named(window, "aiSettingsModel");
    ASSERT_TRUE(ai);
    // The model fills in after the window is shown; its usage text means nothing before that.
    EXPECT_TRUE(test::spinUntil([&] { return ai->property("loaded").toBool(); }));
    // The full 7000 shows that the limit is not clamped for display either.
    EXPECT_EQ(ai->property("usageText").toString(), "12 of 7000");
    EXPECT_EQ(settings.load(), before) << "showing the tabs wrote settings";
    // Closes this pass's window, so the next theme starts with fresh QML objects.
    windows.clear();
  }
}

TEST_F(ThreeScreensViews, StorageStates) {
  // Empty library first: the tidy state.
  for (const auto &theme : themes) {
    ui::Theme::instance()->setMode(theme.mode);
    QQuickWindow *window = openItemInWindow("cleanup/StorageView.qml", 900, 640);
    ASSERT_TRUE(window);
    // The view appears before its report does, so the state is awaited, not checked once.
    ASSERT_TRUE(test::spinUntil([&] {
      QQuickItem *tidy = named<QQuickItem>(window, "tidyState");
      return tidy && tidy->isVisible();
    }));
    shoot(window, "cleanup", QStringLiteral("tidy-%1").arg(theme.name));
    windows.clear();
  }

  // Three near-equal hashes form one group and the two build logs, one bit apart, another. Keeping
  // one of each leaves 2 + 1 = 3 duplicates, the number the recommendation must show.
  addShot("Invoice draft", QColor("#3B6EA5"), 1280, 800, 0x0F0F, 1);
  addShot("Invoice draft (again)", QColor("#3B6EA5"), 1280, 800, 0x0F0F, 2);
  addShot("Invoice draft (older)", QColor("#3B6EA5"), 1280, 800, 0x0F0E, 3);
  addShot("Build log", QColor("#2E7D5B"), 1280, 800, 0x7000'0000'0000'0000, 4);
  addShot("Build log (copy)", QColor("#2E7D5B"), 1280, 800, 0x7000'0000'0000'0001, 5);
  // Two tiny items, one narrow and one small both ways; without a hash they stay out of the
  // groups.
  addShot("Sliver", QColor("#A5523B"), 150, 2000, std::nullopt, 6);
  addShot("Dot", QColor("#6A4FA0"), 60, 40, std::nullopt, 7);
  const QUuid gone = addShot("Old chart", QColor("#B08A2E"), 1280, 800, std::nullopt, 8);
  hub->itemActions().moveToRecentlyDeleted({gone});
  // Two just arrived, their texts still being read.
  for (const char *title : {"Release notes", "Release notes (page 2)"}) {
    // The hash is that of the invoices on purpose: were these two compared before their texts are
    // read, the duplicates would number 5, not 3.
    const QUuid arriving = addShot(title, QColor("#3B6EA5"), 1280, 800, 0x0F0F, 0);
    hub->screenshots().update(
        arriving, [](ScreenshotItem &item) { item.setOcrStatus(ProcessingStatus::pending); });
  }

  for (const auto &theme : themes) {
    ui::Theme::instance()->setMode(theme.mode);
    QQuickWindow *window = openItemInWindow("cleanup/StorageView.qml", 900, 900);
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::spinUntil([&] {
      QQuickItem *dups = named<QQuickItem>(window, "duplicatesSection");
      return dups && dups->isVisible();
    }));
    // All sections are filled from the same report, so once the duplicates show, the rest is
    // checked without waiting.
    EXPECT_TRUE(named<QQuickItem>(window, "tinySection")->isVisible());
    EXPECT_TRUE(named<QQuickItem>(window, "recommendation")->isVisible());
    EXPECT_FALSE(named<QQuickItem>(window, "tidyState")->isVisible());
    EXPECT_TRUE(named<QQuickItem>(window, "pendingNote")->isVisible());
    EXPECT_EQ(named<QQuickItem>(window, "pendingText")->property("text").toString(),
              "Reading the text of 2 screenshots — they are compared with the others once it is "
              "read.");
    // Compares only up to the size, which leaves the exact number of bytes open.
    EXPECT_TRUE(named<QQuickItem>(window, "recommendationText")
                    ->property("text")
                    .toString()
                    .startsWith("3 look like duplicates · 2 look accidental · 1 awaits permanent "
                                "deletion — up to "));
    shoot(window, "cleanup", QStringLiteral("report-%1").arg(theme.name));
    windows.clear();
  }
}

// Every tile of a long group shows whole inside its card in a narrow column, and the
// "Permanently delete" question keeps its text and buttons inside its edges.
TEST_F(ThreeScreensViews, StorageTilesAndQuestionFitTheirFrames) {
  // Eight equal hashes make one group, long enough to need more than one row in the narrow window
  // below.
  for (int copy = 0; copy < 8; ++copy)
    addShot(QStringLiteral("Invoice draft %1").arg(copy), QColor("#3B6EA5"), 1280, 800, 0x0F0F,
            copy + 1);
  // The button that opens the question needs something in the trash.
  hub->itemActions().moveToRecentlyDeleted(
      {addShot("Old chart", QColor("#B08A2E"), 1280, 800, std::nullopt, 20)});
  for (const auto &theme : themes) {
    ui::Theme::instance()->setMode(theme.mode);
    QQuickWindow *window = openItemInWindow("cleanup/StorageView.qml", 640, 900);
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::spinUntil([&] {
      QQuickItem *dups = named<QQuickItem>(window, "duplicatesSection");
      return dups && dups->isVisible();
    }));
    // One more frame after the section shows, so that its tiles are laid out before they are
    // measured.
    ASSERT_TRUE(test::frameDrawn(*window));
    QQuickItem *section = named<QQuickItem>(window, "duplicatesSection");
    // Edges are compared in scene coordinates, because tiles and section sit at different depths
    // of the item tree. The half pixel below allows for fractional positions.
    const qreal right = section->mapToScene(QPointF(section->width(), 0)).x();
    int tiles = 0;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
      if (item->objectName() == "storageThumb" && item->isVisible()) {
        ++tiles;
        EXPECT_LE(item->mapToScene(QPointF(item->width(), 0)).x(), right + 0.5);
      }
      for (QQuickItem *child : item->childItems())
        walk(child);
    };
    walk(section);
    // Guards the edge check: with tiles hidden or missing, the walk would have had less to measure
    // and still passed.
    EXPECT_EQ(tiles, 8);
    shoot(window, "cleanup", QStringLiteral("long-group-%1").arg(theme.name));

    QQuickItem *empty = named<QQuickItem>(window, "emptyTrashButton");
    ASSERT_TRUE(empty && empty->isVisible());
    // Emits the button's signal by name, so no mouse position is involved.
    QMetaObject::invokeMethod(empty, "clicked");
    QObject *dialog = nullptr;
    // The dialog is a popup, not an item, so named() could not find it in the item tree. It is
    // looked for among the QObject children of the view instead.
    for (QQuickItem *view : window->contentItem()->childItems())
      if (!dialog)
        dialog = view->findChild<QObject *>(QStringLiteral("confirmEmptyTrash"));
    ASSERT_TRUE(dialog);
    // A popup counts as opened only when its enter transition is over; measured earlier, it could
    // still be moving or scaling.
    ASSERT_TRUE(test::spinUntil([&] { return dialog->property("opened").toBool(); }));
    ASSERT_TRUE(test::frameDrawn(*window));
    EXPECT_EQ(dialog->property("title").toString(), "Permanently delete 1 screenshot?");
    auto *frame = qobject_cast<QQuickItem *>(dialog->property("contentItem").value<QObject *>());
    ASSERT_TRUE(frame);
    // The content item lies inside the popup's own item, whose edges are the ones that matter
    // here.
    auto *popupItem = frame->parentItem();
    ASSERT_TRUE(popupItem);
    const QRectF outer(popupItem->mapToScene(QPointF(0, 0)), popupItem->size());
    for (const char *name : {"confirmEmptyTrashText", "cancelEmptyTrash", "deletePermanently"}) {
      auto *inner = named<QQuickItem>(window, name);
      ASSERT_TRUE(inner) << name;
      const QRectF box(inner->mapToScene(QPointF(0, 0)), inner->size());
      // At least 12 pixels must stay free on the left, the right and the bottom; the top is not
      // measured.
      EXPECT_GE(box.left() - outer.left(), 12) << name;
      EXPECT_GE(outer.right() - box.right(), 12) << name;
      EXPECT_GE(outer.bottom() - box.bottom(), 12) << name;
    }
    shoot(window, "cleanup", QStringLiteral("empty-question-%1").arg(theme.name));
    // Closed without confirming, so the trashed item is still there for the dark pass, which
    // expects the same title.
    QMetaObject::invokeMethod(dialog, "close");
    windows.clear();
  }
}

TEST_F(ThreeScreensViews, OnboardingSteps) {
  for (const auto &theme : themes) {
    ui::Theme::instance()->setMode(theme.mode);
    QQuickWindow *window = openWindow("onboarding/OnboardingWindow.qml");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), QSize(560, 480));
    QObject *tour = named(window, "onboardingState");
    ASSERT_TRUE(tour);
    // Seven steps, numbered from 0. The check of the step number shows that each advance moved on
    // by exactly one, and that the second theme's window starts from the beginning again.
    for (int step = 0; step < 7; ++step) {
      EXPECT_EQ(tour->property("step").toInt(), step);
      QQuickItem *back = named<QQuickItem>(window, "backButton");
      ASSERT_TRUE(back);
      // There is nothing to go back to on the first step, so the button exists but is hidden
      // there.
      EXPECT_EQ(back->isVisible(), step > 0);
      shoot(window, "onboarding", QStringLiteral("step%1-%2").arg(step).arg(theme.name));
      // Comes after the picture, so each file shows the step in its name. The call after the last
      // step has no check behind it.
      QMetaObject::invokeMethod(tour, "advance");
    }
    windows.clear();
  }
}
