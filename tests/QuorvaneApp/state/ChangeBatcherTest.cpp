#include "HubFixture.h"

#include "QuorvaneApp/browsing/InboxStats.h"
#include "QuorvaneApp/frame/NavigationRailModel.h"
#include "QuorvaneApp/frame/TopBarState.h"
#include "QuorvaneApp/inspector/InspectorDetails.h"
#include "QuorvaneApp/panel/PanelCardModel.h"
#include "QuorvaneApp/panel/PanelListModel.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/ChangeBatcher.h"
#include "QuorvaneApp/tray/MenuPanelModel.h"

#include "QuorvaneCore/Uuid.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace quorvane {
namespace {

using namespace std::chrono_literals;

// What a view model shows of the store, the signal that tells a view to draw it again, and the
// batcher its store changes go through.
struct Watched {
  const char *name;
  std::unique_ptr<QSignalSpy> refreshes;
  std::function<QString()> shows;
  AppWiring *wiring;
  std::function<bool()> busy = [] { return false; }; // work of its own still on its way
};

class ChangeBatcherTest : public test::HubTest {
protected:
  void SetUp() override {
    HubTest::SetUp();
    // Long enough that every change of the burst after the first waits for the batch.
    ChangeBatcher::setIntervalForNew(std::chrono::hours(1));
  }
  void TearDown() override {
    ChangeBatcher::setIntervalForNew(ChangeBatcher::defaultInterval);
    HubTest::TearDown();
  }
};

// A burst of imports, each its own store change, reaches every view model that counts or shows
// items: the first change at once, the rest in one batch, and the batch holds the last change.
TEST_F(ChangeBatcherTest, ABurstOfStoreChangesIsOneRefreshPerBatchAndEndsOnTheLastChange) {
  const QUuid watched = addItem(QStringLiteral("Watched"));
  AppModel model;
  model.itemSelection()->setSelectedIDs({watched}, watched);

  NavigationRailModel rail;
  TopBarState bar;
  InboxStats stats;
  PanelListModel panel;
  PanelCardModel card;
  InspectorDetails inspector;
  MenuPanelModel menu;
  for (AppWiring *wiring : {&rail.wiring(), &bar.wiring(), &stats.wiring(), &panel.wiring(),
                            &card.wiring(), &inspector.wiring(), &menu.wiring()}) {
    wiring->setAppModel(&model);
    wiring->setServices(hub.get());
    wiring->setStore(store.get());
  }
  card.setItemId(uuidString(watched));
  card.setExpanded(true);

  std::vector<Watched> views;
  const auto watch = [&](const char *name, auto *object, auto signal,
                         std::function<QString()> shows, AppWiring &wiring) {
    views.push_back(
        {name, std::make_unique<QSignalSpy>(object, signal), std::move(shows), &wiring});
  };
  watch(
      "rail", &rail, &NavigationRailModel::entriesChanged,
      [&] { return rail.entries().first().toMap().value("badge").toString(); }, rail.wiring());
  watch(
      "top bar", &bar, &TopBarState::stateChanged, [&] { return bar.newItemsText(); },
      bar.wiring());
  watch(
      "stats", &stats, &InboxStats::countsChanged, [&] { return stats.inboxNumber(); },
      stats.wiring());
  watch(
      "panel list", &panel, &PanelListModel::countChanged,
      [&] { return QString::number(panel.count()); }, panel.wiring());
  watch(
      "panel card", &card, &PanelCardModel::detailsChanged,
      [&] { return card.details().value("summary").toString(); }, card.wiring());
  watch(
      "inspector", &inspector, &InspectorDetails::detailsChanged,
      [&] { return inspector.details().title; }, inspector.wiring());
  watch(
      "tray menu", &menu, &MenuPanelModel::changed, [&] { return menu.tagline(); }, menu.wiring());

  constexpr int burst = 12;
  for (int i = 1; i <= burst; ++i) {
    addItem(QStringLiteral("New %1").arg(i));
    hub->screenshots().update(watched, [&](ScreenshotItem &item) {
      item.title = QStringLiteral("Title %1").arg(i);
      item.summary = QStringLiteral("Summary %1").arg(i);
    });
    // Each turn of the event loop announces its commits as one change.
    for (int turn = 0; turn < 3; ++turn)
      QCoreApplication::processEvents();
  }

  const QMap<QString, QString> last = {
      {"rail", QString::number(burst + 1)},
      {"top bar", QStringLiteral("%1 IN INBOX").arg(burst + 1)},
      {"stats", QString::number(burst + 1)},
      {"panel list", QString::number(burst + 1)},
      {"panel card", QStringLiteral("Summary %1").arg(burst)},
      {"inspector", QStringLiteral("Title %1").arg(burst)},
      {"tray menu", QStringLiteral("%1 waiting in your Inbox").arg(burst + 1)},
  };
  // The stats count on another thread.
  std::find_if(views.begin(), views.end(), [](const Watched &view) {
    return QLatin1String(view.name) == QLatin1String("stats");
  })->busy = [&] { return stats.isCounting(); };
  for (Watched &view : views) {
    SCOPED_TRACE(view.name);
    // The first change was shown at once; the rest wait for the batch.
    EXPECT_TRUE(test::spinUntil([&] { return !view.busy(); }));
    EXPECT_EQ(view.refreshes->count(), 1);
    ASSERT_NE(view.wiring->storeChanges(), nullptr);
    EXPECT_TRUE(view.wiring->storeChanges()->pending());
    EXPECT_NE(view.shows(), last.value(view.name));

    view.wiring->storeChanges()->setInterval(0ms);
    EXPECT_TRUE(
        test::spinUntil([&] { return !view.wiring->storeChanges()->pending() && !view.busy(); }));
    EXPECT_EQ(view.shows(), last.value(view.name));
    EXPECT_EQ(view.refreshes->count(), 2);
  }
}

// While changes keep coming, each batch waits twice as long as the one before, up to the longest
// interval; after a quiet spell a change shows at once again. Only lower bounds on the gaps are
// checked: a busy machine makes timers late. A run in which this thread itself stalled for about
// an interval is a quiet spell to the batcher, which rightly starts again from the shortest
// interval: such a run proves nothing and is made again.
TEST(ChangeBatcherRunTest, BatchesGrowApartWhileChangesLastAndAQuietSpellShowsTheNextAtOnce) {
  QElapsedTimer clock;
  clock.start();
  QList<qint64> applied;
  ChangeBatcher batcher([&] { applied.append(clock.elapsed()); }, 50ms);
  batcher.setLongestInterval(200ms);
  bool steady = false;
  for (int attempt = 0; attempt < 10 && !steady; ++attempt) {
    ASSERT_TRUE(test::spinUntil([&] { return !batcher.pending(); }));
    const qint64 quietFrom = clock.elapsed();
    test::spinUntil([&] { return clock.elapsed() - quietFrom > 250; });
    applied.clear();
    const qint64 start = clock.elapsed();
    batcher.changed();
    EXPECT_EQ(applied.size(), 1); // the first change at once
    qint64 lastCall = clock.elapsed();
    qint64 longestStall = 0;
    while (clock.elapsed() - start < 900) {
      batcher.changed();
      longestStall = std::max(longestStall, clock.elapsed() - lastCall);
      lastCall = clock.elapsed();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    steady = longestStall < 40;
  }
  ASSERT_TRUE(steady) << "this thread never ran 900 ms without stalling for 40 ms";
  ASSERT_GE(applied.size(), 4);
  const qint64 expected[] = {50, 100, 200, 200};
  for (qsizetype i = 1; i < applied.size(); ++i) {
    SCOPED_TRACE(i);
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(applied[i] - applied[i - 1], expected[std::min<qsizetype>(i - 1, 3)] * 95 / 100 - 1);
  }
  // A fixed 50 ms would give some 18 batches.
  EXPECT_LE(applied.size(), 8);

  ASSERT_TRUE(test::spinUntil([&] { return !batcher.pending(); }));
  const qint64 quietFrom = clock.elapsed();
  test::spinUntil([&] { return clock.elapsed() - quietFrom > 250; });
  const qsizetype before = applied.size();
  batcher.changed();
  EXPECT_EQ(applied.size(), before + 1);
}

// A change that follows the user's own input is theirs (a delete, a new tag): it is applied at
// once while a batch waits, and a change after it without input waits for the batch again.
TEST(ChangeBatcherInputTest, TheUsersOwnChangeIsAppliedAtOnceWhileABatchWaits) {
  int applied = 0;
  ChangeBatcher batcher([&] { ++applied; }, std::chrono::hours(1));
  batcher.changed();
  ASSERT_EQ(applied, 1); // the first change at once
  batcher.changed();
  ASSERT_TRUE(batcher.pending()); // the next waits an hour

  // Input reaches the application as a display delivers it.
  QObject receiver;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
  QCoreApplication::sendEvent(&receiver, &press);
  batcher.changed();
  EXPECT_EQ(applied, 2);
  EXPECT_FALSE(batcher.pending());

  // Import commits after it, with no input between, wait for their batch as before.
  batcher.changed();
  EXPECT_EQ(applied, 2);
  EXPECT_TRUE(batcher.pending());
  ChangeBatcher::noteUserInput();
  batcher.changed();
  EXPECT_EQ(applied, 3);
}

// Another change can take the input first (an import's commit delivered before the user's own,
// whose commit waited for the disk): in the moment after an input every change shows within
// the short follow-up, not with the batch.
TEST(ChangeBatcherInputTest, AChangeThatTakesTheInputFirstLeavesTheUsersOwnNoBatchToWaitFor) {
  int applied = 0;
  ChangeBatcher batcher([&] { ++applied; }, std::chrono::hours(1));
  batcher.changed();
  batcher.changed();
  ASSERT_TRUE(batcher.pending());

  ChangeBatcher::noteUserInput();
  batcher.changed(); // the import's commit, at once
  ASSERT_EQ(applied, 2);
  batcher.changed(); // the user's own, a little later
  EXPECT_TRUE(batcher.pending());
  QElapsedTimer since;
  since.start();
  ASSERT_TRUE(test::spinUntil([&] { return applied == 3; }, 10000));
  EXPECT_LT(since.elapsed(), 5000); // not the hour's batch
  EXPECT_FALSE(batcher.pending());
}

} // namespace
} // namespace quorvane
