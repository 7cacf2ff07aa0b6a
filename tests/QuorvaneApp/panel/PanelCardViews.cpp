// The view tests run on a QGuiApplication: keep QTest from treating it as a widgets one.
#undef QT_WIDGETS_LIB

#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/app/QuorvaneApplication.h"
#include "QuorvaneApp/panel/PanelCardModel.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/shared/HoverPreviewController.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"
#include "QuorvaneApp/state/WindowLayout.h"
#include "QuorvaneApp/viewer/ViewerWindows.h"

#include "EventLoop.h"
#include "FrameWait.h"
#include "OCRKit/OCRBlock.h"
#include "PersistenceKit/OrganizationRepository.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneCore/Uuid.h"
#include "QuorvaneUI/Theme.h"
#include "StartupFixture.h"

#include <QAnimationDriver>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace quorvane;
using ui::Theme;

namespace {

// The panel's list as the docked window holds it: 12 px in from a 320 px window.
const char *kListQml = R"(
import QtQuick
import Quorvane.UI
import Quorvane.App

Rectangle {
    color: Theme.background
    ListView {
        objectName: "list"
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        model: PanelListModel { filter: PanelListModel.All }
        delegate: PanelStoreCard { width: ListView.view.width }
    }
}
)";

// One card alone, with values given directly (no list, no services).
const char *kLoneCardQml = R"(
import QtQuick
import Quorvane.App

PanelStoreCard {
    width: 296
    itemId: "0b1e4a52-45d5-4a36-9d39-5a1e0c6c0e11"
    title: "Screen recording"
    sourceAppName: ""
    captureDate: new Date()
    isFavorite: false
    status: "skipped"
    isVideo: true
    thumbnailPath: ""
}
)";

// What addItem needs to make one library item. Tests fill it with designated initializers, which
// C++ accepts only in declaration order, so moving a field breaks the calls that name it before or
// after its old neighbours.
struct ItemSpec {
  QString name;
  // Empty optional: the item is stored without a source app.
  std::optional<QString> sourceApp = QStringLiteral("Firefox");
  QString ocrStatus = QStringLiteral("done");
  QStringList lines = {};                // recognised lines; empty: no result stored
  bool storeResult = false;              // store a result even without lines
  std::optional<QString> cleanText = {}; // the result's clean text
  std::optional<QString> markdown = {};  // generated Markdown
  std::optional<QString> summary = {};
  bool favorite = false;
  bool video = false;
  // Age of the capture, counted back from the moment addItem runs.
  int minutesAgo = 5;
};

// Runs the cards inside a real application with its services, QML engine and window shell, on a
// library of its own. A test adds its items, calls openList, then works through mouse events or
// the model and looks for the outcome in the visible item tree, the model or the store. Much of
// that arrives late, so results are polled for rather than read straight after an event.
class PanelCardViewsTest : public test::StartupTest {
protected:
  // The shell is built on the application and the engine, so it comes last. Startup must be over
  // and the Originals folder present before addItem writes a file there and imports it.
  void SetUp() override {
    StartupTest::SetUp();
    application = std::make_unique<QuorvaneApplication>(options());
    engine = std::make_unique<QQmlEngine>();
    shell = std::make_unique<MainWindowShell>(*application, *engine);
    ASSERT_TRUE(hub());
    test::spinUntil([&] { return hub()->startupFinished().isFinished(); }, 20000);
    QDir().mkpath(hub()->libraryRoot() + "/Originals");
  }
  // The theme is one object shared by the whole process, so a dark mode left by one test would
  // colour the next. The rest goes in reverse order of building: the window before the engine that
  // made its contents, the application last.
  void TearDown() override {
    Theme::instance()->setMode(Theme::Light);
    window.reset();
    shell.reset();
    engine.reset();
    application.reset();
  }

  AppServices *hub() { return application->services(); }
  AppModel &model() { return application->model(); }
  // Made anew on each call over the same stack, so a caller holds no repository between steps.
  ScreenshotRepository repo() { return ScreenshotRepository(hub()->stack()); }

