#pragma once

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "EventLoop.h"
#include "PersistenceKit/PersistenceStack.h"
#include "Platform/DesktopShare.h"
#include "TempHome.h"

#include <QDir>
#include <QList>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUuid>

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
    scope.emplace(objects);
  }
  void TearDown() override {
    window.reset();
    engine.reset();
    scope.reset();
    hub.reset();
    store.reset();
  }

  AppModel app;
  std::unique_ptr<PersistenceStack> store;
  std::unique_ptr<AppServices> hub;
  std::optional<AppObjects::Scope> scope;
  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<QQuickWindow> window;
  QList<QUuid> ids;
};

} // namespace quorvane::test
