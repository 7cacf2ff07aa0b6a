/*
 * Checks the logic behind the recording windows without drawing any of them. A scripted engine
 * supplies displays and windows, and the options model turns these into names, choices and a start
 * request, which the engine logs for the tests to read back. The fake surfaces keep the picker's
 * callback, so a test can give the user's answer to a request for an area. Loading finishes
 * through the event loop, so choices are looked at after a wait. The region picker and the stop
 * pill are checked on their own, mostly as plain functions of their input.
 */
#include "QuorvaneApp/recording/RecorderOptionsModel.h"
#include "QuorvaneApp/recording/RegionPicker.h"
#include "QuorvaneApp/recording/StopPillModel.h"
#include "QuorvaneApp/services/RecordingController.h"

#include "EventLoop.h"
#include "FakeRecordingEngine.h"
#include "FakeRecordingSurfaces.h"
#include "TempHome.h"

#include "QuorvaneCore/BrandConfig.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using test::FakeRecordingEngine;
using test::FakeSurfaces;
using test::spinUntil;
using Mode = RecorderOptionsModel::Mode;

// The defaults describe a window the recorder may offer: 800 × 600, on layer 0 and owned by pid 1
// rather than by this process. A test overrides just the value whose rule it probes.
ScreenRecorder::Window window(quint32 id, const QString &app, const QString &title,
                              QSizeF size = {800, 600}, int layer = 0, qint64 pid = 1) {
  ScreenRecorder::Window w;
  w.windowID = id;
  w.applicationName = app;
  w.title = title;
  w.frame = QRectF(QPointF(0, 0), size);
  w.windowLayer = layer;
  w.processID = pid;
  return w;
}

ScreenRecorder::Display display(quint32 id) {
  ScreenRecorder::Display d;
  d.displayID = id;
  d.frame = QRect(0, 0, 1280, 800);
  return d;
}

// The raw engine pointer stays usable because the controller owns the engine. Members are
// destroyed bottom up, so the model goes before the controller it was built on, and the controller
// before the surfaces it was handed by address; keep that order when adding a member.
class RecorderOptionsModelTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    auto owned = std::make_unique<FakeRecordingEngine>();
    engine = owned.get();
    // Windows are listed back to front: the model has to turn them round, so gedit comes before
    // xterm in its list.
    engine->content = RecordingEngine::ShareableContent{
        {display(4242)}, {window(1, "xterm", "Back"), window(2, "gedit", "Front")}};
    RecordingController::Options options;
    options.engine = std::move(owned);
    options.outputFolder = [this] { return temp.path("Desktop/Quorvane"); };
    controller = std::make_unique<RecordingController>(std::move(options));
    controller->setSurfaces(&surfaces);
    model = std::make_unique<RecorderOptionsModel>(*controller);
  }

  // Waits for Loading to end, not for Loaded, so that a test of a failed load can use it too. The
  // state has to be Loading when reload() returns, or the wait would end on the state of the load
  // before.
  void load() {
    model->reload();
    ASSERT_TRUE(spinUntil([&] { return model->loadState() != RecorderOptionsModel::Loading; }));
  }

  FakeRecordingEngine *engine = nullptr;
  FakeSurfaces surfaces;
  std::unique_ptr<RecordingController> controller;
  std::unique_ptr<RecorderOptionsModel> model;
};