  // Writes a real file, imports a record for it, then sets what the draft does not carry, and last
  // stores a recognition result if the spec asks for one. The file has to come first because its
  // size goes into the draft. Call it before openList if the test expects the card at once.
  QUuid addItem(const ItemSpec &spec) {
    // Without an extension: the movie and the image branch each add their own, which must match
    // the one in rel.
    const QString base = hub()->libraryRoot() + "/Originals/" + spec.name;
    QString rel = "Originals/" + spec.name + (spec.video ? ".mp4" : ".png");
    if (spec.video) {
      // A real movie of 62 min 5 s: one tiny frame a second is cheap to write.
      QProcess ffmpeg;
      // The test machine needs an ffmpeg with libx264. At one frame a second, 3725 seconds make
      // 3725 frames.
      ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                              "-i", "color=c=0x3B6EA5:s=64x40:r=1", "-t", "3725", "-c:v", "libx264",
                              "-preset", "ultrafast", "-pix_fmt", "yuv420p", base + ".mp4"});
      // The exit code means something only once the process has ended, so the wait comes first.
      EXPECT_TRUE(ffmpeg.waitForFinished(60000));
      EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    } else {
      // Stays the same size as the draft's width and height below, which the facts of the card are
      // checked against.
      QImage image(640, 400, QImage::Format_RGB32);
      image.fill(QColor("#DDE6EE"));
      // Draws bars 10 px high that look like lines of text. The length varies with y: at y = 40 it
      // is 280 + 80 = 360 px, at y = 68 it is 476 + 80 = 556 px. The longest possible bar is 559
      // px from x = 40, so setPixelColor never leaves the image.
      for (int y = 40; y < 360; y += 28)
        for (int x = 40; x < 40 + (y * 7) % 480 + 80; ++x)
          for (int t = 0; t < 10; ++t)
            image.setPixelColor(x, y + t, QColor("#3B6EA5"));
      EXPECT_TRUE(image.save(base + ".png"));
    }
    ScreenshotDraft draft;
    draft.originalFilename = spec.name + (spec.video ? ".mp4" : ".png");
    draft.managedRelPath = rel;
    // Derived from the name, so items need different names to get different hashes.
    draft.contentHash = "hash-" + spec.name;
    draft.fileSize = QFileInfo(hub()->libraryRoot() + "/" + rel).size();
    draft.width = spec.video ? 64 : 640;
    draft.height = spec.video ? 40 : 400;
    draft.fileType = spec.video ? "mp4" : "png";
    // In UTC: the default of 5 minutes gives a capture 300 seconds ago.
    draft.captureDate = QDateTime::currentDateTimeUtc().addSecs(-60 * spec.minutesAgo);
    draft.sourceAppName = spec.sourceApp;
    const QUuid id = repo().importScreenshot(draft).id;
    repo().update(id, [&](ScreenshotItem &item) {
      item.title = spec.name;
      item.ocrStatusRaw = spec.ocrStatus;
      item.markdownText = spec.markdown;
      item.summary = spec.summary;
      item.isFavorite = spec.favorite;
    });
    // Without lines the result is skipped unless storeResult is set. That keeps apart an item that
    // was read and held no text from one that has no result at all.
    if (!spec.lines.isEmpty() || spec.storeResult) {
      QList<OCRBlock> blocks;
      // Each line gets its own box, 0.06 further down in y than the one before: the third line has
      // 0.78.
      double y = 0.9;
      for (const QString &line : spec.lines) {
        blocks.append(OCRBlock{line, {0.05, y, 0.5, 0.03}, 0.95});
        y -= 0.06;
      }
      // The raw text is the lines joined by newlines. The clean text is passed on as an optional,
      // so a missing one stays missing and does not turn into an empty string.
      repo().saveOCRResult(id, OCRResult::create(newUuid(), spec.lines.join('\n'),
                                                 OCRBlock::encodeList(blocks), {"en"}, 0.95, "test",
                                                 QDateTime::currentDateTimeUtc(), false,
                                                 spec.cleanText));
    }
    return id;
  }

  // Shows the list in a window as wide as the docked panel, which leaves 320 - 2 * 12 = 296 px for
  // a card. The height matters to tests with many items, because a ListView creates delegates only
  // in and near its visible part. A failed assertion here ends this helper, not the test that
  // called it.
  void openList(int height = 900) {
    QQmlComponent component(engine.get());
    component.setData(kListQml, QUrl::fromLocalFile(temp.path("PanelList.qml")));
    QObject *made = component.create();
    ASSERT_TRUE(made) << component.errorString().toStdString();
    window = std::make_unique<QQuickWindow>();
    window->resize(320, height);
    auto *root = qobject_cast<QQuickItem *>(made);
    // A visual parent does not size its child. Without the explicit size the list, anchored to
    // this root, would be empty of cards.
    root->setParentItem(window->contentItem());
    root->setSize(QSizeF(320, height));
    window->show();
    ASSERT_TRUE(test::frameDrawn(*window));
  }

  // Visits an item before its children and skips a hidden item with all that is below it. Whatever
  // the lookups built on this find is therefore visible, and a null from them means hidden or not
  // there.
  static void walk(QQuickItem *item, const std::function<void(QQuickItem *)> &visit) {
    if (!item->isVisible())
      return;
    visit(item);
    for (QQuickItem *child : item->childItems())
      walk(child, visit);
  }
  // Looks the card up in the current tree on every call, so callers need not keep a pointer that
  // the list may drop when its rows change. Null if no visible card has the id.
  QQuickItem *card(const QUuid &id) {
    QQuickItem *found = nullptr;
    walk(window->contentItem(), [&](QQuickItem *item) {
      // The engine appends a suffix to the class name of a type written in QML, so the name is
      // matched by its beginning.
      if (!found && QString(item->metaObject()->className()).startsWith("PanelStoreCard") &&
          parseUuid(item->property("itemId").toString()) == id)
        found = item;
    });
    return found;
  }
  // The first visible item with that name inside the given one, or null. The starting item must
  // not be null, so look for the card first where it may be gone.
  static QQuickItem *part(QQuickItem *in, const QString &objectName) {
    QQuickItem *found = nullptr;
    walk(in, [&](QQuickItem *item) {
      if (!found && item->objectName() == objectName)
        found = item;
    });
    return found;
  }
  // The marker for a hidden part keeps it apart from a part that is visible with an empty text.
  QString text(const QUuid &id, const QString &objectName) {
    QQuickItem *item = part(card(id), objectName);
    return item ? item->property("text").toString() : QStringLiteral("<hidden>");
  }
  // The model is a plain object and not an item, so walk cannot meet it; findChild searches the
  // object tree. The card must be showing.
  PanelCardModel *cardModel(const QUuid &id) {
    return card(id)->findChild<PanelCardModel *>("cardModel");
  }
  // Whether the card has seen the pointer arrive (or leave).
  bool hovered(const QUuid &id) {
    // False for a missing card too, so a wait for the pointer to leave also ends if the card
    // disappears.
    QQuickItem *shown = card(id);
    return shown && shown->property("hovering").toBool();
  }
  // Whether the card asks for its corner buttons, whether or not they have faded in yet.
  bool cornerButtonsShown(const QUuid &id) {
    // findChild also finds a hidden item, unlike part, so this reads the card's wish even while
    // the buttons are invisible.
    auto *corner = card(id)->findChild<QQuickItem *>("cornerButtons");
    return corner && corner->property("shown").toBool();
  }

  // In scene coordinates, which are the window's own and so fit the QTest mouse events.
  QPoint centre(QQuickItem *item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
  }
  // On the thumbnail, away from the corner buttons and the tick.
  QPoint onThumbnail(const QUuid &id) {
    // A little below the middle, at 60 % of the height.
    QQuickItem *thumb = part(card(id), "thumbnail");
    return thumb->mapToScene(QPointF(thumb->width() / 2, thumb->height() * 0.6)).toPoint();
  }
  // Handled when it returns: the window takes QTest's events at once.
  void click(const QPoint &at, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(window.get(), Qt::LeftButton, modifiers, at);
  }
  // Until the condition holds, then until the list is drawn laid out again. As long as any other
  // wait: a busy machine may take seconds to draw a frame.
  [[nodiscard]] bool waitFor(const std::function<bool()> &condition) {
    return test::spinUntil(condition) && test::frameDrawn(*window);
  }
  // Long enough for a card's single click to have acted: it waits out the double click.
  void settle() { test::spinFor(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 200); }
  // Handled when it returns, as a click is; callers wait for what the hover sets off.
  void hoverOver(const QPoint &at) { QTest::mouseMove(window.get(), at); }
  // The details exist as a visible part only while the card is open. The card itself has to be
  // present.
  bool expanded(const QUuid &id) { return part(card(id), "details") != nullptr; }

  // Saves a picture of the window under the given name, replacing an earlier one. It fails if
  // nothing could be grabbed or written, but what the picture shows is not compared with anything.
  void shoot(const QString &name) {
    ASSERT_TRUE(test::frameDrawn(*window));
    // Not an assertion: lets the fades and turns (120 to 200 ms) end before the picture.
    test::spinFor(250);
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    QDir().mkpath(QUORVANE_SCREENS_DIR);
    ASSERT_TRUE(image.save(QStringLiteral(QUORVANE_SCREENS_DIR "/") + name + ".png"));
  }

  // Declared in the order they are built, so that members left over are also destroyed window
  // first and application last.
  std::unique_ptr<QuorvaneApplication> application;
  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<MainWindowShell> shell;
  std::unique_ptr<QQuickWindow> window;
};

} // namespace

