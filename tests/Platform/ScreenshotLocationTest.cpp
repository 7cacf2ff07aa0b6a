#include "Platform/ScreenshotLocation.h"

#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QUrl>

#include <tuple>

using quorvane::ScreenshotLocation;
using quorvane::ScreenshotToolFolder;

namespace {

class ScreenshotLocationTest : public quorvane::test::QuorvaneTest {
protected:
  void SetUp() override {
    env.home = temp.home();
    env.configHome = temp.configHome();
    env.pictures = QDir(temp.home()).filePath("Pictures");
    ASSERT_TRUE(QDir().mkpath(env.pictures));
  }

  void writeConfig(const QString &relative, const QByteArray &text) {
    const QString path = QDir(env.configHome).filePath(relative);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }

  void writeFlameshot(const QByteArray &savePathLine) {
    writeConfig("flameshot/flameshot.ini", "[General]\nshowHelp=false\n" + savePathLine + "\n");
  }

  QString homePath(const QString &relative) const { return QDir(env.home).filePath(relative); }

  ScreenshotLocation::Environment env;
};

TEST_F(ScreenshotLocationTest, FlameshotSavePathIsTrimmedAndExpanded) {
  ASSERT_TRUE(QDir().mkpath(homePath("Pictures/Shots")));
  writeFlameshot("savePath=\"  ~/Pictures/Shots\\n\"");
  const ScreenshotLocation location(env);
  EXPECT_EQ(location.current(), homePath("Pictures/Shots"));
  EXPECT_EQ(location.configuredButMissingPath(), std::nullopt);
}

TEST_F(ScreenshotLocationTest, SpectacleSettingCountsOnKdeOnly) {
  ASSERT_TRUE(QDir().mkpath(homePath("Spectacle Shots")));
  ASSERT_TRUE(QDir().mkpath(homePath("Old Shots")));
  const QByteArray url = QUrl::fromLocalFile(homePath("Spectacle Shots")).toEncoded();
  writeConfig("spectaclerc",
              "[General]\nautoSaveImage=true\n\n[ImageSave]\nimageSaveLocation=" + url +
                  "/\n[Save]\ndefaultSaveLocation=file://" + homePath("Old Shots").toUtf8() + "\n");
  env.currentDesktop = "KDE";
  EXPECT_EQ(ScreenshotLocation(env).current(), homePath("Spectacle Shots"));

  // KConfig's own lines around it: a version group, a nested group, flags on groups and keys.
  writeConfig("spectaclerc", "[$Version]\nupdate_info=spectacle.upd:1\n\n"
                             "[MainWindow][Toolbar mainToolBar]\nToolButtonStyle=IconOnly\n"
                             "[ImageSave][$i]\nimageSaveLocation[$e]=" +
                                 url + "\n");
  EXPECT_EQ(ScreenshotLocation(env).current(), homePath("Spectacle Shots"));

  // The older key alone, with KConfig's escape for a leading space.
  writeConfig("spectaclerc", "[Save]\ndefaultSaveLocation=\\s~/Old Shots\n");
  EXPECT_EQ(ScreenshotLocation(env).current(), homePath("Old Shots"));

  env.currentDesktop = "GNOME"; // Spectacle's setting is not read: GNOME's own folder
  EXPECT_EQ(ScreenshotLocation(env).current(), QDir(env.pictures).filePath("Screenshots"));
}

TEST_F(ScreenshotLocationTest, DefaultIsGnomeScreenshotsFolderElsePictures) {
  // GNOME Shell makes its folder at the first capture: it is the place to watch before that.
  env.currentDesktop = "ubuntu:GNOME";
  const QString screenshots = QDir(env.pictures).filePath("Screenshots");
  EXPECT_EQ(ScreenshotLocation(env).current(), screenshots);
  EXPECT_EQ(ScreenshotLocation(env).configuredButMissingPath(), std::nullopt);
  ASSERT_TRUE(QDir().mkpath(screenshots));
  EXPECT_EQ(ScreenshotLocation(env).current(), screenshots);
  // Named in the user's language.
  env.gnomeScreenshotsName = QStringLiteral("Capturas de pantalla");
  EXPECT_EQ(ScreenshotLocation(env).current(), QDir(env.pictures).filePath("Capturas de pantalla"));
  env.currentDesktop = "XFCE";
  EXPECT_EQ(ScreenshotLocation(env).current(), env.pictures);
}

TEST_F(ScreenshotLocationTest, GnomeFolderNameWithoutTheShellsTranslationsIsScreenshots) {
  // No translations of the shell are installed here.
  EXPECT_EQ(ScreenshotLocation::gnomeScreenshotsFolderName(), QStringLiteral("Screenshots"));
  EXPECT_EQ(ScreenshotLocation::Environment::fromSystem().gnomeScreenshotsName,
            QStringLiteral("Screenshots"));
}

// Values that name no usable folder: the default is used, and only a configured value that is
// not an existing absolute directory is reported as missing, exactly as written (expanded).
TEST_F(ScreenshotLocationTest, UnusableValues) {
  ASSERT_TRUE(QDir().mkpath(homePath("work")));
  QFile plain(homePath("not-a-folder"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  struct Case {
    QByteArray line;
    std::optional<QString> missing;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"savePath=", std::nullopt},
      {"savePath=\"   \"", std::nullopt},
      {"savePath=@Invalid()", std::nullopt}, // not text
      // A group named "General" written through QSettings lands in "[%General]", which
      // Flameshot never reads; only the top-level key in "[General]" counts.
      {"[%General]\nsavePath=~/work", std::nullopt},
      {"savePath=~/not-a-folder", homePath("not-a-folder")},
      {"savePath=~/Gone", homePath("Gone")},
      {"savePath=work", QStringLiteral("work")}, // relative: not resolved against anything
      {"savePath=~nobody/work", QStringLiteral("~nobody/work")},
      {"savePath=smb://server/share", QStringLiteral("smb://server/share")},
  };
  for (const Case &c : cases) {
    writeFlameshot(c.line);
    const ScreenshotLocation location(env);
    EXPECT_EQ(location.current(), env.pictures) << c.line.constData();
    EXPECT_EQ(location.configuredButMissingPath(), c.missing) << c.line.constData();
  }
}

// Setting values are never run through a shell or expanded beyond a leading "~".
TEST_F(ScreenshotLocationTest, ShellSyntaxStaysPlainText) {
  const QString marker = homePath("x");
  const QByteArray attack = "$(touch " + marker.toUtf8() + ")";
  QDir::setCurrent(env.home);

  writeFlameshot("savePath=\"" + attack + "\"");
  EXPECT_EQ(ScreenshotLocation(env).configuredButMissingPath(), QString::fromUtf8(attack));
  EXPECT_EQ(ScreenshotLocation(env).current(), env.pictures);

  env.currentDesktop = "KDE";
  writeConfig("spectaclerc",
              "[ImageSave]\nimageSaveLocation[$e]=`touch " + marker.toUtf8() + "`\n");
  EXPECT_EQ(ScreenshotLocation(env).configuredButMissingPath(), "`touch " + marker + "`");
  writeConfig("spectaclerc", "[ImageSave]\nimageSaveLocation[$e]=$HOME/Pictures\n");
  EXPECT_EQ(ScreenshotLocation(env).configuredButMissingPath(), "$HOME/Pictures");

  EXPECT_FALSE(QFileInfo::exists(marker));
  EXPECT_FALSE(QFileInfo::exists(QDir(env.home).filePath("x")));
}

TEST_F(ScreenshotLocationTest, SystemEnvironmentReadsTheUsersConfigFolder) {
  // TempHome points HOME and XDG_CONFIG_HOME at private folders.
  qputenv("XDG_CURRENT_DESKTOP", "XFCE");
  const QString shots = QDir(temp.home()).filePath("Shots");
  ASSERT_TRUE(QDir().mkpath(shots));
  env.configHome = temp.configHome();
  writeFlameshot("savePath=" + shots.toUtf8());
  EXPECT_EQ(ScreenshotLocation().current(), shots);
  qunsetenv("XDG_CURRENT_DESKTOP");
}

// Each installed tool names the folder it saves into; one entry per folder, the current one
// first, so a folder stays watched while any tool still saves there.
TEST_F(ScreenshotLocationTest, EveryInstalledToolNamesItsFolder) {
  QSet<QString> installed;
  env.installed = [&installed](const QString &program) { return installed.contains(program); };
  env.currentDesktop = "XFCE";
  const auto folders = [&] {
    QList<QPair<QString, QStringList>> result;
    for (const ScreenshotToolFolder &f : ScreenshotLocation(env).toolFolders())
      result.append({f.folder, f.tools});
    return result;
  };
  using Folders = QList<QPair<QString, QStringList>>;

  // Nothing installed: the Pictures folder, where the common tools save by default, and its
  // "Screenshots" folder.
  const QString screenshots = QDir(env.pictures).filePath("Screenshots");
  EXPECT_EQ(folders(), (Folders{{env.pictures, {}}, {screenshots, {}}}));

  installed = {"gnome-screenshot", "spectacle", "flameshot", "xfce4-screenshooter", "ksnip"};
  // GLib's tools save into the home folder where no Pictures folder is configured.
  env.glibPictures = env.home;
  const QString library = homePath("Desktop/Quorvane");
  ASSERT_TRUE(QDir().mkpath(library));
  writeFlameshot("savePath=" + library.toUtf8());
  EXPECT_EQ(folders(), (Folders{{library, {"Flameshot"}},
                                {env.home, {"gnome-screenshot", "Xfce Screenshooter"}},
                                {env.pictures, {"Spectacle", "ksnip"}},
                                {screenshots, {}}}));
  EXPECT_EQ(ScreenshotLocation(env).toolsSavingInto(library + "/"), QStringList{"Flameshot"});
  EXPECT_TRUE(ScreenshotLocation(env).toolsSavingInto(homePath("Elsewhere")).isEmpty());

  // Spectacle as Debian 12 ships it reads [Save]; GNOME Shell's folder is made at its first
  // capture.
  installed = {"spectacle"};
  env.currentDesktop = "GNOME";
  writeConfig("spectaclerc", "[Save]\ndefaultSaveLocation=file://" + library.toUtf8() + "\n");
  const QList<ScreenshotToolFolder> gnome = ScreenshotLocation(env).toolFolders();
  ASSERT_EQ(gnome.size(), 2);
  EXPECT_EQ(gnome[0].folder, library);
  // Flameshot is not installed, but its settings file says it saves there.
  EXPECT_EQ(gnome[0].tools, (QStringList{"Spectacle", "Flameshot"}));
  EXPECT_EQ(gnome[1].folder, QDir(env.pictures).filePath("Screenshots"));
  EXPECT_EQ(gnome[1].tools, QStringList{"GNOME Shell"});
  EXPECT_TRUE(gnome[1].madeAtFirstCapture);
}

// The folders of Wayland desktops' tools and the common "Pictures/Screenshots" are watched on
// every desktop: XDG_SCREENSHOTS_DIR (grimshot's, and others'), grim's GRIM_DEFAULT_DIR.
TEST_F(ScreenshotLocationTest, ScreenshotFoldersOfEveryDesktop) {
  const QString shots = homePath("Shots");
  const QString grimShots = homePath("Grim");
  ASSERT_TRUE(QDir().mkpath(shots));
  ASSERT_TRUE(QDir().mkpath(grimShots));
  const QString pictureShots = QDir(env.pictures).filePath("Screenshots");
  struct Case {
    const char *name;
    QString desktop;
    QString screenshotsVariable;
    QString grimVariable;
    QStringList installed;
    QString current;
    // Each watched folder with the tools that save there and whether it may be awaited.
    QList<std::tuple<QString, QStringList, bool>> folders;
  };
  const QList<Case> cases{
      {"sway, nothing set",
       "sway",
       "",
       "",
       {},
       env.pictures,
       {{env.pictures, {}, false}, {pictureShots, {}, true}}},
      {"sway, XDG_SCREENSHOTS_DIR and grimshot",
       "sway",
       "~/Shots",
       "",
       {"grim", "grimshot"},
       shots,
       {{shots, {"grimshot"}, false}, {env.pictures, {"grim"}, false}, {pictureShots, {}, true}}},
      {"sway, grim's own folder",
       "sway",
       "",
       grimShots,
       {"grim", "grimshot"},
       env.pictures,
       {{env.pictures, {}, false},
        {grimShots, {"grim"}, false},
        {env.home, {"grimshot"}, false}, // GLib's Pictures: none configured
        {pictureShots, {}, true}}},
      {"XDG_SCREENSHOTS_DIR missing",
       "sway",
       homePath("Gone"),
       "",
       {"grimshot"},
       env.pictures,
       {{env.pictures, {}, false}, {env.home, {"grimshot"}, false}, {pictureShots, {}, true}}},
      {"KDE",
       "KDE",
       "",
       "",
       {},
       env.pictures,
       {{env.pictures, {}, false}, {pictureShots, {}, true}}},
      {"Xfce with XDG_SCREENSHOTS_DIR",
       "XFCE",
       shots,
       "",
       {},
       shots,
       {{shots, {}, false}, {pictureShots, {}, true}}},
      {"GNOME keeps its own folder",
       "GNOME",
       shots,
       "",
       {},
       pictureShots,
       {{pictureShots, {"GNOME Shell"}, true}, {shots, {}, false}}},
  };
  for (const Case &c : cases) {
    env.currentDesktop = c.desktop;
    env.screenshots = c.screenshotsVariable;
    env.grimDefault = c.grimVariable;
    env.glibPictures = env.home;
    const QStringList installed = c.installed;
    env.installed = [installed](const QString &program) { return installed.contains(program); };
    const ScreenshotLocation location(env);
    EXPECT_EQ(location.current(), c.current) << c.name;
    QList<std::tuple<QString, QStringList, bool>> folders;
    for (const ScreenshotToolFolder &f : location.toolFolders())
      folders.append({f.folder, f.tools, f.madeAtFirstCapture});
    EXPECT_EQ(folders, c.folders) << c.name;
  }
  // Without a Pictures folder nothing makes "Pictures/Screenshots": it is not waited for.
  ASSERT_TRUE(QDir(env.pictures).removeRecursively());
  env.currentDesktop = "sway";
  env.screenshots.clear();
  const QList<ScreenshotToolFolder> noPictures = ScreenshotLocation(env).toolFolders();
  ASSERT_EQ(noPictures.size(), 2);
  EXPECT_EQ(noPictures[1].folder, pictureShots);
  EXPECT_FALSE(noPictures[1].madeAtFirstCapture);
}

// grimshot reads XDG_SCREENSHOTS_DIR from its environment, else from "user-dirs.dirs" unless
// XDG_PICTURES_DIR is in its environment; grim reads GRIM_DEFAULT_DIR.
TEST_F(ScreenshotLocationTest, WaylandToolFoldersFromTheEnvironmentAndUserDirs) {
  qunsetenv("XDG_SCREENSHOTS_DIR");
  qunsetenv("XDG_PICTURES_DIR");
  qunsetenv("GRIM_DEFAULT_DIR");
  EXPECT_EQ(ScreenshotLocation::Environment::fromSystem().screenshots, QString());
  writeConfig("user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                "XDG_SCREENSHOTS_DIR=\"$HOME/Bilder/Aufnahmen\"\n");
  EXPECT_EQ(ScreenshotLocation::Environment::fromSystem().screenshots,
            QDir(temp.home()).filePath("Bilder/Aufnahmen"));
  qputenv("XDG_PICTURES_DIR", QDir(temp.home()).filePath("Pictures").toUtf8());
  EXPECT_EQ(ScreenshotLocation::Environment::fromSystem().screenshots, QString());
  qputenv("XDG_SCREENSHOTS_DIR", "/srv/shots");
  qputenv("GRIM_DEFAULT_DIR", "/srv/grim");
  const auto env = ScreenshotLocation::Environment::fromSystem();
  EXPECT_EQ(env.screenshots, QStringLiteral("/srv/shots"));
  EXPECT_EQ(env.grimDefault, QStringLiteral("/srv/grim"));
  qunsetenv("XDG_SCREENSHOTS_DIR");
  qunsetenv("XDG_PICTURES_DIR");
  qunsetenv("GRIM_DEFAULT_DIR");
}

// Flameshot names its captures by its "filenamePattern" (strftime); ":" and "/" are replaced
// in the name, and a taken name gets "_1", "_2"…
TEST_F(ScreenshotLocationTest, FlameshotNamesFollowItsPattern) {
  struct Case {
    QString pattern;
    QString name;
    bool matches;
  };
  const Case cases[] = {
      {"%F_%H-%M", "2026-12-14_19-07", true},
      {"%F_%H-%M", "2026-12-14_19-07_1", true},
      {"%F_%H-%M", "2026-12-14_19-07_12", true},
      {"%F_%H-%M", "2026-12-14_19-07-33", false},
      {"%F_%H-%M", "2026-12-14", false},
      {"%F_%H-%M", "IMG_20261214_190733", false},
      {"%F_%H-%M", "holiday 2026-12-14_19-07", false},
      {"Shot %Y%m%d %T", "Shot 20261214 19-07-33", true}, // ":" written as "-"
      {"Shot %Y%m%d %T", "shot 20261214 19-07-33", true},
      {"%D", "12\u204414\u204426", true}, // "/" written as the fraction slash
      {"%a %e %b %Y", "Mon 14 Dec 2026", true},
      {"%a %e %b %Y", "Mon  4 Dec 2026", true},
      {"100%% %s", "100% 1797361653", true},
  };
  for (const Case &c : cases) {
    const QRegularExpression re = ScreenshotLocation::strftimeNamePattern(c.pattern);
    ASSERT_TRUE(re.isValid()) << c.pattern.toStdString();
    EXPECT_EQ(re.match(c.name).hasMatch(), c.matches)
        << c.pattern.toStdString() << " / " << c.name.toStdString();
  }
  // A pattern without a date or time field would take any name of its words for a capture.
  EXPECT_TRUE(ScreenshotLocation::strftimeNamePattern("%a").pattern().isEmpty());
  EXPECT_TRUE(ScreenshotLocation::strftimeNamePattern("capture").pattern().isEmpty());

  // Read from Flameshot's own file; its default where it has none.
  const auto matchesAny = [&](const QString &name) {
    for (const QRegularExpression &re : ScreenshotLocation(env).toolFileNamePatterns())
      if (re.match(name).hasMatch())
        return true;
    return false;
  };
  EXPECT_TRUE(matchesAny("2026-12-14_19-07"));
  EXPECT_TRUE(matchesAny("ksnip_20261214-190733"));
  writeFlameshot("filenamePattern=capture-%Y%m%d-%H%M%S");
  EXPECT_TRUE(matchesAny("capture-20261214-190733"));
  EXPECT_FALSE(matchesAny("2026-12-14_19-07"));
  writeFlameshot("filenamePattern=plain"); // unusable: its default
  EXPECT_TRUE(matchesAny("2026-12-14_19-07"));
}

// GLib programs read the Pictures folder from "user-dirs.dirs" and use the home folder without it.
TEST_F(ScreenshotLocationTest, GlibPicturesFolderComesFromUserDirs) {
  EXPECT_EQ(ScreenshotLocation::Environment::fromSystem().glibPictures, temp.home());
  writeConfig("user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(ScreenshotLocation::Environment::fromSystem().glibPictures,
            QDir(temp.home()).filePath("Bilder"));
  writeConfig("user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/\"\n");
  EXPECT_EQ(ScreenshotLocation::Environment::fromSystem().glibPictures, temp.home());
}

} // namespace
