/*
 * Runs several ways of deleting from the selection, each as a test parameter, against a store kept
 * busy by BusyStore. In one test the write gives up while the store is still busy; in the other
 * the store is released after a moment and the delete goes through. Both wait until userWrites()
 * has nothing waiting before they judge the final selection, items and banner. The last test calls
 * the deselecting step directly on a model, with no store.
 */
#include "BusyStore.h"
#include "HubFixture.h"

#include "QuorvaneApp/inspector/InspectorDetails.h"
#include "QuorvaneApp/shared/BulkActions.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/ItemDeletion.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorvane {
namespace {

struct Case {
  const char *name;
  // Deletes the selection the way one of the views does.
  std::function<void(AppServices &, AppModel &, InspectorDetails &)> remove;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure, not
// the bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) {
  *os << c.name;
}

// A delete the store refuses leaves the selection as it was; one that waits for a busy store
// leaves it until the items went.
class ItemDeletionTest : public test::HubTest, public ::testing::WithParamInterface<Case> {
protected:
  void SetUp() override {
    HubTest::SetUp();
    inspector.wiring().setAppModel(&model);
    inspector.wiring().setServices(hub.get());
    a = addItem(QStringLiteral("Receipt"));
    b = addItem(QStringLiteral("Invoice"));
    model.setSelectionMode(true);
    model.setSelectedIDs({a, b}, a);
    // One test reads the banner's text and the other expects no banner, so neither may inherit one
    // from the setup.
    hub->banner().setTransientMessage(std::nullopt);
  }
  // False means a write was still waiting after 15 s, so callers assert on it before looking at
  // the outcome.
  bool settled() {
    return test::spinUntil([this] { return !hub->userWrites().waiting(); }, 15000);
  }
  bool deleted(const QUuid &id) { return item(id).deletedDate.has_value(); }

  AppModel model;
  InspectorDetails inspector;
  QUuid a;
  QUuid b;
};

TEST_P(ItemDeletionTest, AFailedDeleteKeepsTheSelection) {
  UserWrites::Timing timing;
  // Far below the 15 s of settled(), so the write gives up while the store is still held.
  timing.giveUpAfter = std::chrono::milliseconds(200);
  hub->userWrites().setTiming(timing);
  const QList<QUuid> before = model.selectedIDs();
  {
    test::BusyStore busy(*store);
    GetParam().remove(*hub, model, inspector);
    // This wait belongs inside the block: leaving it first would release the store and the delete
    // could succeed.
    ASSERT_TRUE(settled());
  }
  EXPECT_EQ(model.selectedIDs(), before);
  EXPECT_EQ(model.primarySelectedID(), a);
  EXPECT_FALSE(deleted(a));
  EXPECT_FALSE(deleted(b));
  const QString message = hub->banner().transientMessageText();
  EXPECT_TRUE(message.startsWith(QStringLiteral("The screenshot could not be deleted")))
      << message.toStdString();
}

TEST_P(ItemDeletionTest, ADeleteThatWaitedDeselectsOnceTheItemsWent) {
  const QList<QUuid> before = model.selectedIDs();
  {
    test::BusyStore busy(*store);
    GetParam().remove(*hub, model, inspector);
    // Lets events run while the store is held, so a view that deselected before its delete was
    // committed would be caught here.
    test::spinFor(50);
    EXPECT_EQ(model.selectedIDs(), before);
  }
  ASSERT_TRUE(settled());
  EXPECT_FALSE(hub->banner().transientMessage().has_value());
  // Only a is checked, because b's fate depends on the case: OneOfTwo deletes just the first
  // selected item, BulkBar the whole selection.
  EXPECT_TRUE(deleted(a));
  EXPECT_FALSE(model.selectedIDs().contains(a));
  EXPECT_FALSE(model.primarySelectedID() == a);
}

INSTANTIATE_TEST_SUITE_P(
    Views, ItemDeletionTest,
    ::testing::Values(Case{"Inspector",
                           [](AppServices &, AppModel &, InspectorDetails &inspector) {
                             inspector.deleteItem(inspector.itemId());
                           }},
                      Case{"BulkBar",
                           [](AppServices &services, AppModel &model, InspectorDetails &) {
                             BulkActions::deleteSelection(model, &services);
                           }},
                      Case{"OneOfTwo",
                           [](AppServices &services, AppModel &model, InspectorDetails &) {
                             ItemDeletion::moveToRecentlyDeleted(&services, &model,
                                                                 {model.selectedIDs().first()});
                           }}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Deleting part of the selection leaves the rest selected, the primary passing on.
TEST(ItemDeletionSelection, TheDeletedLeaveTheSelection) {
  AppModel model;
  const QUuid a = QUuid::createUuid();
  const QUuid b = QUuid::createUuid();
  model.setSelectionMode(true);
  model.setSelectedIDs({a, b}, a);
  ItemDeletion::deselect(model, {a});
  EXPECT_EQ(model.selectedIDs(), QList<QUuid>({b}));
  EXPECT_EQ(model.primarySelectedID(), b);
  EXPECT_TRUE(model.selectionMode());
  // Removing the last selected item also ends selection mode, which stayed on while b was left.
  ItemDeletion::deselect(model, {b});
  EXPECT_TRUE(model.selectedIDs().isEmpty());
  EXPECT_FALSE(model.selectionMode());
}

} // namespace
} // namespace quorvane
