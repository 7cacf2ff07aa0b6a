#include "BusyStore.h"
#include "HubFixture.h"

#include "QuorvaneApp/services/UserWrites.h"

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
  EXPECT_GE(loop.ticks, 3);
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

} // namespace
} // namespace quorvane
