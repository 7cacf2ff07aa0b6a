// The view tests run on a QGuiApplication: keep QTest from treating it as a widgets one.
#undef QT_WIDGETS_LIB

#include "ReadOnlyStore.h"
#include "ViewFixture.h"

#include "EventLoop.h"
#include "FrameWait.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneUI/Theme.h"

#include <QDir>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <string_view>

namespace quorvane {
namespace {

class MarkdownEditorViewsTest : public test::ViewTest {
protected:
  void TearDown() override {
    // Before its engine and window: its animations must not outlive them.
    host.reset();
    ui::Theme::instance()->setMode(modeBefore);
    ViewTest::TearDown();
  }
  const ui::Theme::Mode modeBefore = ui::Theme::instance()->mode();
  std::unique_ptr<QObject> host;

  // The inspector beside the message banner, as the main window has them, in an offscreen
  // window that has the keys.
  void openInspector() {
    engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get());
    component.setData(R"(
import QtQuick
import Quorvane.UI
import Quorvane.App
Rectangle {
    color: Theme.background
    InspectorView { anchors.right: parent.right; width: 320; height: parent.height }
    TransientMessageBanner {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 44
        width: Math.min(implicitWidth, parent.width - 32)
    }
}
)",
                      QUrl(QStringLiteral("qrc:/test/InspectorHost.qml")));
    host.reset(component.create(engine->rootContext()));
    auto *item = qobject_cast<QQuickItem *>(host.get());
    ASSERT_TRUE(item) << component.errorString().toStdString();
    window = std::make_unique<QQuickWindow>();
    window->resize(960, 680);
    item->setParentItem(window->contentItem());
    item->setSize(QSizeF(960, 680));
    window->show();
    window->requestActivate();
    ASSERT_TRUE(test::spinUntil([&] { return window->isActive(); }));
  }

  QQuickItem *shown(const QString &objectName) const {
    const QList<QQuickItem *> found = named(objectName);
    return found.size() == 1 ? found.first() : nullptr;
  }
  // The sheet's text area shows only while the sheet is open.
  bool sheetOpen() const { return shown(QStringLiteral("markdownEditor")) != nullptr; }
  QString focusName() const {
    QQuickItem *focus = window->activeFocusItem();
    return focus ? focus->objectName() : QStringLiteral("nothing");
  }
  void shoot(const char *name) {
    ASSERT_TRUE(drawn());
    QDir().mkpath(QStringLiteral(QUORVANE_SCREENS_DIR));
    EXPECT_TRUE(
        window->grabWindow().save(QStringLiteral(QUORVANE_SCREENS_DIR "/") + name + ".png"));
  }
};

// A save the store refuses leaves the sheet open with what was typed, the banner saying why;
// the next Save, once the store takes it, stores that text and closes the sheet. Reached by
// keys alone: Space on Edit, typing, Tab to Save, Space.
TEST_F(MarkdownEditorViewsTest, ARefusedSaveKeepsTheSheetAndTheText) {
  const QUuid id = addScreenshot(0, QStringLiteral("Receipt"), QDateTime::currentDateTime(), {});
  ScreenshotRepository(*store).update(id, [](ScreenshotItem &item) {
    item.setOcrStatus(ProcessingStatus::done);
    item.markdownText = QStringLiteral("# Receipt\n\nTotal 42");
  });
  ASSERT_NO_FATAL_FAILURE(openInspector());
  app.itemSelection()->setSelectedIDs({id}, id);
  ASSERT_TRUE(test::spinUntil([&] { return shown(QStringLiteral("editMarkdown")) != nullptr; }));

  shown(QStringLiteral("editMarkdown"))->forceActiveFocus(Qt::TabFocusReason);
  QTest::keyClick(window.get(), Qt::Key_Space);
  ASSERT_TRUE(test::spinUntil([&] { return sheetOpen(); }));
  ASSERT_TRUE(test::spinUntil([&] { return focusName() == "markdownEditor"; }))
      << focusName().toStdString();
  QQuickItem *editor = shown(QStringLiteral("markdownEditor"));
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->property("text").toString(), "# Receipt\n\nTotal 42");
  QTest::keyClick(window.get(), Qt::Key_End, Qt::ControlModifier);
  for (const char c : std::string_view(" paid by card"))
    QTest::keyClick(window.get(), c);
  const QString typed = QStringLiteral("# Receipt\n\nTotal 42 paid by card");
  ASSERT_EQ(editor->property("text").toString(), typed);
  QTest::keyClick(window.get(), Qt::Key_Tab); // Cancel
  QTest::keyClick(window.get(), Qt::Key_Tab);
  ASSERT_EQ(focusName(), "saveMarkdown");

  hub->banner().setTransientMessage(std::nullopt);
  {
    test::ReadOnlyStore readOnly(*store);
    QTest::keyClick(window.get(), Qt::Key_Space);
  }
  EXPECT_TRUE(sheetOpen()) << "a refused save closed the sheet";
  ASSERT_TRUE(drawn());
  EXPECT_TRUE(sheetOpen());
  ASSERT_EQ(editor, shown(QStringLiteral("markdownEditor")));
  EXPECT_EQ(editor->property("text").toString(), typed);
  const QString message = hub->banner().transientMessageText();
  EXPECT_TRUE(message.startsWith("The edited Markdown could not be saved: ") &&
              message.contains("can only be read"))
      << message.toStdString();
  EXPECT_FALSE(ScreenshotRepository(*store).find(id)->userEditedMarkdown.has_value());
  for (const auto &[mode, name] : {std::pair{ui::Theme::Light, "refused-save-light"},
                                   std::pair{ui::Theme::Dark, "refused-save-dark"}}) {
    ui::Theme::instance()->setMode(mode);
    ASSERT_NO_FATAL_FAILURE(shoot(name));
  }

  ASSERT_EQ(focusName(), "saveMarkdown");
  QTest::keyClick(window.get(), Qt::Key_Space);
  EXPECT_TRUE(test::spinUntil([&] { return !sheetOpen(); }));
  EXPECT_EQ(ScreenshotRepository(*store).find(id)->userEditedMarkdown, typed);
}

} // namespace
} // namespace quorvane
