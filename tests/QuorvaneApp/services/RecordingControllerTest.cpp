/*
 * Drives a RecordingController from idle through starting, recording and stopping, with a fake
 * engine in place of screen capture and fake surfaces in place of the pill, the options panel, the
 * region picker and the alerts. The fakes note what the controller asks of them and can hold back
 * a start, a stop or a hide, so a test can look at the state in between. Starts and stops finish
 * through the event loop, so the tests spin until the state changes before they check the result.
 */
#include "QuorvaneApp/services/RecordingController.h"

#include "EventLoop.h"
#include "FakeRecordingEngine.h"
#include "FakeRecordingSurfaces.h"
#include "TempHome.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using test::FakeRecordingEngine;
using test::FakeSurfaces;
using test::spinFor;
using test::spinUntil;

// The controller owns the engine, so the raw pointer is good only until SetUp replaces the
// controller. The controller is given the address of surfaces, which is declared before it and
// therefore destroyed after it.
class RecordingControllerTest : public test::QuorvaneTest {
protected:
  // Some tests call this again inside a loop to get a fresh engine and controller for each case.
  // It resets neither finished nor surfaces, so those loops do that themselves.
  void SetUp() override {
    auto owned = std::make_unique<FakeRecordingEngine>();
    // Taken before the move below, which leaves owned empty.
    engine = owned.get();
    RecordingController::Options options;
    options.engine = std::move(owned);
    options.outputFolder = [this] { return folder(); };
    controller = std::make_unique<RecordingController>(std::move(options));
    controller->setSurfaces(&surfaces);
    controller->onRecordingFinished = [this] { ++finished; };
  }

  QString folder() const { return temp.path("Desktop/Quorvane"); }

  // Returns once the request is made; the controller may still be Starting then. The true asks for
  // system audio, which the first test finds again in the engine's record of the start.
  void startDisplay() {
    ScreenRecorder::Display display;
    display.displayID = 1;
    controller->startRecording(ScreenRecorder::Target::forDisplay(display), true);
  }

  // Brings the controller to Recording and empties the log, so that later entries come from the
  // test's own steps. A failed ASSERT leaves just this helper, not the test that called it.
  void record() {
    startDisplay();
    ASSERT_TRUE(spinUntil([&] { return controller->isRecording(); }));
    surfaces.log.clear();
  }

  FakeRecordingEngine *engine = nullptr;
  FakeSurfaces surfaces;
  std::unique_ptr<RecordingController> controller;
  int finished = 0;
};

TEST_F(RecordingControllerTest, StartShowsThePillFirstThenRecordsIntoTheVisibleFolder) {
  bool pillAtStart = false;
  // Samples the pill at the moment the engine is asked to start; looking afterwards could not tell
  // which came first.
  engine->onStart = [&] { pillAtStart = surfaces.pillShown; };
  surfaces.showOptions();
  int recordingSignals = 0;
  QObject::connect(controller.get(), &RecordingController::isRecordingChanged,
                   [&] { ++recordingSignals; });

  // Must be set before the start, or Starting could be over before it is checked.
  engine->holdStart = true;
  startDisplay();
  EXPECT_EQ(controller->state(), RecordingController::Starting);
  EXPECT_FALSE(controller->isRecording());
  engine->finishStart();
  ASSERT_TRUE(spinUntil([&] { return controller->isRecording(); }));

  EXPECT_TRUE(pillAtStart);
  EXPECT_FALSE(surfaces.optionsShown);
  EXPECT_TRUE(QFileInfo(folder()).isDir());
  ASSERT_EQ(engine->starts.size(), 1);
  EXPECT_EQ(engine->starts[0].folder, folder());
  EXPECT_TRUE(engine->starts[0].systemAudio);
  EXPECT_GT(engine->starts[0].pixelScale, 0);
  EXPECT_EQ(controller->state(), RecordingController::Recording);
  EXPECT_EQ(controller->startedAt(), engine->started);
  // Idle to Starting leaves isRecording false, so only the step to Recording signals: one signal
  // for two changes of state.
  EXPECT_EQ(recordingSignals, 1);
  EXPECT_TRUE(surfaces.alerts.isEmpty());
}

