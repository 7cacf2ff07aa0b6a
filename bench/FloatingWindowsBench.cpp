// The floating windows, each timed to its first drawn frame, with N items in the store:
//   bench_floating [--items N] [--runs R]
// - hover preview of a 2880×1800 PNG, from the end of the show delay to its presentation:
//   first view, then cached;
// - the viewer window with that image, from its creation (a double click) to the image drawn;
// - the tray popover, from the click on the icon to its first frame.
// Offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/shared/AppModule.h"
#include "QuorvaneApp/shared/HoverPreviewController.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"
#include "QuorvaneApp/tray/TrayController.h"
#include "QuorvaneApp/viewer/ViewerModel.h"

#include "BenchScreenshot.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneCore/Uuid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quorvane;

namespace {

bool spinUntil(const std::function<bool()> &done, int timeoutMs = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

struct Tray : TrayIcon {
  QRect geometry() const override { return QRect(600, 0, 24, 24); }
};

QQuickWindow *create(QQmlEngine &engine, const QString &file, const QVariantMap &props = {}) {
  QQmlComponent component(&engine, AppModule::file(file));
  QObject *made = component.createWithInitialProperties(props, engine.rootContext());
  if (!made)
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
  return qobject_cast<QQuickWindow *>(made);
}

// Milliseconds from start() until the window drew a frame after `ready` held.
double untilDrawn(QQuickWindow *window, const std::function<void()> &start,
                  const std::function<bool()> &ready) {
  int frames = 0;
  bool readySeen = false;
  QMetaObject::Connection c = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
    if (readySeen)
      ++frames;
  });
  QElapsedTimer timer;
  timer.start();
  start();
  const bool ok = spinUntil([&] {
    if (!readySeen && ready()) {
      readySeen = true;
      window->requestUpdate();
    }
    return frames > 0;
  });
  QObject::disconnect(c);
  return ok ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  QApplication app(argc, argv);
  int items = 100000, runs = 7;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--items")
      items = args[i + 1].toInt();
    else if (args[i] == "--runs")
      runs = std::max(1, args[i + 1].toInt());
  }

  const QString library = home.path() + "/library";
  QDir().mkpath(library + "/Originals");
  QDir().mkpath(home.path() + "/store");
  PersistenceStack stack(false, home.path() + "/store/Library.store");
  QUuid pictureID;
  {
    ScreenshotRepository repository(stack);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    stack.transaction([&] {
      for (int i = 0; i < items; ++i) {
        ScreenshotDraft draft;
        draft.originalFilename = QStringLiteral("Screenshot %1.png").arg(i);
        draft.managedRelPath = QStringLiteral("Originals/%1.png").arg(i);
        draft.contentHash = QStringLiteral("bench-%1").arg(i);
        draft.fileSize = 250000;
        draft.width = 2880;
        draft.height = 1800;
        draft.fileType = QStringLiteral("png");
        draft.captureDate = start.addSecs(qint64(i) * 347);
        draft.sourceAppName = QStringLiteral("App %1").arg(i % 40);
        repository.importScreenshot(draft);
      }
      ScreenshotDraft draft;
      draft.originalFilename = QStringLiteral("Large.png");
      draft.managedRelPath = QStringLiteral("Originals/Large.png");
      draft.contentHash = QStringLiteral("bench-large");
      draft.fileSize = 1;
      draft.width = 2880;
      draft.height = 1800;
      draft.fileType = QStringLiteral("png");
      draft.captureDate = QDateTime::currentDateTimeUtc();
      pictureID = repository.importScreenshot(draft).id;
    });
  }
  const QString picturePath = library + "/Originals/Large.png";
  if (!bench::screenshot(1).save(picturePath)) {
    std::fprintf(stderr, "could not write the picture\n");
    return 1;
  }

  AppServices::Options options;
  options.libraryRoot = library;
  options.cachesRoot = home.path() + "/caches";
  AppServices hub(stack, std::move(options));
  spinUntil([&] { return hub.startupFinished().isFinished(); }, 120000);
  AppModel model;
  AppObjects objects;
  objects.model = &model;
  objects.store = &stack;
  objects.services = &hub;
  AppObjects::Scope scope(objects);
  QQmlEngine engine;

  // Hover preview.
  QQuickWindow anchor;
  anchor.resize(1000, 700);
  anchor.show();
  HoverPreviewController &preview = *HoverPreviewController::of(&model);
  preview.setTiming({std::chrono::milliseconds(0), std::chrono::milliseconds(200)});
  QQuickWindow *previewWindow = create(engine, "preview/HoverPreviewWindow.qml");
  HoverPreviewController::Request request;
  request.path = picturePath;
  request.window = &anchor;
  // To the presentation: the image decoded and set, the window made visible. (The offscreen
  // platform draws no frame for the override-redirect window, so its first frame is not waited.)
  auto showPreview = [&] {
    preview.hideNow();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    preview.schedule(request);
    const bool ok =
        spinUntil([&] { return preview.shown() && previewWindow && previewWindow->isVisible(); });
    return ok ? double(timer.nsecsElapsed()) / 1e6 : -1;
  };
  const double firstView = showPreview();
  std::vector<double> cached;
  for (int i = 0; i < runs; ++i)
    cached.push_back(showPreview());
  preview.hideNow();

  // Viewer window.
  std::vector<double> viewer;
  for (int i = 0; i < runs; ++i) {
    QQuickWindow *window = nullptr;
    QElapsedTimer timer;
    timer.start();
    window = create(engine, "viewer/ViewerWindow.qml", {{"itemId", uuidString(pictureID)}});
    if (!window)
      return 1;
    auto *model = window->findChild<ViewerModel *>();
    const double rest = untilDrawn(
        window, [&] { window->show(); }, [&] { return model && model->hasImage(); });
    viewer.push_back(rest < 0 ? -1 : double(timer.nsecsElapsed()) / 1e6);
    delete window;
  }

  // Tray popover.
  TrayController tray([] { return std::make_unique<Tray>(); });
  tray.setContentFactory([&] { return create(engine, "tray/MenuPanel.qml"); });
  tray.installIfNeeded();
  std::vector<double> popover;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer timer;
    timer.start();
    tray.toggle();
    auto *window = qobject_cast<QQuickWindow *>(tray.popover());
    if (!window)
      return 1;
    const double rest = untilDrawn(
        window, [] {}, [] { return true; });
    popover.push_back(rest < 0 ? -1 : double(timer.nsecsElapsed()) / 1e6);
    tray.closePopover();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::printf("%d items; %s platform; %d runs each\n", items,
              qPrintable(QGuiApplication::platformName()), runs);
  std::printf("%-44s %10s %6s\n", "figure", "value", "unit");
  std::printf("%-44s %10.1f %6s\n", "hover preview 2880x1800, first view", firstView, "ms");
  std::printf("%-44s %10.1f %6s\n", "hover preview 2880x1800, cached (median)", median(cached),
              "ms");
  std::printf("%-44s %10.1f %6s\n", "viewer window with its image (median)", median(viewer), "ms");
  std::printf("%-44s %10.1f %6s\n", "popover open (median)", median(popover), "ms");
  delete previewWindow;
  return 0;
}
