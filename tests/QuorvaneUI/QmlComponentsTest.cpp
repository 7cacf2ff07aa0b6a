// Instantiates the QML components of Quorvane.UI headless and checks the layout rules that
// are easiest to get wrong.
#include "QuorvaneUI/Theme.h"
#include "QuorvaneUI/ThemePalette.h"
#include "QuorvaneUI/UiModule.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvane::ui;

namespace {

// Gives each test a fresh QML engine and a fixed light theme. Items built with make() belong to
// the fixture and live until TearDown, so tests hold plain pointers to them. QML warnings raised
// along the way are collected and fail the test at the end, which catches broken bindings that no
// expectation looks at.
class QmlComponentsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The module has to be known before any source that imports Quorvane.UI is loaded.
    registerQmlModule();
    // The colour names expected in the tests are those of the light palette; without a fixed mode
    // they would depend on the desktop running them.
    Theme::instance()->setMode(Theme::Light);
    engine = std::make_unique<QQmlEngine>();
    engine->setOutputWarningsToStandardError(false);
    // The lambda writes to the fixture's list. TearDown destroys the engine first, so no warning
    // can arrive after the fixture is gone.
    QObject::connect(engine.get(), &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
      for (const auto &error : list)
        warnings << error.toString();
    });
  }
  void TearDown() override {
    // Items go before the engine that their bindings run in. The theme is one instance shared by
    // all tests, so its mode is put back too. Checking the warnings last also covers those raised
    // during destruction.
    items.clear();
    engine.reset();
    Theme::instance()->setMode(Theme::FollowSystem);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
  }

  // Compiles a snippet of QML with the two imports put in front and returns its root item, or null
  // with a recorded failure. `properties` are set during creation, before bindings first settle,
  // so a component sees them as if they were written in the source.
  QQuickItem *make(const QString &body, const QVariantMap &properties = {}) {
    QQmlComponent component(engine.get());
    component.setData(("import QtQuick\nimport Quorvane.UI\n" + body).toUtf8(),
                      QUrl("qrc:/test/Component.qml"));
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    // EXPECT_TRUE only records the failure, so the early return is what keeps create from running
    // on a broken component.
    if (!component.isReady())
      return nullptr;
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    EXPECT_NE(object, nullptr) << component.errorString().toStdString();
    auto *item = qobject_cast<QQuickItem *>(object.get());
    // Ownership moves to `items` only once the root has proved to be a QQuickItem; anything else
    // is deleted on return and the caller gets null.
    if (item)
      items.push_back(std::unique_ptr<QQuickItem>(static_cast<QQuickItem *>(object.release())));
    return item;
  }

  // Looks up a part by its objectName at any depth below the item. A miss is recorded as a failure
  // and returned as null.
  static QQuickItem *child(QQuickItem *item, const char *name) {
    auto *found = item->findChild<QQuickItem *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  std::unique_ptr<QQmlEngine> engine;
  // Declared after the engine so that, by member order too, items are destroyed before it.
  std::vector<std::unique_ptr<QQuickItem>> items;
  QStringList warnings;
};

} // namespace

