// The hub going away while an import of a derived image still waits for its file.
#include "HubFixture.h"

#include <QPromise>

#include <algorithm>

#include <thread>

namespace quorvane {
namespace {

class AppServicesShutdown : public test::HubTest {};

TEST_F(AppServicesShutdown, AHubGoneWhileADerivedImportWaitsEndsItQuietly) {
  hub.reset();
  // The wait runs elsewhere (as the capture layer's does, on the shared pool) and outlives the
  // hub, as when the application quits just after an edit was saved.
  auto waitDone = std::make_shared<QPromise<ImportPipeline::Stability>>();
  waitDone->start();
  AppServices::Options options;
  options.libraryRoot = temp.path("library");
  options.cachesRoot = temp.path("caches");
  options.desktop = std::make_unique<test::RecordingDesktop>();
  options.stableWait = [waitDone](const QString &, std::chrono::milliseconds, double,
                                  std::chrono::milliseconds) { return waitDone->future(); };
  auto leaving = std::make_unique<AppServices>(*store, std::move(options));
  test::await(leaving->startupFinished());
  const QString path = temp.path("edited.png");
  QImage image(320, 200, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(path));

  QFuture<std::optional<QUuid>> imported = leaving->importDerivedImage(path, std::nullopt);
  QCoreApplication::processEvents();
  leaving.reset();
  EXPECT_TRUE(imported.isFinished());

  std::thread([waitDone] {
    waitDone->addResult(ImportPipeline::Stability::stable);
    waitDone->finish();
  }).join();
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(ScreenshotRepository(*store).fetchAlive().size(), 0);
}

// Quit while the start-up task reads and compares the library, at whichever step it has reached:
// the hub goes quietly and the next start does the work.
TEST_F(AppServicesShutdown, AHubGoneDuringItsStartupWorkLeavesQuietly) {
  const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-3);
  QList<QUuid> ids;
  for (int i = 0; i < 12; ++i)
    ids.append(addItem(QStringLiteral("harbour page %1").arg(i), start.addSecs(i * 30)));
  hub->ocr().kick(true);
  ASSERT_TRUE(test::spinUntil([&] { return !hub->ocr().isDraining(); }));
  for (int turns = 0; turns < 8; ++turns) {
    hub.reset();
    makeHub(false);
    for (int turn = 0; turn < turns; ++turn)
      QCoreApplication::processEvents();
    hub.reset();
    for (int turn = 0; turn < 3; ++turn)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  makeHub();
  QList<QUuid> found = searchIDs(QStringLiteral("harbour"));
  std::sort(found.begin(), found.end());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(found, ids);
  ASSERT_TRUE(test::spinUntil([&] { return hub->stacks().fetchAll(false).size() == 1; }));
}

} // namespace
} // namespace quorvane
