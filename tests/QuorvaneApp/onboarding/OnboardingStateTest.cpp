#include "QuorvaneApp/onboarding/OnboardingState.h"
#include "QuorvaneApp/services/ImportCoordinator.h"
#include "QuorvaneApp/services/PreferenceKeys.h"
#include "QuorvaneApp/shared/CommandKeys.h"
#include "QuorvaneApp/state/AppModel.h"

#include "CoordinatorTestSupport.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "Platform/FrontmostApp.h"
#include "TempHome.h"

#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

struct NoFrontmost : FrontmostAppProvider {
  std::optional<FrontmostApplication> frontmost() override { return std::nullopt; }
};

// A real coordinator on the test's folders: the library's visible folder, a screenshot folder
// under Pictures and the desktop's screenshot tool as the case needs it.
class OnboardingStateTest : public QuorvaneTest {
protected:
  void SetUp() override {
    QSettings().clear();
    QDir().mkpath(temp.path("store"));
    QDir().mkpath(shots());
    store = std::make_unique<PersistenceStack>(false, temp.path("store/Library.store"));
  }
  void TearDown() override {
    coordinator.reset();
    store.reset();
  }

  QString visible() const { return temp.home() + "/Desktop/Quorvane"; }
  QString shots() const { return temp.home() + "/Pictures/Screenshots"; }

  ScreenshotLocation::Environment env() const {
    ScreenshotLocation::Environment e;
    e.home = temp.home();
    e.configHome = temp.configHome();
    e.pictures = temp.home() + "/Pictures";
    e.currentDesktop = desktop;
    e.installed = [this](const QString &program) { return installedTools.contains(program); };
    return e;
  }

  ImportCoordinator &start() {
    ImportCoordinator::Options o;
    o.libraryRoot = temp.path("library");
    o.visibleFolderRoot = visible();
    o.screenshotLocation = std::make_shared<ScreenshotLocation>(env());
    o.frontmostApp = std::make_shared<NoFrontmost>();
    ScreenshotDestination destination(env());
    destination.setExecutableFinder(
        [this](const QString &program) { return installedTools.contains(program); });
    o.destination = destination;
    o.stableWait = [](const QString &, std::chrono::milliseconds, double,
                      std::chrono::milliseconds) {
      return QtFuture::makeReadyFuture(ImportPipeline::Stability::stable);
    };
    coordinator = std::make_unique<ImportCoordinator>(*store, std::move(o));
    return *coordinator;
  }

  std::unique_ptr<OnboardingState> tour(ImportCoordinator *importer) {
    auto state = std::make_unique<OnboardingState>(importer);
    state->wiring().setAppModel(&model);
    return state;
  }

  void goTo(OnboardingState &state, int step) {
    while (state.step() < step)
      state.advance();
    while (state.step() > step)
      state.back();
  }

  qsizetype libraryCount() { return ScreenshotRepository(*store).fetchAlive().size(); }

  QString desktop = QStringLiteral("GNOME");
  QStringList installedTools;
  std::unique_ptr<PersistenceStack> store;
  std::unique_ptr<ImportCoordinator> coordinator;
  AppModel model;
};

