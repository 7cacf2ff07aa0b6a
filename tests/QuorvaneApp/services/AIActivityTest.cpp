#include "HubFixture.h"

#include <QSignalSpy>

using namespace quorvane;

namespace {

// AI cataloguing's state as the views see it, fed by the cataloguing's callbacks in the hub.
class AIActivityTest : public test::HubTest {};

TEST_F(AIActivityTest, AIStateIsObservable) {
  QSignalSpy errors(&hub->aiActivity(), &AIActivity::lastAIErrorChanged);
  EXPECT_FALSE(hub->aiActivity().aiRunning());
  hub->aiActivity().setProperty("lastAIError", QStringLiteral("The API key was rejected."));
  EXPECT_EQ(hub->aiActivity().lastAIError(), QStringLiteral("The API key was rejected."));
  EXPECT_EQ(errors.count(), 1);
}

// A run's failure is told in the banner once; an item's failure is kept until a request for it
// succeeds, and the item's index entry is made again then.
TEST_F(AIActivityTest, FailuresReachTheBannerAndStayWithTheirItemUntilApplied) {
  const QUuid id = addItem(QStringLiteral("receipt lunch"));
  const QUuid other = addItem(QStringLiteral("other"));
  QSignalSpy errors(&hub->aiActivity(), &AIActivity::lastAIErrorChanged);
  hub->ai().onLastErrorChanged(QStringLiteral("The AI service is not reachable."));
  EXPECT_EQ(hub->aiActivity().lastAIErrorText(),
            QStringLiteral("The AI service is not reachable."));
  EXPECT_EQ(hub->banner().transientMessageText(),
            QStringLiteral("The AI service is not reachable."));
  hub->banner().setTransientMessage(std::nullopt);
  hub->ai().onLastErrorChanged(QStringLiteral("The AI service is not reachable."));
  EXPECT_FALSE(hub->banner().transientMessage().has_value()) << "the same failure is told once";
  hub->ai().onLastErrorChanged(std::nullopt);
  EXPECT_FALSE(hub->aiActivity().lastAIError().has_value());
  EXPECT_EQ(errors.count(), 2);

  hub->ai().onItemFailed(id, QStringLiteral("The answer could not be read."));
  EXPECT_EQ(hub->aiActivity().aiErrorFor(id), QStringLiteral("The answer could not be read."));
  EXPECT_FALSE(hub->aiActivity().aiErrorFor(other).has_value());

  hub->screenshots().update(
      id, [](ScreenshotItem &item) { item.title = QStringLiteral("Lunch bill"); });
  hub->ai().onApplied(id);
  EXPECT_FALSE(hub->aiActivity().aiErrorFor(id).has_value());
  EXPECT_TRUE(
      test::spinUntil([&] { return searchIDs(QStringLiteral("bill")) == QList<QUuid>{id}; }));
}

} // namespace
