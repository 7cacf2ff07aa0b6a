// The view tests run on a QGuiApplication: keep QTest from treating it as a widgets one.
#undef QT_WIDGETS_LIB

#include "QuorvaneApp/inspector/InspectorDetails.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/shared/AppModule.h"
#include "QuorvaneApp/shared/HoverPreviewController.h"
#include "QuorvaneApp/shared/ItemListModel.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "../ViewFixture.h"
#include "EventLoop.h"
#include "PersistenceKit/OrganizationRepository.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "Platform/DesktopShare.h"
#include "QuorvaneCore/Uuid.h"
#include "QuorvaneUI/Theme.h"
#include "ScreenshotDraftBuilder.h"
#include "TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// A screenshot-like picture: a window with a title bar, a sidebar and lines of text.
QImage makeScreenshot(int index, const QString &caption) {
  // Six accents for twelve seeded pictures: index 7 takes accents[1], the same as index 1, so the
  // accent alone does not tell two items apart, but the caption and line lengths do. The index
  // must not be negative.
  static const QColor accents[] = {"#3B6EA5", "#2E7D5B", "#A5523B",
                                   "#6A4FA0", "#B08A2E", "#2F6F7E"};
  const QColor accent = accents[index % 6];
  QImage image(1280, 800, QImage::Format_RGB32);
  image.fill(QColor("#EDEDED"));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(0, 0, 1280, 44), accent);
  p.fillRect(QRect(0, 44, 260, 756), QColor("#F7F7F7"));
  p.setPen(Qt::white);
  QFont font("Inter");
  font.setPixelSize(22);
  p.setFont(font);
  p.drawText(QRect(20, 0, 1200, 44), Qt::AlignVCenter, caption);
  p.setPen(QColor("#333333"));
  font.setPixelSize(26);
  p.setFont(font);
  for (int line = 0; line < 12; ++line) {
    const int width = 300 + (line * 97 + index * 53) % 600;
    p.fillRect(QRect(300, 90 + line * 52, width, 18), QColor(60, 60, 60, 60 + (line % 3) * 40));
  }
  p.fillRect(QRect(900, 500, 300, 220), accent.lighter(150));
  return image;
}

// Gives each test its own twelve items, newest first, so that ids[i], titles[i] and the i-th place
// in a list sorted by date all name the same item. The tests count on that order and on the number
// twelve; changing either means going through their indexes and totals.
class BrowsingViewsTest : public test::ViewTest {
protected:
  void SetUp() override {
    // The base comes first, as seed() writes to the store and the library folder that it sets up.
    ViewTest::SetUp();
    seed();
  }

  // A failed ASSERT in here returns from seed() alone, but as a fatal failure during SetUp it also
  // makes GoogleTest skip the test body, so no test runs on half a library.
  void seed() {
    ScreenshotRepository repo(*store);
    OrganizationRepository org(*store);
    const Category docs = org.createCategory("Docs", std::nullopt);
    const QStringList apps{"Firefox", "Terminal", "Files", "", "Text Editor", "Calendar"};
    const QStringList titles{"Invoice from Northwind", "Build failure on main", "Flight booking",
                             "Meeting notes",          "Pricing table draft",   "Error dialog",
                             "Map of the venue",       "Chat with support",     "Release checklist",
                             "Dashboard numbers",      "Receipt scan",          "Settings panel"};
    const QDateTime now = QDateTime::currentDateTime();
    // QImage::save does not create folders, so the folder has to be there before the first picture
    // is written.
    QDir().mkpath(hub->libraryRoot() + "/Originals");
    // Dates fall with i: items 0 to 3 are 0 to 3 hours old, 4 to 7 are all exactly one day back,
    // and from 8 on the age is i - 5 days, so item 8 is 3 days old and item 11 is 6.
    for (int i = 0; i < titles.size(); ++i) {
      const QString name = QStringLiteral("Screenshot %1.png").arg(i + 1);
      const QString rel = QStringLiteral("Originals/") + name;
      ASSERT_TRUE(makeScreenshot(i, titles[i]).save(hub->libraryRoot() + "/" + rel));
      // Today, yesterday and a few older days.
      const QDateTime captured =
          now.addSecs(-3600 * (i < 4 ? i : 0)).addDays(i < 4 ? 0 : (i < 8 ? -1 : -(i - 5))).toUTC();
      const QUuid id =
          repo.importScreenshot(
                  test::ScreenshotDraftBuilder().named(name).captured(captured).fromApp(
                      apps[i % apps.size()]))
              .id;
      // Spreads the states by index: items 0, 4 and 8 still wait for their text, and 1, 6 and 11
      // are favourites. A test that toggles one of these has to read its state first.
      repo.update(id, [&](ScreenshotItem &item) {
        item.title = titles[i];
        item.ocrStatusRaw = i % 4 == 0 ? "pending" : "done";
        item.isFavorite = i % 5 == 1;
      });
      // Items 0 and 6 get "work", 3 and 9 get "receipts"; the others stay untagged.
      if (i % 3 == 0)
        org.tag(id, i % 2 ? "receipts" : "work");
      if (i == 4)
        org.assign(docs.id, id);
      // Appended in the order of the loop, which is what makes ids[0] the newest item.
      ids.append(id);
    }
  }

  QQuickItem *open(int width = 1000, int height = 720) { return openContentColumn(width, height); }

  // Waits for the thumbnails and saves a picture of the window.
  void shoot(const QString &name) {
    // Where no item is named "card", all_of over the empty list holds at once and nothing is
    // waited for. An EXPECT, so that a picture is still saved to look at when a thumbnail never
    // comes.
    EXPECT_TRUE(test::spinUntil([&] {
      const QList<QQuickItem *> cards = named("card");
      return std::all_of(cards.begin(), cards.end(), [](QQuickItem *card) {
        return !card->property("image").value<QImage>().isNull();
      });
    }));
    // These ASSERTs return from shoot() only; the calling test is marked as failed but goes on.
    ASSERT_TRUE(drawn());
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    QDir().mkpath(QUORVANE_SCREENS_DIR);
    ASSERT_TRUE(image.save(QStringLiteral(QUORVANE_SCREENS_DIR "/") + name + ".png"));
  }
};

} // namespace

