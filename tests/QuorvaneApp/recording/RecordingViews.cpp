// A QGuiApplication runs the tests: keep QTest from treating it as a widgets one.
#undef QT_WIDGETS_LIB

// The recording windows drawn offscreen over a scripted engine: the options panel in its
// states, the region picker with an area and the stop pill, each written as PNGs (light and
// dark) to <build>/screens/recording for a person to look at.
#include "QuorvaneApp/recording/RecordingWindows.h"
#include "QuorvaneApp/recording/StopPillModel.h"
#include "QuorvaneApp/services/RecordingController.h"

#include "EventLoop.h"
#include "FakeRecordingEngine.h"
#include "FrameWait.h"
#include "TempHome.h"

#include "CaptureKit/ScreenCastSession.h"
#include "Platform/DisplayList.h"
#include "QuorvaneUI/Theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvane;
using ui::Theme;

namespace {

// The size and the pid keep both windows in the model's list, which leaves out small ones and
// those of this process.
ScreenRecorder::Window window(quint32 id, const QString &app, const QString &title) {
  ScreenRecorder::Window w;
  w.windowID = id;
  w.applicationName = app;
  w.title = title;
  w.frame = QRectF(0, 0, 800, 600);
  w.processID = 1;
  return w;
}

// Tells a drawn window from a blank one by counting colours on every second pixel of every second
// row: 380 × 400 takes 190 × 200 = 38,000 reads. The saving matters because shoot() repeats the
// count while it waits. A null image has no rows and gives 0.
int distinctColours(const QImage &image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      colours.insert(image.pixel(x, y));
  return int(colours.size());
}

// Searches depth first through the visual tree, where an item stands under its visual parent, and
// returns the first match. Hidden items are found as well: the tests look up parts of the panel
// that must not show and ask for isVisible() themselves.
QQuickItem *findIn(QQuickItem *item, const QString &name) {
  if (item->objectName() == name)
    return item;
  for (QQuickItem *child : item->childItems())
    if (QQuickItem *found = findIn(child, name))
      return found;
  return nullptr;
}

// A null window gives a null item. The lookups that are dereferenced at once count on the item
// existing even while it is hidden.
QQuickItem *find(QQuickWindow *window, const QString &name) {
  return window ? findIn(window->contentItem(), name) : nullptr;
}

// The controller owns the engine, which the tests steer through the raw pointer, and shows its
// panel, picker and pill through RecordingWindows, which takes the controller and the QML engine
// by reference. A test sets the engine's answers first, calls the controller or the options model,
// then waits on the event loop where the windows follow later.
class RecordingViewsTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    auto owned = std::make_unique<test::FakeRecordingEngine>();
    engine = owned.get();
    const QList<DisplayInfo> displays = DisplayList::displays();
    // Tests take the first display without asking. A fatal failure in SetUp() makes GoogleTest
    // skip the test body, so none of them meets an empty list.
    ASSERT_FALSE(displays.isEmpty());
    engine->content = RecordingEngine::ShareableContent{
        displays, {window(1, "gedit", "Notes.txt"), window(2, "firefox", "Release plan")}};
    RecordingController::Options options;
    options.engine = std::move(owned);
    options.outputFolder = [this] { return temp.path("Desktop/Quorvane"); };
    controller = std::make_unique<RecordingController>(std::move(options));
    qml = std::make_unique<QQmlEngine>();
    windows = std::make_unique<RecordingWindows>(*controller, *qml);
    controller->setSurfaces(windows.get());
  }
  void TearDown() override {
    // The windows are built on the QML engine and the controller, so they go first; the controller
    // follows with the fixture's members. The theme is shared by the whole process, so a test that
    // ended in Dark would colour the next one unless the mode is put back.
    windows.reset();
    qml.reset();
    Theme::instance()->setMode(Theme::FollowSystem);
  }

  // Saves a picture of the window once it holds something to see. The result of the wait is not
  // used: the checks after it judge the last picture grabbed, whether the wait ended early or ran
  // out. The colour check is not fatal, so a blank picture is still written.
  void shoot(QQuickWindow *window, const QString &name) {
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::frameDrawn(*window));
    QImage image = window->grabWindow();
    // A busy machine may take a while to draw what came back; a blank that stays is the fault.
    test::spinUntil([&] {
      image = window->grabWindow();
      return !image.isNull() && distinctColours(image) > 8;
    });
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(distinctColours(image), 8) << name.toStdString() << " looks blank";
    QDir().mkpath(QUORVANE_SCREENS_DIR);
    ASSERT_TRUE(image.save(QStringLiteral(QUORVANE_SCREENS_DIR "/") + name + ".png"));
  }

  test::FakeRecordingEngine *engine = nullptr;
  std::unique_ptr<RecordingController> controller;
  std::unique_ptr<QQmlEngine> qml;
  std::unique_ptr<RecordingWindows> windows;
};

