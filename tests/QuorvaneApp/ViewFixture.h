#pragma once

#include "QuorvaneApp/app/AppModule.h"
#include "QuorvaneApp/frame/WatchStatusModel.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "EventLoop.h"
#include "PersistenceKit/PersistenceStack.h"
#include "Platform/DesktopShare.h"
#include "TempHome.h"

#include <QDir>
#include <QList>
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
  // The content column of the main window, alone in an offscreen window of this size.
  QQuickItem *openContentColumn(int width, int height) {
    engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get(), AppModule::file("browsing/ContentColumn.qml"));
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
    spinFor(300);
    return item;
  }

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
