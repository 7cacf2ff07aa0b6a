// The floating windows as a user meets them, under Xvfb with a window manager and no
// compositing manager: the viewer (image, crop mode, movie), the hover preview (clicks pass
// through it; no scrim without a compositor) and the tray popover (Esc and a click elsewhere
// close it). Light and dark pictures of each go to QUORVANE_SCREENS_DIR.
#undef QT_WIDGETS_LIB
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/shared/AppModule.h"
#include "QuorvaneApp/shared/HoverPreviewController.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"
#include "QuorvaneApp/tray/TrayController.h"
#include "QuorvaneApp/viewer/ViewerModel.h"

#include "FrameWait.h"
#include "HubFixture.h"
#include "Platform/X11Windows.h"
#include "QuorvaneUI/Theme.h"

#include <QCursor>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRasterWindow>

namespace quorvane::test {
namespace {

using ui::Theme;

// Waits for the program to end. A missing xdotool gives a negative result, so it counts as a
// failure too.
bool xdotool(const QStringList &arguments) {
  return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

void clickAt(const QPoint &global) {
  ASSERT_TRUE(xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())}));
  // xdotool speaks to the X server over its own connection, so the click waits until Qt sees the
  // pointer in place. The assertions return from this helper only; the calling test goes on after
  // a failure.
  ASSERT_TRUE(spinUntil([&] { return QCursor::pos() == global; }, 5000));
  ASSERT_TRUE(xdotool({"click", "1"}));
}

// A plain window that counts the clicks it gets.
class ClickTarget : public QRasterWindow {
public:
  int presses = 0;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white);
  }
  void mousePressEvent(QMouseEvent *) override { ++presses; }
};

QImage picture(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor("#EDEDED"));
  QPainter p(&image);
  p.fillRect(QRect(0, 0, w, h / 12), QColor("#3B6EA5"));
  p.fillRect(QRect(0, h / 12, w / 5, h), QColor("#F7F7F7"));
  // Eight bars as lines of text, each 20 pixels shorter than the last: 640 down to 500 for a width
  // of 1280. A width of 280 or less would leave the last bar with none.
  for (int i = 0; i < 8; ++i)
    p.fillRect(QRect(w / 4, h / 6 + i * h / 14, w / 2 - i * 20, h / 40), QColor("#555555"));
  return image;
}

class FloatingWindowsSession : public HubTest {
protected:
  void SetUp() override {
    // Comes first because it makes the store and hub whose pointers go into the scope. The scope
    // in turn is in place before the engine loads any QML.
    HubTest::SetUp();
    Theme::instance()->setMode(Theme::Light);
    AppObjects objects;
    objects.model = &model;
    objects.store = store.get();
    objects.services = hub.get();
    scope.emplace(objects);
    engine = std::make_unique<QQmlEngine>();
  }
  void TearDown() override {
    // Undoes SetUp in reverse: windows go before the engine whose context they use, then the
    // scope, and last the store and hub. A window already destroyed, such as a closed popover, has
    // left a null pointer here, and deleting that does nothing.
    for (QPointer<QWindow> &window : windows)
      delete window.data();
    engine.reset();
    scope.reset();
    // The theme is shared by the whole process, so a mode left set would leak into the next test.
    Theme::instance()->setMode(Theme::FollowSystem);
    HubTest::TearDown();
  }

  QQuickWindow *create(const QString &file, const QVariantMap &properties = {}) {
    QQmlComponent component(engine.get(), AppModule::file(file));
    // Initial properties are set before the component completes, so a viewer has its item's ID
    // from the start. If creation fails the result is null, which is recorded as a failure and
    // passed on for the caller to check.
    QObject *made = component.createWithInitialProperties(properties, engine->rootContext());
    EXPECT_TRUE(made) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(made);
    windows.append(window);
    return window;
  }

  QUuid addPicture(const QString &title) {
    const QUuid id = addItem(title);
    // The picture is saved at the path the store keeps for the item, so the windows load it as
    // they would a real capture.
    EXPECT_TRUE(picture(1280, 800).save(root() + "/" + item(id).managedRelPath));
    return id;
  }

  void shoot(QQuickWindow *window, const QString &name) {
    // Without a drawn frame the grab could miss the latest change of theme or crop mode.
    ASSERT_TRUE(frameDrawn(*window));
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    QDir().mkpath(QUORVANE_SCREENS_DIR);
    ASSERT_TRUE(image.save(QStringLiteral(QUORVANE_SCREENS_DIR "/") + name + ".png"));
  }

