#include "QuorvaneApp/services/ImportCoordinator.h"
#include "QuorvaneApp/services/PreferenceKeys.h"

#include "CoordinatorTestSupport.h"
#include "PersistenceKit/ImportStateRepository.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "TempHome.h"

#include "LibraryKit/FileHasher.h"
#include "QuorvaneApp/frame/WatchStatusModel.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace quorvane;
using Kind = ImportPipeline::Outcome::Kind;

namespace {

struct FakeFrontmost : FrontmostAppProvider {
  std::optional<FrontmostApplication> app;
  std::optional<FrontmostApplication> frontmost() override { return app; }
};

class ImportCoordinatorTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    QSettings().clear();
    QDir().mkpath(temp.path("store"));
    store = std::make_unique<PersistenceStack>(false, temp.path("store/Library.store"));
    QDir().mkpath(shots());
    frontmost->app =
        FrontmostApplication{QStringLiteral("Editor"), QStringLiteral("org.example.Editor")};
  }
  void TearDown() override {
    coordinator.reset();
    store.reset();
  }

  QString visible() const { return temp.home() + "/Desktop/Quorvane"; }
  QString shots() const { return temp.home() + "/Pictures"; }

  ScreenshotLocation::Environment env() const {
    ScreenshotLocation::Environment e;
    e.home = temp.home();
    e.configHome = temp.configHome();
    e.pictures = shots();
    e.currentDesktop = desktop;
    e.installed = [this](const QString &program) { return installedTools.contains(program); };
    return e;
  }

  ImportCoordinator::Options options() {
    ImportCoordinator::Options o;
    o.libraryRoot = temp.path("library");
    o.visibleFolderRoot = visible();
    o.screenshotLocation = std::make_shared<ScreenshotLocation>(env());
    o.frontmostApp = frontmost;
    ScreenshotDestination destination(env());
    destination.setExecutableFinder(
        [this](const QString &program) { return installedTools.contains(program); });
    o.destination = destination;
    o.stableWait = [this](const QString &path, std::chrono::milliseconds, double,
                          std::chrono::milliseconds) {
      if (!waitMs)
        return QtFuture::makeReadyFuture(stability(path));
      // Ends later, on the main thread, as the real wait does.
      auto promise = std::make_shared<QPromise<ImportPipeline::Stability>>();
      promise->start();
      QTimer::singleShot(waitMs(path), coordinator.get(), [this, promise, path] {
        promise->addResult(stability(path));
        promise->finish();
      });
      return promise->future();
    };
    return o;
  }

  ImportCoordinator &start(std::optional<ImportCoordinator::Options> o = std::nullopt) {
    coordinator = std::make_unique<ImportCoordinator>(*store, o ? std::move(*o) : options());
    QObject::connect(coordinator.get(), &ImportCoordinator::candidateHandled, coordinator.get(),
                     [this](const QString &path, const ImportPipeline::Outcome &outcome) {
                       handled.append({QFileInfo(path).fileName(), outcome});
                     });
    coordinator->onImported = [this](const QUuid &id) { importedIDs.append(id); };
    return *coordinator;
  }

  void restart() {
    coordinator.reset();
    handled.clear();
    importedIDs.clear();
    start();
  }

  bool waitHandled(qsizetype count, int timeoutMs = 30000) {
    return test::spinUntil([&] { return handled.size() >= count; }, timeoutMs);
  }

  SettingsData settings() { return SettingsRepository(*store).load(); }
  // The names of the files in the import queue as the store holds it.
  QStringList storedQueue() {
    QStringList names;
    const QJsonArray entries =
        QJsonDocument::fromJson(ImportStateRepository(*store).loadQueue()).array();
    for (const QJsonValue &entry : entries)
      names << QFileInfo(entry.toObject().value("path").toString()).fileName();
    return names;
  }
  QList<WatchedFolder> folders() { return SettingsRepository(*store).activeWatchedFolders(); }
  QList<ScreenshotItem> alive() { return ScreenshotRepository(*store).fetchAlive(); }

  QString desktop = QStringLiteral("XFCE");
  QStringList installedTools;
  std::unique_ptr<PersistenceStack> store;
  std::shared_ptr<FakeFrontmost> frontmost = std::make_shared<FakeFrontmost>();
  std::function<ImportPipeline::Stability(const QString &)> stability = [](const QString &) {
    return ImportPipeline::Stability::stable;
  };
  // When set, each file's wait ends after this many milliseconds.
  std::function<int(const QString &)> waitMs;
  std::unique_ptr<ImportCoordinator> coordinator;
  QList<QPair<QString, ImportPipeline::Outcome>> handled;
  QList<QUuid> importedIDs;
};

// A PNG of noise, so it hardly compresses: about 190 KB.
QByteArray noisePng(quint32 seed) {
  QImage image(256, 256, QImage::Format_RGB32);
  quint32 state = seed * 2654435761u + 1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      state = state * 1664525u + 1013904223u;
      image.setPixel(x, y, state >> 8);
    }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Short retry timing for the tests; the quiet time outlasts the gaps of a steady writer.
ImportRetrySchedule::Timing shortRetries() {
  using std::chrono::milliseconds;
  ImportRetrySchedule::Timing timing;
  timing.backOff = {milliseconds(300), milliseconds(600), milliseconds(1200)};
  timing.settle = milliseconds(1000);
  return timing;
}

// A file nobody may write, root included: immutable where the test may set that, else by its
// permissions (which do not stop root: then it is not usable).
class ReadOnlyFile {
public:
  explicit ReadOnlyFile(const QString &path) : path_(QFile::encodeName(path)) {
    immutable_ = setImmutable(true);
    if (!immutable_)
      ::chmod(path_.constData(), 0444);
    usable_ = immutable_ || ::geteuid() != 0;
  }
  ~ReadOnlyFile() {
    if (immutable_)
      setImmutable(false);
    ::chmod(path_.constData(), 0644);
  }
  bool usable() const { return usable_; }

private:
  bool setImmutable(bool on) {
    const int fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }
  QByteArray path_;
  bool immutable_ = false;
  bool usable_ = false;
};

// A folder made read-only once `fill` has put its content there: a read-only tmpfs where the
// test may mount one, else by its permissions (which do not stop root: then it is not usable).
class ReadOnlyFolder {
public:
  ReadOnlyFolder(const QString &path, const std::function<void()> &fill) : path_(path) {
    QDir().mkpath(path_);
    const QByteArray native = QFile::encodeName(path_);
    mounted_ = ::mount("tmpfs", native.constData(), "tmpfs", 0, "size=4m") == 0;
    fill();
    if (mounted_) {
      usable_ =
          ::mount("tmpfs", native.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=4m") == 0;
    } else {
      for (const QFileInfo &entry : QDir(path_).entryInfoList(QDir::Files))
        ::chmod(QFile::encodeName(entry.filePath()).constData(), 0444);
      ::chmod(native.constData(), 0555);
      usable_ = ::geteuid() != 0;
    }
  }
  ~ReadOnlyFolder() {
    const QByteArray native = QFile::encodeName(path_);
    if (mounted_) {
      ::umount2(native.constData(), MNT_DETACH);
      return;
    }
    ::chmod(native.constData(), 0755);
    for (const QFileInfo &entry : QDir(path_).entryInfoList(QDir::Files))
      ::chmod(QFile::encodeName(entry.filePath()).constData(), 0644);
  }
  bool usable() const { return usable_; }

private:
  QString path_;
  bool mounted_ = false;
  bool usable_ = false;
};

// Counts the error lines logged that contain a text.
class LogCount {
public:
  explicit LogCount(QString text) {
    needle() = std::move(text);
    count() = 0;
    previous_ = qInstallMessageHandler(&LogCount::handle);
  }
  ~LogCount() { qInstallMessageHandler(previous_); }
  int value() const { return count(); }

private:
  static QString &needle() {
    static QString text;
    return text;
  }
  static int &count() {
    static int n = 0;
    return n;
  }
  static void handle(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtCriticalMsg && message.contains(needle()))
      ++count();
  }
  QtMessageHandler previous_ = nullptr;
};

} // namespace

