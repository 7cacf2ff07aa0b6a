#include "QuorvaneApp/services/ThumbnailLoader.h"
#include "QuorvaneApp/app/ThumbnailImageProvider.h"

#include "HubFixture.h"

#include <QDir>
#include <QQuickImageResponse>
#include <QSignalSpy>

using namespace quorvane;
using quorvane::test::await;

namespace {

class ThumbnailLoaderTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    QDir().mkpath(temp.path("lib/Thumbnails"));
    loader = std::make_unique<ThumbnailLoader>(LibraryStore(temp.path("lib")));
  }
  QString write(const QString &rel, QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    EXPECT_TRUE(image.save(temp.path("lib/" + rel), "PNG"));
    return rel;
  }
  std::optional<QImage> get(const QUuid &id, const std::optional<QString> &rel) {
    auto future = loader->thumbnail(id, rel);
    await(future);
    return future.result();
  }
  std::unique_ptr<ThumbnailLoader> loader;
};

TEST_F(ThumbnailLoaderTest, CachesPerIdAndPath) {
  const QUuid id = newUuid();
  const QString managed = write("Thumbnails/managed.png", {30, 20}, Qt::blue);
  const QString thumb = write("Thumbnails/thumb.jpg", {12, 8}, Qt::red);
  EXPECT_FALSE(get(id, std::nullopt).has_value());

  EXPECT_EQ(get(id, managed)->size(), QSize(30, 20));
  EXPECT_EQ(get(id, managed)->size(), QSize(30, 20));
  EXPECT_EQ(loader->readsStarted(), 1);

  // Another path replaces the entry; the old path is read again after that.
  EXPECT_EQ(get(id, thumb)->size(), QSize(12, 8));
  EXPECT_EQ(get(id, std::nullopt)->size(), QSize(12, 8));
  EXPECT_EQ(get(id, managed)->size(), QSize(30, 20));
  EXPECT_EQ(loader->readsStarted(), 3);

  // A deleted file stays served from the cache until the item is evicted.
  QFile::remove(temp.path("lib/" + managed));
  EXPECT_TRUE(get(id, managed).has_value());
  loader->evict(id);
  EXPECT_FALSE(get(id, managed).has_value());
  EXPECT_FALSE(loader->cached(id).has_value());
}

