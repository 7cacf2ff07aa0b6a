#include "QuorvaneApp/viewer/ViewerModel.h"
#include "QuorvaneApp/viewer/ViewerWindows.h"

#include "../../LibraryKit/ImageTestSupport.h"
#include "HubFixture.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QWindow>

namespace quorvane::test {
namespace {

class ViewerModelTest : public HubTest {
protected:
  // An item whose managed file is the given image (saved in `format`).
  QUuid addImage(const QImage &image, const std::optional<QString> &title,
                 const char *format = "PNG") {
    const QString type = QString::fromLatin1(format).toLower() == "jpeg" ? "jpg" : "png";
    const QUuid id = addItem(title, QDateTime(), type);
    EXPECT_TRUE(image.save(root() + "/" + item(id).managedRelPath, format, 95));
    return id;
  }

  std::unique_ptr<ViewerModel> open(const QUuid &id, QSizeF area = {1000, 700}) {
    auto viewer = std::make_unique<ViewerModel>();
    viewer->wiring().setServices(hub.get());
    viewer->crop()->setContainerSize(area);
    QSignalSpy loaded(viewer.get(), &ViewerModel::mediaLoaded);
    viewer->setItemID(id);
    EXPECT_TRUE(spinUntil([&] { return !loaded.isEmpty(); }));
    return viewer;
  }

  // Crops the selection and waits for the import's answer.
  bool crop(ViewerModel &viewer, QPointF from, QPointF to) {
    viewer.startCrop();
    viewer.crop()->dragTo(from, to);
    QSignalSpy finished(&viewer, &ViewerModel::cropFinished);
    viewer.applyCrop();
    EXPECT_TRUE(spinUntil([&] { return !finished.isEmpty(); }));
    return !finished.isEmpty() && finished.first().first().toBool();
  }

