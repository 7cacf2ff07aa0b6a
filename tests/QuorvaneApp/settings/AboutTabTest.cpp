#include "QuorvaneApp/shared/AppModule.h"

#include "QuorvaneCore/BuildInfo.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>

namespace quorvane::test {
namespace {

// The About tab names the same version as the command line and the package.
TEST(AboutTab, ShowsTheBuildsVersion) {
  QQmlEngine engine;
  QQmlComponent component(&engine, AppModule::file(QStringLiteral("settings/AboutTab.qml")));
  std::unique_ptr<QObject> tab(component.create());
  ASSERT_TRUE(tab) << component.errorString().toStdString();
  auto *version = tab->findChild<QQuickItem *>(QStringLiteral("aboutVersion"));
  ASSERT_TRUE(version);
  const QString text = version->property("text").toString();
  EXPECT_EQ(text, QStringLiteral("Version %1").arg(BuildInfo::version()));
  EXPECT_FALSE(BuildInfo::version().isEmpty());
}

} // namespace
} // namespace quorvane::test
