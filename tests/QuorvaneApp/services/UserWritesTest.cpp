#include "BusyStore.h"
#include "HubFixture.h"

#include "QuorvaneApp/services/UserWrites.h"

#include "QuorvaneApp/organize/StackDetailModel.h"
#include "QuorvaneApp/services/ItemDrag.h"
#include "QuorvaneApp/shared/BulkActions.h"
#include "QuorvaneApp/state/AppModel.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using Answer = std::optional<QString>; // the failure's reason, none when stored

class UserWritesTest : public test::HubTest {
protected:
  QStringList tags(const QUuid &id) {
    QStringList names;
    for (const Tag &tag : hub->organization().tags(id))
      names.append(tag.name);
    return names;
  }
  // Asks a write that tags the item (or untags it, for a name starting with '-') and notes its
  // answer under its number.
  void ask(int number, const QUuid &id, const QString &name) {
    hub->userWrites().run(
        [this, id, name] {
          if (name.startsWith('-'))
            hub->organization().untag(id, name.mid(1));
          else
            hub->organization().tag(id, name);
        },
        [this, number](const Answer &answer) {
          answers.append({number, answer});
        });
  }
  QList<std::pair<int, Answer>> answers;
};

// A write asked while another connection holds the store waits without blocking the event
// loop, and lands once the lock is let go.
TEST_F(UserWritesTest, ABusyStoreHoldsTheWriteAndNotTheWindow) {
  const QUuid id = addItem(QStringLiteral("Receipt"));
  ask(1, id, QStringLiteral("free"));
  ASSERT_EQ(answers.size(), 1) << "a free store answers before run returns";
  EXPECT_EQ(answers[0].second, std::nullopt);

  test::BusyStore busy(*store);
  test::LoopTicks loop;
  ask(2, id, QStringLiteral("urgent"));
  EXPECT_EQ(answers.size(), 1) << "no answer while the store is busy";
  EXPECT_TRUE(hub->userWrites().waiting());
  test::spinFor(400);
  // A loop blocked on the store's lock for its whole wait would not have turned at all.
  EXPECT_TRUE(loop.turned());
  EXPECT_EQ(answers.size(), 1);
  EXPECT_EQ(tags(id), QStringList({"free"}));

  busy.release();
  ASSERT_TRUE(test::spinUntil([&] { return answers.size() == 2; }, 10000));
  EXPECT_EQ(answers[1].second, std::nullopt);
  EXPECT_FALSE(hub->userWrites().waiting());
  EXPECT_EQ(tags(id), QStringList({"free", "urgent"}));
}

// Writes asked one after the other land in that order, also one asked from the answer of
// another and one asked once the store is free again; a store busy to the end fails each with
// its reason and stores nothing.
TEST_F(UserWritesTest, WritesLandInTheOrderAskedOrFailWithTheStoresReason) {
  const QUuid id = addItem(QStringLiteral("Receipt"));
  {
    test::BusyStore busy(*store);
    hub->userWrites().run([this, id] { hub->organization().tag(id, QStringLiteral("draft")); },
                          [this, id](const Answer &answer) {
                            answers.append({1, answer});
                            ask(5, id, QStringLiteral("-draft"));
                          });
    ask(2, id, QStringLiteral("-draft"));
    ask(3, id, QStringLiteral("final"));
    test::spinFor(60);
    busy.release();
    ask(4, id, QStringLiteral("last"));
    ASSERT_TRUE(test::spinUntil([&] { return answers.size() == 5; }, 10000));
  }
  QList<int> order;
  for (const auto &[number, answer] : answers) {
    order.append(number);
    EXPECT_EQ(answer, std::nullopt) << number;
  }
  EXPECT_EQ(order, QList<int>({1, 2, 3, 4, 5}));
  EXPECT_EQ(tags(id), QStringList({"final", "last"}));

  answers.clear();
  UserWrites::Timing timing;
  timing.giveUpAfter = std::chrono::milliseconds(200);
  hub->userWrites().setTiming(timing);
  test::BusyStore busy(*store);
  ask(1, id, QStringLiteral("never"));
  ask(2, id, QStringLiteral("-final"));
  ASSERT_TRUE(test::spinUntil([&] { return answers.size() == 2; }, 10000));
  EXPECT_EQ(answers[0].first, 1);
  EXPECT_EQ(answers[1].first, 2);
  for (const auto &[number, answer] : answers) {
    ASSERT_TRUE(answer.has_value()) << number;
    EXPECT_TRUE(answer->contains(QStringLiteral("another program is using the library")))
        << answer->toStdString();
  }
  busy.release();
  EXPECT_EQ(tags(id), QStringList({"final", "last"}));
  EXPECT_EQ(store->currentBusyWait(), PersistenceStack::busyWait) << "other writes wait as before";
}