TEST_F(RecordingViewsTest, OptionsPanelInItsStates) {
  for (const auto &[mode, suffix] : {std::pair{Theme::Light, QStringLiteral("light")},
                                     std::pair{Theme::Dark, QStringLiteral("dark")}}) {
    Theme::instance()->setMode(mode);
    controller->toggle();
    // The panel is there as soon as toggle() returns, while its lists arrive later through the
    // event loop; hence a plain check here and a wait for Loaded below.
    QQuickWindow *panel = windows->optionsWindow();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->width(), 380);
    RecorderOptionsModel *options = windows->optionsModel();
    ASSERT_TRUE(
        test::spinUntil([&] { return options->loadState() == RecorderOptionsModel::Loaded; }));
    shoot(panel, "options-screen-" + suffix);

    options->chooseMode(RecorderOptionsModel::SingleWindow);
    shoot(panel, "options-window-" + suffix);

    // Portion opens the picker over the screen; a drawn area comes back to the panel.
    options->chooseMode(RecorderOptionsModel::Portion);
    // The panel hides at once, but the picker's window comes only after the engine has delivered
    // its still of the screen, so it has to be waited for.
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(test::spinUntil([&] { return windows->pickerWindow() != nullptr; }));
    QQuickWindow *picker = windows->pickerWindow();
    QQuickItem *view = find(picker, QStringLiteral("regionSelect"));
    ASSERT_TRUE(view);
    shoot(picker, "picker-hint-" + suffix);
    // Setting the property only draws an area in the view, for the picture. The answer is given by
    // select() below with the same rectangle, whose sides are well over the smallest accepted one
    // of 48.
    view->setProperty("area", QRectF(120, 90, 420, 260));
    shoot(picker, "picker-area-" + suffix);
    windows->regionPicker()->select(QRectF(120, 90, 420, 260));
    ASSERT_TRUE(test::spinUntil([&] { return !windows->pickerWindow() && panel->isVisible(); }));
    EXPECT_TRUE(options->hasRegion());
    shoot(panel, "options-portion-" + suffix);

    // The close button only hides the panel; a new show brings the same one back, choices kept.
    panel->close();
    ASSERT_TRUE(test::spinUntil([&] { return !panel->isVisible(); }));
    controller->toggle();
    EXPECT_EQ(windows->optionsWindow(), panel);
    EXPECT_EQ(options->mode(), RecorderOptionsModel::Portion);
    controller->closeOptions();
    ASSERT_TRUE(test::spinUntil([&] { return !panel->isVisible(); }));
  }
}

TEST_F(RecordingViewsTest, EscHidesTheOptionsPanel) {
  controller->toggle();
  QQuickWindow *panel = windows->optionsWindow();
  ASSERT_TRUE(panel);
  panel->requestActivate();
  // Activation is a request that the platform grants later. The key is sent once the panel has the
  // focus, so that an item in it can take Esc.
  ASSERT_TRUE(test::spinUntil([&] { return QGuiApplication::focusWindow() == panel; }, 5000));
  QTest::keyClick(panel, Qt::Key_Escape);
  EXPECT_TRUE(test::spinUntil([&] { return !panel->isVisible(); }, 5000));
  controller->toggle();
  EXPECT_EQ(windows->optionsWindow(), panel) << "hidden like its close button does, not gone";
  EXPECT_TRUE(panel->isVisible());
  controller->closeOptions();
}

TEST_F(RecordingViewsTest, UnavailableAndFailedLoad) {
  engine->isAvailable = false;
  engine->unavailableReason = RecorderError::messageFor(RecorderError::Kind::notAvailable, {});
  controller->toggle();
  QQuickWindow *panel = windows->optionsWindow();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(find(panel, QStringLiteral("unavailable"))->isVisible());
  shoot(panel, "options-unavailable");

  engine->isAvailable = true;
  engine->content.reset();
  // The panel is still open: this toggle() has to make it read the engine again rather than close
  // it. With the engine available and its content empty, that read fails.
  controller->toggle();
  ASSERT_TRUE(test::spinUntil([&] { return find(panel, "loadFailed")->isVisible(); }));
  shoot(panel, "options-failed");
  controller->closeOptions();
}

