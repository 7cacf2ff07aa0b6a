// The private home of a test: the settings written in it stay in it, and none are written to it
// once it is gone.

#include "TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdio>

namespace quorvane::test {
namespace {

bool inside(const QString &file, const QString &folder) {
  return file.startsWith(folder + QLatin1Char('/'));
}

TEST(TempHomeTest, SettingsGoToTheHomeAliveNowAndNeverToOneThatIsGone) {
  QString firstRoot;
  {
    TempHome first;
    firstRoot = first.root();
    QSettings().setValue("probe", 1);
    EXPECT_TRUE(inside(QSettings().fileName(), first.configHome()))
        << QSettings().fileName().toStdString();
    {
      TempHome second;
      EXPECT_TRUE(inside(QSettings().fileName(), second.configHome()))
          << QSettings().fileName().toStdString();
      EXPECT_FALSE(QSettings().contains("probe")) << "a later home starts without settings";
      QSettings().setValue("probe", 2);
    }
    EXPECT_TRUE(inside(QSettings().fileName(), first.configHome()))
        << QSettings().fileName().toStdString();
    EXPECT_EQ(QSettings().value("probe").toInt(), 1);
  }
  QSettings().setValue("probe", 3);
  EXPECT_FALSE(QFileInfo::exists(firstRoot)) << "a removed home was made again by settings";
}

// A name that is no valid UTF-8, as the import tests make, goes with the rest.
TEST(TempHomeTest, FilesWithNamesThatAreNoTextAreRemovedToo) {
  QString root;
  {
    TempHome home;
    root = home.root();
    const QByteArray name = QFile::encodeName(home.home()) + "/holiday\xe9.png";
    std::FILE *raw = std::fopen(name.constData(), "w");
    ASSERT_NE(raw, nullptr) << name.toStdString();
    std::fclose(raw);
  }
  EXPECT_FALSE(QFileInfo::exists(root)) << root.toStdString();
}

} // namespace
} // namespace quorvane::test