TEST_F(ImportCoordinatorTest, FirstStartWatchesTheVisibleFolderAndTheScreenshotFolder) {
  test::writePng(shots() + "/Screenshot old.png", 1);
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
  ImportCoordinator &c = start();

  const QList<WatchedFolder> watched = folders();
  ASSERT_EQ(watched.size(), 1);
  EXPECT_EQ(watched[0].displayPath, visible());
  ASSERT_TRUE(watched[0].lastScanDate.has_value());
  EXPECT_GE(*watched[0].lastScanDate, before);
  EXPECT_EQ(c.watchedPaths(), (QStringList{visible(), shots()}));
  EXPECT_EQ(c.watcherScreenshotsOnly(), (QList<bool>{false, true}));
  EXPECT_TRUE(
      QSettings().value(PreferenceKeys::screenshotDirectoryLastScan).toDateTime().isValid());
  EXPECT_EQ(c.screenshotDirectoryPath(), shots());
  EXPECT_TRUE(c.isWatching());
  EXPECT_EQ(c.monitoringStatus(), MonitoringStatus::active());
  EXPECT_TRUE(c.rescanTimerActive());
  EXPECT_EQ(c.rescanInterval(), ImportCoordinator::defaultRescanInterval);

  // What was there before is not imported, even after a rescan.
  c.rescanNow();
  test::spinFor(300);
  EXPECT_TRUE(handled.isEmpty());
  EXPECT_TRUE(alive().isEmpty());
}

TEST_F(ImportCoordinatorTest, ScreenshotFolderThatIsAWatchedFolderGetsOneWatcher) {
  desktop = QStringLiteral("KDE");
  QDir().mkpath(visible());
  QFile rc(temp.configHome() + "/spectaclerc");
  ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
  rc.write(("[ImageSave]\nimageSaveLocation=file://" + visible() + "\n").toUtf8());
  rc.close();
  ImportCoordinator &c = start();
  EXPECT_EQ(c.watchedPaths(), QStringList{visible()});
  EXPECT_EQ(c.watcherScreenshotsOnly(), QList<bool>{false});
  EXPECT_EQ(c.screenshotDirectoryPath(), visible());
  EXPECT_TRUE(c.screenshotDestinationIsQuorvaneFolder());
}

TEST_F(ImportCoordinatorTest, StatusPrecedence) {
  // A configured screenshot folder that is missing shows even while the fallback is watched.
  desktop = QStringLiteral("KDE");
  QFile rc(temp.configHome() + "/spectaclerc");
  ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
  rc.write(("[ImageSave]\nimageSaveLocation=" + temp.home() + "/Gone/Shots\n").toUtf8());
  rc.close();
  ImportCoordinator &c = start();
  EXPECT_TRUE(c.isWatching());
  EXPECT_EQ(c.monitoringStatus(), MonitoringStatus::folderMissing("Shots"));
  EXPECT_EQ(c.monitoringStatusName(), "folderMissing");

  // Paused wins over everything.
  c.setPaused(true);
  EXPECT_EQ(c.monitoringStatus(), MonitoringStatus::paused());

  // With the setting fixed: active while watching.
  QDir().mkpath(temp.home() + "/Gone/Shots");
  c.setPaused(false);
  EXPECT_EQ(c.monitoringStatus(), MonitoringStatus::active());
}

TEST_F(ImportCoordinatorTest, NothingToWatchIsNoFolder) {
  // The visible folder cannot be made (a file is in its way) and the screenshot folder is gone.
  QDir().mkpath(temp.home() + "/Desktop");
  QFile blocker(visible());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QDir(shots()).removeRecursively();
  ImportCoordinator &c = start();
  EXPECT_TRUE(folders().isEmpty());
  EXPECT_TRUE(c.watchedPaths().isEmpty());
  EXPECT_FALSE(c.isWatching());
  EXPECT_EQ(c.monitoringStatus(), MonitoringStatus::noFolder());
  // The missing target still counts as the recorded screenshot folder.
  EXPECT_EQ(c.screenshotDirectoryPath(), shots());
}

TEST_F(ImportCoordinatorTest, PausedAtLaunchWatchesNothingAndResumingStoresTheSwitch) {
  SettingsData s;
  s.capture.monitoringPaused = true;
  SettingsRepository(*store).save(s);
  ImportCoordinator &c = start();
  EXPECT_TRUE(c.isPaused());
  EXPECT_FALSE(c.isWatching());
  EXPECT_TRUE(c.watchedPaths().isEmpty());
  EXPECT_FALSE(c.rescanTimerActive());
  EXPECT_EQ(c.monitoringStatus(), MonitoringStatus::paused());
  c.reconcileScreenshotDirectoryIfChanged();
  EXPECT_FALSE(c.isWatching());

  c.setPaused(false);
  EXPECT_FALSE(settings().capture.monitoringPaused);
  EXPECT_TRUE(c.isWatching());
  EXPECT_EQ(c.watchedPaths().size(), 2);
  EXPECT_EQ(c.monitoringStatus(), MonitoringStatus::active());

  c.setPaused(true);
  EXPECT_TRUE(settings().capture.monitoringPaused);
  EXPECT_TRUE(c.watchedPaths().isEmpty());
  EXPECT_FALSE(c.rescanTimerActive());
  EXPECT_EQ(c.monitoringStatus(), MonitoringStatus::paused());
}

TEST_F(ImportCoordinatorTest, DroppedFilesAreImportedAndCounted) {
  ImportCoordinator &c = start();
  const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-5);
  test::writePng(visible() + "/first.png", 1);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].second.kind, Kind::imported);
  EXPECT_EQ(c.sessionImportCount(), 1);
  EXPECT_EQ(c.lastEventDescription(), QStringLiteral("Imported first.png"));
  ASSERT_EQ(importedIDs.size(), 1);
  const auto item = ScreenshotRepository(*store).find(importedIDs[0]);
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->sourceAppName, QStringLiteral("Editor"));
  EXPECT_EQ(item->sourceBundleID, QStringLiteral("org.example.Editor"));
  // The marker follows the folder's listings, a moment behind.
  const QDateTime markerFloor = before.addMSecs(-ImportCoordinator::markerSlack.count());
  EXPECT_TRUE(test::spinUntil([&] { return *folders()[0].lastScanDate >= markerFloor; }));

  // The same picture under another name, in the screenshot folder: a duplicate.
  frontmost->app.reset();
  test::writePng(shots() + "/Screenshot second.png", 1);
  ASSERT_TRUE(waitHandled(2));
  EXPECT_EQ(handled[1].second.kind, Kind::duplicate);
  EXPECT_EQ(c.sessionDuplicateCount(), 1);
  EXPECT_EQ(c.sessionImportCount(), 1);
  EXPECT_EQ(c.lastEventDescription(), QStringLiteral("Skipped duplicate Screenshot second.png"));
  EXPECT_TRUE(test::spinUntil([&] {
    return QSettings().value(PreferenceKeys::screenshotDirectoryLastScan).toDateTime() >=
           markerFloor;
  }));

  // Not a screenshot by name or content: the screenshot folder ignores it.
  test::writePng(shots() + "/holiday.png", 3);
  test::spinFor(300);
  EXPECT_EQ(handled.size(), 2);
}

TEST_F(ImportCoordinatorTest, AScreenshotWhoseContentIsInRecentlyDeletedSaysSo) {
  ImportCoordinator &c = start();
  QStringList messages;
  c.onMessage = [&](const QString &text) { messages.append(text); };
  test::writePng(visible() + "/kept.png", 21);
  ASSERT_TRUE(waitHandled(1));
  test::writePng(visible() + "/binned.png", 22);
  ASSERT_TRUE(waitHandled(2));
  ASSERT_EQ(importedIDs.size(), 2);
  ScreenshotRepository(*store).softDelete(importedIDs[1]);

  // A duplicate of a live item is nothing to tell.
  test::writePng(shots() + "/Screenshot again.png", 21);
  ASSERT_TRUE(waitHandled(3));
  EXPECT_EQ(handled[2].second.kind, Kind::duplicate);
  EXPECT_TRUE(messages.isEmpty());

  // One of an item in Recently Deleted would seem lost.
  test::writePng(shots() + "/Screenshot once more.png", 22);
  ASSERT_TRUE(waitHandled(4));
  EXPECT_EQ(handled[3].second.kind, Kind::duplicate);
  EXPECT_EQ(messages, QStringList{"This screenshot is already in Recently Deleted."});
  EXPECT_TRUE(ScreenshotRepository(*store).find(importedIDs[1])->deletedDate.has_value());
}

TEST_F(ImportCoordinatorTest, UnreadableFileIsSkippedWithoutCountingAndFailuresAreReported) {
  ImportCoordinator &c = start();
  QFile junk(visible() + "/.junk");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("definitely not a picture");
  junk.close();
  ASSERT_TRUE(QFile::rename(visible() + "/.junk", visible() + "/broken.png"));
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].second.kind, Kind::skipped);
  EXPECT_EQ(c.sessionImportCount(), 0);
  EXPECT_EQ(c.lastEventDescription(), std::nullopt);

  stability = [](const QString &) { return ImportPipeline::Stability::timedOut; };
  test::writePng(visible() + "/slow.png", 2);
  ASSERT_TRUE(waitHandled(2));
  EXPECT_EQ(handled[1].second.kind, Kind::failed);
  EXPECT_EQ(c.lastEventDescription(),
            QStringLiteral("Import problem: ") + ImportPipeline::timedOutReason);
}

