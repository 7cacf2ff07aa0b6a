#include "QuorvaneApp/shared/ItemListModel.h"

#include "BrowsingFixture.h"
#include "EventLoop.h"

#include <QSignalSpy>

#include <chrono>

namespace quorvane {
namespace {

using namespace std::chrono_literals;

// The models in these tests apply each store change as it comes, as the tests look right after
// each write; the batch test below sets its own interval.
class ImmediateStoreChanges : public ::testing::Environment {
public:
  void SetUp() override { ChangeBatcher::setIntervalForNew(0ms); }
};
const auto *const immediateStoreChanges =
    ::testing::AddGlobalTestEnvironment(new ImmediateStoreChanges);

class ItemListModelTest : public test::BrowsingTest {};

// Items stored one after another, as a burst of imports stores them, reach the list in batches:
// a change after a quiet spell at once, the ones that follow it together once the interval has
// passed, each batch one insertion of rows, so the view lays out and draws a few times rather
// than once per item.
TEST_F(ItemListModelTest, ABurstOfNewItemsIsInsertedInBatches) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  add("Before", base);
  ItemListModel model;
  model.wiring().setStore(store.get());
  ASSERT_EQ(model.count(), 1);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

  add("First", base.addSecs(1));
  settle();
  EXPECT_EQ(model.count(), 2);
  EXPECT_EQ(inserted.count(), 1);

  // The interval is long enough that every item below arrives within it.
  model.storeChanges().setInterval(1h);
  for (int i = 0; i < 10; ++i) {
    add(QStringLiteral("Burst %1").arg(i), base.addSecs(10 + i));
    settle();
  }
  EXPECT_EQ(model.count(), 2);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_TRUE(model.storeChanges().pending());

  model.storeChanges().setInterval(0ms);
  ASSERT_TRUE(test::spinUntil([&] { return model.count() == 12; }));
  EXPECT_EQ(inserted.count(), 2);
  EXPECT_EQ(model.data(model.index(0), ItemListModel::TitleRole).toString(), "Burst 9");
  EXPECT_FALSE(model.storeChanges().pending());
}

} // namespace
} // namespace quorvane