TEST_F(RecorderOptionsModelTest, OffersOnlyRecordableWindowsFrontMostFirst) {
  const qint64 own = QCoreApplication::applicationPid();
  // One window for each rule. Dropped are 2 for its layer, 3 for its empty title, 4 for a width of
  // 199, 5 for a height of 119 and 6 for belonging to this process. Window 8 has exactly the
  // smallest size, 200 × 120, and stays; 7 has no application name and stays under the name App.
  const QList<ScreenRecorder::Window> all{
      window(1, "xterm", "Shell"),
      window(2, "dock", "Panel", {800, 600}, 1),
      window(3, "xterm", ""),
      window(4, "xclock", "Clock", {199, 300}),
      window(5, "xclock", "Clock", {300, 119}),
      window(6, "quorvane", "Library", {800, 600}, 0, own),
      window(7, "", "Untitled"),
      window(8, "xeyes", "Eyes", {200, 120}),
  };
  QList<quint32> ids;
  QStringList names;
  for (const ScreenRecorder::Window &w : RecorderOptionsModel::recordableWindows(all)) {
    ids << w.windowID;
    names << RecorderOptionsModel::windowName(w);
  }
  // The survivors 1, 7 and 8 come out reversed, since the input runs from the back-most window to
  // the front-most.
  EXPECT_EQ(ids, (QList<quint32>{8, 7, 1}));
  EXPECT_EQ(names,
            (QStringList{QStringLiteral("xeyes \u2014 Eyes"), QStringLiteral("App \u2014 Untitled"),
                         QStringLiteral("xterm \u2014 Shell")}));
  EXPECT_EQ(RecorderOptionsModel::displayName(display(4242)), QStringLiteral("Display 4242"));
}

TEST_F(RecorderOptionsModelTest, PreselectsAndTellsWhetherItCanStart) {
  load();
  EXPECT_EQ(model->loadState(), RecorderOptionsModel::Loaded);
  EXPECT_EQ(model->displayIndex(), 0);
  EXPECT_FALSE(model->showsScreenPicker());
  EXPECT_EQ(model->windowNames(), (QStringList{RecorderOptionsModel::chooseWindowEntry(),
                                               QStringLiteral("gedit \u2014 Front"),
                                               QStringLiteral("xterm \u2014 Back")}));
  // Entry 0 is the prompt to choose a window, so the front-most window is at 1.
  EXPECT_EQ(model->windowIndex(), 1);
  EXPECT_TRUE(model->systemAudio());

  struct Case {
    Mode mode;
    int windowIndex;
    bool ready;
    const char *help;
  };
  for (const Case &c : {Case{Mode::EntireScreen, 0, true, "Begins recording immediately"},
                        Case{Mode::SingleWindow, 1, true, "Begins recording immediately"},
                        Case{Mode::SingleWindow, 0, false, "Choose a window first"}}) {
    model->setWindowIndex(c.windowIndex);
    model->chooseMode(c.mode);
    EXPECT_EQ(model->readyToStart(), c.ready) << c.mode << c.windowIndex;
    EXPECT_EQ(model->startHelp(), QString::fromUtf8(c.help));
  }
  // Start with nothing chosen does nothing.
  model->start();
  EXPECT_TRUE(engine->starts.isEmpty());
}

TEST_F(RecorderOptionsModelTest, PortionAsksForAnAreaAndEscGoesBackToTheWholeScreen) {
  load();
  model->chooseMode(Mode::Portion);
  ASSERT_TRUE(surfaces.picked) << "choosing Portion without an area opens the picker";
  EXPECT_FALSE(model->readyToStart());
  EXPECT_EQ(model->startHelp(), QStringLiteral("Select an area first"));
  EXPECT_EQ(model->regionText(), QStringLiteral("No area selected yet."));
  EXPECT_EQ(model->regionButtonText(), QStringLiteral("Select Area\u2026"));

  // The callback is taken out before it runs, so a later non-null one proves a new request. 800.7
  // × 450.2 is cut to 800 × 450 in the text; rounding would give 801.
  std::exchange(surfaces.picked, nullptr)(QRectF(10, 20, 800.7, 450.2));
  EXPECT_EQ(model->mode(), Mode::Portion);
  EXPECT_EQ(model->regionText(), QStringLiteral("Area selected \u2014 800 \u00d7 450"));
  EXPECT_EQ(model->regionButtonText(), QStringLiteral("Change\u2026"));
  EXPECT_TRUE(model->readyToStart());

  // Esc after "Change…" forgets the earlier area too.
  model->chooseRegion();
  // An empty answer stands for Esc. The area has to go with it, because the next choice of Portion
  // must open the picker again to supply the callback called below.
  std::exchange(surfaces.picked, nullptr)(std::nullopt);
  EXPECT_EQ(model->mode(), Mode::EntireScreen);
  EXPECT_FALSE(model->hasRegion());

  // With an area, Start records it on the chosen display, audio as set.
  model->chooseMode(Mode::Portion);
  std::exchange(surfaces.picked, nullptr)(QRectF(0, 0, 100, 100));
  model->setSystemAudio(false);
  model->start();
  ASSERT_EQ(engine->starts.size(), 1);
  EXPECT_EQ(engine->starts[0].target.kind, ScreenRecorder::Target::Kind::region);
  EXPECT_EQ(engine->starts[0].target.display.displayID, 4242u);
  EXPECT_EQ(engine->starts[0].target.rect, QRectF(0, 0, 100, 100));
  EXPECT_FALSE(engine->starts[0].systemAudio);
}

