// Surfaces in the header of a scrolled list, drawn by the software renderer on a real X
// display: once the header has scrolled out of the list, nothing of it may show above the
// list, not even after the window is drawn whole again (hidden and shown, uncovered).
#include "FrameWait.h"
#include "QuorvaneUI/Theme.h"
#include "QuorvaneUI/UiModule.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvane::ui;

namespace {

struct ClipCase {
  const char *name;
  const char *surface; // a component of the header; GEOMETRY places it
};

class SoftwareClipTest : public ::testing::TestWithParam<ClipCase> {
protected:
  void SetUp() override {
    registerQmlModule();
    Theme::instance()->setMode(Theme::Light);
  }
  void TearDown() override { Theme::instance()->setMode(Theme::FollowSystem); }
};

TEST_P(SoftwareClipTest, ScrolledOutHeaderStaysHidden) {
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(
      QByteArray("import QtQuick\nimport Quorvane.UI\n"
                 "Item { width: 300; height: 300\n"
                 "  Rectangle { anchors.fill: parent; color: \"white\" }\n"
                 "  ListView { objectName: \"list\"; y: 100; width: 300; height: 200; clip: true\n"
                 "    model: 20\n"
                 "    header: Item { width: 300; height: 140\n      ") +
          QByteArray(GetParam().surface)
              .replace("GEOMETRY", "x: 10; y: 10; width: 280; height: 120") +
          " }\n"
          "    delegate: Rectangle { width: 300; height: 60; color: \"#dddddd\" }\n"
          "  }\n"
          "}\n",
      QUrl("qrc:/test/List.qml"));
  ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
  std::unique_ptr<QObject> object(component.create());
  auto *root = qobject_cast<QQuickItem *>(object.get());
  ASSERT_NE(root, nullptr);

  QQuickWindow window;
  window.resize(300, 300);
  root->setParentItem(window.contentItem());
  window.show();
  ASSERT_EQ(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
  ASSERT_TRUE(quorvane::test::frameDrawn(window));

  // Scrolled a step at a time, as a wheel does, until the header is out of the list.
  auto *list = root->findChild<QQuickItem *>("list");
  ASSERT_NE(list, nullptr);
  const qreal top = list->property("originY").toReal();
  for (qreal y = top; y <= top + 180; y += 20) {
    list->setProperty("contentY", y);
    ASSERT_TRUE(quorvane::test::frameDrawn(window));
  }

  // The screen's copy of the window, once the server shows it: the corner right of the
  // header is backdrop whatever the header does.
  const auto onScreen = [&] {
    QImage image;
    quorvane::test::spinUntil([&] {
      image = window.screen()->grabWindow(window.winId()).toImage();
      return !image.isNull() &&
             image.pixelColor(int(295 * image.devicePixelRatio()),
                              int(50 * image.devicePixelRatio())) == QColor(Qt::white);
    });
    return image;
  };
  const auto aboveTheList = [&](const char *when) {
    const QImage image = onScreen();
    ASSERT_FALSE(image.isNull());
    const qreal dpr = image.devicePixelRatio();
    for (const int y : {10, 50, 90})
      for (const int x : {30, 150, 270})
        EXPECT_EQ(image.pixelColor(int(x * dpr), int(y * dpr)), QColor(Qt::white))
            << when << ": (" << x << ", " << y << ")";
  };
  aboveTheList("after scrolling");
  window.hide();
  window.show();
  ASSERT_TRUE(quorvane::test::frameDrawn(window));
  aboveTheList("drawn whole again");
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, SoftwareClipTest,
    ::testing::Values(ClipCase{"GradientSurface", "GradientSurface { GEOMETRY }"},
                      ClipCase{"StatCard", "StatCard { eyebrow: \"x\"; number: \"1\"; GEOMETRY }"}),
    [](const ::testing::TestParamInfo<ClipCase> &info) { return std::string(info.param.name); });

} // namespace