  AppModel model;
  std::optional<AppObjects::Scope> scope;
  std::unique_ptr<QQmlEngine> engine;
  QList<QPointer<QWindow>> windows;
};

template <typename T> T *child(QObject *root, const char *name) {
  return root->findChild<T *>(QString::fromLatin1(name));
}

TEST_F(FloatingWindowsSession, ViewerShowsTheImageCropModeAndAMovie) {
  const QUuid id = addPicture(QStringLiteral("Invoice from Northwind"));
  QQuickWindow *window = create("viewer/ViewerWindow.qml", {{"itemId", uuidString(id)}});
  ASSERT_TRUE(window);
  window->show();
  auto *viewer = child<ViewerModel>(window, "");
  if (!viewer)
    viewer = window->findChild<ViewerModel *>();
  ASSERT_TRUE(viewer);
  ASSERT_TRUE(spinUntil([&] { return viewer->hasImage(); }));
  EXPECT_EQ(window->title(), QStringLiteral("Invoice from Northwind"));
  for (const bool dark : {false, true}) {
    Theme::instance()->setMode(dark ? Theme::Dark : Theme::Light);
    const QString suffix = dark ? "-dark" : "-light";
    // The first round ends with a selection drawn, so the second must leave crop mode before the
    // plain picture is taken.
    viewer->cancelCrop();
    shoot(window, "viewer-image" + suffix);
    viewer->startCrop();
    shoot(window, "viewer-crop-hint" + suffix);
    // The drag is worked out from the image's place in the window, so it starts over the image
    // whatever size the window gets.
    const QRectF shown = viewer->displayRect();
    viewer->dragTo(shown.topLeft() + QPointF(80, 60), shown.center());
    shoot(window, "viewer-crop" + suffix);
  }
  viewer->cancelCrop();

  // A real movie, when ffmpeg can make one.
  const QString movie = temp.path("clip.mp4");
  // Makes two seconds at 10 frames a second. Without ffmpeg the result is not 0 and the movie part
  // is passed over, not failed.
  if (QProcess::execute("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i",
                                   "testsrc=duration=2:size=320x240:rate=10", "-pix_fmt", "yuv420p",
                                   "-y", movie}) == 0) {
    const QUuid clip = addItem(QStringLiteral("Screen recording"), QDateTime(), "mp4");
    // QFile::copy() does not overwrite, so a file already at the item's path has to go first.
    QFile::remove(root() + "/" + item(clip).managedRelPath);
    ASSERT_TRUE(QFile::copy(movie, root() + "/" + item(clip).managedRelPath));
    QQuickWindow *video = create("viewer/ViewerWindow.qml", {{"itemId", uuidString(clip)}});
    ASSERT_TRUE(video);
    video->show();
    EXPECT_TRUE(spinUntil([&] { return child<QQuickItem>(video, "videoControls")->isVisible(); }));
    EXPECT_FALSE(child<QQuickItem>(video, "cropButton")->isVisible()) << "no crop for a movie";
    for (const bool dark : {false, true}) {
      Theme::instance()->setMode(dark ? Theme::Dark : Theme::Light);
      shoot(video, dark ? "viewer-video-dark" : "viewer-video-light");
    }
  }
}

TEST_F(FloatingWindowsSession, ClicksPassThroughTheHoverPreview) {
  EXPECT_FALSE(X11Windows::hasCompositingManager()) << "Xvfb with openbox has none";
  HoverPreviewController &preview = *HoverPreviewController::of(&model);
  EXPECT_FALSE(preview.translucent()) << "so no scrim: it would black out the screen";
  // Cuts both delays to 10 ms, so the preview shows soon after schedule().
  preview.setTiming({std::chrono::milliseconds(10), std::chrono::milliseconds(10)});

  ClickTarget below;
  below.setGeometry(100, 100, 900, 600);
  below.show();
  ASSERT_TRUE(spinUntil([&] { return below.isExposed(); }));
  QQuickWindow *window = create("preview/HoverPreviewWindow.qml");
  ASSERT_TRUE(window);

  HoverPreviewController::Request request;
  request.path = root() + "/" + item(addPicture(QStringLiteral("Flight booking"))).managedRelPath;
  request.title = QStringLiteral("Flight booking");
  request.window = &below;
  preview.schedule(request);
  ASSERT_TRUE(spinUntil([&] { return window->isVisible() && window->isExposed(); }));
  // The window manager may map the preview before it takes the place it was given.
  ASSERT_TRUE(spinUntil([&] { return below.geometry().intersects(window->geometry()); }, 5000));
  shoot(window, "hover-preview");

  // The point must lie under the preview and over the window below at once; elsewhere a click
  // could reach that window without passing through anything.
  const QPoint inside = below.geometry().intersected(window->geometry()).center();
  clickAt(inside);
  EXPECT_TRUE(spinUntil([&] { return below.presses == 1; }, 5000))
      << "the click over the preview reached the window below";
  // The preview must neither take the click nor close because of it.
  EXPECT_TRUE(window->isVisible());
  preview.hideNow();
  EXPECT_TRUE(spinUntil([&] { return !window->isVisible(); }, 5000));
}

