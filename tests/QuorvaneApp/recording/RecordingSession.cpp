// Screen recording under a private X session with a window manager and a sound server: the
// region picker answers Esc and a drag made with xdotool, and the whole road — Record in the
// top bar, Start, the pill's Stop — files a real movie into the visible folder and imports it.

#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/recording/RecordingWindows.h"
#include "QuorvaneApp/services/PreferenceKeys.h"
#include "QuorvaneApp/services/RecordingController.h"

#include "EventLoop.h"
#include "FakeRecordingEngine.h"
#include "FrameWait.h"
#include "StartupFixture.h"
#include "WindowDriver.h"

#include "PersistenceKit/ScreenshotRepository.h"
#include "Platform/DisplayList.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRasterWindow>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

QQuickItem *findIn(QQuickItem *item, const QString &name) {
  if (item->objectName() == name && item->isVisible())
    return item;
  for (QQuickItem *child : item->childItems())
    if (QQuickItem *found = findIn(child, name))
      return found;
  return nullptr;
}

// The shown window holding an item of that name.
QQuickItem *findShown(const QString &name) {
  for (QWindow *window : QGuiApplication::topLevelWindows())
    if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && quick->isExposed())
      if (QQuickItem *found = findIn(quick->contentItem(), name))
        return found;
  return nullptr;
}

// The whole screen as a user sees it, for a person to look at.
void saveScreen(const QString &name) {
  QDir().mkpath(QUORVANE_SCREENS_DIR);
  QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(QUORVANE_SCREENS_DIR "/") +
                                                       name + ".png");
}

void clickOn(WindowDriver &driver, QQuickItem *item) {
  ASSERT_TRUE(driver.clickAt(WindowDriver::centreOf(item))) << "the click did not arrive";
}

// Something to see under the picker's dimming.
class Stripes : public QRasterWindow {
protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    for (int i = 0; i < 16; ++i)
      p.fillRect(QRect(0, i * height() / 16, width(), height() / 16 + 1),
                 QColor::fromHsv(i * 22, 90, 240));
  }
};

// A returning user: the first-run tour is done, so nothing modal stands over the main window.
class RecordingSession : public StartupTest {
protected:
  void SetUp() override {
    StartupTest::SetUp();
    QSettings().setValue(PreferenceKeys::onboardingCompleted, true);
  }
};

TEST_F(RecordingSession, PickerAnswersEscAndADrag) {
  auto owned = std::make_unique<FakeRecordingEngine>();
  owned->content = RecordingEngine::ShareableContent{DisplayList::displays(), {}};
  RecordingController::Options options;
  options.engine = std::move(owned);
  options.outputFolder = [this] { return temp.path("Desktop"); };
  RecordingController controller(std::move(options));
  QQmlEngine qml;
  RecordingWindows windows(controller, qml);
  controller.setSurfaces(&windows);

  WindowDriver driver;
  Stripes stripes;
  stripes.setGeometry(100, 100, 900, 600);
  stripes.show();
  ASSERT_TRUE(spinUntil([&] { return stripes.isExposed(); }));

  controller.toggle();
  RecorderOptionsModel *model = windows.optionsModel();
  ASSERT_TRUE(model);
  ASSERT_TRUE(spinUntil([&] { return model->loadState() == RecorderOptionsModel::Loaded; }));

  // Esc: back to the panel, on the whole screen.
  model->chooseMode(RecorderOptionsModel::Portion);
  ASSERT_TRUE(
      spinUntil([&] { return windows.pickerWindow() && windows.pickerWindow()->isExposed(); }));
  EXPECT_FALSE(windows.optionsWindow()->isVisible());
  EXPECT_EQ(windows.pickerWindow()->geometry(), QGuiApplication::primaryScreen()->geometry());
  // The picker took the keyboard as it was shown: the key goes to it once it has arrived.
  ASSERT_TRUE(driver.key(QStringLiteral("Escape"))) << "no key reached the app";
  ASSERT_TRUE(spinUntil([&] { return !windows.pickerWindow(); }, 5000)) << "Esc did nothing";
  EXPECT_TRUE(windows.optionsWindow()->isVisible());
  EXPECT_EQ(model->mode(), RecorderOptionsModel::EntireScreen);
  EXPECT_FALSE(model->hasRegion());

  // A drag from bottom right to top left, in screen points.
  model->chooseMode(RecorderOptionsModel::Portion);
  ASSERT_TRUE(
      spinUntil([&] { return windows.pickerWindow() && windows.pickerWindow()->isExposed(); }));
  ASSERT_TRUE(frameDrawn(*windows.pickerWindow()));
  // Each step of the drag reaches the picker before the next is sent.
  ASSERT_TRUE(driver.pointAt(QPoint(520, 390)));
  ASSERT_TRUE(driver.buttonDown());
  ASSERT_TRUE(driver.pointAt(QPoint(400, 300)));
  ASSERT_TRUE(driver.pointAt(QPoint(200, 150)));
  ASSERT_TRUE(frameDrawn(*windows.pickerWindow()));
  saveScreen(QStringLiteral("session-picker"));
  ASSERT_TRUE(driver.buttonUp());
  ASSERT_TRUE(spinUntil([&] { return !windows.pickerWindow(); }, 5000)) << "the drag did nothing";
  EXPECT_EQ(model->mode(), RecorderOptionsModel::Portion);
  ASSERT_TRUE(model->pickedRegion().has_value());
  EXPECT_EQ(*model->pickedRegion(), QRectF(200, 150, 320, 240));
  EXPECT_TRUE(windows.optionsWindow()->isVisible());
}

