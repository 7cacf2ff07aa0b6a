// The screenshot tool's folder: following its changes, and pointing the tool at the visible
// library folder.

#include "ImportCoordinatorFixture.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;
using Kind = ImportPipeline::Outcome::Kind;

namespace {
class ScreenshotRedirectTest : public ImportCoordinatorFixture {};
} // namespace

TEST_F(ScreenshotRedirectTest, ChangedScreenshotLocationRestartsWatchingWithoutOldFiles) {
  desktop = QStringLiteral("KDE");
  ImportCoordinator &c = start();
  const QString moved = temp.home() + "/NewShots";
  test::writePng(moved + "/Screenshot before.png", 10);
  QFile rc(temp.configHome() + "/spectaclerc");
  ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
  rc.write(("[ImageSave]\nimageSaveLocation=" + moved + "\n").toUtf8());
  rc.close();

  c.reconcileScreenshotDirectoryIfChanged();
  EXPECT_EQ(c.screenshotDirectoryPath(), moved);
  EXPECT_TRUE(c.watchedPaths().contains(moved));
  test::writePng(moved + "/Screenshot after.png", 11);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].first, "Screenshot after.png");
  test::spinFor(200); // the file that was there before may not follow
  EXPECT_EQ(handled.size(), 1);
}

TEST_F(ScreenshotRedirectTest, GnomeScreenshotFolderMadeAtTheFirstCaptureIsImportedFrom) {
  // A GNOME session as the process environment describes it (TempHome gives HOME and
  // XDG_CONFIG_HOME); its screenshot folder does not exist yet.
  qputenv("XDG_CURRENT_DESKTOP", "GNOME");
  auto o = options();
  o.screenshotLocation = std::make_shared<ScreenshotLocation>();
  ImportCoordinator &c = start(std::move(o));
  const QString gnome = shots() + "/Screenshots";
  ASSERT_FALSE(QFileInfo::exists(gnome));
  EXPECT_EQ(c.screenshotDirectoryPath(), gnome);
  EXPECT_TRUE(c.watchedPaths().contains(gnome));
  EXPECT_EQ(c.status().monitoringStatusName(), QStringLiteral("active"));

  // The first capture makes the folder with the screenshot in it, measurably after the start.
  test::spinFor(20);
  test::writePng(gnome + "/Screenshot From 2026-12-14 10-00-00.png", 31);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].second.kind, Kind::imported);

  // Coming back to the app: the folder appearing is no change of location.
  c.reconcileScreenshotDirectoryIfChanged();
  test::writePng(gnome + "/Screenshot From 2026-12-14 10-00-05.png", 32);
  ASSERT_TRUE(waitHandled(2));
  EXPECT_EQ(handled[1].second.kind, Kind::imported);
  EXPECT_EQ(alive().size(), 2);
  qunsetenv("XDG_CURRENT_DESKTOP");
}