// Takes one window through grid, list and timeline, so each switch is also tested with the view
// before it still in place. The counts of cards and rows are lower bounds, which leaves the views
// free to build only as many as they need for the window's height.
TEST_F(BrowsingViewsTest, GridListAndTimeline) {
  QQuickItem *column = open();
  ASSERT_TRUE(column);
  EXPECT_EQ(column->property("title").toString(), "Inbox");
  EXPECT_TRUE(test::spinUntil([&] { return named("card").size() >= 6; }));
  EXPECT_EQ(named("libraryCard").size(), 1);
  EXPECT_EQ(named("inboxCard").size(), 1);
  shoot("grid");

  app.setViewMode(ContentViewMode::list);
  EXPECT_TRUE(test::spinUntil([&] { return named("rowTitle").size() >= 8; }));
  EXPECT_TRUE(named("libraryCard").isEmpty());
  // Only for the picture: nothing checks this selection, and it is cleared after the shot so that
  // it does not carry over into the timeline.
  app.itemSelection()->select(ids[1], false);
  app.itemSelection()->select(ids[2], true);
  app.itemSelection()->setSelectionMode(true);
  shoot("list");
  app.itemSelection()->clearSelection();

  // Back to the grid first, where the library card was shown: its absence further down is then due
  // to the timeline and not left over from list mode.
  app.setViewMode(ContentViewMode::grid);
  app.setSelection(SidebarItem(SidebarItem::Kind::timeline));
  // The title and the day headings are waited for together, as the column may carry its new title
  // before the sections are built.
  ASSERT_TRUE(test::spinUntil([&] {
    return column->property("title").toString() == "Timeline" && named("dayTitle").size() >= 2;
  }));
  // Day titles top to bottom as drawn.
  QList<std::pair<qreal, QString>> drawn;
  for (QQuickItem *title : named("dayTitle"))
    drawn.append({title->mapToScene(QPointF()).y(), title->property("text").toString()});
  // Pairs compare by y first, so this is the order on screen, whatever order named() returns the
  // items in. Item 0 supplies "Today" and items 4 to 7 "Yesterday".
  std::sort(drawn.begin(), drawn.end());
  QStringList headers;
  for (const auto &[y, text] : drawn)
    headers << text;
  ASSERT_GE(headers.size(), 2);
  EXPECT_EQ(headers[0], "Today") << headers.join(", ").toStdString();
  EXPECT_EQ(headers[1], "Yesterday") << headers.join(", ").toStdString();
  EXPECT_TRUE(named("libraryCard").isEmpty());
  shoot("timeline");
}

// A search snippet, or whatever line of text is lowest on a card, ends before the stack badge
// laid over the card's bottom trailing corner; a card outside a stack keeps the whole width.
TEST_F(BrowsingViewsTest, TheLowestLineEndsBeforeTheStackBadge) {
  // Built by hand in place of open(), so that the cards get exactly the item data the test writes
  // for them.
  engine = std::make_unique<QQmlEngine>();
  window = std::make_unique<QQuickWindow>();
  window->resize(520, 320);
  window->setColor(Qt::white);
  // Long enough to fill the card's line: a short snippet would end before the badge whatever the
  // layout did.
  const QString snippet = QStringLiteral(
      "the \u00abinvoice\u00bb total is due at the end of the month with every line item");
  // Builds one card from QML text with a plain object as its item. The parentheses around the
  // braces make QML read an object and not a block of code. Values go in unescaped, so a double
  // quote or backslash in the snippet would break the QML. It returns null on failure, and the
  // caller asserts on that.
  const auto make = [&](bool inStack, bool withTags, int x) -> QQuickItem * {
    QQmlComponent component(engine.get());
    component.setData(QStringLiteral("import QtQuick\nimport Quorvane.App\n"
                                     "StoreCard { width: 220; item: ({ itemId: \"%1\", "
                                     "title: \"Invoice from Northwind\", snippet: \"%2\", "
                                     "inStack: %3, tags: %4 }) }")
                          .arg(uuidString(ids[0]), snippet, inStack ? "true" : "false",
                               withTags ? "[\"work\"]" : "[]")
                          .toUtf8(),
                      QUrl("qrc:/test/Card.qml"));
    auto *card = qobject_cast<QQuickItem *>(component.create(engine->rootContext()));
    // EXPECT and not ASSERT, because an ASSERT returns without a value and does not compile in a
    // lambda that returns a pointer.
    EXPECT_TRUE(card) << component.errorString().toStdString();
    if (!card)
      return nullptr;
    // An item created from a component belongs to no window; without a visual parent the card
    // would never be drawn.
    card->setParentItem(window->contentItem());
    card->setPosition(QPointF(x, 20));
    return card;
  };
  // With cards 220 wide, the first spans x = 20 to 240 and the second 280 to 500, side by side
  // within the window's 520.
  QQuickItem *stacked = make(true, false, 20);
  QQuickItem *alone = make(false, false, 280);
  ASSERT_TRUE(stacked && alone);
  window->show();
  // The badge, the snippet and the chips may sit in different parents, so their edges compare only
  // once mapped to the scene.
  const auto sceneRect = [](QQuickItem *item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  };
  // Finds visible children only, so a badge that exists but is hidden counts as absent. The check
  // that the lone card has no badge relies on this.
  const auto childNamed = [](QQuickItem *root, const QString &name) -> QQuickItem * {
    for (QQuickItem *child : root->findChildren<QQuickItem *>())
      if (child->objectName() == name && child->isVisible())
        return child;
    return nullptr;
  };
  ASSERT_TRUE(test::spinUntil(
      [&] { return childNamed(stacked, "stackBadge") && childNamed(stacked, "snippet"); }));
  ASSERT_TRUE(drawn());
  QQuickItem *badge = childNamed(stacked, "stackBadge");
  QQuickItem *text = childNamed(stacked, "snippet");
  const QRectF badgeRect = sceneRect(badge);
  // The right end of the text as painted, from contentWidth. It is checked beside the item's own
  // right edge, because text can paint past the item that holds it.
  const qreal textRight = text->mapToScene(QPointF(text->property("contentWidth").toReal(), 0)).x();
  EXPECT_LE(sceneRect(text).right(), badgeRect.left()) << "the snippet's line ends before it";
  EXPECT_LE(textRight, badgeRect.left());
  EXPECT_FALSE(childNamed(alone, "stackBadge"));
  EXPECT_GT(sceneRect(childNamed(alone, "snippet")).width(), sceneRect(text).width())
      << "without a badge the snippet keeps the whole width";
  QDir().mkpath(QUORVANE_SCREENS_DIR);
  EXPECT_TRUE(window->grabWindow().save(QStringLiteral(QUORVANE_SCREENS_DIR "/stack-badge.png")));

  // With chips below the snippet, the chips are the lowest line.
  QQuickItem *tagged = make(true, true, 20);
  // The tagged card was placed at the same x as the first stacked one, which has to go so that the
  // two do not overlap.
  stacked->setVisible(false);
  ASSERT_TRUE(test::spinUntil(
      [&] { return childNamed(tagged, "chips") && childNamed(tagged, "stackBadge"); }));
  ASSERT_TRUE(drawn());
  QQuickItem *chips = childNamed(tagged, "chips");
  QQuickItem *taggedBadge = childNamed(tagged, "stackBadge");
  ASSERT_TRUE(chips && taggedBadge);
  EXPECT_LE(sceneRect(chips).right(), sceneRect(taggedBadge).left());
}