// The panel's close button only hides it: a later show must read the lists again, or a failed
// load and a window opened meanwhile would never show.
TEST_F(RecorderOptionsModelTest, ReloadRecoversAndKeepsChoicesThatStillExist) {
  const std::optional<RecordingEngine::ShareableContent> good = engine->content;
  engine->content.reset();
  load();
  EXPECT_EQ(model->loadState(), RecorderOptionsModel::Failed);
  EXPECT_FALSE(model->readyToStart());

  engine->content = good;
  load();
  EXPECT_EQ(model->loadState(), RecorderOptionsModel::Loaded);
  model->setWindowIndex(2); // xterm — Back
  model->chooseMode(Mode::SingleWindow);

  // Appended last, so mpv is the front-most window and takes entry 1. xterm moves from entry 2 to
  // 3, and the check by name shows that the choice follows the window and not its index.
  engine->content->windows.append(window(3, "mpv", "Film"));
  load();
  EXPECT_EQ(model->windowNames().value(1), QStringLiteral("mpv \u2014 Film"));
  EXPECT_EQ(model->windowNames().value(model->windowIndex()), QStringLiteral("xterm \u2014 Back"));
  EXPECT_EQ(model->mode(), Mode::SingleWindow);

  // The chosen window closed: the front-most one is chosen instead.
  engine->content->windows.removeFirst();
  load();
  EXPECT_EQ(model->windowNames().value(model->windowIndex()), QStringLiteral("mpv \u2014 Film"));
  // One failed load and three good ones: each reload() asked the engine once.
  EXPECT_EQ(engine->contentLoads, 4);
}

TEST_F(RecorderOptionsModelTest, UnavailableDesktopSaysWhy) {
  engine->isAvailable = false;
  model->reload();
  EXPECT_FALSE(model->available());
  EXPECT_EQ(model->unavailableText(), engine->unavailableReason);
  EXPECT_FALSE(model->readyToStart());
  EXPECT_EQ(engine->contentLoads, 0);
}

// Wayland's portal lets the desktop list its windows as the recording starts: Window mode
// then needs no choice here and records the one the desktop is asked for.
TEST_F(RecorderOptionsModelTest, AWindowTheDesktopChoosesNeedsNoList) {
  // The third value says that the desktop picks the window, which makes the empty window list
  // acceptable in window mode.
  engine->content = RecordingEngine::ShareableContent{{display(4242)}, {}, true};
  load();
  model->chooseMode(Mode::SingleWindow);
  EXPECT_TRUE(model->windowsChosenByDesktop());
  EXPECT_TRUE(model->readyToStart());
  model->start();
  ASSERT_EQ(engine->starts.size(), 1);
  EXPECT_EQ(engine->starts[0].target.kind, ScreenRecorder::Target::Kind::window);
  EXPECT_EQ(engine->starts[0].target.window.windowID, 0u);
}