TEST_F(ImportCoordinatorTest, FailedFileIsRetriedAtTheNextRescan) {
  ImportCoordinator &c = start();
  stability = [](const QString &) { return ImportPipeline::Stability::timedOut; };
  test::writePng(visible() + "/late.png", 4);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].second.kind, Kind::failed);

  stability = [](const QString &) { return ImportPipeline::Stability::stable; };
  c.rescanNow();
  ASSERT_TRUE(waitHandled(2));
  EXPECT_EQ(handled[1].first, "late.png");
  EXPECT_EQ(handled[1].second.kind, Kind::imported);
}

TEST_F(ImportCoordinatorTest, ScanMarkerNeverPassesAFailedFileAcrossARestart) {
  start();
  stability = [](const QString &path) {
    return path.endsWith("a.png") ? ImportPipeline::Stability::timedOut
                                  : ImportPipeline::Stability::stable;
  };
  test::writePng(visible() + "/a.png", 5);
  ASSERT_TRUE(waitHandled(1));
  test::spinFor(20);
  test::writePng(visible() + "/b.png", 6);
  ASSERT_TRUE(waitHandled(2));
  EXPECT_EQ(handled[0].second.kind, Kind::failed);
  EXPECT_EQ(handled[1].first, "b.png");
  EXPECT_EQ(handled[1].second.kind, Kind::imported);
  // Kept in the store's queue, which the marker may pass.
  test::spinFor(400);
  EXPECT_TRUE(storedQueue().contains("a.png"));
  EXPECT_FALSE(storedQueue().contains("b.png"));

  // Next launch: the failed file is offered again and imported.
  stability = [](const QString &) { return ImportPipeline::Stability::stable; };
  restart();
  ASSERT_TRUE(test::spinUntil([&] {
    return std::any_of(handled.cbegin(), handled.cend(), [](const auto &h) {
      return h.first == "a.png" && h.second.kind == Kind::imported;
    });
  }));
  test::spinFor(200);
  EXPECT_EQ(alive().size(), 2);

  // Everything handled: the marker moves past all of it and the launch after offers nothing.
  restart();
  coordinator->rescanNow();
  test::spinFor(300);
  EXPECT_TRUE(handled.isEmpty());
}

// A file that keeps failing while it does not change is given up (one log line) but stays listed
// as not imported, by name; a change brings it back, and so does the next start.
TEST_F(ImportCoordinatorTest, AFileThatKeepsFailingUnchangedIsGivenUpButStaysListed) {
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg && text.startsWith("Giving up on stuck.png"))
          warnings.append(text);
      });
  auto o = options();
  o.retryTiming = shortRetries();
  o.retryTiming.backOff = {std::chrono::milliseconds(50)};
  o.retryTiming.limit = 2;
  ImportCoordinator &c = start(std::move(o));
  stability = [](const QString &path) {
    return path.endsWith("stuck.png") ? ImportPipeline::Stability::timedOut
                                      : ImportPipeline::Stability::stable;
  };
  test::writePng(visible() + "/stuck.png", 8);
  auto attempts = [&] {
    return std::count_if(handled.cbegin(), handled.cend(),
                         [](const auto &h) { return h.first == "stuck.png"; });
  };
  // The first attempt and two retries, then nothing more.
  ASSERT_TRUE(test::spinUntil([&] { return attempts() == 3; }));
  test::spinFor(400);
  EXPECT_EQ(attempts(), 3);
  qInstallMessageHandler(previous);
  EXPECT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
  EXPECT_EQ(c.failedImportCount(), 1);
  EXPECT_EQ(c.notImportedNames(), QStringList{"stuck.png"});
  WatchStatusModel row(&c);
  EXPECT_EQ(row.failedCount(), "1 not imported");
  EXPECT_TRUE(row.notImportedHelp().contains("stuck.png"));

  // The user's retry.
  stability = [](const QString &) { return ImportPipeline::Stability::stable; };
  row.retryNotImported();
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 1; }));
  EXPECT_EQ(c.failedImportCount(), 0);
  EXPECT_TRUE(test::spinUntil([&] { return storedQueue().isEmpty(); }));
}

// Given up in one session, offered again at the next start.
TEST_F(ImportCoordinatorTest, AGivenUpFileIsOfferedAgainAtTheNextStart) {
  auto o = options();
  o.retryTiming = shortRetries();
  o.retryTiming.limit = 0;
  start(std::move(o));
  stability = [](const QString &) { return ImportPipeline::Stability::timedOut; };
  test::writePng(visible() + "/stuck.png", 8);
  ASSERT_TRUE(waitHandled(1));
  test::spinFor(400);
  EXPECT_EQ(handled.size(), 1);
  EXPECT_TRUE(storedQueue().contains("stuck.png"));

  stability = [](const QString &) { return ImportPipeline::Stability::stable; };
  restart();
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 1; }));
  EXPECT_EQ(coordinator->failedImportCount(), 0);
}

TEST_F(ImportCoordinatorTest, ScreenshotFolderMarkerSurvivesARestart) {
  start();
  stability = [](const QString &) { return ImportPipeline::Stability::timedOut; };
  test::writePng(shots() + "/Screenshot pending.png", 7);
  ASSERT_TRUE(waitHandled(1));
  test::spinFor(400);
  EXPECT_TRUE(storedQueue().contains("Screenshot pending.png"));

  stability = [](const QString &) { return ImportPipeline::Stability::stable; };
  restart();
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].second.kind, Kind::imported);
}

TEST_F(ImportCoordinatorTest, RetentionPurgeRemovesOriginalsAndThumbnails) {
  ScreenshotRepository repo(*store);
  const QString library = temp.path("library");
  auto add = [&](const QString &name, int daysAgo) {
    QDir().mkpath(library + "/Originals/2026/01");
    QDir().mkpath(library + "/Thumbnails");
    const QString original = "Originals/2026/01/" + name + ".png";
    const QString thumbnail = "Thumbnails/" + name + ".jpg";
    QFile(library + "/" + original).open(QIODevice::WriteOnly);
    QFile(library + "/" + thumbnail).open(QIODevice::WriteOnly);
    ScreenshotDraft draft;
    draft.originalFilename = name + ".png";
    draft.managedRelPath = original;
    draft.contentHash = name;
    draft.fileSize = 1;
    draft.width = draft.height = 10;
    draft.fileType = "png";
    draft.captureDate = QDateTime::currentDateTimeUtc();
    const QUuid id = repo.importScreenshot(draft).id;
    repo.update(id, [&](ScreenshotItem &item) {
      item.thumbnailRelPath = thumbnail;
      item.deletedDate = QDateTime::currentDateTime().addDays(-daysAgo);
    });
    return std::pair{library + "/" + original, library + "/" + thumbnail};
  };
  const auto expired = add("old", 40);
  const auto kept = add("recent", 3);
  start();
  EXPECT_FALSE(QFile::exists(expired.first));
  EXPECT_FALSE(QFile::exists(expired.second));
  EXPECT_TRUE(QFile::exists(kept.first));
  EXPECT_TRUE(QFile::exists(kept.second));
  EXPECT_EQ(repo.fetchRecentlyDeleted().size(), 1);
}

TEST_F(ImportCoordinatorTest, AddingAFolderSkipsWhatIsThereAndWatchesForNewFiles) {
  ImportCoordinator &c = start();
  const QString extra = temp.home() + "/Shots";
  test::writePng(extra + "/Screenshot existing.png", 8);
  c.addWatchedFolder(extra);
  EXPECT_EQ(c.lastEventDescription(), QStringLiteral("Watching Shots"));
  EXPECT_TRUE(c.watchedPaths().contains(extra));
  EXPECT_EQ(folders().size(), 2);

  test::writePng(extra + "/Screenshot new.png", 9);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].first, "Screenshot new.png");
  test::spinFor(200);
  EXPECT_EQ(handled.size(), 1);

  c.addWatchedFolder(temp.home() + "/does-not-exist");
  EXPECT_EQ(c.lastEventDescription(), QStringLiteral("Couldn't watch that folder"));
  EXPECT_EQ(folders().size(), 2);
}

