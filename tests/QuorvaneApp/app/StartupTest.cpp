#include "QuorvaneApp/app/CrashHandler.h"
#include "QuorvaneApp/app/QuorvaneApplication.h"
#include "QuorvaneApp/app/StoreFailureText.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/ImportCoordinator.h"

#include "PersistenceKit/LibraryLock.h"
#include "PersistenceKit/SettingsRepository.h"
#include "QuorvaneCore/Error.h"
#include "ScreenshotDraftBuilder.h"
#include "StartupFixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>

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
  EXPECT_EQ(app.model().layout(), WindowLayout::full);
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
  app.importer()->onMessage(ImportCoordinator::inRecentlyDeletedMessage());
  EXPECT_EQ(app.services()->banner().transientMessage(),
            ImportCoordinator::inRecentlyDeletedMessage());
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

} // namespace
} // namespace quorvane::test