TEST(RegionPickerTest, DragRules) {
  // Four directions of a drag between the same corners give one rectangle with positive sides: 300
  // − 100 = 200 wide and 170 − 50 = 120 high.
  const QRectF expected(100, 50, 200, 120);
  for (const auto &[from, to] : {std::pair{QPointF(100, 50), QPointF(300, 170)},
                                 std::pair{QPointF(300, 170), QPointF(100, 50)},
                                 std::pair{QPointF(300, 50), QPointF(100, 170)},
                                 std::pair{QPointF(100, 170), QPointF(300, 50)}})
    EXPECT_EQ(RegionPicker::spanned(from, to), expected);

  struct Case {
    QRectF rect;
    bool accepted;
    const char *label;
    qreal labelY;
  };
  // Both sides need at least 48 before any rounding, so 47.9 and 47.99 fail. The text cuts
  // fractions off, so a refused 47.9 reads 47 and not 48. The label's centre lies 16 above the
  // area's top but no higher than 14: a top of 200 gives 184, 31 gives 15, and 29 would give 13
  // and is held at 14.
  for (const Case &c : {Case{{0, 200, 47.9, 200}, false, "47 \u00d7 200", 184},
                        Case{{0, 5, 48, 48}, true, "48 \u00d7 48", 14},
                        Case{{10, 29, 333.7, 48.2}, true, "333 \u00d7 48", 14},
                        Case{{10, 31, 200, 47.99}, false, "200 \u00d7 47", 15}}) {
    EXPECT_EQ(RegionPicker::accepts(c.rect), c.accepted) << c.label;
    EXPECT_EQ(RegionPicker::sizeText(c.rect), QString::fromUtf8(c.label));
    EXPECT_DOUBLE_EQ(RegionPicker::labelCenterY(c.rect), c.labelY) << c.label;
  }
  EXPECT_FALSE(RegionPicker::isDrag({10, 10}, {13.9, 10}));
  EXPECT_TRUE(RegionPicker::isDrag({10, 10}, {10, 14}));

  // A small area is not an answer; the first large one is, once; Esc after it changes nothing.
  QList<std::optional<QRectF>> answers;
  RegionPicker picker({}, [&](const std::optional<QRectF> &rect) { answers << rect; });
  picker.select(QRectF(0, 0, 47, 300));
  EXPECT_TRUE(answers.isEmpty());
  picker.select(QRectF(0, 0, 48, 48));
  picker.cancel();
  EXPECT_EQ(answers, (QList<std::optional<QRectF>>{QRectF(0, 0, 48, 48)}));
}

TEST(StopPillModelTest, ElapsedAndBlink) {
  const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
  struct Case {
    std::optional<qint64> afterMs;
    const char *text;
  };
  // Time is rounded to the nearest second: 499 ms shows 0:00, 500 ms 0:01 and 75,400 ms 75
  // seconds, or 1:15. Minutes run past 59 without an hour part.
  for (const Case &c :
       {Case{std::nullopt, "0:00"}, Case{0, "0:00"}, Case{499, "0:00"}, Case{500, "0:01"},
        Case{75'400, "1:15"}, Case{600'000, "10:00"}, Case{3'600'000, "60:00"}}) {
    const std::optional<QDateTime> started = c.afterMs ? std::optional(start) : std::nullopt;
    // Without a start time the clock is still moved on by 1234 ms, which would show 0:01 if
    // counted; 0:00 then has to come from the missing start.
    EXPECT_EQ(StopPillModel::elapsedText(started, start.addMSecs(c.afterMs.value_or(1234))),
              QString::fromUtf8(c.text));
  }
  // Half seconds of the wall clock alternate, lit on the even ones (2001-01-01 is one).
  const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
  EXPECT_TRUE(StopPillModel::blink(reference));
  EXPECT_TRUE(StopPillModel::blink(reference.addMSecs(499)));
  EXPECT_FALSE(StopPillModel::blink(reference.addMSecs(500)));
  EXPECT_TRUE(StopPillModel::blink(reference.addMSecs(1000)));
  EXPECT_TRUE(StopPillModel::stopHelp().endsWith(BrandConfig::productName));
}

} // namespace
} // namespace quorvane
