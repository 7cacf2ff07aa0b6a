#include "QuorvaneApp/services/Banner.h"

#include "EventLoop.h"
#include "TempHome.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace quorvane;

namespace {

class BannerTest : public test::QuorvaneTest {
protected:
  Banner banner;
};

TEST_F(BannerTest, NewerFlashGetsItsOwnFullDuration) {
  EXPECT_EQ(Banner::flashDuration, std::chrono::milliseconds(3500));
  const qint64 duration = 1000;
  banner.setFlashDuration(std::chrono::milliseconds(duration));
  QSignalSpy changes(&banner, &Banner::transientMessageChanged);

  banner.flash(QStringLiteral("first"));
  QElapsedTimer sinceFirst;
  sinceFirst.start();
  EXPECT_EQ(banner.transientMessage(), QStringLiteral("first"));
  QTest::qWait(250); // a quarter of the first message's time: the second comes while it shows
  banner.flash(QStringLiteral("second"));
  QElapsedTimer sinceSecond;
  sinceSecond.start();
  EXPECT_EQ(banner.transientMessageText(), QStringLiteral("second"));

  // Past the first message's deadline the second one still shows (when the machine let the
  // second come well before the first's end).
  test::spinUntil([&] { return sinceFirst.elapsed() > duration + 50; }, 5000);
  if (sinceSecond.elapsed() < duration * 9 / 10) {
    EXPECT_EQ(banner.transientMessage(), QStringLiteral("second"));
  }
  EXPECT_TRUE(test::spinUntil([&] { return !banner.transientMessage().has_value(); }));
  EXPECT_GE(sinceSecond.elapsed(), duration * 9 / 10);
  EXPECT_EQ(changes.count(), 3);

  // The same text twice: it stays until a full duration after the second call.
  banner.flash(QStringLiteral("again"));
  QTest::qWait(250); // a quarter of its time: the second call comes while it shows
  banner.flash(QStringLiteral("again"));
  sinceSecond.restart();
  EXPECT_TRUE(test::spinUntil([&] { return !banner.transientMessage().has_value(); }));
  EXPECT_GE(sinceSecond.elapsed(), duration * 9 / 10);

  // Setting the message directly starts no clearing.
  banner.setTransientMessage(QStringLiteral("sticky"));
  QTest::qWait(duration + 200); // longer than a flash's time: a clearing would come within this
  EXPECT_EQ(banner.transientMessage(), QStringLiteral("sticky"));
}

// The text set from QML: an empty text is no message; the same text again says nothing new.
TEST_F(BannerTest, TextFromQmlAndRepeats) {
  QSignalSpy changes(&banner, &Banner::transientMessageChanged);
  banner.setProperty("transientMessage", QStringLiteral("Saved."));
  EXPECT_EQ(banner.transientMessage(), QStringLiteral("Saved."));
  banner.setTransientMessage(QStringLiteral("Saved."));
  EXPECT_EQ(changes.count(), 1);
  banner.setProperty("transientMessage", QString());
  EXPECT_FALSE(banner.transientMessage().has_value());
  EXPECT_EQ(banner.property("transientMessage").toString(), QString());
  EXPECT_EQ(changes.count(), 2);
}

} // namespace