TEST_F(ImportCoordinatorTest, FolderQuestionsGoThroughTheChooser) {
  auto o = options();
  QList<ImportCoordinator::FolderRequest> asked;
  const QString chosen = temp.home() + "/Chosen";
  QDir().mkpath(chosen);
  o.chooseFolder = [&](const ImportCoordinator::FolderRequest &request) {
    asked.append(request);
    return QtFuture::makeReadyFuture(asked.size() == 1 ? std::optional<QString>()
                                                       : std::optional<QString>(chosen));
  };
  ImportCoordinator &c = start(std::move(o));
  c.chooseFolderInteractively(); // cancelled
  test::spinFor(50);
  EXPECT_EQ(folders().size(), 1);
  c.authorizeScreenshotFolder();
  ASSERT_TRUE(test::spinUntil([&] { return folders().size() == 2; }));
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0].prompt, "Watch This Folder");
  EXPECT_EQ(asked[1].prompt, "Grant Access");
  // A dialog's title is a few words; the sentence is the message inside it.
  EXPECT_EQ(asked[0].title, "Choose Screenshot Folder");
  EXPECT_EQ(asked[1].title, "Screenshot Folder Access");
  EXPECT_TRUE(asked[0].message.startsWith("Choose the folder where"));
  EXPECT_EQ(asked[1].message, "Give Quorvane access to your screenshot folder so new screenshots "
                              "import automatically.");
  EXPECT_EQ(asked[0].initialDirectory, shots());
}

TEST_F(ImportCoordinatorTest, AMovedFolderIsListedAsMissingUntilChosenAgain) {
  const QString projects = temp.home() + "/Projects Shots";
  const QString renamed = temp.home() + "/Project Shots 2026";
  QDir().mkpath(projects);
  auto o = options();
  QList<ImportCoordinator::FolderRequest> asked;
  o.chooseFolder = [&](const ImportCoordinator::FolderRequest &request) {
    asked.append(request);
    return QtFuture::makeReadyFuture(std::optional<QString>(renamed));
  };
  ImportCoordinator &c = start(std::move(o));
  c.addWatchedFolder(projects);
  ASSERT_TRUE(c.watchedPaths().contains(projects));
  EXPECT_TRUE(c.missingFolderPaths().isEmpty());

  // Renamed while the app was closed: its bookmark no longer resolves.
  coordinator.reset();
  ASSERT_TRUE(QDir().rename(projects, renamed));
  auto again = options();
  again.chooseFolder = [&](const ImportCoordinator::FolderRequest &request) {
    asked.append(request);
    return QtFuture::makeReadyFuture(std::optional<QString>(renamed));
  };
  ImportCoordinator &d = start(std::move(again));
  EXPECT_EQ(d.missingFolderPaths(), QStringList{projects});
  EXPECT_FALSE(d.watchedPaths().contains(renamed));

  QSignalSpy listed(&d, &ImportCoordinator::missingFoldersChanged);
  d.chooseMissingFolderAgain(0);
  ASSERT_TRUE(test::spinUntil([&] { return d.watchedPaths().contains(renamed); }));
  EXPECT_TRUE(d.missingFolderPaths().isEmpty());
  EXPECT_EQ(listed.count(), 1);
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].initialDirectory, temp.home());
  EXPECT_EQ(folders().size(), 2); // the same record, now at the new place
  test::writePng(renamed + "/Screenshot from 2026-06-01 10-00-00.png", 50);
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 1; }));
}

TEST_F(ImportCoordinatorTest, ChangedScreenshotLocationRestartsWatchingWithoutOldFiles) {
  desktop = QStringLiteral("KDE");
  ImportCoordinator &c = start();
  const QString moved = temp.home() + "/NewShots";
  test::writePng(moved + "/Screenshot before.png", 10);
  QFile rc(temp.configHome() + "/spectaclerc");
  ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
  rc.write(("[ImageSave]\nimageSaveLocation=" + moved + "\n").toUtf8());
  rc.close();

  c.reconcileScreenshotDirectoryIfChanged();
  EXPECT_EQ(c.screenshotDirectoryPath(), moved);
  EXPECT_TRUE(c.watchedPaths().contains(moved));
  test::writePng(moved + "/Screenshot after.png", 11);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].first, "Screenshot after.png");
  test::spinFor(200);
  EXPECT_EQ(handled.size(), 1);
}

TEST_F(ImportCoordinatorTest, GnomeScreenshotFolderMadeAtTheFirstCaptureIsImportedFrom) {
  // A GNOME session as the process environment describes it (TempHome gives HOME and
  // XDG_CONFIG_HOME); its screenshot folder does not exist yet.
  qputenv("XDG_CURRENT_DESKTOP", "GNOME");
  auto o = options();
  o.screenshotLocation = std::make_shared<ScreenshotLocation>();
  ImportCoordinator &c = start(std::move(o));
  const QString gnome = shots() + "/Screenshots";
  ASSERT_FALSE(QFileInfo::exists(gnome));
  EXPECT_EQ(c.screenshotDirectoryPath(), gnome);
  EXPECT_TRUE(c.watchedPaths().contains(gnome));
  EXPECT_EQ(c.monitoringStatusName(), QStringLiteral("active"));

  // The first capture makes the folder with the screenshot in it.
  test::spinFor(20);
  test::writePng(gnome + "/Screenshot From 2026-12-14 10-00-00.png", 31);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].second.kind, Kind::imported);

  // Coming back to the app: the folder appearing is no change of location.
  c.reconcileScreenshotDirectoryIfChanged();
  test::writePng(gnome + "/Screenshot From 2026-12-14 10-00-05.png", 32);
  ASSERT_TRUE(waitHandled(2));
  EXPECT_EQ(handled[1].second.kind, Kind::imported);
  EXPECT_EQ(alive().size(), 2);
  qunsetenv("XDG_CURRENT_DESKTOP");
}

TEST_F(ImportCoordinatorTest, ThePreviousScreenshotFolderStaysWatched) {
  // The tool's setting is changed while the tool keeps running with the old one; the new
  // folder is another folder, or the visible library folder (itself a watched folder).
  desktop = QStringLiteral("KDE");
  const auto pointSpectacleAt = [&](const QString &folder) {
    QFile rc(temp.configHome() + "/spectaclerc");
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    rc.write(("[ImageSave]\nimageSaveLocation=" + folder + "\n").toUtf8());
  };
  int seed = 40;
  for (const bool intoVisible : {false, true}) {
    SCOPED_TRACE(intoVisible ? "into the visible folder" : "into another folder");
    const QString old = temp.home() + (intoVisible ? "/OldShots2" : "/OldShots");
    const QString moved = intoVisible ? visible() : temp.home() + "/NewShots";
    QDir().mkpath(old);
    QDir().mkpath(moved);
    pointSpectacleAt(old);
    coordinator.reset();
    handled.clear();
    ImportCoordinator &c = start();
    ASSERT_EQ(c.screenshotDirectoryPath(), old);
    pointSpectacleAt(moved);
    c.reconcileScreenshotDirectoryIfChanged();
    EXPECT_EQ(c.screenshotDirectoryPath(), moved);
    EXPECT_TRUE(c.watchedPaths().contains(moved));
    EXPECT_TRUE(c.watchedPaths().contains(old));

    // The running tool still saves into the old folder, even across a later focus.
    test::writePng(old + "/Screenshot still old.png", ++seed);
    ASSERT_TRUE(waitHandled(1));
    EXPECT_EQ(handled[0].second.kind, Kind::imported);
    c.reconcileScreenshotDirectoryIfChanged();
    EXPECT_TRUE(c.watchedPaths().contains(old));

    // A capture in the new folder does not end the watch of the old one: only the user
    // removes a watched folder, and another program may still save there.
    test::writePng(moved + "/Screenshot new.png", ++seed);
    ASSERT_TRUE(waitHandled(2));
    EXPECT_EQ(handled[1].second.kind, Kind::imported);
    EXPECT_TRUE(c.watchedPaths().contains(old));
    test::writePng(old + "/Screenshot later.png", ++seed);
    ASSERT_TRUE(waitHandled(3));
    EXPECT_EQ(handled[2].first, "Screenshot later.png");
    EXPECT_EQ(handled[2].second.kind, Kind::imported);
  }
}