TEST_F(OnboardingStateTest, AdvanceAndBack) {
  ImportCoordinator &c = start();
  auto state = tour(&c);
  EXPECT_EQ(state->step(), 0);
  EXPECT_EQ(state->stepCount(), 7);
  state->back(); // nothing before the first step
  EXPECT_EQ(state->step(), 0);

  const struct {
    int step;
    QString button;
  } cases[] = {{0, "Continue"},
               {1, "Continue"},
               {2, "Continue"},
               {3, "Continue"},
               {4, "Continue"},
               {5, "Continue"},
               {6, "Start Using Quorvane"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EQ(state->step(), c.step);
    EXPECT_EQ(state->mainButtonTitle(), c.button);
    EXPECT_TRUE(model.showOnboarding());
    state->advance();
  }
  // The last step's button completes the tour and stays on it.
  EXPECT_EQ(state->step(), 6);
  EXPECT_FALSE(model.showOnboarding());
  EXPECT_TRUE(QSettings().value(PreferenceKeys::onboardingCompleted).toBool());
  state->back();
  EXPECT_EQ(state->step(), 5);
}

TEST_F(OnboardingStateTest, TheFirstRunImportTakesTheScreenshotsTheUserAlreadyHas) {
  writePng(shots() + "/Screenshot from 2026-04-01 10-00-00.png", 1);
  writePng(shots() + "/Screenshot from 2026-04-02 10-00-00.png", 2);
  writePng(shots() + "/family.png", 3); // no screenshot: stays out
  ImportCoordinator &c = start();
  EXPECT_EQ(c.watchedPaths().first(), visible()); // new and empty
  auto state = tour(&c);
  goTo(*state, 1);
  EXPECT_EQ(state->watchedPathText(), "~/Desktop/Quorvane");

  // Off: Continue imports nothing. Proving that nothing happens takes a wait: about as long as
  // the two files take to import when asked for below.
  state->advance();
  spinFor(300);
  EXPECT_EQ(libraryCount(), 0);

  state->back();
  state->setImportExisting(true);
  state->advance();
  EXPECT_FALSE(state->importExisting());
  ASSERT_TRUE(spinUntil([&] { return libraryCount() == 2; }));
  // Back and Continue again start no second import (a wait as above, to see none come).
  state->back();
  state->advance();
  spinFor(300);
  EXPECT_EQ(c.status().sessionImportCount(), 2);
}

TEST_F(OnboardingStateTest, ACaptureCountsOnlyWhileTheTestStepIsShown) {
  ImportCoordinator &c = start();
  auto state = tour(&c);
  goTo(*state, 4);
  // Imported on another step: not a test capture, and not counted later either.
  writePng(visible() + "/before.png", 10);
  ASSERT_TRUE(spinUntil([&] { return c.status().sessionImportCount() == 1; }));
  goTo(*state, 5);
  spinFor(200); // a late detection would come within this; none may
  EXPECT_FALSE(state->captureDetected());

  // Left and entered again: the baseline is taken anew on each entry.
  goTo(*state, 6);
  writePng(visible() + "/elsewhere.png", 11);
  ASSERT_TRUE(spinUntil([&] { return c.status().sessionImportCount() == 2; }));
  goTo(*state, 5);
  spinFor(200); // as above: no late detection
  EXPECT_FALSE(state->captureDetected());

  writePng(visible() + "/capture.png", 12);
  ASSERT_TRUE(spinUntil([&] { return state->captureDetected(); }));
  // Once detected it stays, also after going back and returning.
  goTo(*state, 4);
  goTo(*state, 5);
  EXPECT_TRUE(state->captureDetected());
}

TEST_F(OnboardingStateTest, WithoutAnImporterEveryStepCanBePassed) {
  auto state = tour(nullptr);
  EXPECT_FALSE(state->hasImporter());
  EXPECT_EQ(state->watchedPathText(), "~/Desktop/Quorvane");
  EXPECT_FALSE(state->canRedirect());
  state->setImportExisting(true);
  goTo(*state, 2);
  state->redirectScreenshots();
  EXPECT_FALSE(state->destinationIsLibraryFolder()); // nothing was redirected
  goTo(*state, 6);
  state->advance();
  EXPECT_FALSE(model.showOnboarding());
}

TEST_F(OnboardingStateTest, TheRedirectLabelFollowsTheToolsRealSetting) {
  struct Case {
    const char *name;
    QString desktop;
    QStringList tools;
    bool blockConfig;
    bool offered;
    bool shownAfter;
  };
  const Case cases[] = {
      {"KDE, written", QStringLiteral("KDE"), {"spectacle"}, false, true, true},
      {"KDE, write fails", QStringLiteral("KDE"), {"spectacle"}, true, true, false},
      {"GNOME: no setting", QStringLiteral("GNOME"), {}, false, false, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    QSettings().clear();
    coordinator.reset();
    QDir(temp.configHome()).removeRecursively();
    QFile::remove(temp.configHome());
    QDir().mkpath(temp.configHome());
    if (k.blockConfig) {
      QDir(temp.configHome()).removeRecursively();
      QFile blocker(temp.configHome()); // the settings file's folder is a file
      ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
      blocker.close();
    }
    desktop = k.desktop;
    installedTools = k.tools;
    ImportCoordinator &c = start();
    auto state = tour(&c);
    goTo(*state, 2);
    EXPECT_FALSE(state->destinationIsLibraryFolder());
    EXPECT_EQ(state->canRedirect(), k.offered);
    state->redirectScreenshots();
    ASSERT_TRUE(spinUntil([&] { return !state->redirectPending(); }));
    if (k.shownAfter) {
      EXPECT_TRUE(spinUntil([&] { return state->destinationIsLibraryFolder(); }));
    } else {
      spinFor(50); // a label that turned on late would do so within this
      EXPECT_FALSE(state->destinationIsLibraryFolder());
    }
    // A new showing knows at once when the tool already saves there, and offers no button.
    if (k.shownAfter) {
      auto again = tour(&c);
      EXPECT_TRUE(again->destinationIsLibraryFolder());
      EXPECT_FALSE(again->canRedirect());
    }
    state.reset();
  }
  QFile::remove(temp.configHome());
}

// The first-run import names every folder it reads, says where the files go, and the closing
// step counts what came in.
TEST_F(OnboardingStateTest, TheFirstRunImportSaysWhatItReadsAndWhereTheFilesGo) {
  writePng(shots() + "/Screenshot from 2026-04-01 10-00-00.png", 1);
  writePng(shots() + "/Screenshot from 2026-04-02 10-00-00.png", 2);
  ImportCoordinator &c = start();
  auto state = tour(&c);
  goTo(*state, 1);
  EXPECT_EQ(state->importExistingText(),
            "Import screenshots already in ~/Desktop/Quorvane and ~/Pictures/Screenshots");
  EXPECT_EQ(state->importExistingNote(),
            "The files are moved into ~/Desktop/Quorvane, filed by year and month.");
  const QString dock = " Dock Quorvane to the side of your screen (" +
                       CommandKeys::text(QStringLiteral("dockRight")) +
                       ") to keep it beside your work.";
  EXPECT_EQ(state->finishText(), "Your library starts with your next screenshot." + dock);

  QSignalSpy finish(state.get(), &OnboardingState::finishTextChanged);
  state->setImportExisting(true);
  state->advance();
  ASSERT_TRUE(spinUntil([&] { return c.status().sessionImportCount() == 2; }));
  EXPECT_FALSE(finish.isEmpty());
  goTo(*state, 6);
  EXPECT_EQ(state->finishText(),
            "Your library starts with the 2 screenshots imported so far." + dock);
  // The originals left Pictures for the library's folder.
  EXPECT_TRUE(QDir(shots()).entryList(QDir::Files).isEmpty());

  // Where the settings leave the files in place, the text says so.
  SettingsData settings = SettingsRepository(*store).load();
  settings.capture.originalFileBehavior = OriginalFileBehavior::leaveInPlace;
  SettingsRepository(*store).save(settings);
  EXPECT_EQ(state->importExistingNote(),
            "The files stay where they are; the library keeps its own copy.");
}

// One screenshot imported is one, in the singular.
TEST_F(OnboardingStateTest, TheClosingStepCountsASingleScreenshot) {
  writePng(shots() + "/Screenshot from 2026-04-03 10-00-00.png", 3);
  ImportCoordinator &c = start();
  auto state = tour(&c);
  goTo(*state, 1);
  state->setImportExisting(true);
  state->advance();
  ASSERT_TRUE(spinUntil([&] { return c.status().sessionImportCount() == 1; }));
  goTo(*state, 6);
  EXPECT_TRUE(state->finishText().startsWith(
      "Your library starts with the 1 screenshot imported so far. Dock Quorvane"))
      << state->finishText().toStdString();
}

// After "Save Screenshots into Quorvane" the step names exactly the tools that now save there,
// and the folders the others still save into, which stay watched.
TEST_F(OnboardingStateTest, TheRedirectNamesTheToolsThatMoved) {
  desktop = QStringLiteral("XFCE");
  installedTools = {"gnome-screenshot", "flameshot"};
  ImportCoordinator &c = start();
  auto state = tour(&c);
  goTo(*state, 2);
  EXPECT_FALSE(state->destinationIsLibraryFolder());
  EXPECT_TRUE(state->canRedirect());
  state->redirectScreenshots();
  ASSERT_TRUE(spinUntil([&] { return !state->redirectPending(); }));
  EXPECT_TRUE(state->destinationIsLibraryFolder());
  EXPECT_FALSE(state->canRedirect());
  EXPECT_EQ(state->destinationText(), "Flameshot saves screenshots into the Quorvane folder");
  EXPECT_EQ(state->otherFoldersText(),
            "gnome-screenshot still saves into ~/Pictures, which Quorvane keeps watching.");
  EXPECT_TRUE(c.watchedPaths().contains(temp.home() + "/Pictures"));
}

TEST(OnboardingPathTest, HomeIsATilde) {
  TempHome home;
  EXPECT_EQ(OnboardingState::abbreviatedPath(QDir::homePath() + "/Desktop/Quorvane"),
            "~/Desktop/Quorvane");
  EXPECT_EQ(OnboardingState::abbreviatedPath(QDir::homePath()), "~");
  EXPECT_EQ(OnboardingState::abbreviatedPath(QDir::homePath() + "x/Desktop"),
            QDir::homePath() + "x/Desktop");
  EXPECT_EQ(OnboardingState::abbreviatedPath("/srv/shots"), "/srv/shots");
}

} // namespace
} // namespace quorvane::test
