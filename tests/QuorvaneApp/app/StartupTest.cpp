#include "QuorvaneApp/app/CrashHandler.h"
#include "QuorvaneApp/app/QuorvaneApplication.h"
#include "QuorvaneApp/app/StoreFailureText.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/ImportCoordinator.h"

#include "PersistenceKit/LibraryLock.h"
#include "PersistenceKit/OrganizationRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "PersistenceKit/Sqlite.h"
#include "PersistenceKit/SystemCategories.h"
#include "QuorvaneCore/Error.h"
#include "ScreenshotDraftBuilder.h"
#include "StartupFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QThread>

#include <atomic>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// Collects what the app logs while it is alive.
class LogCapture {
public:
  LogCapture() {
    lines().clear();
    previous_ = qInstallMessageHandler(&LogCapture::handle);
  }
  ~LogCapture() { qInstallMessageHandler(previous_); }
  static QStringList &lines() {
    static QStringList captured;
    return captured;
  }
  bool contains(const QString &category, const QString &text) const {
    for (const QString &line : lines())
      if (line.startsWith(category + QLatin1Char('|')) && line.contains(text))
        return true;
    return false;
  }

private:
  static void handle(QtMsgType, const QMessageLogContext &context, const QString &message) {
    lines().append(QString::fromUtf8(context.category ? context.category : "") + QLatin1Char('|') +
                   message);
  }
  QtMessageHandler previous_ = nullptr;
};

TEST_F(StartupTest, StoreThatCannotOpenStartsWithoutServices) {
  auto opts = failingOptions();
  LogCapture log;
  QuorvaneApplication app(std::move(opts));

  EXPECT_TRUE(app.storeFailed());
  EXPECT_EQ(app.persistence(), nullptr);
  EXPECT_EQ(app.services(), nullptr);
  EXPECT_EQ(app.importer(), nullptr);
  EXPECT_FALSE(app.statusItemAllowed());
  EXPECT_TRUE(log.contains(QStringLiteral("com.quorvane.app.persistence"),
                           QStringLiteral("Failed to open library store: ")));
  // The model is there all the same, and the view names the folder that failed.
  EXPECT_EQ(app.model().docking()->layout(), WindowLayout::full);
  EXPECT_EQ(app.failureHeadline(), QStringLiteral("The library couldn't open."));
  EXPECT_TRUE(app.failureMessage().endsWith(
      StoreFailureText::libraryFolderForDisplay(temp.path("blocked")) + QStringLiteral(".")));
  // Nothing that needs the store does anything.
  app.handleImported(QUuid::createUuid());
}

TEST_F(StartupTest, HubThatCannotBeBuiltDropsTheStack) {
  auto opts = options();
  PersistenceStack *opened = nullptr;
  bool coordinatorMade = false;
  opts.openStack = [this, &opened] {
    auto stack = std::make_unique<PersistenceStack>(false, storePath());
    opened = stack.get();
    return stack;
  };
  opts.makeServices = [](PersistenceStack &) -> std::unique_ptr<AppServices> {
    throw Error(QStringLiteral("the search index is unusable"));
  };
  opts.makeCoordinator = [&coordinatorMade](PersistenceStack &) {
    coordinatorMade = true;
    return std::unique_ptr<ImportCoordinator>();
  };

  LogCapture log;
  QuorvaneApplication app(std::move(opts));

  EXPECT_NE(opened, nullptr);
  EXPECT_EQ(app.persistence(), nullptr);
  EXPECT_EQ(app.services(), nullptr);
  EXPECT_EQ(app.importer(), nullptr);
  EXPECT_FALSE(coordinatorMade);
  EXPECT_TRUE(log.contains(QStringLiteral("com.quorvane.app.persistence"),
                           QStringLiteral("Failed to open library store: the search index is "
                                          "unusable")));
}