TEST_F(QmlComponentsTest, EveryComponentInstantiates) {
  const char *bodies[] = {
      "Pill { label: \"Record\"; symbol: \"record.circle\"; style: \"neutral\" }",
      "IconPill { symbol: \"sidebar.trailing\"; help: \"Show or hide the inspector\" }",
      "ScorePill { text: \"12\"; tone: \"clay\" }",
      "IconChip { symbol: \"sparkles\"; tone: \"sage\"; size: 40 }",
      "CardSurface { radius: 14; Text { text: \"x\" } }",
      "PressableIcon { width: 10; height: 10 }",
      "GradientSurface { width: 200; height: 100; stops: Theme.gradients.sand }",
      "FrameGradient { width: 300; height: 200 }",
      "VornMark { width: 40; height: 20 }",
      "EyebrowText { text: \"Category\" }",
      "StatCard { width: 300; eyebrow: \"Inbox\"; number: \"12\"; subtitle: \"New\"; chips: "
      "[\"a\"] }",
      "RailItem { symbol: \"tray\"; label: \"Inbox\"; active: true; badge: 3 }",
      "ScreenshotGridCard { width: 220; title: \"t\"; subtitle: \"s\"; status: \"done\" }",
      "VideoDurationBadge { text: \"0:42\" }",
      "CategoryChip { name: \"Coding\" }",
      "TagChip { name: \"swift\" }",
      "ProcessingDot { status: \"failed\" }",
      "SnippetText { snippet: \"a «b» c\" }",
      "EmptyStateView { width: 600; height: 400; headline: \"Inbox zero\"; message: \"m\"; "
      "systemImage: \"tray\" }",
      "InspectorRow { width: 200; label: \"Size\"; value: \"1.4 MB\" }",
      "SymbolIcon { symbol: \"heart.fill\" }",
  };
  for (const char *body : bodies) {
    // Adds the QML source to each failure message, as the loop would otherwise not tell which
    // component failed.
    SCOPED_TRACE(body);
    auto *item = make(QString::fromUtf8(body));
    ASSERT_NE(item, nullptr);
    // Some snippets set a width and others rely on the component's implicit one; the sum accepts
    // either.
    EXPECT_GT(item->implicitWidth() + item->width(), 0);
  }
}

TEST_F(QmlComponentsTest, PillsAndChips) {
  auto *neutral = make("Pill { label: \"Inbox\"; style: \"neutral\" }");
  auto *primary = make("Pill { label: \"Inbox\"; style: \"primary\" }");
  auto *withSymbol = make("Pill { label: \"Inbox\"; symbol: \"tray\" }");
  EXPECT_EQ(neutral->height(), 32);
  EXPECT_EQ(withSymbol->height(), 32);
  // The symbol and its gap must add more than 7 pixels to a pill with the same label.
  EXPECT_GT(withSymbol->width(), primary->width() + 7);
  // `border` is a grouped property: it is read as an object first, then asked for its width.
  EXPECT_EQ(child(neutral, "capsule")->property("border").value<QObject *>()->property("width"), 1);
  EXPECT_EQ(child(primary, "capsule")->property("border").value<QObject *>()->property("width"), 0);
  auto *destructive = make("Pill { label: \"Delete\"; style: \"destructive\" }");
  const QColor fill = destructive->property("fill").value<QColor>();
  // QColor::name() leaves alpha out, so the 12 % tint is checked separately. The text has the same
  // colour.
  EXPECT_EQ(fill.name(), "#a05c4a");
  EXPECT_NEAR(fill.alphaF(), 0.12, 0.01);
  EXPECT_EQ(destructive->property("foreground").value<QColor>().name(), "#a05c4a");

  auto *chip = make("IconChip { symbol: \"sparkles\"; size: 40 }");
  EXPECT_EQ(chip->width(), 40);
  // The corner radius grows with the chip: 12.8 at size 40 is a factor of 0.32.
  EXPECT_DOUBLE_EQ(chip->property("radius").toDouble(), 12.8);

  auto *active = make("IconPill { symbol: \"tray\"; active: true }");
  EXPECT_EQ(child(active, "circle")->property("border").value<QObject *>()->property("width"), 0);
  EXPECT_EQ(active->width(), 32);
}

TEST_F(QmlComponentsTest, GridCardChipsRow) {
  const QString card = "ScreenshotGridCard { width: 240; title: \"Title\"; subtitle: \"Safari\" }";
  auto *none = make(card);
  // With neither category nor tags the row disappears, and the height comparison below shows that
  // it takes no space either.
  EXPECT_FALSE(child(none, "chips")->isVisible());

  auto *categoryOnly = make(card, {{"categoryName", "Coding"}});
  EXPECT_TRUE(child(categoryOnly, "chips")->isVisible());
  // A category alone shows the row but is not counted as a tag, so there is no overflow.
  EXPECT_FALSE(child(categoryOnly, "overflow")->isVisible());
  EXPECT_GT(categoryOnly->height(), none->height());

  auto *two = make(card, {{"tags", QStringList{"a", "b"}}});
  EXPECT_FALSE(child(two, "overflow")->isVisible());
  auto *three = make(card, {{"tags", QStringList{"a", "b", "c"}}});
  // Two tags are shown, so three leave "+1" and seven leave "+5".
  EXPECT_EQ(child(three, "overflow")->property("text").toString(), "+1");
  auto *seven = make(card, {{"tags", QStringList{"a", "b", "c", "d", "e", "f", "g"}}});
  EXPECT_EQ(child(seven, "overflow")->property("text").toString(), "+5");
  EXPECT_TRUE(child(seven, "overflow")->isVisible());
}