// The capture starts only once the options panel and the picker are off the screen (a Wayland
// client's hide waits for the window's last frame); the pill is up from the press.
TEST_F(RecordingControllerTest, TheCaptureWaitsForTheHiddenWindowsToLeaveTheScreen) {
  surfaces.showOptions();
  // From here a hide shows in optionsShown at once, but its completion is kept back until
  // finishHides.
  surfaces.holdHides = true;
  startDisplay();
  spinFor(50); // an engine asked too early would have been by now
  EXPECT_TRUE(engine->starts.isEmpty());
  EXPECT_TRUE(surfaces.pillShown);
  EXPECT_FALSE(surfaces.optionsShown);
  EXPECT_EQ(controller->state(), RecordingController::Starting);
  controller->toggle(); // a press meanwhile neither starts a second recording nor stops this one
  EXPECT_EQ(controller->state(), RecordingController::Starting);

  surfaces.finishHides();
  ASSERT_TRUE(spinUntil([&] { return controller->isRecording(); }));
  // Still one start: the toggle pressed during the wait was dropped, not queued.
  EXPECT_EQ(engine->starts.size(), 1);
  EXPECT_FALSE(surfaces.optionsShown);
}

TEST_F(RecordingControllerTest, FailedStartHidesThePillAndWarnsOnce) {
  engine->startError = RecorderError(RecorderError::Kind::displayNotFound);
  startDisplay();
  ASSERT_TRUE(spinUntil([&] { return !surfaces.alerts.isEmpty(); }));
  spinFor(50); // a pill shown late would be up by now
  EXPECT_FALSE(surfaces.pillShown);
  EXPECT_FALSE(controller->isRecording());
  EXPECT_EQ(controller->state(), RecordingController::Idle);
  ASSERT_EQ(surfaces.alerts.size(), 1);
  EXPECT_EQ(surfaces.alerts[0].first, RecordingController::startFailedText());
  EXPECT_EQ(surfaces.alerts[0].second,
            RecorderError::messageFor(RecorderError::Kind::displayNotFound, {}));
  EXPECT_EQ(finished, 0);
}

// The ending runs once however often Stop is pressed while the engine finishes the movie.
TEST_F(RecordingControllerTest, StopEndsOnceAndReportsTheOutcome) {
  struct Case {
    const char *name;
    bool fails;
    int presses;
  };
  for (const Case &c : {Case{"saved", false, 1}, Case{"saved, pressed thrice", false, 3},
                        Case{"failed", true, 1}, Case{"failed, pressed thrice", true, 3}}) {
    SCOPED_TRACE(c.name);
    // gtest makes one fixture for the whole test, so each case builds its own controller here.
    SetUp();
    finished = 0;
    record();
    engine->holdStop = true;
    engine->stopError =
        c.fails ? std::optional(RecorderError(RecorderError::Kind::nothingRecorded)) : std::nullopt;
    // Each press makes two calls, stopRecording and toggle; three presses make six, and the engine
    // still sees one stop.
    for (int i = 0; i < c.presses; ++i) {
      controller->stopRecording();
      controller->toggle();
    }
    EXPECT_EQ(controller->state(), RecordingController::Stopping);
    // Stopping still counts as recording; isRecording turns false when the ending is complete.
    EXPECT_TRUE(controller->isRecording());
    engine->finishStop();
    if (c.fails) {
      // The warning is up while the pill still shows; both end when it is dismissed.
      ASSERT_TRUE(spinUntil([&] { return !surfaces.alerts.isEmpty(); }));
      ASSERT_EQ(surfaces.alerts.size(), 1);
      EXPECT_EQ(surfaces.alerts[0].first, RecordingController::saveFailedText());
      EXPECT_TRUE(surfaces.pillShown);
      EXPECT_TRUE(controller->isRecording());
      surfaces.dismiss();
      ASSERT_TRUE(spinUntil([&] { return !controller->isRecording(); }));
    } else {
      // The end of the stop, which would have brought a warning with it.
      ASSERT_TRUE(spinUntil([&] { return !controller->isRecording(); }));
      EXPECT_TRUE(surfaces.alerts.isEmpty());
    }
    EXPECT_EQ(engine->stops, 1);
    EXPECT_FALSE(surfaces.pillShown);
    EXPECT_FALSE(controller->isRecording());
    EXPECT_FALSE(controller->startedAt().has_value());
    EXPECT_EQ(controller->state(), RecordingController::Idle);
    EXPECT_EQ(finished, c.fails ? 0 : 1);
    EXPECT_EQ(surfaces.alerts.size(), c.fails ? 1 : 0);
    // Assigned in place, so the address the controller holds stays valid while the alerts, the log
    // and the flags start afresh.
    surfaces = FakeSurfaces();
  }
}

