// Storage & Cleanup figures on a large library: the time until the screen has its first report,
// and the longest the main thread went without turning its event loop meanwhile (responsiveness).
#include "QuorvaneApp/cleanup/StorageModel.h"
#include "QuorvaneApp/services/AppServices.h"

#include "LibraryKit/ImageLikeness.h"
#include "QuorvaneCore/Uuid.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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
  // A thumbnail like the import's: a 512 × 320 JPEG of a page whose text lines depend on `page`.
  auto writeThumbnail = [&](const QUuid &id, int page) {
    QImage image(512, 320, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, 512, 16), QColor("#2E3440"));
    p.fillRect(QRect(0, 16, 96, 304), QColor("#ECEFF4"));
    QRandomGenerator lines{quint32(page)};
    for (int y = 40; y < 300; y += 10)
      p.fillRect(QRect(112, y, 40 + lines.bounded(340), 4), QColor("#555555"));
    p.end();
    const QString rel = QStringLiteral("Thumbnails/%1.jpg").arg(uuidString(id));
    image.save(root + "/" + rel, "JPEG", 82);
    return rel;
  };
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
    // Mostly unrelated pictures, with a near-duplicate pair (one picture) every 1000 items, and
    // 300 textless pages of one layout whose hashes are all equal while their pictures differ:
    // every pair of those is looked at.
    const int slot = i % 1000 - 1; // slot -1 is in Recently Deleted
    const bool pair = slot >= 0 && slot <= 1;
    const bool textless = slot >= 2 && slot <= 4;
    const std::int64_t hash = pair       ? std::int64_t(0x5A5A) << (i / 1000 % 40)
                              : textless ? std::int64_t(0x3C3C)
                                         : std::int64_t(random.generate64() >> 1);
    std::optional<QString> thumbnail;
    if (pair)
      thumbnail = writeThumbnail(id, i / 1000);
    else if (textless)
      thumbnail = writeThumbnail(id, 100'000 + i);
    repo.update(id, [&](ScreenshotItem &item) {
      item.perceptualHash = hash;
      item.thumbnailRelPath = thumbnail;
      // A few texts still being read; the rest read.
      item.setOcrStatus(i % 100 == 50 ? ProcessingStatus::pending : ProcessingStatus::done);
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
  std::printf("%-48s %9lld groups, %lld tiny, %lld texts pending\n", "found",
              static_cast<long long>(model.report()->duplicateGroups.size()),
              static_cast<long long>(model.report()->tinyItems.size()),
              static_cast<long long>(model.report()->pendingTextCount));

  // What one look at a picture costs: reading a thumbnail's grey copy, and comparing two.
  const QString someThumbnail =
      QDir(root + "/Thumbnails").entryInfoList({"*.jpg"}, QDir::Files).value(0).filePath();
  timer.restart();
  constexpr int reads = 200;
  QImage copy;
  for (int i = 0; i < reads; ++i)
    copy = ImageLikeness::greyCopy(someThumbnail).value_or(QImage());
  const double readUs = timer.nsecsElapsed() / 1e3 / reads;
  const QImage other = ImageLikeness::greyCopy(QImage(copy).mirrored());
  timer.restart();
  constexpr int compares = 20'000;
  long long total = 0; // used, so the comparisons are not optimised away
  for (int i = 0; i < compares; ++i)
    total += ImageLikeness::difference(copy, i % 2 ? copy : other);
  const double compareUs = timer.nsecsElapsed() / 1e3 / compares;
  std::printf("%-48s %9.0f us\n", "grey copy of a 512 px thumbnail: read", readUs);
  std::printf("%-48s %9.1f us (sum %lld)\n", "grey copies: full comparison", compareUs, total);
  return 0;
}