// Where the desktop must consent to sharing the screen (Wayland's portal), the panel asks for it
// before it offers anything, and says why when the desktop refused.
TEST_F(RecordingViewsTest, PermissionAskedFirstAndARefusalSaysWhy) {
  for (const auto &[mode, suffix] : {std::pair{Theme::Light, QStringLiteral("light")},
                                     std::pair{Theme::Dark, QStringLiteral("dark")}}) {
    Theme::instance()->setMode(mode);
    engine->permission = false;
    engine->permissionError = RecorderError(RecorderError::Kind::consentDenied);
    controller->toggle();
    QQuickWindow *panel = windows->optionsWindow();
    ASSERT_TRUE(panel);
    RecorderOptionsModel *options = windows->optionsModel();
    EXPECT_TRUE(find(panel, QStringLiteral("permission"))->isVisible());
    EXPECT_FALSE(find(panel, QStringLiteral("optionRows"))->isVisible());
    EXPECT_EQ(engine->contentLoads, 0) << "nothing is listed before the consent";
    shoot(panel, "options-permission-" + suffix);

    options->requestPermission();
    QQuickItem *problem = find(panel, QStringLiteral("permissionProblem"));
    ASSERT_TRUE(test::spinUntil([&] { return problem->isVisible(); }));
    EXPECT_EQ(problem->property("text").toString(),
              RecorderError(RecorderError::Kind::consentDenied).message());
    EXPECT_TRUE(options->needsPermission());
    shoot(panel, "options-permission-denied-" + suffix);

    // With the error gone the next request is granted, and the lists then load without a reload()
    // from the test.
    engine->permissionError.reset();
    options->requestPermission();
    ASSERT_TRUE(
        test::spinUntil([&] { return options->loadState() == RecorderOptionsModel::Loaded; }));
    EXPECT_FALSE(find(panel, QStringLiteral("permission"))->isVisible());
    EXPECT_TRUE(find(panel, QStringLiteral("optionRows"))->isVisible());
    EXPECT_EQ(engine->permissionRequests, 2);
    // The engine outlives the round, and the dark one again expects no load before the consent and
    // two requests in all.
    engine->permissionRequests = 0;
    engine->contentLoads = 0;
    controller->closeOptions();
    ASSERT_TRUE(test::spinUntil([&] { return !panel->isVisible(); }));
  }
}

// The region picker shows the picture the engine reads of the screen (the desktop's screen cast
// on Wayland, where the X server's own picture is black); one it cannot read ends the picking.
TEST_F(RecordingViewsTest, RegionPickerShowsTheEnginesStillOrGivesUp) {
  // Made in the display's pixel size and in one plain colour. QImage compares size, format and
  // pixels, so the check of backdrop() below fails if the picker scaled or converted the still.
  QImage still(DisplayList::displays().first().pixelFrame.size(), QImage::Format_RGB32);
  still.fill(QColor(200, 30, 30));
  engine->stillImage = still;
  controller->toggle();
  RecorderOptionsModel *options = windows->optionsModel();
  ASSERT_TRUE(
      test::spinUntil([&] { return options->loadState() == RecorderOptionsModel::Loaded; }));
  options->chooseMode(RecorderOptionsModel::Portion);
  ASSERT_TRUE(test::spinUntil([&] { return windows->pickerWindow() != nullptr; }));
  EXPECT_EQ(windows->regionPicker()->backdrop(), still);
  windows->regionPicker()->cancel();
  ASSERT_TRUE(test::spinUntil([&] { return !windows->regionPickerOpen(); }));

  // The failed read has to end as Esc does: no picker window, the whole screen chosen and the
  // panel shown again.
  engine->stillError = RecorderError(RecorderError::Kind::consentCancelled);
  options->chooseMode(RecorderOptionsModel::Portion);
  ASSERT_TRUE(test::spinUntil([&] { return !windows->regionPickerOpen(); }));
  EXPECT_EQ(windows->pickerWindow(), nullptr);
  EXPECT_EQ(options->mode(), RecorderOptionsModel::EntireScreen);
  EXPECT_TRUE(windows->optionsWindow()->isVisible());
  controller->closeOptions();
}

