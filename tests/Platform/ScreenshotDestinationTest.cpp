/*
 * Points screenshot tools at a folder by changing their config files, then checks both the text
 * written and what is read back from it. Each test builds an environment on the temporary home,
 * may place a config file there, and calls redirect(), which returns nullopt on success and a
 * value on failure. ScreenshotLocation, given the same environment, then has to name the new
 * folder. Which tools count depends on their config files and on an injected check for installed
 * programs, so the machine's own programs need not matter.
 */
#include "Platform/ScreenshotDestination.h"

#include "TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

class ScreenshotDestinationTest : public test::QuorvaneTest {
protected:
  // Built from the same temporary folders on each call, so a destination and a location made
  // separately look at the same config files.
  ScreenshotLocation::Environment env(const QString &desktop) {
    ScreenshotLocation::Environment e;
    e.home = temp.home();
    e.configHome = temp.configHome();
    e.pictures = temp.home() + "/Pictures";
    e.currentDesktop = desktop;
    return e;
  }
  QString folder(const QString &name) {
    const QString path = temp.home() + "/" + name;
    QDir().mkpath(path);
    return path;
  }
  // A missing file reads as empty, so a check that some text is contained fails on it.
  QByteArray read(const QString &relative) {
    QFile f(temp.configHome() + "/" + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void write(const QString &relative, const QByteArray &content) {
    // The folder is made first, since QFile does not create one and "flameshot/flameshot.ini" lies
    // in a subfolder.
    QDir().mkpath(QFileInfo(temp.configHome() + "/" + relative).path());
    QFile f(temp.configHome() + "/" + relative);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
};

} // namespace

TEST_F(ScreenshotDestinationTest, SpectacleKeepsOtherSettingsAndReadsBack) {
  write("spectaclerc", "[General]\nlaunchAction=TakeFullscreenScreenshot\n\n[ImageSave]\n"
                       "imageSaveLocation=file:///old/place\ntranslatedScreenshotsFolder=Shots\n");
  ScreenshotDestination destination(env("KDE"));
  ASSERT_EQ(destination.redirectableTool(), ScreenshotDestination::Tool::spectacle);
  // The name is full of characters that a shell or a config syntax could take as its own. It has
  // to come back unchanged, and no file "x" may appear in the home, which would show that the name
  // had been run as a command.
  const QString target = folder("Desktop/Quorvane $(touch x) ; `id`");
  EXPECT_EQ(destination.redirect(target), std::nullopt);
  const QByteArray written = read("spectaclerc");
  EXPECT_TRUE(written.contains("launchAction=TakeFullscreenScreenshot"));
  EXPECT_TRUE(written.contains("translatedScreenshotsFolder=Shots"));
  EXPECT_FALSE(written.contains("/old/place"));
  // The old key is replaced in place and the other one added, each exactly once.
  EXPECT_EQ(written.count("imageSaveLocation="), 1);
  EXPECT_EQ(written.count("defaultSaveLocation="), 1);
  EXPECT_EQ(ScreenshotLocation(env("KDE")).current(), QDir::cleanPath(target));
  EXPECT_FALSE(QFile::exists(temp.home() + "/x"));
}

TEST_F(ScreenshotDestinationTest, SpectacleWithoutConfigFileGetsOne) {
  ScreenshotDestination destination(env("KDE"));
  // With no config file present, the installed program is what makes Spectacle count.
  destination.setExecutableFinder([](const QString &p) { return p == "spectacle"; });
  const QString target = folder("Shots");
  EXPECT_EQ(destination.redirect(target), std::nullopt);
  EXPECT_EQ(ScreenshotLocation(env("KDE")).current(), target);
}

TEST_F(ScreenshotDestinationTest, FlameshotIniOutsideKde) {
  write("flameshot/flameshot.ini", "[General]\nshowHelp=false\nsavePath=/nowhere\n");
  ScreenshotDestination destination(env("GNOME"));
  // Nothing is reported as installed, so the ini file alone makes Flameshot count; without that
  // file the same setup offers no tool, as NoToolWithASettingMeansNoOffer shows.
  destination.setExecutableFinder([](const QString &) { return false; });
  ASSERT_EQ(destination.redirectableTool(), ScreenshotDestination::Tool::flameshot);
  const QString target = folder("Desktop/Quorvane");
  EXPECT_EQ(destination.redirect(target), std::nullopt);
  const QByteArray ini = read("flameshot/flameshot.ini");
  EXPECT_TRUE(ini.contains("showHelp=false"));
  EXPECT_TRUE(ini.startsWith("[General]"));
  // QSettings writes a group named "General" as [%General], because it keeps [General] for keys
  // without a group; the header therefore has to be checked.
  EXPECT_FALSE(ini.contains("%General"));
  EXPECT_EQ(ScreenshotLocation(env("GNOME")).current(), target);
}

// Every tool with a setting is pointed at the folder, on any desktop; Spectacle in the key of
// its version on Debian 12 ([Save] defaultSaveLocation) and of later ones alike.
TEST_F(ScreenshotDestinationTest, EveryToolWithASettingIsRedirected) {
  auto xfce = env("XFCE");
  // Set in the environment rather than on the destination, so that the ScreenshotLocation below
  // gets the same answers.
  xfce.installed = [](const QString &p) {
    return p == "spectacle" || p == "flameshot" || p == "gnome-screenshot";
  };
  ScreenshotDestination destination(xfce);
  // The order is compared too: Flameshot comes first here, although gnome-screenshot, also
  // installed, is left out for having no setting to change.
  EXPECT_EQ(destination.redirectableTools(),
            (QList<ScreenshotDestination::Tool>{ScreenshotDestination::Tool::flameshot,
                                                ScreenshotDestination::Tool::spectacle}));
  const QString target = folder("Desktop/Quorvane");
  EXPECT_EQ(destination.redirect(target), std::nullopt);
  const QByteArray spectaclerc = read("spectaclerc");
  EXPECT_TRUE(spectaclerc.contains("[Save]\ndefaultSaveLocation=file://" + target.toUtf8()));
  EXPECT_TRUE(spectaclerc.contains("[ImageSave]\nimageSaveLocation=file://" + target.toUtf8()));
  EXPECT_TRUE(read("flameshot/flameshot.ini").contains("savePath=" + target.toUtf8()));
  const ScreenshotLocation location(xfce);
  EXPECT_EQ(location.toolsSavingInto(target), (QStringList{"Spectacle", "Flameshot"}));
  // gnome-screenshot was not redirected and still saves into the pictures folder.
  EXPECT_EQ(location.toolsSavingInto(xfce.pictures), QStringList{"gnome-screenshot"});
  EXPECT_EQ(ScreenshotDestination::toolNames({"Spectacle", "Flameshot"}),
            "Spectacle and Flameshot");
  EXPECT_EQ(ScreenshotDestination::toolNames({"A", "B", "C"}), "A, B and C");
}

TEST_F(ScreenshotDestinationTest, NoToolWithASettingMeansNoOffer) {
  ScreenshotDestination destination(env("GNOME"));
  destination.setExecutableFinder([](const QString &) { return false; });
  EXPECT_FALSE(destination.canRedirect());
  // The folder exists, so the failure comes from the lack of a tool.
  EXPECT_TRUE(destination.redirect(folder("Somewhere")).has_value());
}

TEST_F(ScreenshotDestinationTest, FailuresAreReported) {
  ScreenshotDestination destination(env("KDE"));
  // Every program counts as installed, so the failures below are due to the folder or the config
  // place, not to a missing tool.
  destination.setExecutableFinder([](const QString &) { return true; });
  EXPECT_TRUE(destination.redirect(temp.home() + "/missing").has_value());
  EXPECT_TRUE(destination.redirect("relative/path").has_value());
  // A config "folder" that is a file cannot take the setting (file modes do not stop root).
  QFile blocker(temp.path("blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  auto blockedEnv = env("KDE");
  // The config home is now a plain file, under which no config file can be created.
  blockedEnv.configHome = blocker.fileName();
  ScreenshotDestination blocked(blockedEnv);
  blocked.setExecutableFinder([](const QString &) { return true; });
  EXPECT_TRUE(blocked.redirect(folder("Shots")).has_value());
}