struct ScreenTray : TrayIcon {
  // The centre is at x 611 in whole pixels, which the expected position of the popover below is
  // built on.
  QRect geometry() const override { return QRect(600, 0, 24, 24); }
};

TEST_F(FloatingWindowsSession, ThePopoverClosesOnEscAndOnAClickElsewhere) {
  addPicture(QStringLiteral("Meeting notes"));
  addPicture(QStringLiteral("Release checklist"));
  TrayController tray([] { return std::make_unique<ScreenTray>(); });
  // The controller gets a window that the fixture also lists. The list holds QPointers, so
  // TearDown does not delete again what the controller has released.
  tray.setContentFactory([this] { return create("tray/MenuPanel.qml"); });
  tray.installIfNeeded();

  ClickTarget elsewhere;
  elsewhere.setGeometry(200, 400, 400, 300);
  elsewhere.show();
  ASSERT_TRUE(spinUntil([&] { return elsewhere.isExposed(); }));

  tray.toggle();
  ASSERT_TRUE(tray.popoverShown());
  auto *popover = qobject_cast<QQuickWindow *>(tray.popover());
  ASSERT_TRUE(spinUntil([&] { return popover->isExposed(); }));
  EXPECT_EQ(popover->width(), 260);
  // Half the width of 260 is taken off the icon's centre, giving 481; y is the icon's height of 24
  // plus the gap of 4.
  EXPECT_EQ(popover->position(), QPoint(611 - 130, 28));
  // The rows' entrance: each slides into its place.
  EXPECT_TRUE(spinUntil([&] {
    QList<QObject *> slides;
    // Follows childItems(), the visual tree, since an item's visual parent need not be its QObject
    // parent. The search at each item covers direct children only, so that a slide is not gathered
    // again from every ancestor. The function calls itself, hence std::function.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
      slides +=
          item->findChildren<QObject *>(QStringLiteral("rowSlide"), Qt::FindDirectChildrenOnly);
      for (QQuickItem *child : item->childItems())
        walk(child);
    };
    walk(popover->contentItem());
    // all_of() is true for an empty list, so the wait also asks for at least one slide; otherwise
    // it could end before the rows exist.
    return !slides.isEmpty() && std::all_of(slides.begin(), slides.end(), [](QObject *slide) {
      return slide->property("y").toReal() == 0;
    });
  }));
  shoot(popover, "menu-panel");

  // The X server sends keys to the window with the focus, so Esc waits until the popover is
  // active.
  ASSERT_TRUE(spinUntil([&] { return popover->isActive(); }, 5000));
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  EXPECT_TRUE(spinUntil([&] { return !tray.popoverShown(); }, 5000)) << "Esc closes it";

  spinFor(400); // past the reopen guard
  tray.toggle();
  ASSERT_TRUE(tray.popoverShown());
  // Each opening builds a new window, so the earlier pointer must not be used again.
  popover = qobject_cast<QQuickWindow *>(tray.popover());
  // The popover closes by losing the focus, so it must have the focus before the click goes
  // elsewhere.
  ASSERT_TRUE(spinUntil([&] { return popover->isExposed() && popover->isActive(); }, 5000));
  // As placed above, this window's centre is at x 399, left of the popover's edge at 481, so the
  // click falls clear of the popover.
  clickAt(elsewhere.geometry().center());
  EXPECT_TRUE(spinUntil([&] { return !tray.popoverShown(); }, 5000))
      << "a click elsewhere closes it";
}

} // namespace
} // namespace quorvane::test