// Changes the search, the index state, the sidebar and the library in turn, and waits after each
// for the column to follow. Each step starts from what the one before left, so the search text and
// the rebuilding flag are reset before the sidebar changes.
TEST_F(BrowsingViewsTest, EmptyStatesAndRecentlyDeleted) {
  QQuickItem *column = open(900, 600);
  ASSERT_TRUE(column);
  // Gives a headline only when exactly one empty state is shown. With none, or with an old one
  // still beside the new one, the waits go on.
  const auto headline = [&] {
    const QList<QQuickItem *> shown = named("emptyState");
    return shown.size() == 1 ? shown.first()->property("headline").toString() : QString();
  };
  app.search()->setText("nothing like this");
  EXPECT_TRUE(test::spinUntil([&] { return headline() == "Nothing matches."; }))
      << headline().toStdString();
  // While the index is rebuilt, no match says nothing about the library.
  app.search()->setIndexRebuilding(true);
  EXPECT_TRUE(test::spinUntil([&] { return headline() == "Search is being rebuilt."; }))
      << headline().toStdString();
  app.search()->setIndexRebuilding(false);
  app.search()->setText("");

  app.setSelection(SidebarItem(SidebarItem::Kind::recentlyDeleted));
  EXPECT_TRUE(test::spinUntil([&] {
    return column->property("title").toString() == "Recently Deleted" &&
           headline() == "Deleted, not gone.";
  })) << headline().toStdString();
  // With nothing deleted there is nothing to empty, so the button must be absent; it has to appear
  // once the two items arrive, each with its own count of days left.
  EXPECT_TRUE(named("emptyButton").isEmpty());
  hub->itemActions().moveToRecentlyDeleted({ids[0], ids[3]});
  EXPECT_TRUE(test::spinUntil(
      [&] { return named("emptyButton").size() == 1 && named("daysLeft").size() == 2; }));
  shoot("recently-deleted");

  app.setSelection(SidebarItem(SidebarItem::Kind::storage));
  EXPECT_TRUE(
      test::spinUntil([&] { return column->property("title").toString() == "Storage & Cleanup"; }));
}

// Both halves look for a selection that comes too late. A card's single click takes effect only
// after the double-click interval, so each half waits past the interval before it checks that
// nothing is selected.
TEST_F(BrowsingViewsTest, TrashButtonTakesItsOwnClickAndDoubleClickOpens) {
  QQuickItem *column = open(1000, 720);
  ASSERT_TRUE(column);
  // With no sidebar item chosen the column still shows the Inbox, which the next wait confirms.
  app.setSelection(std::nullopt);
  ASSERT_TRUE(test::spinUntil(
      [&] { return column->property("title").toString() == "Inbox" && !named("card").isEmpty(); }));
  ASSERT_TRUE(drawn());
  QList<QQuickItem *> cards = named("card");
  // The newest item's card: hover shows the trash button.
  QQuickItem *card = cards.first();
  // Half the card's width across and 60 points down from its top, mapped to the scene because
  // QTest takes positions in the window.
  const QPoint centre = card->mapToScene(QPointF(card->width() / 2, 60)).toPoint();
  QTest::mouseMove(window.get(), centre);
  // Exactly one button: only the card under the pointer may show its own.
  ASSERT_TRUE(test::spinUntil([&] { return named("trashButton").size() == 1; }));
  QList<QQuickItem *> trash = named("trashButton");

  // A plain click selects the card, after the double-click interval.
  const int doubleClick = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
  ASSERT_TRUE(test::spinUntil([&] { return app.itemSelection()->selectedIDs().size() == 1; }));
  const QUuid clicked = app.itemSelection()->selectedIDs().first();

  // The trash button deletes and deselects without the card's click selecting anything.
  const QPoint onTrash = trash.first()->mapToScene(QPointF(12, 12)).toPoint();
  QTest::mouseMove(window.get(), onTrash);
  QTest::mouseClick(window.get(), Qt::LeftButton, {}, onTrash);
  // Each poll reads the item afresh from the store, so this sees the deletion as saved and not
  // just the card disappearing. The item stays findable, as moving it to Recently Deleted only
  // gives it a deleted date.
  EXPECT_TRUE(test::spinUntil([&] {
    return ScreenshotRepository(*store).find(clicked)->deletedDate.has_value() &&
           app.itemSelection()->selectedIDs().isEmpty();
  }));
  // Nothing selects late: a card's single click would land once the interval is over.
  test::spinFor(doubleClick + 100);
  EXPECT_TRUE(app.itemSelection()->selectedIDs().isEmpty());

  // A double click opens the item and does not select it.
  cards = named("card");
  ASSERT_FALSE(cards.isEmpty());
  const QPoint second =
      cards.first()->mapToScene(QPointF(cards.first()->width() / 2, 60)).toPoint();
  // The signal is looked up by its text, as a QQuickItem pointer offers no C++ member of that name
  // to connect to.
  QSignalSpy spy(column, SIGNAL(openItem(QString)));
  // Sends the whole sequence, the first click included, so the card has to take back the selection
  // which that click had pending.
  QTest::mouseDClick(window.get(), Qt::LeftButton, {}, second);
  EXPECT_TRUE(test::spinUntil([&] { return spy.count() == 1; }));
  // The double click's first click must not select once the interval is over.
  test::spinFor(doubleClick + 100);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_TRUE(app.itemSelection()->selectedIDs().isEmpty());
}