TEST_F(PanelCardViewsTest, ClicksExpandCollapseAndDoubleClickOpensTheViewer) {
  const QUuid older = addItem({.name = "Older capture", .minutesAgo = 50});
  const QUuid newer = addItem({.name = "Newer capture", .minutesAgo = 5});
  openList();
  ASSERT_TRUE(card(older) && card(newer));
  // Taken before the first click, while both cards are closed, as the measure for the growth
  // checked below.
  const qreal collapsedHeight = card(newer)->height();

  // The card acts on this only after the double-click interval, hence the wait before anything is
  // checked.
  click(onThumbnail(newer));
  ASSERT_TRUE(waitFor([&] { return expanded(newer); }));
  EXPECT_EQ(model().primarySelectedID(), newer);
  EXPECT_GT(card(newer)->height(), collapsedHeight + 40) << "190 px thumbnail and details";

  // Another card takes over; the first collapses.
  click(onThumbnail(older));
  ASSERT_TRUE(waitFor([&] { return expanded(older); }));
  EXPECT_EQ(model().selectedIDs(), QList<QUuid>{older});
  EXPECT_FALSE(expanded(newer));

  // Clicking the expanded card collapses it and empties the selection.
  click(onThumbnail(older));
  ASSERT_TRUE(waitFor([&] { return !expanded(older); }));
  EXPECT_TRUE(model().selectedIDs().isEmpty());
  EXPECT_FALSE(model().primarySelectedID().has_value());

  // Ctrl is not consulted: a Ctrl-click is a plain click (the full window's would toggle).
  click(onThumbnail(newer), Qt::ControlModifier);
  ASSERT_TRUE(waitFor([&] { return expanded(newer); }));
  // A toggle would now have both items selected; a plain click leaves just the older one.
  click(onThumbnail(older), Qt::ControlModifier);
  ASSERT_TRUE(waitFor([&] { return expanded(older); }));
  EXPECT_EQ(model().selectedIDs(), QList<QUuid>{older});
  EXPECT_FALSE(expanded(newer));

  // A double click opens the item's viewer and leaves selection and expansion alone.
  QTest::mouseDClick(window.get(), Qt::LeftButton, {}, onThumbnail(newer));
  ASSERT_TRUE(waitFor([&] { return shell->viewers().count() == 1; }));
  EXPECT_NE(shell->viewers().window(newer), nullptr);
  // A single click acts late. Checking at once would pass even if the double click had also
  // counted as a single one, so the interval is waited out first.
  settle();
  EXPECT_EQ(model().selectedIDs(), QList<QUuid>{older});
  EXPECT_TRUE(expanded(older));
  EXPECT_FALSE(expanded(newer));

  // The chevron is the same toggle.
  click(centre(part(card(older), "chevron")));
  ASSERT_TRUE(waitFor([&] { return !expanded(older); }));
  EXPECT_TRUE(model().selectedIDs().isEmpty());
}