// On Wayland, Settings' General tab holds the desktop's consent to record and forgets it.
TEST_F(RecordingViewsTest, SettingsForgetTheDesktopsConsentToRecord) {
  // qgetenv() gives a null array for an unset variable and an empty one for a variable set to
  // nothing. The isNull() test at the end relies on that difference to put the environment back as
  // it was.
  const QByteArray saved = qgetenv("WAYLAND_DISPLAY");
  qputenv("WAYLAND_DISPLAY", "wayland-quorvane-test"); // the portal's kind of recording
  ScreenCastConsent::keep(ScreenCastConsent::Source::monitor, QStringLiteral("kept-token"));
  QQmlComponent component(qml.get());
  component.setData("import QtQuick\nimport Quorvane.UI\nimport Quorvane.App\n"
                    "Window { width: 520; height: 420; color: Theme.background\n"
                    "  GeneralSettingsTab { width: parent.width } }",
                    QUrl());
  std::unique_ptr<QObject> object(component.create());
  auto *window = qobject_cast<QQuickWindow *>(object.get());
  ASSERT_TRUE(window) << component.errorString().toStdString();
  window->show();
  QQuickItem *section = find(window, QStringLiteral("recordingConsent"));
  ASSERT_TRUE(section);
  EXPECT_TRUE(section->isVisible());
  QQuickItem *forget = find(window, QStringLiteral("forgetRecordingConsent"));
  ASSERT_TRUE(forget);
  EXPECT_TRUE(forget->isEnabled());
  for (const auto &[mode, suffix] : {std::pair{Theme::Light, QStringLiteral("light")},
                                     std::pair{Theme::Dark, QStringLiteral("dark")}}) {
    Theme::instance()->setMode(mode);
    shoot(window, "settings-recording-consent-" + suffix);
  }
  // Invoking the signal by name runs its handler at once, on the same thread, so the consent is
  // checked straight after; the button's own state is waited for.
  QMetaObject::invokeMethod(forget, "clicked");
  EXPECT_FALSE(ScreenCastConsent::given(ScreenCastConsent::Source::monitor));
  EXPECT_TRUE(test::spinUntil([&] { return !forget->isEnabled(); }));
  if (saved.isNull())
    qunsetenv("WAYLAND_DISPLAY");
  else
    qputenv("WAYLAND_DISPLAY", saved);
}

TEST_F(RecordingViewsTest, StopPillAtTheTopRightAndItsStop) {
  for (const auto &[mode, suffix] : {std::pair{Theme::Light, QStringLiteral("light")},
                                     std::pair{Theme::Dark, QStringLiteral("dark")}}) {
    Theme::instance()->setMode(mode);
    // Holds the engine in its start, so the pill can be seen before the recording runs: it is up
    // at once and shows 0:00. finishStart() lets the start complete.
    engine->holdStart = true;
    controller->startRecording(ScreenRecorder::Target::forDisplay(engine->content->displays[0]),
                               true);
    QQuickWindow *pill = windows->pillWindow();
    ASSERT_TRUE(pill);
    auto *elapsed = find(pill, QStringLiteral("elapsed"));
    ASSERT_TRUE(elapsed);
    EXPECT_EQ(elapsed->property("text").toString(), QStringLiteral("0:00"));
    engine->finishStart();
    ASSERT_TRUE(test::spinUntil([&] { return controller->isRecording(); }));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is the last column inside the rectangle, not the edge after it: an area 1280
    // wide from 0 has right() 1279, and adding 1 gives the edge, 1280, from which the inset is
    // taken.
    EXPECT_EQ(pill->x() + pill->width(), area.right() + 1 - RecordingWindows::pillRightInset);
    EXPECT_EQ(pill->y(), area.top() + RecordingWindows::pillTopInset);
    shoot(pill, "pill-" + suffix);

    // Stop's help is a tooltip window of its own beside the pill, not drawn inside the
    // capsule over the dot and the time.
    QWindow *help = nullptr;
    // The name alone would not tie the help to this pill; its transient parent does.
    for (QWindow *w : QGuiApplication::allWindows())
      if (w->objectName() == QStringLiteral("stopHelpWindow") && w->transientParent() == pill)
        help = w;
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->flags().testFlag(Qt::ToolTip));
    EXPECT_FALSE(help->isVisible()) << "only while the pointer rests on Stop";
    EXPECT_FALSE(pill->geometry().intersects(help->geometry()))
        << "pill " << pill->geometry().y() << " help " << help->geometry().y();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(help->geometry()));
    auto *helpWindow = qobject_cast<QQuickWindow *>(help);
    ASSERT_TRUE(helpWindow);
    QQuickItem *helpText = find(helpWindow, QStringLiteral("stopHelpText"));
    ASSERT_TRUE(helpText);
    EXPECT_EQ(helpText->property("text").toString(), StopPillModel::stopHelp());
    EXPECT_GE(help->width(), helpText->implicitWidth());
    for (QQuickItem *inside : pill->contentItem()->findChildren<QQuickItem *>())
      EXPECT_FALSE(
          QString::fromLatin1(inside->metaObject()->className()).startsWith("QQuickToolTip"));

    QMetaObject::invokeMethod(
        find(pill, QStringLiteral("stopPill"))->property("pill").value<QObject *>(), "stop");
    ASSERT_TRUE(test::spinUntil([&] { return !controller->isRecording(); }));
    // No wait here: the pill has to be gone by the time the controller stops reporting a
    // recording.
    EXPECT_FALSE(windows->pillWindow());
  }
}

} // namespace
