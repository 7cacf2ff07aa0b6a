// Share picker figures: from the share button's click to the picker's targets being ready, for
// selections of several sizes in a library of 100 000 items. Files are only checked for
// readability here; staging waits for a choice.
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/share/SharePickerModel.h"
#include "QuorvaneApp/shared/ShareButtonState.h"
#include "QuorvaneApp/state/AppModel.h"

#include "PersistenceKit/ScreenshotRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quorvane;

namespace {

// Waits by turning this thread's event loop, up to 5 ms a pass, so work that needs posted events
// to finish can still do so; blocking on the future here could hang.
template <typename T> void await(const QFuture<T> &future) {
  while (!future.isFinished())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Takes a copy, so sorting leaves the caller's order alone. The 21 runs give index 10, the 11th
// smallest; an empty list gives -1.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
  // Both variables must be set before the application object is built, which reads the platform
  // name as it starts.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "*.info=false");
  QGuiApplication app(argc, argv);
  // Declared ahead of the store and the services, so the folder is removed only after they are
  // destroyed.
  QTemporaryDir dir;
  const QString root = dir.filePath("library");
  QDir().mkpath(root + "/Originals");
  PersistenceStack store(false, dir.filePath("Library.store"));
  ScreenshotRepository repo(store);

  constexpr int itemCount = 100000;
  constexpr int withFiles = 500; // the newest items have real files; those are selected
  QImage image(1440, 900, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QList<QUuid> ids;
  const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
  store.transaction([&] {
    for (int i = 0; i < itemCount; ++i) {
      ScreenshotDraft draft;
      draft.originalFilename = QStringLiteral("Screenshot %1.png").arg(i);
      draft.managedRelPath = QStringLiteral("Originals/%1.png").arg(i);
      draft.contentHash = QStringLiteral("bench-%1").arg(i);
      draft.fileType = QStringLiteral("png");
      draft.fileSize = 250000;
      // Dates rise with the index, so the highest indexes are the newest items; 99 999 steps of
      // 347 s span about 401.6 days.
      draft.captureDate = start.addSecs(qint64(i) * 347);
      const QUuid id = repo.importScreenshot(draft).id;
      if (i >= itemCount - withFiles)
        ids.append(id);
    }
  });
  // These names must match managedRelPath above: indexes 99 500 to 99 999, the same ones kept in
  // ids.
  for (int i = itemCount - withFiles; i < itemCount; ++i)
    image.save(QStringLiteral("%1/Originals/%2.png").arg(root).arg(i));

  AppServices::Options options;
  options.libraryRoot = root;
  options.cachesRoot = dir.filePath("caches");
  AppServices hub(store, std::move(options));
  // Start-up work ends before the first timing, so it is not counted in any figure.
  await(hub.startupFinished());

  AppModel model;
  QWindow window;
  window.resize(1240, 780);
  model.docking()->attach(&window);
  ShareButtonState button;
  button.wiring().setAppModel(&model);
  button.wiring().setServices(&hub);
  SharePickerModel picker;
  // Button and picker are joined only through the shared services: the click below reaches the
  // picker that way.
  picker.wiring().setServices(&hub);

  std::printf("%d items, %d with files; median of 21 opens\n", itemCount, withFiles);
  std::printf("%-34s %10s %8s\n", "share picker open (selection)", "value", "unit");
  for (const int selected : {1, 20, 500}) {
    model.itemSelection()->setSelectedIDs(ids.mid(0, selected), ids.first());
    std::vector<double> ms;
    for (int run = 0; run < 21; ++run) {
      QElapsedTimer timer;
      timer.start();
      // No event loop turns between the click and the checks, so the picker has to open within
      // this call.
      button.share(QRectF(600, 700, 80, 28));
      const QVariantList targets = picker.targets();
      const QPointF at = picker.position(QSizeF(200, 160), QSizeF(1240, 780));
      ms.push_back(timer.nsecsElapsed() / 1e6);
      // Checked after the time is taken. A position of exactly (0, 0) also counts as a failure.
      if (!picker.isOpen() || targets.isEmpty() || at.isNull()) {
        std::fprintf(stderr, "the picker did not open\n");
        return 1;
      }
      // Closed outside the timed part, so each run measures a fresh open.
      picker.dismiss();
    }
    std::printf("%-34s %10.2f %8s\n",
                QStringLiteral("  %1 selected").arg(selected).toUtf8().constData(), median(ms),
                "ms");
  }
  // Nothing was staged: the cache folder holds no copies.
  const QDir staging(dir.filePath("caches/Share"));
  // A missing folder counts as 0. The number is only printed and does not change the exit code.
  std::printf(
      "staged copies before a choice: %lld\n",
      static_cast<long long>(staging.exists()
                                 ? staging.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size()
                                 : 0));
  return 0;
}