TEST_F(ScreenshotRedirectTest, ThePreviousScreenshotFolderStaysWatched) {
  // The tool's setting is changed while the tool keeps running with the old one; the new
  // folder is another folder, or the visible library folder (itself a watched folder).
  desktop = QStringLiteral("KDE");
  const auto pointSpectacleAt = [&](const QString &folder) {
    QFile rc(temp.configHome() + "/spectaclerc");
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    rc.write(("[ImageSave]\nimageSaveLocation=" + folder + "\n").toUtf8());
  };
  int seed = 40;
  for (const bool intoVisible : {false, true}) {
    SCOPED_TRACE(intoVisible ? "into the visible folder" : "into another folder");
    const QString old = temp.home() + (intoVisible ? "/OldShots2" : "/OldShots");
    const QString moved = intoVisible ? visible() : temp.home() + "/NewShots";
    QDir().mkpath(old);
    QDir().mkpath(moved);
    pointSpectacleAt(old);
    coordinator.reset();
    handled.clear();
    ImportCoordinator &c = start();
    ASSERT_EQ(c.screenshotDirectoryPath(), old);
    pointSpectacleAt(moved);
    c.reconcileScreenshotDirectoryIfChanged();
    EXPECT_EQ(c.screenshotDirectoryPath(), moved);
    EXPECT_TRUE(c.watchedPaths().contains(moved));
    EXPECT_TRUE(c.watchedPaths().contains(old));

    // The running tool still saves into the old folder, even across a later focus.
    test::writePng(old + "/Screenshot still old.png", ++seed);
    ASSERT_TRUE(waitHandled(1));
    EXPECT_EQ(handled[0].second.kind, Kind::imported);
    c.reconcileScreenshotDirectoryIfChanged();
    EXPECT_TRUE(c.watchedPaths().contains(old));

    // A capture in the new folder does not end the watch of the old one: only the user
    // removes a watched folder, and another program may still save there.
    test::writePng(moved + "/Screenshot new.png", ++seed);
    ASSERT_TRUE(waitHandled(2));
    EXPECT_EQ(handled[1].second.kind, Kind::imported);
    EXPECT_TRUE(c.watchedPaths().contains(old));
    test::writePng(old + "/Screenshot later.png", ++seed);
    ASSERT_TRUE(waitHandled(3));
    EXPECT_EQ(handled[2].first, "Screenshot later.png");
    EXPECT_EQ(handled[2].second.kind, Kind::imported);
  }
}

// Only Flameshot has a setting to point at the library's folder; gnome-screenshot and Xfce
// Screenshooter go on saving into Pictures, which therefore stays watched, also after a capture
// arrived in the new folder and after a restart.
TEST_F(ScreenshotRedirectTest, RedirectingOneToolKeepsTheOtherToolsFolderWatched) {
  desktop = QStringLiteral("XFCE");
  installedTools = {"gnome-screenshot", "flameshot", "xfce4-screenshooter"};
  ImportCoordinator &c = start();
  EXPECT_EQ(c.watchedPaths(), (QStringList{visible(), shots(), shots() + "/Screenshots"}));
  EXPECT_TRUE(c.redirect().toolsSavingIntoVisibleFolder().isEmpty());
  EXPECT_EQ(c.redirect().redirectableToolsElsewhere(), QStringList{"Flameshot"});

  auto redirected = c.redirect().redirectToVisibleFolder();
  ASSERT_TRUE(test::spinFuture(redirected));
  ASSERT_TRUE(redirected.result());
  // The confirmation names exactly the tools that now save into the folder.
  EXPECT_EQ(c.redirect().toolsSavingIntoVisibleFolder(), QStringList{"Flameshot"});
  EXPECT_TRUE(c.redirect().redirectableToolsElsewhere().isEmpty());
  EXPECT_EQ(c.redirect().otherScreenshotFolders(), QStringList{shots()});
  EXPECT_EQ(c.redirect().toolsSavingInto(shots()),
            (QStringList{"gnome-screenshot", "Xfce Screenshooter"}));

  c.reconcileScreenshotDirectoryIfChanged(); // coming back to the app
  EXPECT_EQ(c.screenshotDirectoryPath(), visible());
  test::writePng(visible() + "/2026-12-14_19-07.png", 61);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].second.kind, Kind::imported);
  test::writePng(shots() + "/Screenshot from 2026-12-14 19-07-10.png", 62);
  ASSERT_TRUE(waitHandled(2));
  EXPECT_EQ(handled[1].second.kind, Kind::imported);
  EXPECT_TRUE(c.watchedPaths().contains(shots()));

  restart();
  EXPECT_EQ(coordinator->watchedPaths(),
            (QStringList{visible(), shots(), shots() + "/Screenshots"}));
  test::writePng(shots() + "/Screenshot_2026-12-14_19-08-00.png", 63);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].second.kind, Kind::imported);
  EXPECT_EQ(alive().size(), 3);
}