// The click waits out the double-click interval on the clock: with the animation clock standing
// still, as in a window too busy to draw, the card still expands and collapses.
TEST_F(PanelCardViewsTest, ASingleClickActsWhileTheAnimationClockStandsStill) {
  const QUuid id = addItem({.name = "Still clock"});
  openList();
  ASSERT_TRUE(card(id));
  // Advances only when told, which it never is here.
  QAnimationDriver stillClock;
  // From here on animations in this process take their time from the driver above, until it is
  // uninstalled.
  stillClock.install();
  click(onThumbnail(id));
  // Kept in a variable and checked at the end: an assertion here could leave the test with the
  // driver still installed, and the driver is a local object.
  const bool opened = waitFor([&] { return expanded(id); });
  click(onThumbnail(id));
  const bool closed = waitFor([&] { return !expanded(id); });
  stillClock.uninstall();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(model().selectedIDs().isEmpty());
}

// The menu is found by walking the window's own items, so it has to open inside this window and
// not in one of its own.
TEST_F(PanelCardViewsTest, RightClickOpensTheSharedItemMenu) {
  const QUuid id = addItem({.name = "Menu"});
  openList();
  QTest::mouseClick(window.get(), Qt::RightButton, {}, onThumbnail(id));
  QStringList entries;
  ASSERT_TRUE(test::spinUntil([&] {
    // The lambda runs again on each poll, so the list starts empty each time and holds the entries
    // of one look only.
    entries.clear();
    walk(window->contentItem(), [&](QQuickItem *item) {
      if (item->objectName() == "contextMenuEntry")
        entries.append(item->property("text").toString());
    });
    return !entries.isEmpty();
  }));
  EXPECT_TRUE(entries.contains("Archive")) << entries.join(", ").toStdString();
  // Gives a wrongly started single click the time to act before the selection is checked.
  settle();
  EXPECT_TRUE(model().selectedIDs().isEmpty()) << "a right click neither selects nor expands";
}

TEST_F(PanelCardViewsTest, SelectionModeClicksToggleMembershipAndShowTheTick) {
  const QUuid a = addItem({.name = "First", .favorite = true});
  const QUuid b = addItem({.name = "Second"});
  openList();
  model().setSelectionMode(true);
  ASSERT_TRUE(waitFor([&] { return part(card(a), "tick") != nullptr; }));
  EXPECT_EQ(part(card(a), "tick")->property("symbol").toString(), "circle");

  click(onThumbnail(a));
  // Waiting between the two clicks keeps them from being taken for a double click and fixes the
  // order of the ids: a, then b.
  ASSERT_TRUE(waitFor([&] { return model().selectedIDs() == QList<QUuid>{a}; }));
  click(onThumbnail(b));
  ASSERT_TRUE(waitFor([&] { return model().selectedIDs() == QList<QUuid>{a, b}; }));
  EXPECT_FALSE(expanded(a) || expanded(b)) << "no card expands in selection mode";
  EXPECT_EQ(part(card(a), "tick")->property("symbol").toString(), "checkmark.circle.fill");
  // In QML the border of a rectangle is a grouped property, reached from C++ as an object with
  // width and color of its own.
  auto *border = qvariant_cast<QObject *>(part(card(a), "border")->property("border"));
  EXPECT_EQ(border->property("width").toReal(), 1.5);
  EXPECT_EQ(qvariant_cast<QColor>(border->property("color")), Theme::instance()->accent());

  click(onThumbnail(a));
  // The second click on a takes out a alone; b stays selected.
  ASSERT_TRUE(waitFor([&] { return model().selectedIDs() == QList<QUuid>{b}; }));
  EXPECT_EQ(part(card(a), "tick")->property("symbol").toString(), "circle");

  // The chevron is inert, and hovering shows no corner buttons; a favourite keeps its heart.
  click(centre(part(card(a), "chevron")));
  // Nothing is expected to happen, so there is no condition to wait for; the test lets the time
  // for a late click pass instead.
  settle();
  EXPECT_EQ(model().selectedIDs(), QList<QUuid>{b});
  hoverOver(onThumbnail(a));
  // Without knowing that the card has seen the pointer, the missing buttons below would prove
  // nothing.
  ASSERT_TRUE(waitFor([&] { return hovered(a); }));
  EXPECT_FALSE(cornerButtonsShown(a));
  EXPECT_EQ(part(card(a), "cornerButtons"), nullptr);
  EXPECT_NE(part(card(a), "titleHeart"), nullptr);

  // Leaving selection mode leaves every card collapsed.
  model().clearSelection();
  // The tick disappearing is the sign that the cards have followed the model out of selection
  // mode.
  ASSERT_TRUE(waitFor([&] { return part(card(a), "tick") == nullptr; }));
  EXPECT_FALSE(expanded(a) || expanded(b));
}