TEST_F(QmlComponentsTest, GridCardMarksAndSelection) {
  const QString card = "ScreenshotGridCard { width: 240; subtitle: \"Safari\" }";
  auto *shortTitle = make(card, {{"title", "One line"}});
  // At 240 pixels wide this title cannot fit into two lines, which brings the cut about.
  auto *longTitle = make(
      card, {{"title", "A very long title that will certainly need more than two lines of text to "
                       "show in a narrow card, so it is cut after the second line"}});
  EXPECT_EQ(shortTitle->height(), longTitle->height()); // two lines are always reserved
  auto *cut = child(longTitle, "title");
  EXPECT_EQ(cut->property("lineCount").toInt(), 2);
  EXPECT_TRUE(cut->property("truncated").toBool());

  EXPECT_FALSE(child(shortTitle, "checkbox")->isVisible());
  EXPECT_FALSE(child(shortTitle, "favorite")->isVisible());
  EXPECT_FALSE(child(shortTitle, "duration")->isVisible());
  EXPECT_TRUE(child(shortTitle, "placeholder")->isVisible());

  // Being selected and having a checkbox are independent: selection alone only draws the 2 pixel
  // border in the accent colour.
  auto *selectedNoBox = make(card, {{"isSelected", true}});
  EXPECT_FALSE(child(selectedNoBox, "checkbox")->isVisible());
  auto *border = child(selectedNoBox, "border")->property("border").value<QObject *>();
  EXPECT_EQ(border->property("width").toInt(), 2);
  EXPECT_EQ(border->property("color").value<QColor>().name(), "#3d4a3e");

  // `checkbox` has three states: unset hides the box, false shows an empty circle and true a tick.
  // The card is selected here, so the empty circle also proves that selection does not tick the
  // box.
  auto *unticked = make(card, {{"isSelected", true}, {"checkbox", false}});
  auto *box = child(unticked, "checkbox");
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->property("symbol").toString(), "circle");
  EXPECT_EQ(box->property("color").value<QColor>(), QColor(Qt::white));
  EXPECT_EQ(box->x(), 7);
  auto *ticked = make(card, {{"checkbox", true}});
  EXPECT_EQ(child(ticked, "checkbox")->property("symbol").toString(), "checkmark.circle.fill");

  // Any picture will do; its presence is what hides the placeholder.
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::red);
  auto *full = make(card, {{"isFavorite", true},
                           {"status", "failed"},
                           {"durationText", "1:05"},
                           {"image", QVariant::fromValue(image)},
                           {"snippet", "the «term»"}});
  EXPECT_TRUE(child(full, "favorite")->isVisible());
  EXPECT_TRUE(child(full, "duration")->isVisible());
  EXPECT_FALSE(child(full, "placeholder")->isVisible());
  EXPECT_EQ(child(full, "status")->property("color").value<QColor>().name(), "#a05c4a");
  auto *favorite = child(full, "favorite");
  auto *status = child(full, "status");
  // Both positions are mapped into the card because x() is relative to each item's own parent.
  EXPECT_LT(favorite->mapToItem(full, QPointF()).x(), status->mapToItem(full, QPointF()).x());
  EXPECT_GT(full->height(), shortTitle->height()); // the snippet adds a line
}

