// The view tests run on a QGuiApplication: keep QTest from treating it as a widgets one.
#undef QT_WIDGETS_LIB

#include "ReadOnlyStore.h"
#include "ViewFixture.h"

#include "EventLoop.h"
#include "PersistenceKit/SettingsRepository.h"
#include "QuorvaneApp/shared/AppModule.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <string_view>

namespace quorvane {
namespace {

class AIModelFieldViewsTest : public test::ViewTest {
protected:
  void TearDown() override {
    tab.reset(); // before its engine and window
    ViewTest::TearDown();
  }
  std::unique_ptr<QQuickItem> tab;
};

// A model name the store refuses stays in the field for another try (the banner says why),
// also when another control redraws the tab; Return once the store takes it stores it.
TEST_F(AIModelFieldViewsTest, ARefusedModelStaysTyped) {
  {
    SettingsRepository settings(*store);
    SettingsData data = settings.load();
    data.ai.enabled = true;
    data.ai.model = QStringLiteral("claude-stored");
    settings.save(data);
  }
  engine = std::make_unique<QQmlEngine>();
  QQmlComponent component(engine.get(), AppModule::file("settings/AISettingsTab.qml"));
  tab.reset(qobject_cast<QQuickItem *>(component.create(engine->rootContext())));
  ASSERT_TRUE(tab) << component.errorString().toStdString();
  window = std::make_unique<QQuickWindow>();
  window->resize(520, 640);
  tab->setParentItem(window->contentItem());
  tab->setSize(QSizeF(520, 640));
  window->show();
  window->requestActivate();
  ASSERT_TRUE(test::spinUntil([&] { return window->isActive(); }));
  QObject *ai = tab->property("settings").value<QObject *>();
  ASSERT_TRUE(ai);
  const QList<QQuickItem *> fields = named(QStringLiteral("modelField"));
  ASSERT_EQ(fields.size(), 1);
  QQuickItem *field = fields.first();
  ASSERT_TRUE(test::spinUntil([&] { return field->property("text") == "claude-stored"; }));

  field->forceActiveFocus(Qt::TabFocusReason);
  QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
  for (const char c : std::string_view("claude-typed"))
    QTest::keyClick(window.get(), c);
  hub->banner().setTransientMessage(std::nullopt);
  {
    test::ReadOnlyStore readOnly(*store);
    QTest::keyClick(window.get(), Qt::Key_Return);
  }
  ASSERT_TRUE(drawn());
  EXPECT_EQ(field->property("text").toString(), "claude-typed");
  EXPECT_EQ(ai->property("model").toString(), "claude-stored");
  EXPECT_TRUE(
      hub->banner().transientMessageText().startsWith("The AI settings could not be saved: "))
      << hub->banner().transientMessageText().toStdString();

  // Another control redraws every value; the typed model stays.
  QMetaObject::invokeMethod(ai, "setProcessAutomatically", Q_ARG(bool, true));
  ASSERT_TRUE(drawn());
  EXPECT_EQ(field->property("text").toString(), "claude-typed");

  field->forceActiveFocus(Qt::TabFocusReason);
  QTest::keyClick(window.get(), Qt::Key_Return);
  EXPECT_EQ(SettingsRepository(*store).load().ai.model, "claude-typed");
  EXPECT_EQ(field->property("text").toString(), "claude-typed");
}

} // namespace
} // namespace quorvane