TEST_F(StartupTest, CoordinatorThatCannotBeBuiltLeavesTheRestRunning) {
  auto opts = options();
  opts.makeCoordinator = [](PersistenceStack &) -> std::unique_ptr<ImportCoordinator> {
    throw Error(QStringLiteral("no library root"));
  };

  LogCapture log;
  QuorvaneApplication app(std::move(opts));
  await(app.services()->startupFinished());

  EXPECT_FALSE(app.storeFailed());
  EXPECT_NE(app.services(), nullptr);
  EXPECT_EQ(app.importer(), nullptr);
  EXPECT_TRUE(app.statusItemAllowed());
  EXPECT_FALSE(log.contains(QStringLiteral("com.quorvane.app.persistence"),
                            QStringLiteral("Failed to open library store")));
  // A finished recording has nobody to rescan, and says nothing.
  ASSERT_TRUE(app.services()->recording()->onRecordingFinished);
  app.services()->recording()->onRecordingFinished();
}

TEST_F(StartupTest, NormalStartWiresImportsAndRecordings) {
  // A leftover sample record from an old version.
  {
    PersistenceStack stack(false, storePath());
    ScreenshotRepository(stack).importScreenshot(
        test::ScreenshotDraftBuilder()
            .named(QStringLiteral("Sample.png"))
            .storedAt(QStringLiteral("Originals/2026/12/sample.png"))
            .hash(QStringLiteral("sample-1")));
  }

  QuorvaneApplication app(options());
  ASSERT_NE(app.services(), nullptr);
  ASSERT_NE(app.importer(), nullptr);
  await(app.services()->startupFinished());
  EXPECT_TRUE(app.services()->screenshots().findByContentHash(QStringLiteral("sample-1")) ==
              std::nullopt);

  // The coordinator's import callback is the app's: an id that no longer resolves still
  // kicks the OCR queue.
  int kicks = 0;
  app.kickOcr = [&kicks] { ++kicks; };
  ASSERT_TRUE(app.importer()->onImported);
  app.importer()->onImported(QUuid::createUuid());
  EXPECT_EQ(kicks, 1);

  // Reading text gives way while the coordinator imports, and goes on when it is done.
  ASSERT_TRUE(app.services()->ocr().holdBack);
  EXPECT_FALSE(app.services()->ocr().holdBack());
  emit app.importer()->importsSettled();
  EXPECT_EQ(kicks, 2);

  // The recording callback rescans through the coordinator.
  ASSERT_TRUE(app.services()->recording()->onRecordingFinished);
  app.services()->recording()->onRecordingFinished();

  // The coordinator's messages reach the window's message banner.
  ASSERT_TRUE(app.importer()->onMessage);
  app.importer()->onMessage(ImportStatus::inRecentlyDeletedMessage());
  EXPECT_EQ(app.services()->banner().transientMessage(), ImportStatus::inRecentlyDeletedMessage());
}