TEST_F(QmlComponentsTest, SnippetIsBuiltFromEscapedPieces) {
  // The snippet mixes markup, a hit between guillemets and an entity. All of it except the hit
  // must come out as literal text, so "<b>" turns into "&lt;b&gt;" and "&amp;" into "&amp;amp;";
  // the only real tags are those put around the hit.
  auto *snippet = make("SnippetText { snippet: \"<b>x</b> «hit» &amp;\" }");
  const QString text = snippet->property("text").toString();
  EXPECT_TRUE(text.startsWith("&lt;b&gt;x&lt;/b&gt; <b><font color=\"#3d4a3e\">hit</font></b> "
                              "&amp;amp;"))
      << text.toStdString();
  // The accent colour is written into the string itself, so a change of theme has to rebuild the
  // text and not just repaint it.
  Theme::instance()->setMode(Theme::Dark);
  EXPECT_TRUE(snippet->property("text").toString().contains("#9daa9d"));
}

TEST_F(QmlComponentsTest, RailItemBadgeAndHighlight) {
  const QString rail = "RailItem { symbol: \"tray\"; label: \"Inbox\" }";
  // Zero and negative counts both mean that there is nothing to show.
  for (int badge : {0, -3}) {
    auto *item = make(rail, {{"badge", badge}});
    EXPECT_FALSE(child(item, "badge")->isVisible()) << badge;
  }
  auto *one = make(rail, {{"badge", 1}});
  auto *big = make(rail, {{"badge", 12345}});
  EXPECT_TRUE(child(one, "badge")->isVisible());
  // The badge stretches with its digits, while the rail item with a badge keeps its fixed width of
  // 64.
  EXPECT_GT(child(big, "badge")->width(), child(one, "badge")->width());
  EXPECT_EQ(one->width(), 64);
  EXPECT_FALSE(child(one, "highlight")->isVisible());
  auto *active = make(rail, {{"active", true}});
  EXPECT_TRUE(child(active, "highlight")->isVisible());
  EXPECT_EQ(child(active, "label")->property("color").value<QColor>().name(), "#3d4a3e");
  EXPECT_EQ(child(one, "label")->property("color").value<QColor>().name(), "#7f857a");
  EXPECT_EQ(child(one, "highlight")->property("radius").toDouble(), 16);
}

TEST_F(QmlComponentsTest, StatCardChipsAndColours) {
  const QString card = "StatCard { width: 300; eyebrow: \"Inbox\"; number: \"1,234,567\"; "
                       "subtitle: \"waiting\" }";
  auto *plain = make(card);
  auto *withChips = make(card, {{"chips", QStringList{"Today 3", "Week 9"}}});
  EXPECT_FALSE(child(plain, "chips")->isVisible());
  EXPECT_TRUE(child(withChips, "chips")->isVisible());
  // The chips must add more than 12 pixels, so a row that is visible but takes up no space would
  // fail.
  EXPECT_GT(withChips->height(), plain->height() + 12);
  auto *sand = make(card, {{"kind", "sand"}});
  // The cards were made in light mode, so this also tests that their bindings follow the switch.
  // The sand card keeps a dark number in dark mode, while the plain card's number turns light.
  Theme::instance()->setMode(Theme::Dark);
  EXPECT_EQ(child(sand, "number")->property("color").value<QColor>().name(), "#1c1d1f");
  EXPECT_EQ(child(plain, "number")->property("color").value<QColor>().name(), "#f3f1ea");
}

TEST_F(QmlComponentsTest, StatCardShrinksItsNumberAndCutsItsSubtitle) {
  // At 200 pixels the two texts give way differently: the number shrinks to stay on one line, the
  // subtitle keeps to two lines and loses its end.
  auto *card = make("StatCard { width: 200; eyebrow: \"Library\"; number: \"1,234,567\"; "
                    "subtitle: \"A subtitle long enough to run well past two lines in a card "
                    "this narrow, so that the rest of it is cut off at the end of line two.\" }");
  auto *number = child(card, "number");
  EXPECT_EQ(number->property("lineCount").toInt(), 1);
  // Half a pixel of slack allows for rounding in the text layout.
  EXPECT_LE(number->property("contentWidth").toDouble(), number->width() + 0.5);
  auto *subtitle = child(card, "subtitle");
  EXPECT_EQ(subtitle->property("lineCount").toInt(), 2);
  EXPECT_TRUE(subtitle->property("truncated").toBool());
}