// Only Flameshot has a setting to point at the library's folder; gnome-screenshot and Xfce
// Screenshooter go on saving into Pictures, which therefore stays watched, also after a capture
// arrived in the new folder and after a restart.
TEST_F(ImportCoordinatorTest, RedirectingOneToolKeepsTheOtherToolsFolderWatched) {
  desktop = QStringLiteral("XFCE");
  installedTools = {"gnome-screenshot", "flameshot", "xfce4-screenshooter"};
  ImportCoordinator &c = start();
  EXPECT_EQ(c.watchedPaths(), (QStringList{visible(), shots()}));
  EXPECT_TRUE(c.toolsSavingIntoQuorvaneFolder().isEmpty());
  EXPECT_EQ(c.redirectableToolsElsewhere(), QStringList{"Flameshot"});

  auto redirected = c.redirectScreenshotDestinationToQuorvaneFolder();
  ASSERT_TRUE(test::spinFuture(redirected));
  ASSERT_TRUE(redirected.result());
  // The confirmation names exactly the tools that now save into the folder.
  EXPECT_EQ(c.toolsSavingIntoQuorvaneFolder(), QStringList{"Flameshot"});
  EXPECT_TRUE(c.redirectableToolsElsewhere().isEmpty());
  EXPECT_EQ(c.otherScreenshotFolders(), QStringList{shots()});
  EXPECT_EQ(c.toolsSavingInto(shots()), (QStringList{"gnome-screenshot", "Xfce Screenshooter"}));

  c.reconcileScreenshotDirectoryIfChanged(); // coming back to the app
  EXPECT_EQ(c.screenshotDirectoryPath(), visible());
  test::writePng(visible() + "/2026-12-14_19-07.png", 61);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].second.kind, Kind::imported);
  test::writePng(shots() + "/Screenshot from 2026-12-14 19-07-10.png", 62);
  ASSERT_TRUE(waitHandled(2));
  EXPECT_EQ(handled[1].second.kind, Kind::imported);
  EXPECT_TRUE(c.watchedPaths().contains(shots()));

  restart();
  EXPECT_EQ(coordinator->watchedPaths(), (QStringList{visible(), shots()}));
  test::writePng(shots() + "/Screenshot_2026-12-14_19-08-00.png", 63);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].second.kind, Kind::imported);
  EXPECT_EQ(alive().size(), 3);
}

// A folder that stopped being the screenshot folder and is added again later as a watched
// folder brings in what arrived while it was not watched; what it held before does not.
TEST_F(ImportCoordinatorTest, AReaddedScreenshotFolderImportsWhatArrivedMeanwhile) {
  desktop = QStringLiteral("XFCE");
  installedTools = {"flameshot"};
  const QString old = temp.home() + "/Shots";
  QDir().mkpath(old);
  const auto pointFlameshotAt = [&](const QString &folder) {
    QDir().mkpath(temp.configHome() + "/flameshot");
    QFile ini(temp.configHome() + "/flameshot/flameshot.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[General]\nsavePath=" + folder + "\n").toUtf8());
  };
  pointFlameshotAt(old);
  test::writePng(old + "/2026-12-14_08-00.png", 70); // there before: never imported
  test::spinFor(20);
  ImportCoordinator &c = start();
  ASSERT_EQ(c.screenshotDirectoryPath(), old);
  pointFlameshotAt(visible());
  c.reconcileScreenshotDirectoryIfChanged();
  restart(); // no tool saves into Shots any more: it is left
  EXPECT_FALSE(coordinator->watchedPaths().contains(old));

  test::writePng(old + "/2026-12-14_09-00.png", 71);
  test::spinFor(200);
  EXPECT_TRUE(handled.isEmpty());
  coordinator->addWatchedFolder(old);
  coordinator->rescanNow();
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].first, "2026-12-14_09-00.png");
  EXPECT_EQ(handled[0].second.kind, Kind::imported);
  test::spinFor(200);
  EXPECT_EQ(handled.size(), 1);
}

// Flameshot saves into Pictures as "2026-12-14_19-07.png" and marks the file in no other way;
// Pictures is watched for screenshots only, and takes these both live and in the first-run
// import.
TEST_F(ImportCoordinatorTest, FlameshotCapturesInPicturesAreScreenshots) {
  installedTools = {"flameshot"};
  test::writePng(shots() + "/2026-12-13_22-15.png", 80);
  test::writePng(shots() + "/2026-12-13_22-15_1.png", 81);
  test::writePng(shots() + "/holiday.png", 82);
  ImportCoordinator &c = start();
  ASSERT_EQ(c.watchedPaths(), (QStringList{visible(), shots()}));
  EXPECT_EQ(c.watcherScreenshotsOnly(), (QList<bool>{false, true}));

  test::writePng(shots() + "/2026-12-14_19-07.png", 83);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].first, "2026-12-14_19-07.png");
  EXPECT_EQ(handled[0].second.kind, Kind::imported);

  ASSERT_TRUE(test::spinFuture(c.importExistingScreenshots(500)));
  QStringList names;
  for (const ScreenshotItem &item : alive())
    names << item.originalFilename;
  names.sort();
  EXPECT_EQ(names, (QStringList{"2026-12-13_22-15.png", "2026-12-13_22-15_1.png",
                                "2026-12-14_19-07.png"}));
}

TEST_F(ImportCoordinatorTest, RescanTimerUsesTheInjectedInterval) {
  auto o = options();
  o.rescanInterval = std::chrono::milliseconds(50);
  ImportCoordinator &c = start(std::move(o));
  EXPECT_EQ(c.rescanInterval(), std::chrono::milliseconds(50));
  stability = [](const QString &) { return ImportPipeline::Stability::timedOut; };
  test::writePng(visible() + "/retry.png", 12);
  ASSERT_TRUE(waitHandled(1));
  // The timer's rescan offers the failed file again without anyone asking (a rescan already
  // under way may still see it unfinished first).
  stability = [](const QString &) { return ImportPipeline::Stability::stable; };
  ASSERT_TRUE(test::spinUntil([&] {
    return std::any_of(handled.cbegin(), handled.cend(),
                       [](const auto &h) { return h.second.kind == Kind::imported; });
  }));
  for (const auto &[name, outcome] : std::as_const(handled))
    EXPECT_EQ(name, "retry.png");
  EXPECT_EQ(alive().size(), 1);
}

TEST_F(ImportCoordinatorTest, ImportExistingScreenshotsTakesTheFirstMatchingFiles) {
  // Files already there at the first start are left alone by the watcher.
  for (int i = 0; i < 3; ++i)
    test::writePng(visible() + QStringLiteral("/old %1.png").arg(i), 20 + i);
  test::writePng(visible() + "/upper.PNG", 30);
  test::writePng(visible() + "/.hidden.png", 31);
  QFile text(visible() + "/notes.txt");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.close();
  ImportCoordinator &c = start();
  ASSERT_EQ(c.watchedPaths().first(), visible());
  test::spinFor(200);
  ASSERT_TRUE(handled.isEmpty());

  EXPECT_TRUE(c.importExistingScreenshots(0).isFinished());
  auto done = c.importExistingScreenshots(3);
  ASSERT_TRUE(test::spinFuture(done));
  EXPECT_EQ(c.sessionImportCount(), 3);
  EXPECT_EQ(importedIDs.size(), 3);
  EXPECT_EQ(c.lastEventDescription(), QStringLiteral("Imported existing screenshots"));

  // The originals were filed into month folders; what is left is the upper-case extension.
  done = c.importExistingScreenshots(500);
  ASSERT_TRUE(test::spinFuture(done));
  EXPECT_EQ(c.sessionImportCount(), 4);
  QStringList names;
  for (const ScreenshotItem &item : alive())
    names << item.originalFilename;
  EXPECT_TRUE(names.contains("upper.PNG"));
  EXPECT_FALSE(names.contains(".hidden.png"));
  EXPECT_EQ(names.size(), 4);
}

TEST_F(ImportCoordinatorTest, ImportExistingTakesTheScreenshotFolderOldestFirst) {
  // A new user: the library's own folder is new and empty, the screenshots are elsewhere.
  test::writePng(shots() + "/Screenshot from 2026-05-02 10-00-00.png", 40);
  test::spinFor(30);
  test::writePng(shots() + "/Screenshot from 2026-05-01 09-00-00.png", 41);
  test::spinFor(30);
  test::writePng(shots() + "/Screenshot from 2026-05-03 08-00-00.png", 42);
  test::writePng(shots() + "/holiday.png", 43); // not a screenshot: left alone
  ImportCoordinator &c = start();
  ASSERT_EQ(c.watchedPaths().first(), visible());
  test::spinFor(200);
  ASSERT_TRUE(handled.isEmpty());

  auto done = c.importExistingScreenshots(2);
  ASSERT_TRUE(test::spinFuture(done));
  ASSERT_EQ(importedIDs.size(), 2);
  ScreenshotRepository repo(*store);
  EXPECT_EQ(repo.find(importedIDs[0])->originalFilename, "Screenshot from 2026-05-02 10-00-00.png");
  EXPECT_EQ(repo.find(importedIDs[1])->originalFilename, "Screenshot from 2026-05-01 09-00-00.png");
  EXPECT_EQ(c.sessionImportCount(), 2);

  done = c.importExistingScreenshots(ImportCoordinator::onboardingImportLimit);
  ASSERT_TRUE(test::spinFuture(done));
  EXPECT_EQ(c.sessionImportCount(), 3);
  QStringList names;
  for (const ScreenshotItem &item : alive())
    names << item.originalFilename;
  EXPECT_FALSE(names.contains("holiday.png"));
  EXPECT_EQ(names.size(), 3);
}