// A folder that stopped being the screenshot folder and is added again later as a watched
// folder brings in what arrived while it was not watched; what it held before does not.
TEST_F(ScreenshotRedirectTest, AReaddedScreenshotFolderImportsWhatArrivedMeanwhile) {
  desktop = QStringLiteral("XFCE");
  installedTools = {"flameshot"};
  const QString old = temp.home() + "/Shots";
  QDir().mkpath(old);
  const auto pointFlameshotAt = [&](const QString &folder) {
    QDir().mkpath(temp.configHome() + "/flameshot");
    QFile ini(temp.configHome() + "/flameshot/flameshot.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[General]\nsavePath=" + folder + "\n").toUtf8());
  };
  pointFlameshotAt(old);
  test::writePng(old + "/2026-12-14_08-00.png", 70); // there before: never imported
  test::spinFor(20);                                 // measurably before the start
  ImportCoordinator &c = start();
  ASSERT_EQ(c.screenshotDirectoryPath(), old);
  pointFlameshotAt(visible());
  c.reconcileScreenshotDirectoryIfChanged();
  restart(); // no tool saves into Shots any more: it is left
  EXPECT_FALSE(coordinator->watchedPaths().contains(old));

  test::writePng(old + "/2026-12-14_09-00.png", 71);
  test::spinFor(200); // as long as a new file takes to be handled: this one may not be
  EXPECT_TRUE(handled.isEmpty());
  coordinator->folderChoice().addWatchedFolder(old);
  coordinator->rescanNow();
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].first, "2026-12-14_09-00.png");
  EXPECT_EQ(handled[0].second.kind, Kind::imported);
  test::spinFor(200); // the file that was there before may not follow
  EXPECT_EQ(handled.size(), 1);
}

// Flameshot saves into Pictures as "2026-12-14_19-07.png" and marks the file in no other way;
// Pictures is watched for screenshots only, and takes these both live and in the first-run
// import.
TEST_F(ScreenshotRedirectTest, FlameshotCapturesInPicturesAreScreenshots) {
  installedTools = {"flameshot"};
  test::writePng(shots() + "/2026-12-13_22-15.png", 80);
  test::writePng(shots() + "/2026-12-13_22-15_1.png", 81);
  test::writePng(shots() + "/holiday.png", 82);
  ImportCoordinator &c = start();
  ASSERT_EQ(c.watchedPaths(), (QStringList{visible(), shots(), shots() + "/Screenshots"}));
  EXPECT_EQ(watcherScreenshotsOnly(c), (QList<bool>{false, true, true}));

  test::writePng(shots() + "/2026-12-14_19-07.png", 83);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].first, "2026-12-14_19-07.png");
  EXPECT_EQ(handled[0].second.kind, Kind::imported);

  ASSERT_TRUE(test::spinFuture(c.importExistingScreenshots(500)));
  QStringList names;
  for (const ScreenshotItem &item : alive())
    names << item.originalFilename;
  names.sort();
  EXPECT_EQ(names, (QStringList{"2026-12-13_22-15.png", "2026-12-13_22-15_1.png",
                                "2026-12-14_19-07.png"}));
}

TEST_F(ScreenshotRedirectTest, RedirectWritesTheToolSettingOffTheMainThread) {
  desktop = QStringLiteral("KDE");
  installedTools = {"spectacle"};
  ImportCoordinator &c = start();
  EXPECT_TRUE(c.redirect().canRedirect());
  EXPECT_FALSE(c.redirect().savesIntoVisibleFolder());
  auto redirected = c.redirect().redirectToVisibleFolder();
  ASSERT_TRUE(test::spinFuture(redirected));
  EXPECT_TRUE(redirected.result());
  EXPECT_TRUE(c.redirect().savesIntoVisibleFolder());
  EXPECT_EQ(c.status().lastEventDescription(),
            QStringLiteral("Screenshots now save into Quorvane"));
  EXPECT_TRUE(QSettings().value(PreferenceKeys::offeredScreenshotRedirect).toBool());
  QFile rc(temp.configHome() + "/spectaclerc");
  ASSERT_TRUE(rc.open(QIODevice::ReadOnly));
  EXPECT_TRUE(rc.readAll().contains(visible().toUtf8()));
}