// The hover preview of a card goes with the card: when items arrive under the resting pointer
// and the card shows another item, and when the card is pressed without a drag.
TEST_F(BrowsingViewsTest, HoverPreviewGoesWithItsCardAndOnAPress) {
  HoverPreviewController &preview = *HoverPreviewController::of(&app);
  // Cut to 10 ms so that showing and hiding take next to no time in the test.
  preview.setTiming({std::chrono::milliseconds(10), std::chrono::milliseconds(10)});
  // Reports no pointer position for any window, so that hovering comes from the mouse events sent
  // here and not from where the machine's pointer happens to be.
  preview.setPointerFunction([](QWindow *) { return std::optional<QPointF>(); });
  QQuickItem *column = open(1000, 720);
  ASSERT_TRUE(column);
  app.setSelection(std::nullopt);
  ASSERT_TRUE(test::spinUntil([&] { return !named("card").isEmpty(); }));
  ASSERT_TRUE(drawn());
  QList<QQuickItem *> cards = named("card");
  const QPoint centre =
      cards.first()->mapToScene(QPointF(cards.first()->width() / 2, 60)).toPoint();
  // Leaves the card first and waits for the preview to go, because a move to where the pointer
  // already rests would not enter the card again. The point stays the same for both calls: it
  // marks the first cell, whichever item that cell shows by then.
  const auto hover = [&] {
    QTest::mouseMove(window.get(), QPoint(2, 2));
    if (!test::spinUntil([&] { return !preview.shown(); }, 5000))
      return false;
    QTest::mouseMove(window.get(), centre);
    return test::spinUntil([&] { return preview.shown(); }, 5000);
  };
  ASSERT_TRUE(hover());
  const QString before = preview.title();

  // Captured now, so newer than every seeded item: it takes the first cell while the pointer stays
  // where it is.
  addScreenshot(40, QStringLiteral("Arrived while hovering"), QDateTime::currentDateTime(),
                std::nullopt);
  ASSERT_TRUE(test::spinUntil([&] {
    const QList<QQuickItem *> now = named("card");
    return !now.isEmpty() && now.first()->property("title").toString() != before;
  }));
  // Either outcome will do, the preview gone or showing the new item; only the old item's preview
  // may not stay.
  EXPECT_TRUE(test::spinUntil([&] { return !preview.shown() || preview.title() != before; }))
      << "the preview of a card that now shows another item stayed";

  ASSERT_TRUE(hover());
  QTest::mousePress(window.get(), Qt::LeftButton, {}, centre);
  // Checked before the release and without a wait, so the press itself has to hide the preview.
  EXPECT_FALSE(preview.shown()) << "a press makes way for the click";
  QTest::mouseRelease(window.get(), Qt::LeftButton, {}, centre);
  // It must not come back: the click is over once the double-click interval has passed.
  test::spinFor(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
  EXPECT_FALSE(preview.shown());
}

// Every right-click opens the item's menu, with its submenus, and builds it without warnings.
TEST_F(BrowsingViewsTest, ContextMenuOpensOnEveryRightClick) {
  // A project so the menu carries its "Add to Project" submenu too.
  OrganizationRepository(*store).createProject("Launch");
  QQuickItem *column = open(1000, 720);
  ASSERT_TRUE(column);
  // Static because the handler must be a plain function pointer: its lambda cannot capture, so it
  // reaches only variables of static storage. It is cleared as it would otherwise keep its
  // contents when the test runs again in the same process.
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext &, const QString &message) {
        // Collects warnings and anything graver; debug and info messages are dropped.
        if (type != QtDebugMsg && type != QtInfoMsg)
          warnings.append(message);
      });
  ASSERT_TRUE(test::spinUntil([&] { return !named("card").isEmpty(); }));
  // Three rounds, since a menu that opens once may still fail while the one before it is closing
  // or is used again. Cards are looked up anew in each round.
  for (int click = 0; click < 3; ++click) {
    QList<QQuickItem *> cards = named("card");
    ASSERT_FALSE(cards.isEmpty());
    const QPoint centre =
        cards.first()->mapToScene(QPointF(cards.first()->width() / 2, 60)).toPoint();
    QTest::mouseClick(window.get(), Qt::RightButton, {}, centre);
    // Kept in a variable so that Escape is sent either way and the next round starts from a closed
    // menu.
    const bool opened = test::spinUntil([&] { return !named("contextMenuEntry").isEmpty(); }, 3000);
    EXPECT_TRUE(opened) << "right-click " << click;
    QTest::keyClick(window.get(), Qt::Key_Escape);
    test::spinUntil([&] { return named("contextMenuEntry").isEmpty(); }, 3000);
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// A card's thumbnail is decoded at the size the card draws it: large enough to cover its frame at
// the screen's pixel ratio, not the 512-pixel image the original would give.
TEST_F(BrowsingViewsTest, CardsDecodeTheirThumbnailsAtTheSizeDrawn) {
  ASSERT_TRUE(open(1000, 720));
  const auto imageOf = [](QQuickItem *card) { return card->property("image").value<QImage>(); };
  ASSERT_TRUE(test::spinUntil([&] {
    const QList<QQuickItem *> cards = named("card");
    return !cards.isEmpty() && std::all_of(cards.begin(), cards.end(), [&](QQuickItem *card) {
      return !imageOf(card).isNull();
    });
  }));
  const qreal ratio = window->effectiveDevicePixelRatio();
  for (QQuickItem *card : named("card")) {
    // The frame in real pixels: at a ratio of 2, a frame of 200 by 125 points needs an image of at
    // least 400 by 250.
    const QSizeF frame = card->property("thumbnailSize").toSizeF() * ratio;
    const QImage image = imageOf(card);
    // An empty frame would let the two lower bounds below pass with any image.
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_GE(image.width(), frame.width());
    EXPECT_GE(image.height(), frame.height());
    // One side fits the frame up to the rounding of the size asked for; the other overhangs.
    EXPECT_TRUE(image.width() <= frame.width() + 32 || image.height() <= frame.height() + 32)
        << image.width() << "x" << image.height() << " for " << frame.width() << "x"
        << frame.height();
    EXPECT_LT(image.width(), 512);
  }
}

// New items arriving one after another change the list in place: the views keep their scroll
// position, and the cards already shown never fall back to a placeholder.
TEST_F(BrowsingViewsTest, ImportBurstKeepsThumbnailsAndScroll) {
  // A low window, so that the twelve items do not fit and the grid has room to scroll.
  QQuickItem *column = open(1000, 420);
  ASSERT_TRUE(column);
  ItemListModel *list = nullptr;
  // Walks the tree of visual children and keeps the first listModel it meets. Items without that
  // property give a null pointer and are passed over. It is a std::function because the lambda
  // calls itself.
  std::function<void(QQuickItem *)> find = [&](QQuickItem *item) {
    if (auto *model = qvariant_cast<ItemListModel *>(item->property("listModel")); model && !list)
      list = model;
    for (QQuickItem *child : item->childItems())
      find(child);
  };
  find(column);
  ASSERT_TRUE(list);
  // Both models are watched, the list and its rows, as a view on either would rebuild its items on
  // a reset and lose its place.
  QSignalSpy listResets(list, &QAbstractItemModel::modelReset);
  QSignalSpy rowResets(list->rows(), &QAbstractItemModel::modelReset);

  // Cards that overlap the window's height at all: one with its top at -100 and a height of 180
  // still shows 80 points and counts, one that starts at the lower edge does not.
  const auto cardsInView = [&] {
    QList<QQuickItem *> out;
    for (QQuickItem *card : named("card")) {
      const QPointF top = card->mapToScene(QPointF(0, 0));
      if (top.y() + card->height() > 0 && top.y() < window->height())
        out.append(card);
    }
    return out;
  };
  // Judges only cards whose item is in the set, so the new arrivals may still be loading. The
  // parameter hides the fixture's ids.
  const auto allHaveImages = [&](const QSet<QString> &ids) {
    for (QQuickItem *card : cardsInView()) {
      const QString id = card->parentItem()->property("itemId").toString();
      if (ids.contains(id) && !card->property("image").isValid())
        return false;
    }
    return true;
  };
  // Taken before the burst, so it holds just the items that were already shown.
  QSet<QString> known;
  for (const QString &id : list->idTexts())
    known.insert(id);
  ASSERT_TRUE(test::spinUntil([&] { return allHaveImages(known); }, 10000));

  QQuickItem *grid = named("grid").value(0);
  ASSERT_TRUE(grid);
  grid->setProperty("contentY", 300);
  ASSERT_TRUE(drawn());
  // Cards scrolled into view for the first time load their thumbnails now.
  ASSERT_TRUE(test::spinUntil([&] { return allHaveImages(known); }, 10000));
  // Read back after drawing and not taken as 300, as the view may have moved it to fit its
  // content.
  const qreal gridY = grid->property("contentY").toReal();

  // Every frame drawn during the burst shows the known cards with their thumbnails.
  int placeholderFrames = 0;
  // Emitted for each frame as it is about to be synchronised. Connected only after the waits
  // above, so that placeholders from the first loading and from the scroll are not counted.
  QObject::connect(window.get(), &QQuickWindow::beforeSynchronizing, column, [&] {
    if (!allHaveImages(known))
      ++placeholderFrames;
  });
  ScreenshotRepository repo(*store);
  // Twelve, so the loop waits for 13, 14 and 15 in turn. Waiting for the last one alone would let
  // the three arrive as one change, which is another case.
  const int before = list->count();
  for (int i = 0; i < 3; ++i) {
    repo.importScreenshot(
        test::ScreenshotDraftBuilder()
            .named(QStringLiteral("Burst %1.png").arg(i))
            .captured(QDateTime::currentDateTimeUtc().addSecs(i))); // newest: on top
    // One after another: each arrives and is drawn before the next.
    ASSERT_TRUE(test::spinUntil([&] { return list->count() == before + i + 1; }));
    ASSERT_TRUE(drawn());
  }
  EXPECT_EQ(list->count(), 15);
  EXPECT_EQ(placeholderFrames, 0);
  EXPECT_EQ(listResets.count(), 0);
  EXPECT_EQ(rowResets.count(), 0);
  // Compared exactly: the offset may not move at all, although the items at that offset do as new
  // ones come in above them.
  EXPECT_EQ(grid->property("contentY").toReal(), gridY);

  // The list keeps its place too.
  app.setViewMode(ContentViewMode::list);
  ASSERT_TRUE(test::spinUntil([&] { return !named("list").isEmpty(); }));
  QQuickItem *rows = named("list").value(0);
  rows->setProperty("contentY", 200);
  ASSERT_TRUE(drawn());
  const qreal listY = rows->property("contentY").toReal();
  // Drops whatever the change of view caused, so that only the late import is measured.
  listResets.clear();
  // Sixty seconds ahead, so it sorts above the burst, whose times were at most two seconds ahead.
  repo.importScreenshot(test::ScreenshotDraftBuilder()
                            .named(QStringLiteral("Late.png"))
                            .captured(QDateTime::currentDateTimeUtc().addSecs(60)));
  EXPECT_TRUE(test::spinUntil([&] { return list->count() == 16; }));
  ASSERT_TRUE(drawn());
  EXPECT_EQ(listResets.count(), 0);
  EXPECT_EQ(rows->property("contentY").toReal(), listY);
}

// A batch of new items on top moves every shown item to another cell. In every frame each card
// shows its own item's thumbnail or none (never the one its cell showed before), and the
// selection and the focus ring stay on the item chosen, not on its old place.
TEST_F(BrowsingViewsTest, ABatchOnTopKeepsEachCardsPictureAndTheChosenItem) {
  QQuickItem *column = open(1000, 720);
  ASSERT_TRUE(column);
  const auto itemOf = [](QQuickItem *card) {
    return parseUuid(card->parentItem()->property("itemId").toString());
  };
  const auto imageOf = [](QQuickItem *card) { return card->property("image").value<QImage>(); };
  ASSERT_TRUE(test::spinUntil([&] {
    const QList<QQuickItem *> cards = named("card");
    return cards.size() >= 8 && std::all_of(cards.begin(), cards.end(), [&](QQuickItem *card) {
             return !imageOf(card).isNull();
           });
  }));
  // The third newest: with three items added on top it goes from place 2 to place 5, so its old
  // place and its new one cannot be confused.
  const QUuid chosen = ids.at(2);
  // Called directly and not clicked, so no double-click interval has to pass. Unlike a click it
  // does not move the keyboard focus, which is why the column is given it next.
  app.itemSelection()->handleCardClick(chosen, Qt::NoModifier);
  column->forceActiveFocus();
  ASSERT_TRUE(drawn());

  int strangePictures = 0, strangeSelections = 0, strangeRings = 0;
  // Adds up mistakes over all frames, so a wrong picture shown for a single frame still fails the
  // test at the end.
  const auto check = [&] {
    for (QQuickItem *card : named("card")) {
      const auto id = itemOf(card);
      const QImage image = imageOf(card);
      if (!image.isNull()) {
        // The cached image is the reference for the item. Copies of a QImage share a cacheKey
        // until one is modified, so equal keys mean the same picture without comparing pixels. A
        // card whose picture has no cached counterpart counts as strange too.
        const std::optional<QImage> own = id ? hub->thumbnails().cached(*id) : std::nullopt;
        strangePictures += !own || own->cacheKey() != image.cacheKey();
      }
      // Wrong in both directions: another card selected, or the chosen one not. A card without a
      // readable id must not be selected either.
      strangeSelections += card->property("isSelected").toBool() != (id == chosen);
    }
    const QList<QQuickItem *> rings = named("focusRing");
    // Other controls have focus rings as well; only a ring whose parent carries an itemId belongs
    // to an item and is judged.
    for (QQuickItem *ring : rings)
      if (QQuickItem *card = ring->parentItem(); card && card->property("itemId").isValid())
        strangeRings += ring->property("shown").toBool() &&
                        parseUuid(card->property("itemId").toString()) != chosen;
  };
  // A first run on the settled view: should the selection not be right yet, the test stops here
  // and does not blame the batch.
  check();
  ASSERT_EQ(strangeSelections, 0);
  QObject::connect(window.get(), &QQuickWindow::beforeSynchronizing, column, check);

  // Three at once, newest first: every row's cells move by three.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (int i = 0; i < 3; ++i)
    addScreenshot(20 + i, QStringLiteral("New %1").arg(i), now.addSecs(i), std::nullopt);
  ASSERT_TRUE(test::spinUntil([&] {
    const QList<QQuickItem *> cards = named("card");
    return cards.size() >= 8 && itemOf(cards.first()) != ids.at(0) &&
           std::all_of(cards.begin(), cards.end(),
                       [&](QQuickItem *card) { return !imageOf(card).isNull(); });
  }));
  ASSERT_TRUE(drawn());
  check();
  EXPECT_EQ(strangePictures, 0);
  EXPECT_EQ(strangeSelections, 0);
  EXPECT_EQ(strangeRings, 0);
  // Exactly one card is selected. The per-frame check would also pass if the chosen item's card
  // were not there at all.
  int selectedCards = 0;
  for (QQuickItem *card : named("card"))
    selectedCards += card->property("isSelected").toBool();
  EXPECT_EQ(selectedCards, 1);
  EXPECT_EQ(app.itemSelection()->primarySelectedID(), chosen);
  shoot("batch-light");
  ui::Theme::instance()->setMode(ui::Theme::Dark);
  shoot("batch-dark");
  // The theme is one instance for the whole process, so a mode left at dark would carry over into
  // later tests.
  ui::Theme::instance()->setMode(ui::Theme::FollowSystem);
}

// After a click in the list, the keys work as a desktop list's: arrows move the selection,
// Shift+arrow extends it, Return opens, Ctrl+A selects all and Delete moves to Recently Deleted.
TEST_F(BrowsingViewsTest, ListKeyboard) {
  QQuickItem *column = open(1000, 720);
  ASSERT_TRUE(column);
  app.setViewMode(ContentViewMode::list);
  ASSERT_TRUE(test::spinUntil([&] { return named("rowTitle").size() >= 3; }));
  ASSERT_TRUE(drawn());
  QList<QQuickItem *> titles = named("rowTitle");
  // Sorted by place on screen, as the arrow keys are checked against the top row.
  std::sort(titles.begin(), titles.end(), [](QQuickItem *a, QQuickItem *b) {
    return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
  });
  const QPoint first = titles[0]->mapToScene(QPointF(4, 4)).toPoint();
  QTest::mouseClick(window.get(), Qt::LeftButton, {}, first);
  ASSERT_TRUE(test::spinUntil([&] { return app.itemSelection()->selectedIDs().size() == 1; }));
  const QUuid top = app.itemSelection()->selectedIDs().first();

  QTest::keyClick(window.get(), Qt::Key_Down);
  ASSERT_TRUE(test::spinUntil([&] {
    return app.itemSelection()->selectedIDs().size() == 1 &&
           app.itemSelection()->selectedIDs().first() != top;
  }));
  QTest::keyClick(window.get(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_TRUE(test::spinUntil([&] { return app.itemSelection()->selectedIDs().size() == 2; }));
  // With rows counted from 0: Down went from 0 to 1, Shift+Down added 2, and two Ups have to end
  // on row 0 alone.
  QTest::keyClick(window.get(), Qt::Key_Up);
  QTest::keyClick(window.get(), Qt::Key_Up);
  EXPECT_TRUE(
      test::spinUntil([&] { return app.itemSelection()->selectedIDs() == QList<QUuid>{top}; }));

  QSignalSpy opened(column, SIGNAL(openItem(QString)));
  QTest::keyClick(window.get(), Qt::Key_Return);
  EXPECT_TRUE(test::spinUntil([&] { return opened.count() == 1; }));

  QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(
      test::spinUntil([&] { return app.itemSelection()->selectedIDs().size() == ids.size(); }));
  QTest::keyClick(window.get(), Qt::Key_Up);
  ASSERT_TRUE(test::spinUntil([&] { return app.itemSelection()->selectedIDs().size() == 1; }));
  // Read from the selection and not assumed, so the test does not fix which row Up lands on after
  // everything was selected.
  const QUuid doomed = app.itemSelection()->selectedIDs().first();
  QTest::keyClick(window.get(), Qt::Key_Delete);
  EXPECT_TRUE(test::spinUntil(
      [&] { return ScreenshotRepository(*store).find(doomed)->deletedDate.has_value(); }));
}

// In the grid, after a click on a card: arrows move, F favourites, Space opens Quick Look.
TEST_F(BrowsingViewsTest, GridKeysTheTextsName) {
  QQuickItem *column = open(1000, 720);
  ASSERT_TRUE(column);
  ASSERT_TRUE(test::spinUntil([&] { return named("card").size() >= 2; }));
  ASSERT_TRUE(drawn());
  QQuickItem *card = named("card").first();
  QTest::mouseClick(window.get(), Qt::LeftButton, {},
                    card->mapToScene(QPointF(card->width() / 2, 60)).toPoint());
  ASSERT_TRUE(test::spinUntil([&] { return app.itemSelection()->selectedIDs().size() == 1; }));
  const QUuid first = app.itemSelection()->selectedIDs().first();
  QTest::keyClick(window.get(), Qt::Key_Right);
  ASSERT_TRUE(test::spinUntil([&] {
    return app.itemSelection()->selectedIDs().size() == 1 &&
           app.itemSelection()->selectedIDs().first() != first;
  }));
  const QUuid second = app.itemSelection()->selectedIDs().first();
  // F toggles, and the seed has favourites among the first cards (item 1 is one), so the test asks
  // for a change and not for a favourite.
  const bool wasFavorite = ScreenshotRepository(*store).find(second)->isFavorite;
  QTest::keyClick(window.get(), Qt::Key_F);
  EXPECT_TRUE(test::spinUntil(
      [&] { return ScreenshotRepository(*store).find(second)->isFavorite != wasFavorite; }));
  QTest::keyClick(window.get(), Qt::Key_Space);
  EXPECT_TRUE(test::spinUntil([&] { return app.previewItemID() == second; }));
}

// A click's selection waits for the double-click interval; a key pressed before it is over acts
// on the card clicked, not on the one chosen before it.
TEST_F(BrowsingViewsTest, AKeyRightAfterAClickActsOnTheCardClicked) {
  QQuickItem *column = open(1000, 720);
  ASSERT_TRUE(column);
  ASSERT_TRUE(test::spinUntil([&] { return named("card").size() >= 2; }));
  ASSERT_TRUE(drawn());
  const auto centre = [](QQuickItem *card) {
    return card->mapToScene(QPointF(card->width() / 2, 60)).toPoint();
  };
  const auto idOf = [](QQuickItem *card) {
    return parseUuid(card->parentItem()->property("itemId").toString()).value_or(QUuid());
  };
  QQuickItem *chosen = named("card")[0];
  QQuickItem *clicked = named("card")[1];
  const QUuid before = idOf(chosen);
  const QUuid target = idOf(clicked);
  // With a null id, or the same item twice, the checks at the end would say nothing about which
  // card the key acted on.
  ASSERT_FALSE(before.isNull() || target.isNull() || before == target);
  QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(chosen));
  ASSERT_TRUE(
      test::spinUntil([&] { return app.itemSelection()->selectedIDs() == QList<QUuid>{before}; }));

  // No wait may come between this click and the key: once the interval has passed the card is
  // selected anyway, and the case is no longer tested.
  QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(clicked));
  QTest::keyClick(window.get(), Qt::Key_Delete);
  EXPECT_TRUE(test::spinUntil(
      [&] { return ScreenshotRepository(*store).find(target)->deletedDate.has_value(); }));
  // Looked at only after the other item's deletion was seen, so the key has been handled by then.
  EXPECT_FALSE(ScreenshotRepository(*store).find(before)->deletedDate.has_value());
}

// The inspector's Markdown section lays out its heading row without warnings when it shows,
// when its links come and go and when it is resized.
TEST_F(BrowsingViewsTest, MarkdownSectionShowsWithoutWarnings) {
  // As in the context menu test, static for a handler that cannot capture. It is installed before
  // the inspector and the section are made, so warnings from building them count too.
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
          warnings.append(message);
      });
  // A real inspector on a seeded item whose text is read; its own Markdown comes and goes.
  InspectorDetails inspector;
  inspector.wiring().setAppModel(&app);
  inspector.wiring().setServices(hub.get());
  const QUuid shown = ids[1];
  // The inspector takes its item from the app's selection. Item 1 is seeded with its text status
  // at "done", as the section needs an item whose text was read.
  app.itemSelection()->setSelectedIDs({shown}, shown);
  ASSERT_TRUE(inspector.hasItem());
  const QString shownId = inspector.itemId();
  engine = std::make_unique<QQmlEngine>();
  QQmlComponent component(engine.get());
  component.setData(R"(
import QtQuick
import Quorvane.App
Item {
    id: host
    width: 300; height: 700
    required property InspectorDetails inspector
    MarkdownSection { objectName: "section"; width: parent.width; itemId: host.inspector.itemId; inspector: host.inspector }
}
)",
                    QUrl(QStringLiteral("qrc:/test/MarkdownHost.qml")));
  ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
  // The host declares its inspector as a required property, so it has to be given at creation; a
  // plain create() would fail.
  QObject *made = component.createWithInitialProperties(
      {{QStringLiteral("inspector"), QVariant::fromValue(&inspector)}}, engine->rootContext());
  ASSERT_TRUE(made) << component.errorString().toStdString();
  window = std::make_unique<QQuickWindow>();
  window->resize(300, 700);
  auto *host = qobject_cast<QQuickItem *>(made);
  host->setParentItem(window->contentItem());
  window->show();
  ASSERT_TRUE(drawn());
  // Edited, reverted and edited again, so the section goes through the change both ways. Each step
  // waits for the details to follow and then for a frame, as the layout is done by the time one is
  // drawn.
  for (bool edited : {true, false, true}) {
    if (edited)
      inspector.saveUserMarkdown(shownId, QStringLiteral("# Title\n\nSome text."));
    else
      inspector.revertUserMarkdown(shownId);
    ASSERT_TRUE(test::spinUntil([&] { return inspector.details().userEdited == edited; }));
    ASSERT_TRUE(drawn());
  }
  // Narrower, wider, then back to the first width; the section follows through its binding to the
  // parent's width.
  for (qreal width : {220.0, 420.0, 300.0}) {
    host->setWidth(width);
    ASSERT_TRUE(drawn());
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
  // Deleted here because the host points to the inspector, a local that goes at the end of the
  // test, while the window that shows the host lives on in the fixture.
  delete made;
}