// The names of the items made, in the order they were made.
QStringList namesOf(PersistenceStack &store, const QList<QUuid> &ids) {
  QStringList names;
  for (const QUuid &id : ids)
    names << ScreenshotRepository(store).find(id)->originalFilename;
  return names;
}

// A burst of screenshots moved in at once is handled side by side: each file exactly once, and
// the items made in the order the files were found even when later files are ready first.
TEST_F(ImportCoordinatorTest, ABurstIsImportedOnceEachInTheOrderFound) {
  constexpr int kFiles = ImportCoordinator::maxCandidatesInFlight + 16;
  const QString staging = temp.path("staging");
  QDir().mkpath(staging);
  QStringList names;
  for (int i = 0; i < kFiles; ++i) {
    names << QStringLiteral("Screenshot %1.png").arg(i, 3, 10, QLatin1Char('0'));
    test::writePng(staging + "/" + names.last(), 400 + i);
  }
  // Later files are stable sooner.
  waitMs = [&](const QString &path) {
    return 5 * (kFiles - int(names.indexOf(QFileInfo(path).fileName())));
  };
  ImportCoordinator &c = start();
  for (const QString &name : std::as_const(names))
    ASSERT_TRUE(QFile::rename(staging + "/" + name, visible() + "/" + name));
  // Eighty real imports: under the sanitizers on a busy machine that alone takes about 40 s.
  ASSERT_TRUE(waitHandled(kFiles, 240000)) << handled.size() << " of " << kFiles << " handled";
  c.rescanNow();
  test::spinFor(300);

  EXPECT_EQ(handled.size(), kFiles);
  EXPECT_EQ(c.sessionImportCount(), kFiles);
  EXPECT_EQ(namesOf(*store, importedIDs), names);
  EXPECT_EQ(alive().size(), kFiles);
}

// A file counts as being imported from when it is complete to its answer, so a burst holds
// back the reading of text and a file still being written does not; the end is said once.
TEST_F(ImportCoordinatorTest, ABurstIsImportingFromItsFirstCompleteFileToItsLastAnswer) {
  constexpr int kFiles = 5;
  const QString staging = temp.path("staging");
  QDir().mkpath(staging);
  QStringList names;
  for (int i = 0; i < kFiles; ++i) {
    names << QStringLiteral("Shot %1.png").arg(i);
    test::writePng(staging + "/" + names.last(), 100 + i);
  }
  // Each file's wait ends when the test says.
  QList<std::shared_ptr<QPromise<ImportPipeline::Stability>>> waits;
  ImportCoordinator::Options o = options();
  o.stableWait = [&](const QString &, std::chrono::milliseconds, double,
                     std::chrono::milliseconds) {
    auto promise = std::make_shared<QPromise<ImportPipeline::Stability>>();
    promise->start();
    waits.append(promise);
    return promise->future();
  };
  ImportCoordinator &c = start(std::move(o));
  int settled = 0;
  QObject::connect(&c, &ImportCoordinator::importsSettled, &c, [&] { ++settled; });
  const auto complete = [&](int index) {
    waits[index]->addResult(ImportPipeline::Stability::stable);
    waits[index]->finish();
    test::spinFor(20);
  };

  for (const QString &name : std::as_const(names))
    ASSERT_TRUE(QFile::rename(staging + "/" + name, visible() + "/" + name));
  ASSERT_TRUE(test::spinUntil([&] { return waits.size() == kFiles; }, 30000));
  test::spinFor(50);
  EXPECT_FALSE(c.isImporting()); // all of them still being written
  // The last found is complete first; its item waits for the ones before it.
  for (int i = kFiles - 1; i > 0; --i) {
    complete(i);
    EXPECT_TRUE(c.isImporting()) << i;
  }
  EXPECT_TRUE(handled.isEmpty());
  EXPECT_EQ(settled, 0);
  complete(0);
  ASSERT_TRUE(waitHandled(kFiles));
  test::spinFor(100);

  EXPECT_EQ(c.sessionImportCount(), kFiles);
  EXPECT_FALSE(c.isImporting());
  EXPECT_EQ(settled, 1);
}

// The first-run import makes the oldest capture's item first, whatever the names say.
TEST_F(ImportCoordinatorTest, ImportExistingMakesItemsInCaptureOrder) {
  const QStringList byAge = {"c.png", "a.png", "b.png"};
  for (int i = 0; i < byAge.size(); ++i) {
    test::writePng(visible() + "/" + byAge[i], 40 + i);
    QThread::msleep(20); // a later birth time for each
  }
  waitMs = [&](const QString &path) {
    return 30 * (3 - int(byAge.indexOf(QFileInfo(path).fileName())));
  };
  ImportCoordinator &c = start();
  ASSERT_TRUE(test::spinFuture(c.importExistingScreenshots(500)));
  EXPECT_EQ(namesOf(*store, importedIDs), byAge);
}

TEST_F(ImportCoordinatorTest, ImportExistingWithoutAWatchedFolderDoesNothing) {
  SettingsData s;
  s.capture.monitoringPaused = true;
  SettingsRepository(*store).save(s);
  ImportCoordinator &c = start();
  EXPECT_TRUE(c.importExistingScreenshots(500).isFinished());
  EXPECT_EQ(c.lastEventDescription(), std::nullopt);
}

TEST_F(ImportCoordinatorTest, RedirectWritesTheToolSettingOffTheMainThread) {
  desktop = QStringLiteral("KDE");
  installedTools = {"spectacle"};
  ImportCoordinator &c = start();
  EXPECT_TRUE(c.canRedirectScreenshotDestination());
  EXPECT_FALSE(c.screenshotDestinationIsQuorvaneFolder());
  auto redirected = c.redirectScreenshotDestinationToQuorvaneFolder();
  ASSERT_TRUE(test::spinFuture(redirected));
  EXPECT_TRUE(redirected.result());
  EXPECT_TRUE(c.screenshotDestinationIsQuorvaneFolder());
  EXPECT_EQ(c.lastEventDescription(), QStringLiteral("Screenshots now save into Quorvane"));
  EXPECT_TRUE(QSettings().value(PreferenceKeys::offeredScreenshotRedirect).toBool());
  QFile rc(temp.configHome() + "/spectaclerc");
  ASSERT_TRUE(rc.open(QIODevice::ReadOnly));
  EXPECT_TRUE(rc.readAll().contains(visible().toUtf8()));
}

TEST_F(ImportCoordinatorTest, FailedRedirectIsReportedAsAFailure) {
  desktop = QStringLiteral("KDE");
  installedTools = {"spectacle"};
  // The settings file cannot be written: its folder is a file.
  QDir(temp.configHome()).removeRecursively();
  QFile blocker(temp.configHome());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ImportCoordinator &c = start();
  auto redirected = c.redirectScreenshotDestinationToQuorvaneFolder();
  ASSERT_TRUE(test::spinFuture(redirected));
  EXPECT_FALSE(redirected.result());
  ASSERT_TRUE(c.lastEventDescription().has_value());
  EXPECT_TRUE(
      c.lastEventDescription()->startsWith("Couldn't change where screenshots are saved: "));
}

