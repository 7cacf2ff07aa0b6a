#pragma once

#include "QuorvaneApp/app/QuorvaneApplication.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/ImportCoordinator.h"

#include "HubFixture.h"

#include <QDir>
#include <QSettings>

namespace quorvane::test {

// The application on the test's own folders, with the store on a real file.
class StartupTest : public QuorvaneTest {
protected:
  void SetUp() override {
    QSettings().clear();
    QDir().mkpath(temp.path("store"));
  }

  QString storePath() const { return temp.path("store/Library.store"); }

  QuorvaneApplication::Options options() {
    QuorvaneApplication::Options options;
    options.installCrashHandler = false;
    options.libraryFolder = temp.path("store");
    options.openStack = [this] { return std::make_unique<PersistenceStack>(false, storePath()); };
    options.makeServices = [this](PersistenceStack &stack) {
      AppServices::Options hub;
      hub.libraryRoot = temp.path("library");
      hub.cachesRoot = temp.path("caches");
      hub.desktop = std::make_unique<RecordingDesktop>();
      return std::make_unique<AppServices>(stack, std::move(hub));
    };
    options.makeCoordinator = [this](PersistenceStack &stack) {
      ImportCoordinator::Options coordinator;
      coordinator.libraryRoot = temp.path("library");
      coordinator.visibleFolderRoot = temp.path("Desktop");
      return std::make_unique<ImportCoordinator>(stack, std::move(coordinator));
    };
    return options;
  }

  // Options whose store cannot open: a plain file stands where its folder should be.
  QuorvaneApplication::Options failingOptions() {
    QFile blocker(temp.path("blocked"));
    EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto opts = options();
    opts.libraryFolder = temp.path("blocked");
    opts.openStack = [this] {
      return std::make_unique<PersistenceStack>(false, temp.path("blocked/Library.store"));
    };
    return opts;
  }
};

} // namespace quorvane::test
