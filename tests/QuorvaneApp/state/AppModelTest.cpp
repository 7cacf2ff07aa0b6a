#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/shared/HoverPreviewController.h"

#include "EventLoop.h"
#include "TempHome.h"

#include <QScreen>
#include <QSettings>
#include <QWindow>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

struct Item {
  QUuid id = QUuid::createUuid();
  std::optional<QString> title;
  std::optional<QString> sourceAppName;
};

QList<QUuid> ids(const QList<Item> &items) {
  QList<QUuid> out;
  for (const auto &i : items)
    out.append(i.id);
  return out;
}

class AppModelTest : public test::QuorvaneTest {};

// Docking and going back to the full window puts the window where the user last had it,
// also after a restart; a frame no longer on the screen gives way to the default one.
TEST_F(AppModelTest, FullWindowFrameIsRestoredAfterDocking) {
  QWindow window;
  const QRect available = window.screen()->availableGeometry();
  const QRect chosen = available.adjusted(10, 20, -60, -40);
  {
    AppModel model;
    model.docking()->apply(WindowLayout::full, false);
    model.docking()->attach(&window);
    window.setGeometry(chosen); // the user moves and resizes the window
    model.docking()->apply(WindowLayout::panelLeft, true);
    EXPECT_EQ(window.geometry().width(), 320);
    model.docking()->apply(WindowLayout::full, true);
    EXPECT_EQ(window.geometry(), chosen);
    model.docking()->apply(WindowLayout::panelRight, true);
  }
  // Started docked: back to full finds the frame kept before.
  {
    QWindow again;
    AppModel model;
    model.docking()->attach(&again);
    EXPECT_EQ(again.geometry().width(), 320);
    model.docking()->apply(WindowLayout::full, true);
    EXPECT_EQ(again.geometry(), chosen);
  }
  // A frame on a screen that is gone gives way to the default frame.
  QWindow third;
  AppModel model;
  model.docking()->apply(WindowLayout::full, false);
  model.docking()->attach(&third);
  third.setGeometry(QRect(available.right() + 5000, 0, 900, 600));
  model.docking()->apply(WindowLayout::panelLeft, true);
  model.docking()->apply(WindowLayout::full, true);
  EXPECT_EQ(QRectF(third.geometry()), WindowFrames::target(WindowLayout::full, QRectF(available)));
}

} // namespace

TEST_F(AppModelTest, StartsFromStoredDefaults) {
  {
    AppModel model;
    EXPECT_TRUE(model.showOnboarding());
    EXPECT_EQ(model.docking()->layout(), WindowLayout::full);
    EXPECT_EQ(model.selection(), SidebarItem(SidebarItem::Kind::inbox));
    EXPECT_TRUE(model.inspectorVisible());
    EXPECT_TRUE(model.docking()->keepPanelInFront());
    model.completeOnboarding();
    EXPECT_FALSE(model.showOnboarding());
  }
  struct Case {
    const char *stored;
    WindowLayout expected;
  };
  for (const Case c :
       {Case{"panelRight", WindowLayout::panelRight}, Case{"", WindowLayout::full},
        Case{"PanelLeft", WindowLayout::full}, Case{"panelLeft", WindowLayout::panelLeft}}) {
    QSettings().setValue("windowLayout", c.stored);
    AppModel model;
    EXPECT_EQ(model.docking()->layout(), c.expected) << c.stored;
    EXPECT_FALSE(model.showOnboarding());
  }
}

TEST_F(AppModelTest, ApplySearchOrdersHitsThenTextMatches) {
  AppModel model;
  Item a{QUuid::createUuid(), QStringLiteral("Invoice March"), QStringLiteral("Mail")};
  Item b{QUuid::createUuid(), std::nullopt, QStringLiteral("Safari")};
  Item c{QUuid::createUuid(), QStringLiteral("Notes"), std::nullopt};
  Item d{QUuid::createUuid(), QStringLiteral("Café menu"), QStringLiteral("Photos")};
  const QList<Item> items{a, b, c, d};

  // Empty text keeps the list as it is, whatever the last search left.
  model.search()->setResults({c.id}, {});
  EXPECT_EQ(ids(model.search()->apply(items)), ids(items));

  // Text but no hits yet: title or source-app matches only, in input order.
  model.search()->setResults({}, {});
  model.search()->setText("SAF");
  EXPECT_EQ(ids(model.search()->apply(items)), QList<QUuid>{b.id});
  model.search()->setText("cafe"); // diacritics count
  EXPECT_TRUE(model.search()->apply(items).isEmpty());
  model.search()->setText(" "); // a blank text is a search too
  EXPECT_EQ(ids(model.search()->apply(items)), (QList<QUuid>{a.id, d.id}));

  // Hits first by rank (gaps for unknown ids change nothing), then matches.
  model.search()->setText("i");
  model.search()->setResults({QUuid::createUuid(), c.id, b.id, c.id}, {});
  EXPECT_EQ(model.search()->order().size(), 3); // each id at most once
  EXPECT_EQ(ids(model.search()->apply(items)), (QList<QUuid>{c.id, b.id, a.id}));
}

