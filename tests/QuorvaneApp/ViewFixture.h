#pragma once

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/shared/AppModule.h"
#include "QuorvaneApp/shared/WatchStatusModel.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "EventLoop.h"
#include "FrameWait.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "Platform/DesktopShare.h"
#include "ScreenshotDraftBuilder.h"
#include "TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane::test {

// A desktop that answers yes and does nothing, so view tests never open real programs.
struct QuietDesktop : DesktopShare {
  bool copyToClipboard(const QList<QUrl> &, const std::optional<QImage> &) override { return true; }
  bool composeEmail(const QList<QUrl> &) override { return true; }
  bool openWith(const QUrl &) override { return true; }
  bool showInFileManager(const QList<QUrl> &) override { return true; }
};

// A screenshot-like picture: a coloured bar and grey lines of "text", different per index.
inline QImage screenshotPicture(int index) {
  static const QColor accents[] = {"#3B6EA5", "#2E7D5B", "#A5523B", "#6A4FA0", "#B08A2E"};
  QImage image(1280, 800, QImage::Format_RGB32);
  image.fill(QColor("#EDEDED"));
  QPainter p(&image);
  p.fillRect(QRect(0, 0, 1280, 44), accents[index % 5]);
  for (int line = 0; line < 12; ++line)
    p.fillRect(QRect(80, 90 + line * 52, 300 + (line * 97 + index * 53) % 700, 18),
               QColor(60, 60, 60, 100));
  return image;
}

// The offscreen view tests' library: a real store and hub on the test's folders, with the
// application's objects pointed at them so the views' models find them.
class ViewTest : public QuorvaneTest {
protected:
  void SetUp() override {
    QDir().mkpath(temp.path("store"));
    store = std::make_unique<PersistenceStack>(false, temp.path("store/Library.store"));
    AppServices::Options options;
    options.libraryRoot = temp.path("library");
    options.cachesRoot = temp.path("caches");
    options.desktop = std::make_unique<QuietDesktop>();
    hub = std::make_unique<AppServices>(*store, std::move(options));
    spinUntil([&] { return hub->startupFinished().isFinished(); }, 20000);
    AppObjects objects;
    objects.model = &app;
    objects.store = store.get();
    objects.services = hub.get();
    objects.watchStatus = &watchStatus;
    scope.emplace(objects);
  }
  // A screenshot item with its picture in the library, titled, captured at the given time.
  QUuid addScreenshot(int index, const QString &title, const QDateTime &captured,
                      const std::optional<QString> &sourceApp) {
    const QString rel = QStringLiteral("Originals/Screenshot %1.png").arg(index + 1);
    QDir().mkpath(hub->libraryRoot() + "/Originals");
    EXPECT_TRUE(screenshotPicture(index).save(hub->libraryRoot() + "/" + rel));
    ScreenshotRepository repo(*store);
    const QUuid id =
        repo.importScreenshot(test::ScreenshotDraftBuilder()
                                  .named(QStringLiteral("Screenshot %1.png").arg(index + 1))
                                  .captured(captured)
                                  .fromApp(sourceApp))
            .id;
    repo.update(id, [&](ScreenshotItem &item) { item.title = title; });
    return id;
  }

  // The content column of the main window, alone in an offscreen window of this size.
  QQuickItem *openContentColumn(int width, int height) {
    engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get(), AppModule::file("app/ContentColumn.qml"));
    QObject *made = component.create(engine->rootContext());
    EXPECT_TRUE(made) << component.errorString().toStdString();
    if (!made)
      return nullptr;
    window = std::make_unique<QQuickWindow>();
    window->resize(width, height);
    auto *item = qobject_cast<QQuickItem *>(made);
    item->setParentItem(window->contentItem());
    item->setSize(QSizeF(width, height));
    window->show();
    EXPECT_TRUE(drawn());
    return item;
  }

  // Waits until the window has drawn a frame showing every change made so far: bindings,
  // layouts and the delegates of the views.
  bool drawn() { return frameDrawn(*window); }

  // The shown items of the window with this object name, in tree order.
  QList<QQuickItem *> named(const QString &objectName) const {
    QList<QQuickItem *> out;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
      if (!item->isVisible())
        return;
      if (item->objectName() == objectName)
        out.append(item);
      for (QQuickItem *child : item->childItems())
        walk(child);
    };
    walk(window->contentItem());
    return out;
  }

  void TearDown() override {
    window.reset();
    engine.reset();
    scope.reset();
    hub.reset();
    store.reset();
  }

  AppModel app;
  WatchStatusModel watchStatus{nullptr}; // no folders watched
  std::unique_ptr<PersistenceStack> store;
  std::unique_ptr<AppServices> hub;
  std::optional<AppObjects::Scope> scope;
  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<QQuickWindow> window;
  QList<QUuid> ids;
};

} // namespace quorvane::test