  int itemCount() { return hub->screenshots().fetchAlive().size(); }
};

TEST_F(ViewerModelTest, ACropBecomesANewItemThatTheWindowShows) {
  QImage picture(2000, 1000, QImage::Format_RGB32);
  picture.fill(Qt::red);
  for (int y = 100; y < 300; ++y)
    for (int x = 200; x < 600; ++x)
      picture.setPixel(x, y, qRgb(0, 0, 255));
  const QUuid parent = addImage(picture, QStringLiteral("Notes: 1/2"));
  auto viewer = open(parent);
  ASSERT_TRUE(viewer->hasImage());
  EXPECT_EQ(viewer->title(), QStringLiteral("Notes: 1/2"));
  EXPECT_EQ(viewer->crop()->displayRect(), QRectF(0, 100, 1000, 500));

  viewer->startCrop();
  viewer->crop()->dragTo({100, 150}, {300, 250});
  EXPECT_EQ(viewer->crop()->rectValue(), QRectF(100, 150, 200, 100));
  EXPECT_TRUE(viewer->canApply());
  const int before = itemCount();
  ASSERT_TRUE(crop(*viewer, {100, 150}, {300, 250}));
  EXPECT_EQ(itemCount(), before + 1);
  EXPECT_FALSE(viewer->cropping());
  EXPECT_FALSE(viewer->crop()->hasSelection());
  ASSERT_TRUE(viewer->shownID().has_value());
  EXPECT_NE(*viewer->shownID(), parent);
  EXPECT_EQ(viewer->itemID(), parent) << "the window still belongs to the item it opened for";
  ASSERT_TRUE(spinUntil([&] { return viewer->image().size() == QSize(400, 200); }));
  const QImage shown = viewer->image();
  for (QPoint p : {QPoint(0, 0), QPoint(399, 199), QPoint(200, 100)})
    EXPECT_EQ(shown.pixel(p), qRgb(0, 0, 255)) << p.x() << "," << p.y();

  const ScreenshotItem made = item(*viewer->shownID());
  EXPECT_TRUE(made.originalFilename.startsWith(QStringLiteral("Notes- 1-2 (cropped) ")))
      << made.originalFilename.toStdString();
  EXPECT_EQ(QImage(root() + "/" + item(parent).managedRelPath).size(), QSize(2000, 1000))
      << "the parent is never changed";

  // The same area again: the same pixels are a duplicate, so nothing new and crop mode stays.
  viewer->reload();
  ASSERT_TRUE(spinUntil([&] { return viewer->image().size() == QSize(2000, 1000); }));
  EXPECT_FALSE(crop(*viewer, {100, 150}, {300, 250}));
  EXPECT_EQ(itemCount(), before + 1);
  EXPECT_TRUE(viewer->cropping());
  EXPECT_EQ(viewer->crop()->rectValue(), QRectF(100, 150, 200, 100));
  EXPECT_FALSE(viewer->saving());
  EXPECT_EQ(viewer->shownID(), parent);
}

TEST_F(ViewerModelTest, AnExifTurnedPhotoCropsWhatTheUserSees) {
  // Stored 200×100 with red on the left; orientation 6 turns it upright to 100×200 with red on top.
  QImage stored(200, 100, QImage::Format_RGB32);
  stored.fill(Qt::blue);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      stored.setPixel(x, y, qRgb(255, 0, 0));
  const QUuid id = addImage(stored, QStringLiteral("turned"), "JPEG");
  setExif(root() + "/" + item(id).managedRelPath, {{"Exif.Image.Orientation", "6"}});
  auto viewer = open(id, {100, 200});
  ASSERT_EQ(viewer->image().size(), QSize(100, 200));
  ASSERT_TRUE(crop(*viewer, {0, 0}, {100, 90}));
  ASSERT_TRUE(spinUntil([&] { return viewer->image().size() == QSize(100, 90); }));
  const QColor middle = viewer->image().pixelColor(50, 45);
  EXPECT_GT(middle.red(), 200);
  EXPECT_LT(middle.blue(), 60);
}

TEST_F(ViewerModelTest, WhatCannotBeShownShowsNothingAndCannotBeCropped) {
  // An id that finds nothing.
  auto unknown = std::make_unique<ViewerModel>();
  unknown->wiring().setServices(hub.get());
  unknown->setItemID(newUuid());
  EXPECT_FALSE(unknown->hasItem());
  EXPECT_EQ(unknown->title(), QStringLiteral("Screenshot"));
  EXPECT_FALSE(unknown->canCrop());
  EXPECT_FALSE(unknown->loading()) << "nothing is being read: the window shows the symbol";

  // A file that is gone: the read ends without an image, and the window stops loading.
  const QUuid gone = addItem(QStringLiteral("gone"));
  QFile::remove(root() + "/" + item(gone).managedRelPath);
  auto missing = std::make_unique<ViewerModel>();
  missing->wiring().setServices(hub.get());
  missing->setItemID(gone);
  EXPECT_TRUE(spinUntil([&] { return !missing->loading(); }));
  EXPECT_TRUE(missing->hasItem());
  EXPECT_FALSE(missing->hasImage());

  // A PNG claiming 30 000 × 30 000 pixels is refused by the allocation limit, without a crash.
  const QUuid hostile = addItem(QStringLiteral("hostile"));
  {
    QFile file(root() + "/" + item(hostile).managedRelPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(pngClaimingSize(30000, 30000));
  }
  auto viewer = std::make_unique<ViewerModel>();
  viewer->wiring().setServices(hub.get());
  QSignalSpy loaded(viewer.get(), &ViewerModel::mediaLoaded);
  viewer->setItemID(hostile);
  EXPECT_TRUE(viewer->loading());
  ASSERT_TRUE(spinUntil([&] { return !loaded.isEmpty(); }));
  EXPECT_FALSE(loaded.first().first().toBool());
  EXPECT_TRUE(viewer->hasItem());
  EXPECT_FALSE(viewer->hasImage());
  EXPECT_FALSE(viewer->loading());
  viewer->startCrop();
  EXPECT_FALSE(viewer->cropping());

  // A movie: no crop, a player source.
  const QUuid movie = addItem(QStringLiteral("clip"), QDateTime(), QStringLiteral("mp4"));
  viewer->setItemID(movie);
  EXPECT_TRUE(viewer->isVideo());
  EXPECT_TRUE(viewer->hasVideo());
  EXPECT_TRUE(viewer->videoSource().isLocalFile());
  EXPECT_FALSE(viewer->canCrop());
}

// Before it plays, a movie shows its first frame rather than an empty area.
TEST_F(ViewerModelTest, AMovieShowsItsFirstFrameBeforePlaying) {
  const QString made = temp.path("clip.mp4");
  // Red for the first second, then blue: the poster is the red frame.
  if (QProcess::execute("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i",
                                   "color=c=red:size=160x120:rate=10:duration=1", "-f", "lavfi",
                                   "-i", "color=c=blue:size=160x120:rate=10:duration=1",
                                   "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]",
                                   "-pix_fmt", "yuv420p", "-y", made}) != 0)
    GTEST_SKIP() << "ffmpeg cannot make a movie here";
  const QUuid movie = addItem(QStringLiteral("clip"), QDateTime(), QStringLiteral("mp4"));
  QFile::remove(root() + "/" + item(movie).managedRelPath);
  ASSERT_TRUE(QFile::copy(made, root() + "/" + item(movie).managedRelPath));
  auto viewer = std::make_unique<ViewerModel>();
  viewer->wiring().setServices(hub.get());
  viewer->setItemID(movie);
  ASSERT_TRUE(viewer->isVideo());
  ASSERT_TRUE(spinUntil([&] { return viewer->posterValue().isValid(); }, 10000));
  const QImage poster = viewer->posterValue().value<QImage>();
  EXPECT_EQ(poster.size(), QSize(160, 120));
  const QColor centre = poster.pixelColor(80, 60);
  EXPECT_GT(centre.red(), 200);
  EXPECT_LT(centre.blue(), 60);
  EXPECT_FALSE(viewer->hasImage()) << "a movie is never cropped as an image";

  // Another item drops the poster.
  viewer->setItemID(addItem(QStringLiteral("still")));
  EXPECT_FALSE(viewer->posterValue().isValid());
}

TEST_F(ViewerModelTest, AnotherItemsPixelsNeverStayUnderANewTitle) {
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(Qt::green);
  const QUuid shown = addImage(picture, QStringLiteral("first"));
  const QUuid unreadable = addImage(picture, QStringLiteral("second"));
  QFile::remove(root() + "/" + item(unreadable).managedRelPath);
  auto viewer = open(shown);
  ASSERT_TRUE(viewer->hasImage());
  QSignalSpy loaded(viewer.get(), &ViewerModel::mediaLoaded);
  viewer->setItemID(unreadable);
  EXPECT_EQ(viewer->title(), QStringLiteral("second"));
  EXPECT_FALSE(viewer->hasImage());
  spinUntil([&] { return !loaded.isEmpty(); }, 2000);
  EXPECT_FALSE(viewer->hasImage());
  EXPECT_FALSE(viewer->canCrop());
}

TEST_F(ViewerModelTest, AWindowBroughtBackForItsItemShowsThatItemNotTheCrop) {
  QImage picture(1200, 800, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter(&picture).fillRect(QRect(100, 100, 600, 300), Qt::darkBlue);
  const QUuid parent = addImage(picture, QStringLiteral("Board"));
  ViewerWindows viewers([this](const QUuid &id) {
    auto *window = new QWindow();
    auto *viewer = new ViewerModel(window);
    viewer->wiring().setServices(hub.get());
    viewer->crop()->setContainerSize({1200, 800});
    viewer->setItemID(id);
    return window;
  });
  QWindow *window = viewers.open(parent);
  auto *viewer = window->findChild<ViewerModel *>();
  ASSERT_TRUE(spinUntil([&] { return viewer->image().size() == QSize(1200, 800); }));
  ASSERT_TRUE(crop(*viewer, {100, 100}, {700, 400}));
  ASSERT_TRUE(spinUntil([&] { return viewer->image().size() == QSize(600, 300); }));
  ASSERT_NE(viewer->shownID(), parent);
  // Crop mode over the crop, then the original is opened again (a double click on its card).
  viewer->startCrop();
  viewer->crop()->dragTo({10, 10}, {300, 200});

  EXPECT_EQ(viewers.open(parent), window);
  EXPECT_EQ(viewer->shownID(), parent);
  EXPECT_EQ(viewer->title(), QStringLiteral("Board"));
  EXPECT_FALSE(viewer->cropping());
  EXPECT_FALSE(viewer->crop()->hasSelection());
  EXPECT_TRUE(spinUntil([&] { return viewer->image().size() == QSize(1200, 800); }));
}

TEST_F(ViewerModelTest, ACropIsNeverListedAsAccidental) {
  QImage picture(1200, 800, QImage::Format_RGB32);
  picture.fill(Qt::white);
  const QUuid parent = addImage(picture, QStringLiteral("Plain"));
  auto viewer = open(parent, {1200, 800});
  // 300 × 150 pixels of one colour: a small file, like an accidental capture.
  ASSERT_TRUE(crop(*viewer, {100, 100}, {400, 250}));
  const QUuid made = *viewer->shownID();
  ASSERT_LT(item(made).fileSize, 30000);
  const QUuid accident = addItem(QStringLiteral("Misfire"));
  hub->screenshots().update(
      accident, [](ScreenshotItem &item) { item.setOcrStatus(ProcessingStatus::done); });

  auto future = hub->analyzeStorage();
  await(future);
  QList<QUuid> tiny;
  for (const ScreenshotItem &listed : future.result().tinyItems)
    tiny.append(listed.id);
  EXPECT_FALSE(tiny.contains(made)) << "the user made this crop on purpose";
  EXPECT_TRUE(tiny.contains(accident));
}

} // namespace
} // namespace quorvane::test