// Export… asks the desktop's save dialog where to write the Markdown, and writes it there.
TEST_F(StartupTest, MarkdownExportGoesThroughTheSaveDialog) {
  auto opts = options();
  QStringList suggested;
  opts.chooseSaveLocation = [&](const QString &name) {
    suggested.append(name);
    return QtFuture::makeReadyFuture(std::optional<QString>(temp.path("Receipt.md")));
  };
  QuorvaneApplication app(std::move(opts));
  ASSERT_NE(app.services(), nullptr);
  await(app.services()->startupFinished());
  const QUuid id = app.services()
                       ->screenshots()
                       .importScreenshot(test::ScreenshotDraftBuilder()
                                             .named(QStringLiteral("Receipt.png"))
                                             .storedAt(QStringLiteral("Originals/receipt.png")))
                       .id;
  app.services()->screenshots().update(id, [](ScreenshotItem &item) {
    item.title = QStringLiteral("Receipt");
    item.markdownText = QStringLiteral("# Receipt\n\nTotal due 16.50\n");
  });

  QFuture<bool> exported = app.services()->markdown().exportMarkdown(id);
  ASSERT_TRUE(test::spinUntil([&] { return exported.isFinished(); }));
  EXPECT_TRUE(exported.result());
  EXPECT_EQ(suggested, QStringList({QStringLiteral("Receipt.md")}));
  QFile written(temp.path("Receipt.md"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(written.readAll()), QStringLiteral("# Receipt\n\nTotal due 16.50\n"));
}

TEST_F(StartupTest, OnboardingIsMarkedDoneForUsersWhoAlreadyWatchFolders) {
  struct Case {
    const char *name;
    bool activeFolder;
    bool expected;
  };
  for (const Case &c :
       {Case{"with a watched folder", true, true}, Case{"without one", false, false}}) {
    SCOPED_TRACE(c.name);
    QSettings().clear();
    QFile::remove(storePath());
    {
      PersistenceStack stack(false, storePath());
      if (c.activeFolder) {
        QDir().mkpath(temp.path("Shots"));
        SettingsRepository(stack).addWatchedFolder(temp.path("Shots"), QByteArray(), false);
      }
    }
    auto opts = options();
    // The coordinator would add the visible folder itself; keep it out of the question.
    opts.makeCoordinator = [](PersistenceStack &) { return std::unique_ptr<ImportCoordinator>(); };
    QuorvaneApplication app(std::move(opts));
    EXPECT_EQ(QSettings().value(QStringLiteral("onboardingCompleted"), false).toBool(), c.expected);
    // The model reads the flag after the migration.
    EXPECT_EQ(app.model().showOnboarding(), !c.expected);
    await(app.services()->startupFinished());
  }
}

TEST(CrashHandler, ReportNamesTypeReasonAndFrames) {
  EXPECT_EQ(CrashHandler::report(QStringLiteral("std::runtime_error"), QStringLiteral("bad"),
                                 {QStringLiteral("frame 1"), QStringLiteral("frame 2")}),
            QStringLiteral("Uncaught exception: std::runtime_error \u2014 bad\nframe 1\nframe 2"));
  // No reason: nothing between the dash and the line break.
  EXPECT_TRUE(CrashHandler::report(QStringLiteral("int"), QString(), {})
                  .startsWith(QStringLiteral("Uncaught exception: int \u2014 \n")));
  EXPECT_FALSE(CrashHandler::backtrace().isEmpty());
}

TEST(CrashHandler, UncaughtExceptionIsLoggedThenAborts) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        CrashHandler::install();
        // Nobody catches on a thread of its own: the runtime calls terminate.
        std::thread([] { throw std::runtime_error("disk on fire"); }).join();
      },
      "Uncaught exception: std::runtime_error \u2014 disk on fire");
}

TEST_F(StartupTest, ALibraryHeldByAnotherCopyIsNotOpenedAndSaysSo) {
  // The default store, as the program opens it, held by another running copy.
  const QString store = PersistenceStack::defaultStoreURL();
  auto other = std::make_unique<LibraryLock>(store);
  ASSERT_TRUE(other->isHeld());
  other->setAddress(QStringLiteral("/run/elsewhere/quorvane.sock"));

  auto opts = options();
  opts.openStack = nullptr; // the program's own way
  opts.libraryFolder = QFileInfo(store).absolutePath();
  opts.handOverAddress = QStringLiteral("/run/here/quorvane.sock");
  {
    QuorvaneApplication second(opts);
    EXPECT_TRUE(second.libraryInUse());
    EXPECT_TRUE(second.storeFailed());
    EXPECT_EQ(second.services(), nullptr);
    EXPECT_EQ(second.libraryLock(), nullptr);
    EXPECT_EQ(second.libraryHolderAddress(), QStringLiteral("/run/elsewhere/quorvane.sock"));
    EXPECT_EQ(second.failureHeadline(), StoreFailureText::inUseHeadline());
    EXPECT_TRUE(second.failureMessage().contains(QStringLiteral("already running")));
  }
  EXPECT_FALSE(QFileInfo::exists(store)) << "the store was opened";

  // Once the other copy is gone the program holds the library and says where to reach it.
  other.reset();
  QuorvaneApplication first(opts);
  EXPECT_FALSE(first.libraryInUse());
  ASSERT_NE(first.services(), nullptr);
  ASSERT_NE(first.libraryLock(), nullptr);
  EXPECT_TRUE(first.libraryLock()->isHeld());
  EXPECT_EQ(LibraryLock(store).holderAddress(), QStringLiteral("/run/here/quorvane.sock"));
  await(first.services()->startupFinished());
}

