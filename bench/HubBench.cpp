// Service hub figures: rebuilding an empty index from a large library at start-up, and the
// thumbnail loader's first read against a cache hit.
#include "QuorvaneApp/services/AppServices.h"

#include "QuorvaneCore/Uuid.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

using namespace quorvane;

namespace {

template <typename T> void await(const QFuture<T> &future) {
  while (!future.isFinished())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  const QString root = dir.filePath("library");
  QDir().mkpath(root + "/Thumbnails");
  PersistenceStack store(false, dir.filePath("Library.store"));
  ScreenshotRepository repo(store);

  constexpr int itemCount = 5000;
  QImage thumb(512, 320, QImage::Format_RGB32);
  thumb.fill(Qt::darkCyan);
  QList<QUuid> ids;
  for (int i = 0; i < itemCount; ++i) {
    ScreenshotDraft draft;
    draft.originalFilename = QStringLiteral("Shot %1.png").arg(i);
    draft.managedRelPath = QStringLiteral("Originals/2026/12/%1.png").arg(i);
    draft.contentHash = uuidString(newUuid());
    draft.fileType = QStringLiteral("png");
    draft.captureDate = QDateTime::currentDateTimeUtc().addSecs(-i);
    const QUuid id = repo.importScreenshot(draft).id;
    const QString rel = QStringLiteral("Thumbnails/%1.jpg").arg(i);
    if (i < 200)
      thumb.save(root + "/" + rel, "JPEG", 82);
    repo.update(id, [&](ScreenshotItem &item) {
      item.title = QStringLiteral("Invoice %1 harbour schedule").arg(i);
      item.thumbnailRelPath = rel;
    });
    ids.append(id);
  }

  AppServices::Options options;
  options.libraryRoot = root;
  options.cachesRoot = dir.filePath("caches");
  QElapsedTimer timer;
  timer.start();
  AppServices hub(store, std::move(options));
  await(hub.startupFinished());
  const double rebuildMs = timer.nsecsElapsed() / 1e6;

  timer.restart();
  for (int i = 0; i < 200; ++i)
    await(hub.thumbnails().thumbnail(ids[i], QStringLiteral("Thumbnails/%1.jpg").arg(i)));
  const double missUs = timer.nsecsElapsed() / 1e3 / 200;
  timer.restart();
  for (int i = 0; i < 200; ++i)
    await(hub.thumbnails().thumbnail(ids[i], QStringLiteral("Thumbnails/%1.jpg").arg(i)));
  const double hitUs = timer.nsecsElapsed() / 1e3 / 200;

  timer.restart();
  auto hits = hub.searchUpkeep().search(QStringLiteral("harbour"));
  await(hits);
  const double searchMs = timer.nsecsElapsed() / 1e6;

  std::printf("%-44s %12s\n", "figure", "value");
  std::printf("%-44s %9.1f ms\n", "start-up with index rebuild (5000 items)", rebuildMs);
  std::printf("%-44s %9.1f us\n", "thumbnail first read (512x320 JPEG)", missUs);
  std::printf("%-44s %9.1f us\n", "thumbnail cache hit", hitUs);
  std::printf("%-44s %9.1f ms (%lld hits)\n", "search, limit 200", searchMs,
              static_cast<long long>(hits.result().size()));
  return 0;
}
