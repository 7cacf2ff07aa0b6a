// Storage & Cleanup figures on a large library: the time until the screen has its first report,
// and the longest the main thread went without turning its event loop meanwhile (responsiveness).
#include "QuorvaneApp/cleanup/StorageModel.h"
#include "QuorvaneApp/services/AppServices.h"

#include "QuorvaneCore/Uuid.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace quorvane;

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  int itemCount = 100'000;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--items") == 0)
      itemCount = std::atoi(argv[i + 1]);

  QTemporaryDir dir;
  const QString root = dir.filePath("library");
  QDir().mkpath(root + "/Thumbnails");
  PersistenceStack store(false, dir.filePath("Library.store"));
  ScreenshotRepository repo(store);
  QRandomGenerator random(42);
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < itemCount; ++i) {
    ScreenshotDraft draft;
    draft.originalFilename = QStringLiteral("Shot %1.png").arg(i);
    draft.managedRelPath = QStringLiteral("Originals/2026/12/%1.png").arg(i);
    draft.contentHash = uuidString(newUuid());
    draft.fileType = QStringLiteral("png");
    draft.fileSize = 200'000 + i % 1000;
    // A few tiny captures among ordinary ones.
    draft.width = i % 500 == 0 ? 120 : 1280;
    draft.height = 800;
    draft.captureDate = QDateTime::currentDateTimeUtc().addSecs(-i);
    const QUuid id = repo.importScreenshot(draft).id;
    // Mostly unrelated pictures, with a near-duplicate pair every 1000 items.
    const std::int64_t hash = i % 1000 <= 1 ? std::int64_t(0x5A5A) << (i / 1000 % 40)
                                            : std::int64_t(random.generate64() >> 1);
    repo.update(id, [&](ScreenshotItem &item) {
      item.perceptualHash = hash;
      if (i % 200 == 0)
        item.deletedDate = QDateTime::currentDateTimeUtc();
    });
  }
  const double seedS = timer.nsecsElapsed() / 1e9;

  AppServices::Options options;
  options.libraryRoot = root;
  options.cachesRoot = dir.filePath("caches");
  AppServices hub(store, std::move(options));
  while (!hub.startupFinished().isFinished())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

  // A 16 ms tick on the main thread: the longest gap between ticks is how long the window
  // would have stood still.
  QElapsedTimer tick;
  qint64 longestGapMs = 0;
  QTimer ticker;
  ticker.setInterval(16);
  QObject::connect(&ticker, &QTimer::timeout,
                   [&] { longestGapMs = std::max(longestGapMs, tick.restart()); });

  timer.restart();
  tick.start();
  ticker.start();
  StorageModel model;
  model.wiring().setServices(&hub);
  const double constructMs = timer.nsecsElapsed() / 1e6;
  while (!model.hasReport())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const double firstReportS = timer.nsecsElapsed() / 1e9;
  ticker.stop();

  std::printf("%-48s %12s\n", "figure", "value");
  std::printf("%-48s %9.1f s\n", "seeding the library (not a target)", seedS);
  std::printf("%-48s %9d\n", "items", itemCount);
  std::printf("%-48s %9.2f s (target <= 3 s)\n", "storage screen: first report", firstReportS);
  std::printf("%-48s %9.1f ms\n", "storage screen: main thread blocked at open", constructMs);
  std::printf("%-48s %9lld ms\n", "storage screen: longest event-loop gap meanwhile",
              static_cast<long long>(longestGapMs));
  std::printf("%-48s %9lld groups, %lld tiny\n", "found",
              static_cast<long long>(model.report()->duplicateGroups.size()),
              static_cast<long long>(model.report()->tinyItems.size()));
  return 0;
}
