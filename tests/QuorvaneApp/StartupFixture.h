#pragma once

#include "QuorvaneApp/app/QuorvaneApplication.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/ImportCoordinator.h"

#include "HubFixture.h"

#include "PersistenceKit/ScreenshotRepository.h"
#include "ScreenshotDraftBuilder.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPainter>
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
    // As the application opens it: a whole-file check owed runs once the window is up.
    options.openStack = [this] {
      return std::make_unique<PersistenceStack>(false, storePath(), nullptr,
                                                PersistenceStack::FileCheck::Deferred);
    };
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

  // An item of the app's library: a 1280x800 screen of one colour under a green title band,
  // filed in Originals/, captured `index + 1` minutes ago.
  QUuid seedScreen(QuorvaneApplication &app, int index, const QString &title,
                   const QColor &colour) {
    QDir().mkpath(temp.path("library/Originals"));
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 1280, 64), QColor("#2E7D5B"));
    painter.end();
    const QString name = QStringLiteral("shot%1.png").arg(index);
    EXPECT_TRUE(image.save(temp.path("library/Originals/") + name));
    ScreenshotRepository repo(*app.persistence());
    const QUuid id =
        repo.importScreenshot(test::ScreenshotDraftBuilder().named(name).captured(
                                  QDateTime::currentDateTimeUtc().addSecs(-60 * (index + 1))))
            .id;
    repo.update(id, [&](ScreenshotItem &item) { item.title = title; });
    return id;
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