// The card's own buttons write to the store and must not pass their click on to the card. Each
// step therefore waits for the record to change, settles, and then looks at the selection.
TEST_F(PanelCardViewsTest, CornerButtonsFavouriteAndDelete) {
  const QUuid fav = addItem({.name = "Loved", .favorite = true, .minutesAgo = 1});
  const QUuid other = addItem({.name = "Other", .minutesAgo = 2});
  const QUuid third = addItem({.name = "Third", .minutesAgo = 3});
  openList();

  // Out of hover the favourite's heart sits in the title row; hovering swaps it for the corner.
  EXPECT_NE(part(card(fav), "titleHeart"), nullptr);
  EXPECT_EQ(part(card(fav), "cornerButtons"), nullptr);
  hoverOver(onThumbnail(fav));
  ASSERT_TRUE(waitFor([&] { return part(card(fav), "favoriteButton") != nullptr; }));
  EXPECT_EQ(part(card(fav), "titleHeart"), nullptr);
  QQuickItem *heart = part(card(fav), "favoriteButton");
  EXPECT_EQ(heart->property("symbol").toString(), "heart.fill");
  EXPECT_EQ(heart->property("help").toString(), "Remove favorite");
  click(centre(heart));
  EXPECT_TRUE(test::spinUntil([&] { return !repo().find(fav)->isFavorite; }, 5000));
  settle();
  EXPECT_TRUE(model().selectedIDs().isEmpty()) << "the button's click is not the card's";
  // The button is searched for on every try and not read through heart, so the check holds even if
  // the card was rebuilt after the change.
  ASSERT_TRUE(test::spinUntil([&] {
    const QQuickItem *button = part(card(fav), "favoriteButton");
    return button && button->property("help") == "Favorite";
  })) << "the hovered card lost its corner buttons";

  // Deleting from a hovered collapsed card leaves the selection alone.
  model().select(other, false);
  ASSERT_TRUE(waitFor([&] { return expanded(other); }));
  hoverOver(onThumbnail(third));
  ASSERT_TRUE(waitFor([&] { return part(card(third), "deleteButton") != nullptr; }));
  click(centre(part(card(third), "deleteButton")));
  EXPECT_TRUE(test::spinUntil([&] { return repo().find(third)->deletedDate.has_value(); }, 5000));
  settle();
  EXPECT_EQ(model().selectedIDs(), QList<QUuid>{other});
  // The next step works on the list as it is after the deletion.
  ASSERT_TRUE(test::spinUntil([&] { return card(third) == nullptr; }));

  // From the expanded card it also clears the selection; its buttons show without hover.
  ASSERT_TRUE(expanded(other));
  // This point lies in the 12 px margin around the list, over no card. The buttons found next are
  // thus due to the expanded state and not to the pointer.
  hoverOver(QPoint(2, 2));
  ASSERT_TRUE(waitFor([&] { return !hovered(other); }));
  QQuickItem *trash = part(card(other), "deleteButton");
  ASSERT_TRUE(trash);
  click(centre(trash));
  EXPECT_TRUE(test::spinUntil([&] { return repo().find(other)->deletedDate.has_value(); }, 5000));
  settle();
  EXPECT_TRUE(model().selectedIDs().isEmpty());
  EXPECT_FALSE(model().primarySelectedID().has_value());
}

