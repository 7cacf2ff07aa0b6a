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
