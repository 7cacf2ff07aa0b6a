#pragma once

// The import coordinator's suites (one per part of it: the folders watched, the import queue,
// the screenshot tool's folder, the import of what folders hold, and the façade itself): a
// coordinator on a real store and real folders, with the stable-file wait and the frontmost
// application faked.

#include "QuorvaneApp/services/ImportCoordinator.h"
#include "QuorvaneApp/services/PreferenceKeys.h"

#include "CaptureKit/FolderWatcher.h"

#include "CoordinatorTestSupport.h"
#include "PersistenceKit/ImportStateRepository.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "TempHome.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QSettings>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane::test {

// Whether each watcher, in the order they started, takes only screenshots.
inline QList<bool> watcherScreenshotsOnly(const ImportCoordinator &coordinator) {
  QList<bool> result;
  for (const FolderWatcher *watcher : coordinator.folders().watchers())
    result.append(watcher && watcher->screenshotsOnly());
  return result;
}

struct FakeFrontmost : FrontmostAppProvider {
  std::optional<FrontmostApplication> app;
  std::optional<FrontmostApplication> frontmost() override { return app; }
};

class ImportCoordinatorFixture : public test::QuorvaneTest {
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
  // The imports have answered: an item is in the store a moment before its import's answer,
  // which waits for the store's journal to reach the disk.
  bool answered() const { return !coordinator || !coordinator->isImporting(); }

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
inline QByteArray noisePng(quint32 seed) {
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
inline ImportRetrySchedule::Timing shortRetries() {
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

// The names of the items made, in the order they were made.
inline QStringList namesOf(PersistenceStack &store, const QList<QUuid> &ids) {
  QStringList names;
  for (const QUuid &id : ids)
    names << ScreenshotRepository(store).find(id)->originalFilename;
  return names;
}

} // namespace quorvane::test