TEST_F(ThumbnailLoaderTest, FailuresAreRememberedAndVideosNeverDecoded) {
  const QUuid id = newUuid();
  QFile junk(temp.path("lib/Thumbnails/junk.png"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not an image");
  junk.close();
  EXPECT_FALSE(get(id, "Thumbnails/junk.png").has_value());
  EXPECT_FALSE(get(id, "Thumbnails/junk.png").has_value());
  EXPECT_EQ(loader->readsStarted(), 1);

  write("Thumbnails/clip.mov", {10, 10}, Qt::green); // image bytes behind a movie name
  EXPECT_FALSE(get(id, "Thumbnails/clip.mov").has_value());
  EXPECT_FALSE(get(id, "../outside.png").has_value());
  EXPECT_EQ(loader->readsStarted(), 1);
  EXPECT_FALSE(loader->cached(id).has_value());
}

TEST_F(ThumbnailLoaderTest, LargeOriginalsAreDecodedScaled) {
  const QString big = write("Thumbnails/big.png", {2000, 1000}, Qt::gray);
  EXPECT_EQ(get(newUuid(), big)->size(), QSize(512, 256));
}

// A view asks for the size it draws: the image is decoded just large enough to cover that frame
// (it is cropped to fill it), and read again only for a larger frame.
TEST_F(ThumbnailLoaderTest, ImagesAreDecodedToCoverTheSizeDrawn) {
  const QUuid id = newUuid();
  QImage page(512, 320, QImage::Format_RGB32);
  page.fill(Qt::darkCyan);
  ASSERT_TRUE(page.save(temp.path("lib/Thumbnails/page.jpg"), "JPEG"));
  const QString rel = "Thumbnails/page.jpg";
  const auto sized = [&](QSize cover) {
    auto future = loader->thumbnail(id, rel, cover);
    await(future);
    return future.result() ? future.result()->size() : QSize();
  };
  const struct {
    QSize cover;
    QSize decoded;
    int reads;
  } steps[] = {
      {{200, 100}, {200, 125}, 1},   // the width decides
      {{100, 100}, {200, 125}, 1},   // a smaller frame is covered by what is held
      {{200, 200}, {320, 200}, 2},   // the height decides, read again
      {{1024, 1024}, {512, 320}, 3}, // never larger than the file
      {{}, {512, 320}, 4},           // no size: as large as it gets
      {{256, 128}, {512, 320}, 4},   // which covers any frame
  };
  for (const auto &step : steps) {
    EXPECT_EQ(sized(step.cover), step.decoded) << step.cover.width() << "x" << step.cover.height();
    EXPECT_EQ(loader->readsStarted(), step.reads)
        << step.cover.width() << "x" << step.cover.height();
  }
}

// The cache holds a bounded number of bytes, however many items a long session shows.
TEST_F(ThumbnailLoaderTest, TheCacheHoldsBoundedBytes) {
  QImage page(512, 512, QImage::Format_RGB32); // 1 MiB decoded
  page.fill(Qt::darkGreen);
  ASSERT_TRUE(page.save(temp.path("lib/Thumbnails/page.png"), "PNG"));
  const int items = int(ThumbnailLoader::cacheBytes / (1024 * 1024)) + 16;
  for (int i = 0; i < items; ++i)
    ASSERT_TRUE(get(newUuid(), "Thumbnails/page.png"));
  EXPECT_LE(loader->cachedBytes(), ThumbnailLoader::cacheBytes);
  EXPECT_GE(loader->cachedBytes(), ThumbnailLoader::cacheBytes / 2);
}

TEST_F(ThumbnailLoaderTest, AnIdleReleaseDropsOnlyTheImagesNoViewHolds) {
  const QUuid shownID = newUuid();
  const QUuid goneID = newUuid();
  const QString shownRel = write("Thumbnails/shown.png", {40, 30}, Qt::green);
  const QString goneRel = write("Thumbnails/gone.png", {50, 20}, Qt::yellow);
  const std::optional<QImage> shown = get(shownID, shownRel); // a view keeps this one
  const qsizetype goneBytes = get(goneID, goneRel)->sizeInBytes();
  ASSERT_EQ(loader->readsStarted(), 2);

  // The reading thread lets go of its copy of a result just after handing it over.
  qsizetype freed = 0;
  EXPECT_TRUE(test::spinUntil([&] {
    freed += loader->releaseUnshown();
    return loader->cachedBytes() == shown->sizeInBytes();
  }));
  EXPECT_EQ(freed, goneBytes);
  EXPECT_EQ(get(shownID, shownRel)->pixel(0, 0), QColor(Qt::green).rgb());
  EXPECT_EQ(loader->readsStarted(), 2);
  // The dropped one is read again when next asked for, and cached again.
  EXPECT_EQ(get(goneID, goneRel)->pixel(0, 0), QColor(Qt::yellow).rgb());
  EXPECT_EQ(loader->readsStarted(), 3);
  EXPECT_EQ(loader->cachedBytes(), shown->sizeInBytes() + goneBytes);
}

TEST_F(ThumbnailLoaderTest, ProviderServesImagesByItemID) {
  const QUuid id = newUuid();
  const QString rel = write("Thumbnails/served.png", {30, 20}, Qt::blue);
  ThumbnailImageProvider provider(loader.get(), [&](const QUuid &asked) -> std::optional<QString> {
    if (asked == id)
      return rel;
    return std::nullopt;
  });
  std::unique_ptr<QQuickImageResponse> response(
      provider.requestImageResponse(uuidString(id), QSize()));
  QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
  ASSERT_TRUE(finished.wait(5000));
  std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->image().size(), QSize(30, 20));

  std::unique_ptr<QQuickImageResponse> unknown(provider.requestImageResponse("nope", QSize()));
  QSignalSpy done(unknown.get(), &QQuickImageResponse::finished);
  ASSERT_TRUE(done.wait(5000));
  std::unique_ptr<QQuickTextureFactory> empty(unknown->textureFactory());
  EXPECT_TRUE(!empty || empty->image().isNull());
}

} // namespace