TEST_F(RecordingSession, RecordButtonToStopFilesAMovieIntoTheLibrary) {
  auto opts = options();
  opts.makeServices = [this](PersistenceStack &stack) {
    AppServices::Options hub;
    hub.libraryRoot = temp.path("library");
    hub.cachesRoot = temp.path("caches");
    hub.desktop = std::make_unique<RecordingDesktop>();
    hub.recording.outputFolder = [this] { return temp.path("Desktop"); };
    return std::make_unique<AppServices>(stack, std::move(hub));
  };
  auto app = std::make_unique<QuorvaneApplication>(std::move(opts));
  ASSERT_TRUE(app->services());
  auto engine = std::make_unique<QQmlApplicationEngine>();
  auto shell = std::make_unique<MainWindowShell>(*app, *engine);
  QQuickWindow *window = shell->load();
  ASSERT_TRUE(window);
  ASSERT_TRUE(spinUntil([&] { return window->isExposed(); }));
  ASSERT_TRUE(frameDrawn(*window));
  WindowDriver driver(window);
  RecordingController *recording = app->services()->recording();

  QQuickItem *record = findShown(QStringLiteral("recordPill"));
  ASSERT_TRUE(record);
  clickOn(driver, record);
  QQuickItem *start = nullptr;
  ASSERT_TRUE(spinUntil([&] {
    start = findShown(QStringLiteral("startButton"));
    return start && start->property("ready").toBool();
  })) << "Record opened no options ready to start";
  ASSERT_TRUE(frameDrawn(*start->window()));
  clickOn(driver, start);
  ASSERT_TRUE(spinUntil([&] { return recording->isRecording(); }, 15000))
      << "no recording started, state " << recording->state();
  QQuickItem *stop = findShown(QStringLiteral("stopButton"));
  ASSERT_TRUE(stop) << "no stop pill";
  spinFor(2000); // the recording's length
  saveScreen(QStringLiteral("session-recording"));
  clickOn(driver, stop);
  ASSERT_TRUE(spinUntil([&] { return !recording->isRecording(); }, 15000));
  EXPECT_TRUE(spinUntil([] { return !findShown(QStringLiteral("stopPill")); }, 5000));

  // The movie is in the visible folder's root under its final name; no hidden file is left.
  const QDir desktop(temp.path("Desktop"));
  const QStringList movies = desktop.entryList({"Screen Recording *.mov"}, QDir::Files);
  ASSERT_EQ(movies.size(), 1)
      << desktop.entryList(QDir::AllEntries | QDir::Hidden).join(", ").toStdString();
  EXPECT_TRUE(desktop.entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());

  // Imported once, as a movie of about two seconds; nothing hidden was imported.
  QList<ScreenshotItem> items;
  ASSERT_TRUE(spinUntil(
      [&] {
        items = app->services()->screenshots().fetchAlive();
        return !items.isEmpty();
      },
      30000))
      << "the recording was not imported";
  spinFor(1000); // a second import of the movie or of a hidden file would come within this
  items = app->services()->screenshots().fetchAlive();
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0].originalFilename, movies[0]);
  EXPECT_FALSE(items[0].originalFilename.startsWith(QLatin1Char('.')));
  const QFuture<std::optional<double>> duration =
      app->services()->itemActions().videoDuration(items[0].id);
  ASSERT_TRUE(spinFuture(duration));
  ASSERT_TRUE(duration.result().has_value());
  EXPECT_GT(*duration.result(), 1.0);
  EXPECT_LT(*duration.result(), 6.0);

  shell.reset();
  engine.reset();
  app.reset();
}

} // namespace
} // namespace quorvane::test