TEST_F(AppModelTest, SelectionAndPrimaryItem) {
  AppModel model;
  const QUuid x = QUuid::createUuid(), y = QUuid::createUuid(), z = QUuid::createUuid();

  model.itemSelection()->select(x, false);
  model.itemSelection()->select(y, true);
  EXPECT_EQ(model.itemSelection()->primarySelectedID(), y);
  model.itemSelection()->select(y, true); // toggling off the primary makes the other primary
  EXPECT_EQ(model.itemSelection()->selectedIDs(), QList<QUuid>{x});
  EXPECT_EQ(model.itemSelection()->primarySelectedID(), x);
  model.itemSelection()->select(x, true);
  EXPECT_TRUE(model.itemSelection()->selectedIDs().isEmpty());
  EXPECT_FALSE(model.itemSelection()->primarySelectedID());

  // Ctrl-click outside selection mode adds and makes primary; a plain click replaces.
  model.itemSelection()->handleCardClick(x, Qt::NoModifier);
  model.itemSelection()->handleCardClick(y, Qt::ControlModifier);
  model.itemSelection()->handleCardClick(z, Qt::ControlModifier);
  EXPECT_EQ(model.itemSelection()->selectedIDs(), (QList<QUuid>{x, y, z}));
  EXPECT_EQ(model.itemSelection()->primarySelectedID(), z);
  model.itemSelection()->select(y, true); // removing a non-primary keeps the primary
  EXPECT_EQ(model.itemSelection()->primarySelectedID(), z);
  model.itemSelection()->handleCardClick(x, Qt::NoModifier);
  EXPECT_EQ(model.itemSelection()->selectedIDs(), QList<QUuid>{x});

  // In selection mode a plain click toggles.
  model.itemSelection()->setSelectionMode(true);
  model.itemSelection()->handleCardClick(y, Qt::NoModifier);
  model.itemSelection()->handleCardClick(x, Qt::NoModifier);
  EXPECT_EQ(model.itemSelection()->selectedIDs(), QList<QUuid>{y});
  model.itemSelection()->clearSelection();
  EXPECT_FALSE(model.itemSelection()->selectionMode());
  EXPECT_TRUE(model.itemSelection()->selectedIDs().isEmpty());

  // Ids that are no longer listed leave the selection.
  model.itemSelection()->select(x, false);
  model.itemSelection()->select(y, true);
  model.itemSelection()->retainSelection({x});
  EXPECT_EQ(model.itemSelection()->selectedIDs(), QList<QUuid>{x});
  EXPECT_EQ(model.itemSelection()->primarySelectedID(), x);
}

TEST_F(AppModelTest, SidebarItemsCompareProjectNamesExactly) {
  EXPECT_NE(SidebarItem::project("Research"), SidebarItem::project("research"));
  EXPECT_EQ(SidebarItem::project("Research"), SidebarItem::project("Research"));
  EXPECT_NE(qHash(SidebarItem::project("A")), qHash(SidebarItem::project("B")));
  EXPECT_EQ(SidebarItem(SidebarItem::Kind::storage).title(), "Storage & Cleanup");
  EXPECT_EQ(SidebarItem::project("Kitchen").title(), "Kitchen");
  EXPECT_EQ(SidebarItem(SidebarItem::Kind::unorganized).symbol(), "square.stack.3d.up.slash");
  EXPECT_EQ(contentViewModeTitle(ContentViewMode::list), "List");
}

TEST(WindowFrames, TargetPerLayout) {
  const QRectF screen(0, 30, 1920, 1050);
  EXPECT_EQ(WindowFrames::target(WindowLayout::panelLeft, screen), QRectF(0, 30, 320, 1050));
  EXPECT_EQ(WindowFrames::target(WindowLayout::panelRight, screen), QRectF(1600, 30, 320, 1050));
  EXPECT_EQ(WindowFrames::target(WindowLayout::full, screen), QRectF(340, 165, 1240, 780));
  // A second screen to the right docks to its own edge.
  const QRectF second(1920, 0, 1280, 800);
  EXPECT_EQ(WindowFrames::target(WindowLayout::panelRight, second), QRectF(2880, 0, 320, 800));
  // A small screen: the full window shrinks and stays centred.
  const QRectF small(0, 0, 1000, 700);
  EXPECT_EQ(WindowFrames::target(WindowLayout::full, small), QRectF(0, 0, 1000, 700));
}

TEST_F(AppModelTest, ApplyStoresLayoutAndSetsWindowLevel) {
  AppModel model;
  model.docking()->apply(WindowLayout::panelLeft, true); // no window yet: stored only
  EXPECT_EQ(QSettings().value("windowLayout").toString(), "panelLeft");

  QWindow window;
  model.docking()->attach(&window);
  EXPECT_TRUE(model.docking()->windowKeptInFront());
  EXPECT_TRUE(window.flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(window.geometry().width(), 320);

  model.docking()->setKeepPanelInFront(false);
  EXPECT_FALSE(window.flags().testFlag(Qt::WindowStaysOnTopHint));
  model.docking()->apply(WindowLayout::full, false);
  model.docking()->setKeepPanelInFront(true); // in full: stays normal
  EXPECT_FALSE(window.flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(QSettings().value("windowLayout").toString(), "full");

  // A preview on screen goes at once when the layout changes.
  HoverPreviewController &preview = *HoverPreviewController::of(&model);
  preview.setTiming({std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
  preview.setReader([](const QString &, int) { return QImage(40, 30, QImage::Format_RGB32); });
  HoverPreviewController::Request request;
  request.path = QStringLiteral("/library/shot.png");
  request.window = &window;
  preview.schedule(request);
  ASSERT_TRUE(test::spinUntil([&] { return preview.shown(); }));
  model.docking()->apply(WindowLayout::panelRight, true);
  EXPECT_FALSE(preview.shown());
  EXPECT_TRUE(window.flags().testFlag(Qt::WindowStaysOnTopHint));
}