TEST_F(ImportCoordinatorTest, RedirectIsOfferedOnceAfterOnboardingWhereTheToolHasASetting) {
  QSettings().setValue(PreferenceKeys::onboardingCompleted, true);
  desktop = QStringLiteral("KDE");
  installedTools = {"spectacle"};
  QList<ImportCoordinator::RedirectOffer> offers;
  auto o = options();
  o.askRedirect = [&](const ImportCoordinator::RedirectOffer &offer) {
    offers.append(offer);
    return QtFuture::makeReadyFuture(true);
  };
  ImportCoordinator &c = start(std::move(o));
  EXPECT_TRUE(offers.isEmpty()); // asked only after start-up returned
  ASSERT_TRUE(test::spinUntil([&] { return !offers.isEmpty(); }));
  EXPECT_EQ(offers[0].messageText, "Save screenshots into your Quorvane folder?");
  EXPECT_EQ(offers[0].informativeText,
            "Spectacle currently saves screenshots to Pictures. Quorvane can move that to the "
            "Quorvane folder on your Desktop, so screenshots stay in one organized place. You "
            "can change this back anytime in Spectacle's settings.");
  EXPECT_EQ(offers[0].acceptButton, "Save Them in Quorvane");
  EXPECT_EQ(offers[0].declineButton, "Not Now");
  ASSERT_TRUE(test::spinUntil([&] { return c.screenshotDestinationIsQuorvaneFolder(); }));

  // Never again, whatever the answer was.
  auto again = options();
  again.askRedirect = [&](const ImportCoordinator::RedirectOffer &offer) {
    offers.append(offer);
    return QtFuture::makeReadyFuture(false);
  };
  coordinator.reset();
  start(std::move(again));
  test::spinFor(100);
  EXPECT_EQ(offers.size(), 1);
}

TEST_F(ImportCoordinatorTest, NoOfferWithoutOnboardingOrWithoutASetting) {
  int asked = 0;
  auto ask = [&](const ImportCoordinator::RedirectOffer &) {
    ++asked;
    return QtFuture::makeReadyFuture(false);
  };
  auto o = options();
  o.askRedirect = ask;
  start(std::move(o)); // onboarding not completed
  test::spinFor(50);
  EXPECT_EQ(asked, 0);

  // A desktop whose tool has no setting (no Spectacle, no Flameshot): nothing to offer.
  QSettings().setValue(PreferenceKeys::onboardingCompleted, true);
  coordinator.reset();
  auto generic = options();
  generic.askRedirect = ask;
  ImportCoordinator &c = start(std::move(generic));
  test::spinFor(50);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(c.canRedirectScreenshotDestination());
  EXPECT_FALSE(QSettings().value(PreferenceKeys::offeredScreenshotRedirect).toBool());
}

// A tool that writes its PNG in place, under its final name, at 64 KB/s: the import of the
// half-written file fails, the file's further changes bring it back once the writing has ended,
// and it is imported once, whole.
TEST_F(ImportCoordinatorTest, FileWrittenInPlaceIsImportedOnceAfterTheWritingEnds) {
  auto o = options();
  o.stableWait = nullptr; // the real wait for a finished file, on short timing
  o.stabilityTiming = ImportPipeline::StabilityTiming{std::chrono::milliseconds(50), 0.1,
                                                      std::chrono::milliseconds(3000)};
  o.retryTiming = shortRetries();
  ImportCoordinator &c = start(std::move(o));

  const QByteArray png = noisePng(7);
  const QString path = visible() + "/in-place.png";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  qsizetype written = 0;
  QTimer writer;
  QObject::connect(&writer, &QTimer::timeout, [&] {
    const qsizetype chunk = std::min<qsizetype>(16 * 1024, png.size() - written);
    file.write(png.constData() + written, chunk);
    file.flush();
    written += chunk;
    if (written == png.size()) {
      file.close();
      writer.stop();
    }
  });
  writer.start(250);

  ASSERT_TRUE(test::spinUntil([&] {
    return std::any_of(handled.cbegin(), handled.cend(),
                       [](const auto &h) { return h.second.kind == Kind::imported; });
  }));
  EXPECT_EQ(written, png.size());
  test::spinFor(1500); // no second import may follow
  const auto imports = std::count_if(handled.cbegin(), handled.cend(), [](const auto &h) {
    return h.second.kind == Kind::imported || h.second.kind == Kind::duplicate;
  });
  EXPECT_EQ(imports, 1);
  ASSERT_EQ(alive().size(), 1);
  EXPECT_EQ(alive().first().contentHash, FileHasher::sha256(png));
  EXPECT_EQ(c.failedImportCount(), 0);
}

// The library's disk fills up: the import fails, its reason is logged once however often it is
// tried, the status row counts the file, and once space is freed it is imported without a
// restart. A small tmpfs where the test may mount one; else the library's originals folder is
// blocked by a plain file, which fails the copy the same way.
TEST_F(ImportCoordinatorTest, ImportThatFailedOnAFullDiskIsRetriedOnceSpaceIsFree) {
  const QString library = temp.path("library");
  ASSERT_TRUE(QDir().mkpath(library));
  const bool mounted =
      ::mount("tmpfs", QFile::encodeName(library).constData(), "tmpfs", 0, "size=256k") == 0;
  struct Unmount {
    QString path;
    bool active;
    ~Unmount() {
      if (active)
        ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
  } unmount{library, mounted};
  const QString filler = library + (mounted ? "/filler" : "/Originals");
  {
    QFile file(filler);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray block(16 * 1024, 'x');
    while (mounted && file.write(block) == block.size() && file.flush()) {
    }
  }

  auto o = options();
  o.retryTiming = shortRetries();
  ImportCoordinator &c = start(std::move(o));
  LogCount failures(QStringLiteral("Import failed full.png"));

  const QString incoming = visible() + "/.full.png";
  {
    QFile file(incoming);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(noisePng(11));
  }
  ASSERT_TRUE(QFile::rename(incoming, visible() + "/full.png"));
  ASSERT_TRUE(test::spinUntil([&] {
    return std::count_if(handled.cbegin(), handled.cend(),
                         [](const auto &h) { return h.second.kind == Kind::failed; }) >= 2;
  }));
  EXPECT_EQ(c.failedImportCount(), 1);
  EXPECT_EQ(failures.value(), 1);
  EXPECT_TRUE(alive().isEmpty());

  ASSERT_TRUE(QFile::remove(filler));
  ASSERT_TRUE(test::spinUntil(
      [&] { return !handled.isEmpty() && handled.last().second.kind == Kind::imported; }));
  EXPECT_EQ(handled.last().first, "full.png");
  EXPECT_EQ(alive().size(), 1);
  EXPECT_EQ(c.failedImportCount(), 0);
  EXPECT_EQ(failures.value(), 1);
}

// A store or a library folder that cannot be written: said once at start, in the status row,
// and nothing is watched or imported, rather than every import failing on its own.
TEST_F(ImportCoordinatorTest, UnwritableStoreOrLibraryPausesImportsWithTheReason) {
  for (const bool storeReadOnly : {true, false}) {
    SCOPED_TRACE(storeReadOnly ? "read-only store" : "read-only library folder");
    const QString folder = temp.path("library");
    const QString storeFile = temp.path("store/Library.store");
    std::unique_ptr<ReadOnlyFile> readOnlyStore;
    std::unique_ptr<ReadOnlyFolder> readOnlyLibrary;
    if (storeReadOnly) {
      store.reset();
      readOnlyStore = std::make_unique<ReadOnlyFile>(storeFile);
      if (!readOnlyStore->usable())
        GTEST_SKIP() << "the store file cannot be made read-only here";
      store = std::make_unique<PersistenceStack>(false, storeFile); // opens, read-only
    } else {
      readOnlyLibrary = std::make_unique<ReadOnlyFolder>(folder, [] {});
      if (!readOnlyLibrary->usable())
        GTEST_SKIP() << "no read-only mount and permissions do not bind";
    }

    LogCount said(QStringLiteral("Imports paused:"));
    ImportCoordinator &c = start();
    EXPECT_TRUE(c.pausedReason().contains(storeReadOnly ? storeFile : folder))
        << c.pausedReason().toStdString();
    EXPECT_EQ(said.value(), 1);
    EXPECT_EQ(c.monitoringStatusName(), QStringLiteral("paused"));
    EXPECT_FALSE(c.isWatching());
    EXPECT_FALSE(c.isPaused()); // the user's switch is left alone
    WatchStatusModel row(&c);
    EXPECT_EQ(row.text(), QStringLiteral("Imports paused: ") + c.pausedReason());
    // Resuming does not start what cannot work.
    row.activate();
    c.setPaused(false);
    EXPECT_FALSE(c.isWatching());

    test::writePng(visible() + QStringLiteral("/while-paused-%1.png").arg(int(storeReadOnly)), 20);
    test::spinFor(300);
    EXPECT_TRUE(handled.isEmpty());
    coordinator.reset();
    handled.clear();
    if (storeReadOnly) {
      store.reset();
      readOnlyStore.reset();
      store = std::make_unique<PersistenceStack>(false, storeFile);
    }
  }
}

// The watched folder's parents removed and made again (a whole Desktop): the folder is watched
// again once it is back, without a restart or a rescan.
TEST_F(ImportCoordinatorTest, FolderRecreatedTwoLevelsDeepIsWatchedAgain) {
  ImportCoordinator &c = start();
  ASSERT_TRUE(c.isWatching());
  const QString desktop = temp.home() + "/Desktop";
  ASSERT_TRUE(QDir(desktop).removeRecursively());
  test::spinFor(100);
  ASSERT_TRUE(QDir().mkpath(desktop));
  test::spinFor(100);
  ASSERT_TRUE(QDir().mkpath(visible()));
  test::spinFor(100);
  test::writePng(visible() + "/back.png", 21);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(handled[0].first, "back.png");
  EXPECT_EQ(handled[0].second.kind, Kind::imported);
}

// The first-run import is stopped after some of its files (a quit, or a kill: everything it
// chose was queued in the store before the first import): the next start imports the rest.
TEST_F(ImportCoordinatorTest, FirstRunImportStoppedHalfwayIsFinishedAtTheNextStart) {
  constexpr int count = 8;
  for (int i = 0; i < count; ++i) {
    test::writePng(
        shots() +
            QStringLiteral("/Screenshot from 2026-05-01 09-00-%1.png").arg(i, 2, 10, QChar('0')),
        60 + i);
    test::spinFor(5);
  }
  // Every file waits a while, the first ones less: a few are through when the session ends.
  waitMs = [](const QString &path) {
    return path.endsWith("-00.png") || path.endsWith("-01.png") ? 20 : 60'000;
  };
  ImportCoordinator &c = start();
  auto done = c.importExistingScreenshots(ImportCoordinator::onboardingImportLimit);
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() >= 1; }));
  EXPECT_FALSE(done.isFinished());
  // What a kill now would leave: every file an item or queued in the store.
  QSet<QString> covered;
  for (const QString &name : storedQueue())
    covered.insert(name);
  for (const ScreenshotItem &item : alive())
    covered.insert(item.originalFilename);
  EXPECT_EQ(covered.size(), count);
  const qsizetype before = alive().size();
  ASSERT_LT(before, count);

  waitMs = nullptr;
  restart(); // no second call of the import: the start takes it up
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == count; }));
  test::spinFor(200);
  EXPECT_EQ(alive().size(), count);
  EXPECT_TRUE(test::spinUntil([&] { return storedQueue().isEmpty(); }));
}