TEST_F(QmlComponentsTest, EmptyStateAndInspectorRow) {
  auto *empty = make("EmptyStateView { width: 1000; height: 800; headline: \"Nothing here\"; "
                     "systemImage: \"tray\"; message: \"A message long enough to wrap onto more "
                     "than one line once it reaches the three hundred and eighty pixel limit of "
                     "an empty state.\" }");
  auto *message = child(empty, "message");
  // The view is 1000 wide, so the width of 380 comes from the message's own limit and not from
  // lack of room.
  EXPECT_EQ(message->width(), 380);
  EXPECT_GT(message->property("lineCount").toInt(), 1);
  // The middle of the message in the view's coordinates; half of 1000 puts it at x = 500.
  const QPointF centre =
      message->mapToItem(empty, QPointF(message->width() / 2, message->height() / 2));
  EXPECT_NEAR(centre.x(), 500, 1);
  // A wide tolerance, as the exact height depends on the fonts of the machine.
  EXPECT_NEAR(child(empty, "headline")->mapToItem(empty, QPointF(0, 0)).y(), 400, 120);

  auto *row = make("InspectorRow { width: 180; label: \"Original\"; value: \"/home/user/Desktop/"
                   "Quorvane/2026/12/Screenshot from 2026-12-14 09-41-07.png\" }");
  auto *value = child(row, "value");
  // A long path wraps within the 180 pixel row, so it can be read and selected in full.
  EXPECT_GT(value->property("lineCount").toInt(), 1);
  EXPECT_TRUE(value->property("selectByMouse").toBool());
  EXPECT_TRUE(value->property("readOnly").toBool());
  EXPECT_EQ(value->property("textFormat").toInt(), 0); // plain text
  auto *label = child(row, "label");                   // a plain text item: not selectable
  // The class is checked by name through the meta-object, since QQuickText is not part of Qt's
  // public headers.
  EXPECT_TRUE(label->inherits("QQuickText"));
  EXPECT_FALSE(label->inherits("QQuickTextEdit"));
}

TEST_F(QmlComponentsTest, FollowsTheThemeMode) {
  // Both items are made before the switch and read again after it, so the dark values can only
  // come from live bindings.
  auto *dot = make("ProcessingDot { status: \"done\" }");
  auto *mark = make("VornMark { width: 30; height: 30 }");
  EXPECT_EQ(dot->property("color").value<QColor>().name(), "#3d4a3e");
  EXPECT_EQ(mark->property("strokeColor").value<QColor>().name(), "#1c1d1f");
  Theme::instance()->setMode(Theme::Dark);
  EXPECT_EQ(dot->property("color").value<QColor>().name(), "#9daa9d");
  EXPECT_EQ(mark->property("strokeColor").value<QColor>().name(), "#f3f1ea");
  auto *pending = make("ProcessingDot { status: \"pending\" }");
  auto *skipped = make("ProcessingDot { status: \"skipped\" }");
  // Pending and skipped look alike, which leaves the help text as the only thing telling them
  // apart.
  EXPECT_EQ(pending->property("color"), skipped->property("color"));
  EXPECT_NE(pending->property("helpText"), skipped->property("helpText"));
}

