// The logo mark as the hardware scene graph draws it on a real X display, at the scale the
// environment sets (QT_SCALE_FACTOR 1 and 2): its strokes have antialiased edges, not stairs.
#include "QuorvaneUI/Theme.h"
#include "QuorvaneUI/UiModule.h"

#include "EventLoop.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvane::ui;

namespace {

struct Coverage {
  int partial = 0; // pixels between the backdrop and the stroke colour
  int whole = 0;   // pixels in the stroke colour
};

// White strokes on black: the grey levels inside `rect` (device pixels).
Coverage coverage(const QImage &image, const QRect &rect) {
  Coverage c;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const int level = qGray(image.pixel(x, y));
      if (level >= 235)
        ++c.whole;
      else if (level > 20)
        ++c.partial;
    }
  return c;
}

TEST(LogoMarkSession, StrokesAreAntialiasedAtTheScreensScale) {
  registerQmlModule();
  Theme::instance()->setMode(Theme::Dark);
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nimport Quorvane.UI\n"
                    "Item { width: 100; height: 50\n"
                    "  VornMark { objectName: \"large\"; x: 10; y: 10; width: 30; height: 30; "
                    "color: \"white\" }\n"
                    "  VornMark { objectName: \"small\"; x: 60; y: 15; width: 20; height: 20; "
                    "color: \"white\" } }",
                    QUrl("qrc:/test/Logo.qml"));
  ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
  std::unique_ptr<QQuickItem> content(qobject_cast<QQuickItem *>(component.create()));
  ASSERT_TRUE(content);

  QQuickWindow window;
  window.setColor(Qt::black);
  window.resize(100, 50);
  content->setParentItem(window.contentItem());
  window.show();
  ASSERT_TRUE(quorvane::test::spinUntil([&] { return window.isExposed(); }));
  const QImage grab = window.grabWindow();
  ASSERT_FALSE(grab.isNull());
  const qreal dpr = grab.devicePixelRatio();
  EXPECT_NEAR(dpr,
              qEnvironmentVariableIntValue("QT_SCALE_FACTOR") > 0
                  ? qEnvironmentVariableIntValue("QT_SCALE_FACTOR")
                  : 1,
              0.01);
  const QString dir = QStringLiteral(QUORVANE_SCREENS_DIR);
  QDir().mkpath(dir);
  grab.save(dir + QStringLiteral("/logo-%1x.png").arg(dpr));

  for (const char *name : {"large", "small"}) {
    SCOPED_TRACE(name);
    auto *mark = content->findChild<QQuickItem *>(QString::fromLatin1(name));
    ASSERT_TRUE(mark);
    const QRectF logical = mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height()));
    const QRect device(QPoint(int(logical.left() * dpr), int(logical.top() * dpr)),
                       QPoint(int(logical.right() * dpr) - 1, int(logical.bottom() * dpr) - 1));
    const Coverage c = coverage(grab, device);
    // Drawn at all: the circle alone is about 3 × its width in stroke pixels.
    EXPECT_GT(c.partial + c.whole, int(2 * logical.width() * dpr)) << "the mark is drawn";
    // A stroke 1.6 px wide drawn without antialiasing has only whole pixels; with it, every
    // edge of the curve is a partial one.
    EXPECT_GT(c.partial, (c.partial + c.whole) / 4)
        << c.partial << " partial and " << c.whole << " whole pixels";
  }
  Theme::instance()->setMode(Theme::FollowSystem);
}

} // namespace