TEST_F(PanelCardViewsTest, TextAndMarkdownSectionsFollowTheItem) {
  // One item and what its expanded card has to show. An empty status means the line is hidden and
  // the control named beside it is there instead.
  struct Row {
    ItemSpec spec;
    QString textStatus; // "" when the text box with its Copy button shows
    QString shownText;
    bool markdownButtons;
    QString markdownStatus; // "" when "Generate Markdown" shows
  };
  const QString waiting = "Waiting to read the text — it happens automatically.";
  const QString notYet = "Available once the text has been read.";
  const QString ready = "Ready — copy the Markdown or export it as a .md file.";
  // For "Reading", the old Markdown still gives Copy and Export buttons while the status line says
  // it is not yet available; its text section shows the status alone.
  const QList<Row> rows{
      {{.name = "Clean", .lines = {"raw words"}, .cleanText = "clean words"},
       "",
       "clean words",
       false,
       ""},
      {{.name = "Raw only", .lines = {"only raw"}}, "", "only raw", false, ""},
      // An empty clean text does not fall back to the raw text.
      {{.name = "Empty clean", .lines = {"raw but no clean"}, .cleanText = ""},
       "No text found in this screenshot.",
       "",
       false,
       ""},
      {{.name = "Nothing read", .storeResult = true},
       "No text found in this screenshot.",
       "",
       false,
       ""},
      {{.name = "With Markdown", .lines = {"a"}, .markdown = "# a"}, "", "a", true, ready},
      {{.name = "Reading", .ocrStatus = "running", .markdown = "# old"},
       "Reading text…",
       "",
       true,
       notYet},
      {{.name = "Failed", .ocrStatus = "failed"},
       "Couldn't read the text from this screenshot.",
       "",
       false,
       notYet},
      {{.name = "Pending", .ocrStatus = "pending"}, waiting, "", false, notYet},
      {{.name = "Skipped image", .ocrStatus = "skipped"},
       "Text recognition is turned off.",
       "",
       false,
       notYet},
  };
  QList<QUuid> ids;
  for (const Row &row : rows)
    ids.append(addItem(row.spec));
  // Tall enough for the list to create the later rows as well: a row without a card would leave
  // the lookups below with a null.
  openList(2400);

  // Selecting the next item closes the card before it, so one list serves all rows.
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const Row &row = rows[i];
    SCOPED_TRACE(row.spec.name.toStdString());
    model().select(ids[i], false);
    ASSERT_TRUE(test::spinUntil([&] { return expanded(ids[i]); }));
    EXPECT_EQ(text(ids[i], "textStatus"), row.textStatus.isEmpty() ? "<hidden>" : row.textStatus);
    // Status line and text box exclude each other. The "Failed" row has a status, so the text must
    // be hidden and its Copy button absent; "Raw only" has none, so both show.
    EXPECT_EQ(text(ids[i], "ocrText"), row.textStatus.isEmpty() ? row.shownText : "<hidden>");
    EXPECT_EQ(part(card(ids[i]), "copyText") != nullptr, row.textStatus.isEmpty());
    EXPECT_EQ(part(card(ids[i]), "copyMarkdown") != nullptr, row.markdownButtons);
    EXPECT_EQ(part(card(ids[i]), "exportMarkdown") != nullptr, row.markdownButtons);
    EXPECT_EQ(text(ids[i], "markdownStatus"),
              row.markdownStatus.isEmpty() ? "<hidden>" : row.markdownStatus);
    // The generate button appears exactly in the rows without a Markdown status line.
    EXPECT_EQ(part(card(ids[i]), "generateMarkdown") != nullptr, row.markdownStatus.isEmpty());
  }
}

TEST_F(PanelCardViewsTest, CopyFlashesAndGenerateMarkdownFillsTheSection) {
  const QUuid id = addItem({.name = "Notes",
                            .lines = {"First line of text", "Second line here"},
                            .cleanText = "First line of text Second line here",
                            .summary = "A note about two lines."});
  OrganizationRepository org(hub()->stack());
  const Category category = org.createCategory("Docs", std::nullopt);
  // Category and tags are stored before the list opens, so the card has them from its first load.
  repo().update(id, [&](ScreenshotItem &item) { item.categoryID = category.id; });
  // Put on in reverse alphabetical order, so that a sorted list of chips would fail the check
  // below.
  org.tag(id, "zeta");
  org.tag(id, "alpha");
  openList();
  model().select(id, false);
  ASSERT_TRUE(waitFor([&] { return expanded(id); }));
  // Must be set before the first press. Short enough to wait for, and the two label changes still
  // come apart.
  cardModel(id)->setFlashDuration(std::chrono::milliseconds(200));

  EXPECT_EQ(text(id, "summary"), "A note about two lines.");
  // Tags in the order they were put on the item, after the category.
  QStringList chips;
  // Chips are recognised by having a name property, whatever their type.
  walk(part(card(id), "chips"), [&](QQuickItem *item) {
    if (item->property("name").isValid())
      chips.append(item->property("name").toString());
  });
  EXPECT_EQ(chips, (QStringList{"Docs", "zeta", "alpha"}));
  QStringList facts;
  walk(part(card(id), "facts"), [&](QQuickItem *item) {
    if (item->objectName() == "factValue")
      facts.append(item->property("text").toString());
  });
  // The count is asserted because the next line reads the third entry.
  ASSERT_EQ(facts.size(), 3) << "no Duration for an image";
  EXPECT_EQ(facts[2], QStringLiteral("640×400"));

  // The label as each change of the flag leaves it.
  QStringList labels;
  // One press changes the flag twice, on and off. Recording the labels at each change catches the
  // short "Copied" state, which polling could miss.
  QObject::connect(cardModel(id), &PanelCardModel::copiedChanged,
                   [&] { labels << text(id, "copyText") + "/" + text(id, "copyMarkdown"); });
  click(centre(part(card(id), "copyText")));
  // The clipboard must hold the clean text on one line; the raw text has a line break between its
  // two lines.
  EXPECT_TRUE(test::spinUntil(
      [&] { return QGuiApplication::clipboard()->text() == "First line of text Second line here"; },
      5000))
      << QGuiApplication::clipboard()->text().toStdString();
  ASSERT_TRUE(test::spinUntil([&] { return labels.size() == 2; }));
  // The second half is hidden because no Markdown exists yet, and with it there is no button to
  // copy it.
  EXPECT_EQ(labels, (QStringList{"Copied/<hidden>", "Copy/<hidden>"}));
  settle();
  EXPECT_TRUE(expanded(id)) << "the button's click is not the card's";

  click(centre(part(card(id), "generateMarkdown")));
  // Generating ends with the Markdown stored, which brings up the Copy button. The lines after
  // this read that Markdown and need it to be there.
  ASSERT_TRUE(waitFor([&] { return part(card(id), "copyMarkdown") != nullptr; }));
  EXPECT_EQ(repo().find(id)->markdownModeRaw, QStringLiteral("clean"));
  EXPECT_EQ(text(id, "markdownStatus"), "Ready — copy the Markdown or export it as a .md file.");
  click(centre(part(card(id), "copyMarkdown")));
  // Computed from the stored record in the same way the app does, so the test does not repeat the
  // Markdown's wording.
  const QString markdown = *MarkdownActions::effectiveMarkdown(*repo().find(id));
  EXPECT_TRUE(
      test::spinUntil([&] { return QGuiApplication::clipboard()->text() == markdown; }, 5000))
      << QGuiApplication::clipboard()->text().toStdString();
  // Two changes from the text button and two from this one: both flashes are over before the
  // export begins.
  ASSERT_TRUE(test::spinUntil([&] { return labels.size() == 4; }));

  // Export… asks where, then writes the Markdown there.
  const QString target = temp.path("Notes.md");
  // Takes the place of the save dialog and answers at once with a path in the test's own folder,
  // so nothing waits for a user.
  hub()->markdown().chooseSaveLocation = [&](const QString &) {
    return QtFuture::makeReadyFuture(std::optional<QString>(target));
  };
  click(centre(part(card(id), "exportMarkdown")));
  // A file that does not exist has size 0, so this waits for it to be created and filled.
  ASSERT_TRUE(test::spinUntil([&] { return QFileInfo(target).size() > 0; }));
  // Skips the two entries of the first press. During the second, the text button keeps reading
  // "Copy": the flags are separate.
  EXPECT_EQ(labels.mid(2), (QStringList{"Copy/Copied", "Copy/Copy"}));
}

