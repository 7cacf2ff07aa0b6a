#include "QuorvaneApp/shared/SystemDialogs.h"

#include "TempHome.h"

#include <QDir>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using SystemDialogsTest = test::QuorvaneTest;

// Export… opens in the documents folder; where a desktop has none, in the home folder, never
// in whatever folder the process was started from.
TEST_F(SystemDialogsTest, ExportsStartInTheDocumentsFolder) {
  const QString home = QDir::homePath();
  ASSERT_TRUE(home.startsWith(temp.root()));
  const QString started = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(temp.path("")));
  EXPECT_EQ(QDir(SystemDialogs::exportFolder()), QDir(home));
  ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Documents")));
  EXPECT_EQ(QDir(SystemDialogs::exportFolder()), QDir(home + QStringLiteral("/Documents")));
  QDir::setCurrent(started);
}

} // namespace
} // namespace quorvane
