#include "HubFixture.h"

using namespace quorvane;
using quorvane::test::await;

namespace {

// What the hub frees once its work has ended: here the thumbnails no view holds, as the
// quickest sign that a release ran.
class IdleMemoryReleaseTest : public test::HubTest {
protected:
  // Reads an item's thumbnail into the loader's cache and lets go of it.
  void cacheThumbnail(const QUuid &id) {
    const ScreenshotItem shot = item(id);
    auto read = hub->thumbnails().thumbnail(id, shot.thumbnailRelPath);
    await(read);
    ASSERT_TRUE(read.result().has_value());
  }
  // Whether the cache empties after `release`. The reading thread lets go of its copy just
  // after handing the image over, and an image still held then is rightly kept: the release
  // is asked for again now and then until the cache is empty.
  template <typename F> bool releasedBy(F release) {
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    release();
    return test::spinUntil(
        [&] {
          if (sinceAsked.elapsed() > 300) {
            release();
            sinceAsked.restart();
          }
          return hub->thumbnails().cachedBytes() == 0;
        },
        10000);
  }
};

TEST_F(IdleMemoryReleaseTest, TheReleaseFollowsTheEndOfWork) {
  EXPECT_EQ(IdleMemoryRelease::idleReleaseDelay, std::chrono::milliseconds(30000));
  cacheThumbnail(addItem(QStringLiteral("a"), QDateTime(), QStringLiteral("png"), QString(), true));
  ASSERT_GT(hub->thumbnails().cachedBytes(), 0);

  hub->memoryRelease().setIdleReleaseDelay(std::chrono::milliseconds(50));
  EXPECT_TRUE(releasedBy([&] { hub->memoryRelease().workEnded(); }));
}

TEST_F(IdleMemoryReleaseTest, ARequestedReleaseFreesAtOnceAndTheIndexStillAnswers) {
  const QUuid id =
      addItem(QStringLiteral("harbour ferry"), QDateTime(), QStringLiteral("png"), QString(), true);
  hub->searchUpkeep().reindexSoon(item(id));
  cacheThumbnail(id);
  EXPECT_TRUE(releasedBy([&] { hub->memoryRelease().releaseIdleMemory(); }));
  EXPECT_EQ(searchIDs(QStringLiteral("ferry")), QList<QUuid>{id});
}

} // namespace
