#include "Platform/ScreenshotLocation.h"

#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QUrl>

using quorvane::ScreenshotLocation;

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

} // namespace