// Another program holding the store's write lock as the app starts (a backup, a database
// browser) holds up neither the start nor the window: the start's own writes (the built-in
// categories, the retention purge, the first watched folder, the reset of AI runs the last stop
// cut short) wait for it and land once it lets go.
TEST_F(StartupTest, AStoreHeldByAnotherProgramAtLaunchHoldsUpNeitherTheStartNorItsWrites) {
  const QString original = temp.path("library/Originals/2026/01/old.png");
  QUuid expired;
  QUuid cataloguing;
  {
    PersistenceStack stack(false, storePath());
    ScreenshotRepository repo(stack);
    QDir().mkpath(QFileInfo(original).path());
    QFile(original).open(QIODevice::WriteOnly);
    expired = repo.importScreenshot(test::ScreenshotDraftBuilder()
                                        .named(QStringLiteral("old.png"))
                                        .storedAt(QStringLiteral("Originals/2026/01/old.png"))
                                        .hash(QStringLiteral("old")))
                  .id;
    repo.update(expired, [](ScreenshotItem &item) {
      item.deletedDate = QDateTime::currentDateTime().addDays(-40);
    });
    cataloguing = repo.importScreenshot(test::ScreenshotDraftBuilder()
                                            .named(QStringLiteral("ai.png"))
                                            .hash(QStringLiteral("ai")))
                      .id;
    repo.update(cataloguing,
                [](ScreenshotItem &item) { item.setAiStatus(ProcessingStatus::running); });
  }

  // The other program lets go when told, or after a while should the start wait for it.
  std::atomic<bool> locked{false};
  std::atomic<bool> letGo{false};
  std::atomic<bool> released{false};
  std::thread holder([&] {
    SqliteDatabase other(storePath(), false);
    other.exec(QStringLiteral("BEGIN IMMEDIATE"));
    locked = true;
    QDeadlineTimer patience(30000);
    while (!letGo && !patience.hasExpired())
      QThread::msleep(5);
    other.exec(QStringLiteral("COMMIT"));
    released = true;
  });
  const auto join = qScopeGuard([&] {
    letGo = true;
    holder.join();
  });
  ASSERT_TRUE(spinUntil([&] { return locked.load(); }));

  auto opts = options();
  const auto open = opts.openStack;
  opts.openStack = [open] {
    auto stack = open();
    // A write made at the start with the store's own wait would outwait the other program.
    stack->setBusyWait(std::chrono::minutes(2));
    return stack;
  };
  QuorvaneApplication app(std::move(opts));
  EXPECT_FALSE(released) << "the start waited for the other program";
  ASSERT_NE(app.services(), nullptr);
  ASSERT_NE(app.importer(), nullptr);
  PersistenceStack &store = *app.persistence();
  const auto categories = [&] {
    return OrganizationRepository(store).fetchCategories(true).size();
  };
  EXPECT_EQ(categories(), 0);
  EXPECT_TRUE(ScreenshotRepository(store).find(expired).has_value());

  letGo = true;
  ASSERT_TRUE(spinUntil([&] { return released.load(); }));
  store.setBusyWait(PersistenceStack::busyWait);
  const auto watched = [&] {
    const QList<WatchedFolder> folders = SettingsRepository(store).activeWatchedFolders();
    return folders.size() == 1 && app.importer()->watchedPaths().contains(folders[0].displayPath);
  };
  EXPECT_TRUE(spinUntil(
      [&] {
        return categories() == SystemCategories::all().size() &&
               !ScreenshotRepository(store).find(expired) &&
               ScreenshotRepository(store).find(cataloguing)->aiStatus() ==
                   ProcessingStatus::skipped &&
               watched();
      },
      20000));
  EXPECT_FALSE(QFile::exists(original));
  EXPECT_TRUE(watched());
  EXPECT_EQ(categories(), SystemCategories::all().size());
}

} // namespace
} // namespace quorvane::test