// Whatever the window asks of the store, and what runs beside it on the window's thread, waits
// for a store another program holds without stopping the event loop, and lands once it is
// let go, with nothing said to the user.
TEST_F(UserWritesTest, EveryWriteOfTheWindowWaitsForABusyStore) {
  AppModel app;
  BulkActions bar;
  StackDetailModel detail;
  for (AppWiring *wiring : {&bar.wiring(), &detail.wiring()}) {
    wiring->setStore(store.get());
    wiring->setServices(hub.get());
    wiring->setAppModel(&app);
  }
  const QDateTime base = QDateTime::fromString("2026-03-02T12:00:00Z", Qt::ISODate);
  int made = 0;
  const auto items = [&](int count) {
    QList<QUuid> ids;
    for (int i = 0; i < count; ++i)
      ids.append(addItem(QStringLiteral("Shot %1").arg(++made), base.addSecs(made)));
    return ids;
  };
  const auto stackOf = [&](const QList<QUuid> &ids) {
    const ScreenshotStack stack = hub->stacks().createStack("Trip", ids, "manual");
    detail.setStackId(uuidString(stack.id));
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
    return stack.id;
  };
  const auto stackID = [&](const QUuid &id) { return hub->screenshots().find(id)->stackID; };
  QMimeData dropped;

  struct Case {
    const char *name;
    // Made on a free store: the action, and what shows it landed.
    std::function<std::pair<std::function<void()>, std::function<bool()>>()> make;
  };
  const std::vector<Case> cases = {
      {"a stack made of the selection, which stays selected until it is",
       [&]() -> std::pair<std::function<void()>, std::function<bool()>> {
         const QList<QUuid> ids = items(2);
         app.itemSelection()->setSelectionMode(true);
         app.itemSelection()->setSelectedIDs(ids);
         return {[&bar] { EXPECT_TRUE(bar.stack()); },
                 [&, ids] {
                   const bool stacked = stackID(ids[0]) && stackID(ids[0]) == stackID(ids[1]);
                   EXPECT_EQ(app.itemSelection()->selectedIDs().isEmpty(), stacked);
                   return stacked && app.selection() == SidebarItem(SidebarItem::Kind::stacks);
                 }};
       }},
      {"a stack's new title",
       [&]() -> std::pair<std::function<void()>, std::function<bool()>> {
         const QUuid id = stackOf(items(2));
         return {[&detail] { detail.commitRename(QStringLiteral("Harbour walk")); },
                 [&, id] { return hub->stacks().find(id)->title == "Harbour walk"; }};
       }},
      {"a stack ungrouped",
       [&]() -> std::pair<std::function<void()>, std::function<bool()>> {
         const QList<QUuid> ids = items(2);
         const QUuid id = stackOf(ids);
         return {[&detail] { detail.dissolve(); },
                 [&, id, ids] { return !hub->stacks().find(id) && !stackID(ids[0]); }};
       }},
      {"an item dropped on a project",
       [&]() -> std::pair<std::function<void()>, std::function<bool()>> {
         const QUuid id = items(1).first();
         hub->organization().createProject(QStringLiteral("Client"));
         dropped.setData(ItemDrag::screenshotIDType, uuidString(id).toUtf8());
         return {[&] { EXPECT_TRUE(hub->drag().handleProjectDrop({&dropped}, "Client")); },
                 [&, id] { return hub->organization().projects(id).size() == 1; }};
       }},
      {"stacks the detection suggests",
       [&]() -> std::pair<std::function<void()>, std::function<bool()>> {
         const QList<QUuid> ids = items(3);
         return {[&, ids] { hub->stackDetector().store({ids}); },
                 [&, ids] { return stackID(ids[0]) && stackID(ids[2]) == stackID(ids[0]); }};
       }},
      {"an AI result",
       [&]() -> std::pair<std::function<void()>, std::function<bool()>> {
         const QUuid id = items(1).first();
         return {[&, id] {
                   hub->ai().apply({"Ferry timetable", "When the boats leave.", "", {"travel"}}, id,
                                   QStringLiteral("mock"));
                 },
                 [&, id] {
                   return hub->screenshots().find(id)->title == "Ferry timetable" &&
                          tags(id) == QStringList({"travel"});
                 }};
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto [act, landed] = c.make();
    test::expectWaitsForTheStore(*store, act, landed);
    EXPECT_FALSE(hub->userWrites().waiting());
    EXPECT_FALSE(hub->banner().transientMessage().has_value())
        << hub->banner().transientMessageText().toStdString();
  }
}

} // namespace
} // namespace quorvane