// A popover row slides into place as it fades in, rather than jumping the last 6 points.
TEST_F(BrowsingViewsTest, PopoverRowSlidesIn) {
  engine = std::make_unique<QQmlEngine>();
  QQmlComponent component(engine.get());
  component.setData("import QtQuick\nimport Quorvane.App\n"
                    "MenuRow { index: 0; title: \"Record Screen\" }",
                    QUrl(QStringLiteral("qrc:/test/RowHost.qml")));
  ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
  std::unique_ptr<QObject> made(component.create(engine->rootContext()));
  auto *row = qobject_cast<QQuickItem *>(made.get());
  ASSERT_TRUE(row);
  window = std::make_unique<QQuickWindow>();
  window->resize(260, 60);
  row->setParentItem(window->contentItem());
  window->show();
  QObject *slide = row->findChild<QObject *>(QStringLiteral("rowSlide"));
  ASSERT_TRUE(slide);
  // Right after it starts showing the row is still above its place, then settles there.
  ASSERT_TRUE(test::spinUntil(
      [&] { return row->property("shown").toBool() && slide->property("y").toReal() == 0; }, 3000));
  row->setProperty("shown", false);
  EXPECT_TRUE(test::spinUntil([&] { return slide->property("y").toReal() == -6; }, 3000))
      << slide->property("y").toReal();
  row->setProperty("shown", true);
  // Read right after the change with no turn of the event loop: a row that jumped would already be
  // at 0. A wait put before this line would let the slide finish and make it fail.
  EXPECT_LT(slide->property("y").toReal(), 0);
  EXPECT_TRUE(test::spinUntil([&] { return slide->property("y").toReal() == 0; }, 3000));
  // The row is deleted at the end of the test, before the fixture's window, so it leaves that
  // window first.
  row->setParentItem(nullptr);
}