// A recording saved at Stop under its final name keeps its start as birth time, while another
// capture imported meanwhile moved the marker past that; the session ends before the recording
// was even listed. The next start imports it: the marker is compared with its arrival.
TEST_F(ImportCoordinatorTest, CaptureSavedJustBeforeTheEndWithAnOldBirthTimeIsImportedAtStart) {
  start();
  test::writePng(visible() + "/.recording-in-progress.png", 70); // hidden while it records
  test::spinFor(30);
  test::writePng(visible() + "/during.png", 71);
  ASSERT_TRUE(waitHandled(1));
  test::spinFor(400); // the marker is written
  ASSERT_TRUE(
      QFile::rename(visible() + "/.recording-in-progress.png", visible() + "/recording.png"));
  coordinator.reset(); // before the watcher's report reaches it
  handled.clear();
  start();
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 2; }));
  EXPECT_EQ(handled.size(), 1);
  EXPECT_EQ(handled[0].first, "recording.png");
}

// A tool that names by the minute saves a second capture under the first one's name after the
// first was filed away: both are imported.
TEST_F(ImportCoordinatorTest, SecondCaptureUnderAReusedNameIsImported) {
  auto o = options();
  start(std::move(o));
  SettingsData s = settings();
  s.capture.originalFileBehavior = OriginalFileBehavior::fileIntoQuorvaneFolder;
  SettingsRepository(*store).save(s);
  const QString name = "2026-12-14_17-27.png";
  test::writePng(visible() + "/" + name, 72);
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 1; }));
  ASSERT_TRUE(test::spinUntil([&] { return !QFileInfo::exists(visible() + "/" + name); }));
  test::writePng(visible() + "/" + name, 73);
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 2; }));
  restart();
  coordinator->rescanNow();
  test::spinFor(300);
  EXPECT_EQ(alive().size(), 2);
}

// A PNG written in place a piece at a time, closed after each, with pauses longer than the quiet
// time: each attempt reads it half-written and fails, more often than the retry limit; none of
// those counts, since the file changed, and it is imported within a few seconds of its last
// write. (A writer that keeps the file open through its pauses is waited for instead.)
TEST_F(ImportCoordinatorTest, FileWrittenSlowlyInPlaceIsImportedAfterItsLastWrite) {
  auto o = options();
  o.stableWait = nullptr;
  o.stabilityTiming = ImportPipeline::StabilityTiming{std::chrono::milliseconds(30), 0.05,
                                                      std::chrono::milliseconds(3000)};
  o.retryTiming = shortRetries();
  o.retryTiming.settle = std::chrono::milliseconds(120);
  o.retryTiming.limit = 1;
  ImportCoordinator &c = start(std::move(o));

  const QByteArray png = noisePng(9);
  const QString path = visible() + "/slow.png";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  constexpr int pieces = 12;
  const qsizetype piece = png.size() / pieces + 1;
  qsizetype written = 0;
  QElapsedTimer lastWrite;
  QTimer writer;
  QObject::connect(&writer, &QTimer::timeout, [&] {
    const qsizetype chunk = std::min<qsizetype>(piece, png.size() - written);
    if (!file.open(QIODevice::Append))
      return;
    file.write(png.constData() + written, chunk);
    file.close();
    written += chunk;
    lastWrite.start();
    if (written == png.size())
      writer.stop();
  });
  writer.start(400);

  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 1; }, 20000))
      << handled.size() << " attempts";
  EXPECT_EQ(written, png.size());
  // Every retry step is under 1.2 s here: far longer means the last write was missed, not that
  // the machine is busy (8 s were seen under load).
  EXPECT_LT(lastWrite.elapsed(), 15000);
  EXPECT_GT(handled.size(), 2) << "the file never failed half-written; nothing was shown";
  EXPECT_EQ(alive().first().contentHash, FileHasher::sha256(png));
  EXPECT_EQ(c.failedImportCount(), 0);
}

// The disk stays full past the retry limit: the file is given up, listed by name, and once space
// is freed it is imported without a restart.
TEST_F(ImportCoordinatorTest, FileGivenUpOnAFullDiskIsImportedWhenSpaceReturns) {
  const QString library = temp.path("library");
  ASSERT_TRUE(QDir().mkpath(library));
  if (::mount("tmpfs", QFile::encodeName(library).constData(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "needs a small tmpfs";
  struct Unmount {
    QString path;
    ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
  } unmount{library};
  const QString filler = library + "/filler";
  {
    QFile file(filler);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray block(16 * 1024, 'x');
    while (file.write(block) == block.size() && file.flush()) {
    }
  }
  auto o = options();
  o.retryTiming = shortRetries();
  o.retryTiming.backOff = {std::chrono::milliseconds(50)};
  o.retryTiming.limit = 1;
  o.retryTiming.spacePoll = std::chrono::milliseconds(100);
  ImportCoordinator &c = start(std::move(o));
  test::writePng(visible() + "/full.png", 74, 900, 700);
  ASSERT_TRUE(test::spinUntil([&] {
    return std::count_if(handled.cbegin(), handled.cend(),
                         [](const auto &h) { return h.second.kind == Kind::failed; }) >= 2;
  }));
  test::spinFor(500);
  const qsizetype attempts = handled.size();
  EXPECT_EQ(attempts, 2); // given up after the limit
  EXPECT_EQ(c.notImportedNames(), QStringList{"full.png"});

  ASSERT_TRUE(QFile::remove(filler));
  ASSERT_TRUE(test::spinUntil([&] { return alive().size() == 1; }));
  EXPECT_EQ(c.failedImportCount(), 0);
}

// A name that is not valid UTF-8 cannot be imported: it is logged and listed as not imported.
TEST_F(ImportCoordinatorTest, FileWhoseNameIsNotUtf8IsLoggedAndListed) {
  LogCount lines(QStringLiteral("is not valid UTF-8"));
  ImportCoordinator &c = start();
  const QByteArray raw = QFile::encodeName(visible()) + "/bad\xff\xfe name.png";
  const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "x", 1), 1);
  ::close(fd);
  test::writePng(visible() + "/good.png", 75);
  ASSERT_TRUE(test::spinUntil([&] { return c.failedImportCount() == 1; }));
  EXPECT_TRUE(c.notImportedNames().first().startsWith("bad"));
  EXPECT_EQ(lines.value(), 1);
  ::unlink(raw.constData());
}