TEST_F(ScreenshotRedirectTest, FailedRedirectIsReportedAsAFailure) {
  desktop = QStringLiteral("KDE");
  installedTools = {"spectacle"};
  // The settings file cannot be written: its folder is a file.
  QDir(temp.configHome()).removeRecursively();
  QFile blocker(temp.configHome());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ImportCoordinator &c = start();
  auto redirected = c.redirect().redirectToVisibleFolder();
  ASSERT_TRUE(test::spinFuture(redirected));
  EXPECT_FALSE(redirected.result());
  ASSERT_TRUE(c.status().lastEventDescription().has_value());
  EXPECT_TRUE(c.status().lastEventDescription()->startsWith(
      "Couldn't change where screenshots are saved: "));
}

TEST_F(ScreenshotRedirectTest, RedirectIsOfferedOnceAfterOnboardingWhereTheToolHasASetting) {
  QSettings().setValue(PreferenceKeys::onboardingCompleted, true);
  desktop = QStringLiteral("KDE");
  installedTools = {"spectacle"};
  QList<ImportCoordinator::RedirectOffer> offers;
  auto o = options();
  o.askRedirect = [&](const ImportCoordinator::RedirectOffer &offer) {
    offers.append(offer);
    return QtFuture::makeReadyFuture(true);
  };
  ImportCoordinator &c = start(std::move(o));
  EXPECT_TRUE(offers.isEmpty()); // asked only after start-up returned
  ASSERT_TRUE(test::spinUntil([&] { return !offers.isEmpty(); }));
  EXPECT_EQ(offers[0].messageText, "Save screenshots into your Quorvane folder?");
  EXPECT_EQ(offers[0].informativeText,
            "Spectacle currently saves screenshots to Pictures. Quorvane can move that to the "
            "Quorvane folder on your Desktop, so screenshots stay in one organized place. You "
            "can change this back anytime in Spectacle's settings.");
  EXPECT_EQ(offers[0].acceptButton, "Save Them in Quorvane");
  EXPECT_EQ(offers[0].declineButton, "Not Now");
  ASSERT_TRUE(test::spinUntil([&] { return c.redirect().savesIntoVisibleFolder(); }));

  // Never again, whatever the answer was.
  auto again = options();
  again.askRedirect = [&](const ImportCoordinator::RedirectOffer &offer) {
    offers.append(offer);
    return QtFuture::makeReadyFuture(false);
  };
  coordinator.reset();
  start(std::move(again));
  test::spinFor(100); // the first offer came within this after a start; a second may not
  EXPECT_EQ(offers.size(), 1);
}

TEST_F(ScreenshotRedirectTest, NoOfferWithoutOnboardingOrWithoutASetting) {
  int asked = 0;
  auto ask = [&](const ImportCoordinator::RedirectOffer &) {
    ++asked;
    return QtFuture::makeReadyFuture(false);
  };
  auto o = options();
  o.askRedirect = ask;
  start(std::move(o)); // onboarding not completed
  test::spinFor(50);   // an offer comes right after the start; none may
  EXPECT_EQ(asked, 0);

  // A desktop whose tool has no setting (no Spectacle, no Flameshot): nothing to offer.
  QSettings().setValue(PreferenceKeys::onboardingCompleted, true);
  coordinator.reset();
  auto generic = options();
  generic.askRedirect = ask;
  ImportCoordinator &c = start(std::move(generic));
  test::spinFor(50); // as above
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(c.redirect().canRedirect());
  EXPECT_FALSE(QSettings().value(PreferenceKeys::offeredScreenshotRedirect).toBool());
}