TEST_F(PanelCardViewsTest, VideoShowsItsLengthInBadgeAndFacts) {
  const QUuid movie = addItem({.name = "Recording", .ocrStatus = "skipped", .video = true});
  const QUuid image = addItem({.name = "Picture", .minutesAgo = 10});
  openList();
  // 3725 s is 62 * 60 + 5. Minutes are not carried over into hours, so the badge reads 62:05 and
  // not 1:02:05. The length may take a while to arrive, hence the longer limit.
  ASSERT_TRUE(test::spinUntil([&] { return text(movie, "durationBadge") == "62:05"; }, 10000))
      << text(movie, "durationBadge").toStdString();
  EXPECT_EQ(part(card(image), "durationBadge"), nullptr);

  model().select(movie, false);
  ASSERT_TRUE(test::spinUntil([&] { return expanded(movie); }));
  QQuickItem *fact = part(card(movie), "durationFact");
  ASSERT_TRUE(fact);
  EXPECT_EQ(fact->property("value").toString(), "62:05");
  // The same "skipped" status on an image gives a different line; here the item being a video
  // decides.
  EXPECT_EQ(text(movie, "textStatus"), "Screen recordings don't have extracted text.");
}

TEST_F(PanelCardViewsTest, HoverAsksForThePreviewAwayFromTheDockedEdge) {
  const QUuid id = addItem({.name = "Hovered"});
  openList();
  HoverPreviewController *preview = HoverPreviewController::of(&model());
  // Short times, so that the preview comes up well within the wait below.
  preview->setTiming({std::chrono::milliseconds(10), std::chrono::milliseconds(10)});
  QPoint pointer;
  // Events from QTest do not move the real pointer, so the controller is given the position here.
  // The lambda refers to the variable and sees each new value.
  preview->setPointerFunction([&](QWindow *) { return std::optional<QPointF>(pointer); });
  // Lets the model place this window when a layout is applied in the loop.
  model().attach(window.get());

  for (const WindowLayout layout : {WindowLayout::panelRight, WindowLayout::panelLeft}) {
    SCOPED_TRACE(int(layout));
    model().apply(layout, false);
    // At its edge of the screen (the platform may keep it a few pixels in from there).
    const int middle = window->screen()->availableGeometry().center().x();
    // The window system moves the window in its own time. The preview's place is compared with the
    // panel's, so both width and side must be right before the geometry is read.
    ASSERT_TRUE(waitFor([&] {
      const bool right = window->geometry().center().x() > middle;
      return window->width() == int(WindowFrames::panelWidth) &&
             right == (layout == WindowLayout::panelRight);
    })) << "the window did not take its place";
    const QRect panel = window->geometry();
    // Set before the pointer moves, because the hover makes the controller ask for it.
    pointer = onThumbnail(id);
    // Starting in the margin makes the second move an arrival on the card in both rounds.
    hoverOver(QPoint(1, 1));
    hoverOver(pointer);
    ASSERT_TRUE(test::spinUntil([&] { return preview->shown(); }, 5000));
    if (layout == WindowLayout::panelRight)
      EXPECT_LE(preview->frame().right(), panel.left());
    else
      EXPECT_GE(preview->frame().left(), panel.right());
    // Away from the card, and gone before the next layout.
    hoverOver(QPoint(1, 1));
    // Otherwise the wait in the next round could be satisfied by the preview of this one.
    preview->hideNow();
  }
}

