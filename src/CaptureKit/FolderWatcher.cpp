#include "FolderWatcher.h"

#include "ScreenshotHeuristics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>

namespace quorvane {

namespace {

QString pathKey(const QString &path) {
  // Canonically equivalent spellings of one path are one path.
  return path.normalized(QString::NormalizationForm_C);
}

} // namespace

// Everything below runs on the watcher's own thread.
class FolderWatcherWorker : public QObject {
public:
  FolderWatcherWorker(FolderWatcher *owner, QString directory, QSet<QString> allowedExtensions,
                      QStringList ignorePatterns, bool screenshotsOnly)
      : owner_(owner), reportDir_(std::move(directory)), dir_(QDir::cleanPath(reportDir_)),
        allowedExtensions_(std::move(allowedExtensions)),
        ignorePatterns_(std::move(ignorePatterns)), screenshotsOnly_(screenshotsOnly) {}

  void start(const std::optional<QDateTime> &cutoff, const QDateTime &callTime) {
    if (stopped_ || (watcher_ && watcher_->directories().contains(dir_)))
      return;
    started_ = true;
    // Watch before listing, so that a file arriving in between still raises an event.
    ensureWatched();
    const Listing listing = listCandidates();
    if (listing.ok) {
      pendingCutoff_.reset();
      applyStartRule(listing, cutoff);
    } else {
      // Not there yet: old files found at the first listing that works must not flood in.
      pendingCutoff_ = cutoff.value_or(callTime);
    }
  }

  void scan() {
    if (stopped_)
      return;
    if (started_)
      ensureWatched();
    const Listing listing = listCandidates();
    if (!listing.ok)
      return;
    if (pendingCutoff_) {
      const QDateTime cutoff = *pendingCutoff_;
      pendingCutoff_.reset();
      applyStartRule(listing, cutoff);
      return;
    }
    for (const Entry &entry : listing.entries) {
      const QString key = pathKey(entry.path);
      if (known_.contains(key))
        continue;
      known_.insert(key);
      report(entry.path);
    }
  }

  void forget(const QString &path) { known_.remove(pathKey(path)); }

  void stop() {
    stopped_ = true;
    watcher_.reset(); // closes the inotify descriptor
  }

private:
  struct Entry {
    QString path;
    qint64 createdMs = 0;
  };
  struct Listing {
    bool ok = false;
    QList<Entry> entries;
  };