TEST_F(QmlComponentsTest, CardRendersInAWindow) {
  QQuickWindow window;
  window.resize(260, 260);
  window.setColor(Qt::white);
  auto *card =
      make("ScreenshotGridCard { x: 20; y: 20; width: 220; title: \"Receipt\"; "
           "subtitle: \"Safari\"; categoryName: \"Receipt\"; tags: [\"a\", \"b\", \"c\"] }");
  // This sets the visual parent only; the fixture still owns the card, which outlives the window
  // and is deleted in TearDown.
  card->setParentItem(window.contentItem());
  window.show();
  const QImage grab = window.grabWindow();
  ASSERT_FALSE(grab.isNull());
  // Thumbnail backdrop (surfaceSecondary) in the middle of the thumbnail strip.
  const QColor backdrop = grab.pixelColor(grab.width() / 2 - 40, 20 + 30);
  EXPECT_EQ(backdrop.name(), "#ece8de");
  // The card's body is white, its shadow darkens the window just below it.
  const int bottom = static_cast<int>(20 + card->height());
  // The sample below is taken 3 pixels under the card, so the window must reach further down than
  // that.
  EXPECT_LT(bottom + 4, grab.height());
  // x = 130 is the middle of the card, 20 + 220 / 2. The window is white, so anything below full
  // lightness there is shadow.
  EXPECT_LT(grab.pixelColor(130, bottom + 3).lightness(), 255);
}

// The stock controls (buttons, text fields, spin boxes, menus) draw with the design system's
// colours in both appearances, and follow a change of appearance.
TEST_F(QmlComponentsTest, StockControlsDrawWithTheThemesColours) {
  // make() does not suit this test: the root here is a Window, which is not a QQuickItem, and the
  // source needs the Controls import.
  QQmlComponent component(engine.get());
  component.setData(
      "import QtQuick\nimport QtQuick.Controls\n"
      "Window { width: 300; height: 200; visible: true\n"
      "  Column { Button { objectName: \"button\"; text: \"Generate Markdown\" }\n"
      "    Button { objectName: \"disabledButton\"; text: \"Stack\"; enabled: false }\n"
      "    TextField { objectName: \"field\"; placeholderText: \"Key\" }\n"
      "    SpinBox { objectName: \"spin\" } } }",
      QUrl("qrc:/test/Controls.qml"));
  ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
  // Owned by the test body, so the window is gone before TearDown destroys the engine.
  std::unique_ptr<QObject> window(component.create());
  ASSERT_NE(window, nullptr);
  // Reads one colour by walking from the control to its palette, then to the group (such as
  // "active" or "disabled") and the role. If a step is missing the result is an invalid colour,
  // which equals no theme colour.
  const auto colour = [&](const char *name, const char *group, const char *role) {
    auto *control = window->findChild<QObject *>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    auto *palette = control ? control->property("palette").value<QObject *>() : nullptr;
    auto *colours = palette ? palette->property(group).value<QObject *>() : nullptr;
    return colours ? colours->property(role).value<QColor>() : QColor();
  };
  // Dark comes first because SetUp left the theme light, so each round is a real change on
  // controls that already exist.
  for (const bool dark : {true, false}) {
    Theme::instance()->setMode(dark ? Theme::Dark : Theme::Light);
    // The expected colour is resolved for an explicit appearance, independently of the mode the
    // theme is in.
    const auto token = [dark](ThemeToken t) { return ThemePalette::resolve(t, dark); };
    EXPECT_EQ(colour("field", "active", "base"), token(ThemeToken::card)) << dark;
    EXPECT_EQ(colour("field", "active", "text"), token(ThemeToken::textPrimary)) << dark;
    EXPECT_EQ(colour("field", "active", "placeholderText"), token(ThemeToken::textSecondary))
        << dark;
    EXPECT_EQ(colour("spin", "active", "base"), token(ThemeToken::card)) << dark;
    EXPECT_EQ(colour("button", "active", "buttonText"), token(ThemeToken::textPrimary)) << dark;
    // The window role is checked as well, since the last expectation compares the button's face
    // with that same background.
    EXPECT_EQ(colour("button", "active", "window"), token(ThemeToken::background)) << dark;
    // A disabled button's text fades from the enabled one.
    EXPECT_NE(colour("disabledButton", "disabled", "buttonText"),
              colour("button", "active", "buttonText"))
        << dark;
    // A button face stands apart from the window behind it.
    EXPECT_NE(colour("button", "active", "button"), token(ThemeToken::background)) << dark;
  }
}