TEST_F(RecordingControllerTest, ToggleAndStartWhileStartingAreIgnored) {
  engine->holdStart = true;
  startDisplay();
  // Drops what the start itself logged, so the check below sees only what the ignored presses
  // would add.
  surfaces.log.clear();
  controller->toggle();
  startDisplay();
  EXPECT_FALSE(surfaces.log.contains(QStringLiteral("showOptions")));
  EXPECT_EQ(engine->starts.size(), 1);
  engine->finishStart();
  ASSERT_TRUE(spinUntil([&] { return controller->isRecording(); }));
  controller->toggle(); // now it stops
  ASSERT_TRUE(spinUntil([&] { return !controller->isRecording(); }));
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(surfaces.log.contains(QStringLiteral("showOptions")));
  controller->toggle(); // idle again: the options
  EXPECT_TRUE(surfaces.optionsShown);
}

TEST_F(RecordingControllerTest, EngineEndingByItselfLeavesRecordingAndFilesWhatWasSaved) {
  for (const bool saved : {true, false}) {
    SCOPED_TRACE(saved ? "with a file" : "without a file");
    SetUp();
    finished = 0;
    record();
    // No spin follows: the state, the pill and the alert must be settled by the time this call
    // returns.
    engine->endByItself(RecorderError(RecorderError::Kind::windowNotFound),
                        saved ? std::optional(QStringLiteral("/tmp/partial.mov")) : std::nullopt);
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(controller->state(), RecordingController::Idle);
    EXPECT_FALSE(surfaces.pillShown);
    // The user is warned with or without a file; only the finished count depends on there being
    // one.
    ASSERT_EQ(surfaces.alerts.size(), 1);
    EXPECT_EQ(surfaces.alerts[0].first, RecordingController::endedText());
    EXPECT_EQ(finished, saved ? 1 : 0);
    // A later stop has nothing to end.
    controller->stopRecording();
    spinFor(20); // a stop sent on would reach the engine within this
    EXPECT_EQ(engine->stops, 0);
    surfaces = FakeSurfaces();
  }
}

TEST_F(RecordingControllerTest, PickingARegionComesBackToTheOptions) {
  controller->toggle();
  // Starts with a value, so that an answer of "no area" can be told from no answer at all.
  std::optional<QRectF> got{QRectF(1, 1, 1, 1)};
  int answers = 0;
  auto picked = [&](const std::optional<QRectF> &rect) {
    ++answers;
    got = rect;
    EXPECT_TRUE(surfaces.optionsShown) << "the options show before the answer";
  };

  controller->pickRegion(1, picked);
  EXPECT_FALSE(surfaces.optionsShown);
  ASSERT_TRUE(surfaces.picked);
  surfaces.picked(QRectF(10, 20, 300, 200));
  EXPECT_EQ(got, QRectF(10, 20, 300, 200));
  // Compares the log from closePicker to its end, which fixes the order and shows that nothing
  // came after the options.
  EXPECT_EQ(surfaces.log.mid(surfaces.log.indexOf("closePicker")),
            (QStringList{"closePicker", "showOptions"}));

  surfaces.log.clear();
  controller->pickRegion(1, picked);
  surfaces.picked(std::nullopt); // Esc
  EXPECT_FALSE(got.has_value());

  // A display no screen shows: straight back, with no area.
  surfaces.screenExists = false;
  got = QRectF(1, 1, 1, 1);
  controller->pickRegion(99, picked);
  EXPECT_FALSE(got.has_value());
  EXPECT_TRUE(surfaces.optionsShown);
  // Three picks, three answers: the area, Esc and the unknown display are each answered once.
  EXPECT_EQ(answers, 3);
}

} // namespace
} // namespace quorvane