  // The immediate, non-hidden regular files that are import candidates, sorted by name.
  Listing listCandidates() const {
    Listing listing;
    DIR *handle = ::opendir(QFile::encodeName(dir_).constData());
    if (!handle)
      return listing;
    listing.ok = true;
    QStringList names;
    while (const dirent *entry = ::readdir(handle)) {
      if (entry->d_name[0] == '.')
        continue; // hidden, "." and ".."
      names << QFile::decodeName(entry->d_name);
    }
    ::closedir(handle);
    std::sort(names.begin(), names.end());

    const QDir reportDir(reportDir_);
    for (const QString &name : names) {
      const QString path = reportDir.filePath(name);
      const QString key = pathKey(path);
      // Known paths were candidates already and are never reported again: no file access.
      if (known_.contains(key)) {
        listing.entries.append({path, std::numeric_limits<qint64>::min()});
        continue;
      }
      struct statx st {};
      if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_STATX_SYNC_AS_STAT,
                  STATX_TYPE | STATX_MTIME | STATX_BTIME, &st) != 0)
        continue; // gone again
      if (!S_ISREG(st.stx_mode))
        continue;
      if (!ScreenshotHeuristics::evaluate(path, allowedExtensions_, ignorePatterns_,
                                          screenshotsOnly_)
               .isCandidate)
        continue;
      // Birth time where the file system keeps one, else the modification time.
      const statx_timestamp &t = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime;
      const qint64 createdMs = (st.stx_mask & (STATX_BTIME | STATX_MTIME))
                                   ? qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000
                                   : std::numeric_limits<qint64>::min();
      listing.entries.append({path, createdMs});
    }
    return listing;
  }

  void applyStartRule(const Listing &listing, const std::optional<QDateTime> &cutoff) {
    for (const Entry &entry : listing.entries) {
      const QString key = pathKey(entry.path);
      const bool isNew = !known_.contains(key);
      known_.insert(key);
      if (cutoff && isNew && entry.createdMs > cutoff->toMSecsSinceEpoch())
        report(entry.path);
    }
  }

  void report(const QString &path) {
    FolderWatcher *owner = owner_;
    QMetaObject::invokeMethod(
        owner, [owner, path] { emit owner->fileFound(path); }, Qt::QueuedConnection);
  }

  // Watches the folder; while it is missing, watches its nearest existing ancestor, moving down
  // as each missing level comes back, so a folder re-created several levels deep is noticed.
  void ensureWatched() {
    if (!watcher_) {
      watcher_ = std::make_unique<QFileSystemWatcher>();
      QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this,
                       [this](const QString &) { scan(); });
    }
    if (watcher_->directories().contains(dir_))
      return;
    // A level may come back between the look and the watch: look again after each move.
    while (!tryWatchFolder()) {
      const QString ancestor = nearestExistingAncestor();
      if (ancestor == ancestor_ && watcher_->directories().contains(ancestor_))
        return;
      if (!ancestor_.isEmpty())
        watcher_->removePath(ancestor_);
      ancestor_.clear();
      if (ancestor.isEmpty() || !watcher_->addPath(ancestor))
        return;
      ancestor_ = ancestor;
    }
  }

  bool tryWatchFolder() {
    if (!QFileInfo(dir_).isDir() || !watcher_->addPath(dir_))
      return false;
    if (!ancestor_.isEmpty())
      watcher_->removePath(ancestor_);
    ancestor_.clear();
    return true;
  }

  QString nearestExistingAncestor() const {
    QString path = QFileInfo(dir_).absolutePath();
    for (;;) {
      if (QFileInfo(path).isDir())
        return path;
      const QString up = QFileInfo(path).absolutePath();
      if (up == path)
        return {};
      path = up;
    }
  }

  FolderWatcher *owner_;
  QString reportDir_; // as given; reported paths start with it
  QString dir_;       // cleaned, for watching
  QString ancestor_;  // watched while the folder is missing
  QSet<QString> allowedExtensions_;
  QStringList ignorePatterns_;
  bool screenshotsOnly_;
  bool started_ = false;
  bool stopped_ = false;
  std::optional<QDateTime> pendingCutoff_;
  QSet<QString> known_;
  std::unique_ptr<QFileSystemWatcher> watcher_;
};

FolderWatcher::FolderWatcher(QString directory, const QSet<QString> &allowedExtensions,
                             QStringList ignorePatterns, bool screenshotsOnly, QObject *parent)
    : QObject(parent), directory_(std::move(directory)), ignorePatterns_(std::move(ignorePatterns)),
      screenshotsOnly_(screenshotsOnly) {
  for (const QString &extension : allowedExtensions)
    allowedExtensions_.insert(extension.toLower());
  thread_ = new QThread;
  thread_->setObjectName(QStringLiteral("FolderWatcher"));
  worker_ = new FolderWatcherWorker(this, directory_, allowedExtensions_, ignorePatterns_,
                                    screenshotsOnly_);
  worker_->moveToThread(thread_);
  thread_->start(QThread::LowPriority);
}

FolderWatcher::~FolderWatcher() {
  stop();
  delete worker_; // its thread has ended
  delete thread_;
}

void FolderWatcher::start(std::optional<QDateTime> emitNewerThan) {
  if (stopped_)
    return;
  const QDateTime callTime = QDateTime::currentDateTimeUtc();
  FolderWatcherWorker *worker = worker_;
  QMetaObject::invokeMethod(
      worker, [worker, emitNewerThan, callTime] { worker->start(emitNewerThan, callTime); },
      Qt::BlockingQueuedConnection);
}

void FolderWatcher::rescan() {
  if (stopped_)
    return;
  FolderWatcherWorker *worker = worker_;
  QMetaObject::invokeMethod(
      worker, [worker] { worker->scan(); }, Qt::QueuedConnection);
}

void FolderWatcher::forget(const QString &path) {
  if (stopped_)
    return;
  FolderWatcherWorker *worker = worker_;
  QMetaObject::invokeMethod(
      worker, [worker, path] { worker->forget(path); }, Qt::QueuedConnection);
}

void FolderWatcher::stop() {
  if (stopped_)
    return;
  stopped_ = true;
  FolderWatcherWorker *worker = worker_;
  QMetaObject::invokeMethod(
      worker, [worker] { worker->stop(); }, Qt::BlockingQueuedConnection);
  thread_->quit();
  thread_->wait();
  // Queued behind every path reported before the stop.
  QMetaObject::invokeMethod(
      this, [this] { emit finished(); }, Qt::QueuedConnection);
}

} // namespace quorvane