// The viewer's player writes times as the cards' badges do: 12.18 s reads 0:12 on both.
TEST_F(BrowsingViewsTest, PlayerTimesRoundAsTheCardsDo) {
  engine = std::make_unique<QQmlEngine>();
  QQmlComponent component(engine.get(), AppModule::file("viewer/VideoPlayerView.qml"));
  std::unique_ptr<QObject> player(
      component.createWithInitialProperties({{"source", QUrl()}}, engine->rootContext()));
  ASSERT_TRUE(player) << component.errorString().toStdString();
  // Chosen around the rounding: two halves, a value below half a second, one at the turn of a
  // minute and one past an hour (3725 s is 1 h 2 min 5 s).
  for (const double seconds : {12.18, 11.5, 0.4, 59.5, 3725.0}) {
    QVariant text;
    // A QML function takes and returns QVariant, so the call has to name that type on both sides.
    // The player counts in milliseconds and the cards in seconds, hence the factor of 1000.
    ASSERT_TRUE(QMetaObject::invokeMethod(player.get(), "timeText", Q_RETURN_ARG(QVariant, text),
                                          Q_ARG(QVariant, seconds * 1000)));
    EXPECT_EQ(text.toString(), ItemActions::formatDuration(seconds)) << seconds;
  }
  // The loop only compares the two sides with each other; this fixes the text itself, so a change
  // made to both in the same way is noticed.
  QVariant twelve;
  QMetaObject::invokeMethod(player.get(), "timeText", Q_RETURN_ARG(QVariant, twelve),
                            Q_ARG(QVariant, 12180));
  EXPECT_EQ(twelve.toString(), "0:12");
}