// Loads a single card in a separate engine with the model as its one app object. The card still
// has to draw, expand and explain itself from the values it was given directly.
TEST_F(PanelCardViewsTest, ACardRendersWithoutServices) {
  AppObjects objects;
  objects.model = &model();
  // Puts these objects in force for as long as the scope lives, so it has to exist before the card
  // is created.
  AppObjects::Scope scope(objects);
  QQmlEngine bare;
  QQmlComponent component(&bare);
  component.setData(kLoneCardQml, QUrl::fromLocalFile(temp.path("LoneCard.qml")));
  // Owned here, since a visual parent does not take ownership. It is declared before the window,
  // so the window is destroyed first.
  std::unique_ptr<QObject> made(component.create());
  ASSERT_TRUE(made) << component.errorString().toStdString();
  auto *item = qobject_cast<QQuickItem *>(made.get());
  QQuickWindow lone;
  lone.resize(320, 600);
  item->setParentItem(lone.contentItem());
  lone.show();
  ASSERT_TRUE(test::frameDrawn(lone));
  // With no services to read a length from, the badge falls back to a plain word.
  ASSERT_TRUE(part(item, "durationBadge"));
  EXPECT_EQ(part(item, "durationBadge")->property("text").toString(), "Video");
  EXPECT_NE(part(item, "placeholder"), nullptr);
  // The model is the link: the card expands because its own id has become the primary selection.
  model().select(item->property("itemId").toString(), false);
  ASSERT_TRUE(test::spinUntil([&] { return part(item, "details") != nullptr; }));
  EXPECT_EQ(part(item, "textStatus")->property("text").toString(),
            "Screen recordings don't have extracted text.");
  EXPECT_EQ(part(item, "markdownStatus")->property("text").toString(),
            "Available once the text has been read.");
  EXPECT_EQ(part(item, "facts"), nullptr) << "no facts without the record";
}

// Takes four pictures in light and the same four in dark, with cards in different states: still
// reading, done with text and Markdown, failed without a source app, and a video.
TEST_F(PanelCardViewsTest, Screens) {
  const QUuid running = addItem({.name = "Pull request review — checks failing on the main "
                                         "branch after the merge",
                                 .sourceApp = "Firefox",
                                 .ocrStatus = "running",
                                 .minutesAgo = 3});
  const QUuid expandedItem = addItem({.name = "Terminal build log",
                                      .sourceApp = "Konsole",
                                      .lines = {"cmake --build build -j4", "[1/778] Building"},
                                      .markdown = "```\ncmake --build build -j4\n```",
                                      .summary = "A terminal showing a build in progress.",
                                      .favorite = true,
                                      .minutesAgo = 30});
  const QUuid failed = addItem({.name = "Chart",
                                .sourceApp = std::nullopt,
                                .ocrStatus = "failed",
                                .favorite = true,
                                .minutesAgo = 200});
  const QUuid movie = addItem({.name = "Screen recording",
                               .sourceApp = "Quorvane",
                               .ocrStatus = "skipped",
                               .video = true,
                               .minutesAgo = 600});
  OrganizationRepository org(hub()->stack());
  const Category category = org.createCategory("Code", std::nullopt);
  repo().update(expandedItem, [&](ScreenshotItem &item) { item.categoryID = category.id; });
  org.tag(expandedItem, "build");
  org.tag(expandedItem, "cmake");
  openList(1100);
  // The length arrives late; waiting for it here keeps the badge the same in all pictures.
  ASSERT_TRUE(test::spinUntil([&] { return text(movie, "durationBadge") == "62:05"; }, 10000));
  Q_UNUSED(running);
  Q_UNUSED(failed);

  for (const bool dark : {false, true}) {
    Theme::instance()->setMode(dark ? Theme::Dark : Theme::Light);
    const QString suffix = dark ? "-dark" : "-light";
    // In the dark round this also ends the selection mode that the light round left on.
    model().clearSelection();
    // Into the margin, so that no card is drawn as hovered.
    hoverOver(QPoint(1, 1));
    shoot("collapsed" + suffix);
    hoverOver(onThumbnail(failed));
    ASSERT_TRUE(waitFor([&] { return part(card(failed), "cornerButtons") != nullptr; }));
    shoot("hovered" + suffix);
    // The expanded picture should show the card's state without a hover on a neighbour.
    hoverOver(QPoint(1, 1));
    model().select(expandedItem, false);
    ASSERT_TRUE(test::spinUntil([&] { return expanded(expandedItem); }));
    shoot("expanded" + suffix);
    model().clearSelection();
    // Selection mode has to be on before the item is selected, so that its card shows a tick and
    // does not expand.
    model().setSelectionMode(true);
    model().select(expandedItem, true);
    shoot("selection" + suffix);
  }
}
