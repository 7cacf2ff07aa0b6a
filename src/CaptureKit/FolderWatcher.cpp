#include "FolderWatcher.h"

#include "ScreenshotHeuristics.h"
#include "StableFileDetector.h"

#include "LibraryKit/FileCompleteness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSocketNotifier>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
    const QDateTime listedAt = QDateTime::currentDateTimeUtc();
    const Listing listing = listCandidates();
    if (listing.ok) {
      pendingCutoff_.reset();
      applyStartRule(listing, cutoff);
      reportListed(listedAt);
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
    const QDateTime listedAt = QDateTime::currentDateTimeUtc();
    const Listing listing = listCandidates();
    if (!listing.ok)
      return;
    if (pendingCutoff_) {
      const QDateTime cutoff = *pendingCutoff_;
      pendingCutoff_.reset();
      applyStartRule(listing, cutoff);
      reportListed(listedAt);
      return;
    }
    for (const Entry &entry : listing.entries) {
      if (!entry.isNew)
        continue;
      known_.insert(pathKey(entry.path), entry.identity);
      report(entry.path);
    }
    reportListed(listedAt);
  }

  void forget(const QString &path) { known_.remove(pathKey(path)); }

  void stop() {
    stopped_ = true;
    watcher_.reset(); // closes the inotify descriptor
    finishWatch_.reset();
  }

private:
  // What makes a file the same file: a name reused for another capture (a tool that names by
  // the minute, a file moved away and a new one saved) is a new file.
  struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 bornMs = 0; // birth time, else modification time
    bool operator==(const Identity &) const = default;
  };
  struct Entry {
    QString path;
    Identity identity;
    qint64 arrivedMs = 0;
    bool isNew = true;
  };
  struct Listing {
    bool ok = false;
    QList<Entry> entries;
  };

  static qint64 millis(const statx_timestamp &t) {
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
  }

  // The immediate, non-hidden regular files that are import candidates, sorted by name. Known
  // paths whose file is gone or was replaced are forgotten here.
  Listing listCandidates() {
    Listing listing;
    DIR *handle = ::opendir(QFile::encodeName(dir_).constData());
    if (!handle)
      return listing;
    listing.ok = true;
    QStringList names;
    QList<QByteArray> unreadable;
    while (const dirent *entry = ::readdir(handle)) {
      if (entry->d_name[0] == '.')
        continue; // hidden, "." and ".."
      const QByteArray raw(entry->d_name);
      const QString name = QFile::decodeName(raw);
      if (QFile::encodeName(name) != raw) {
        // Not valid in the file-name encoding: no path we hand on would open it.
        unreadable << raw;
        continue;
      }
      names << name;
    }
    ::closedir(handle);
    std::sort(names.begin(), names.end());
    QList<FolderWatcher::RefusedFile> refused = judgeUnreadable(unreadable);

    const QDir reportDir(reportDir_);
    QSet<QString> present;
    for (const QString &name : names) {
      const QString path = reportDir.filePath(name);
      const QString key = pathKey(path);
      struct statx st {};
      if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_STATX_SYNC_AS_STAT,
                  STATX_TYPE | STATX_INO | STATX_MTIME | STATX_CTIME | STATX_BTIME, &st) != 0) {
        // Gone again, or a link that leads nowhere or round in a loop.
        const int failure = errno;
        struct stat link {};
        const bool isLink =
            ::lstat(QFile::encodeName(path).constData(), &link) == 0 && S_ISLNK(link.st_mode);
        if ((failure == ELOOP || isLink) && candidateByName(path))
          refused.append({path, ImportReason::Kind::brokenLink});
        continue;
      }
      if (S_ISDIR(st.stx_mode))
        continue;
      if (!S_ISREG(st.stx_mode)) {
        // A pipe, a socket or a device under a picture's name: never opened, only named.
        if (candidateByName(path))
          refused.append({path, ImportReason::Kind::notAFile});
        continue;
      }
      Identity identity;
      identity.device = (quint64(st.stx_dev_major) << 32) | st.stx_dev_minor;
      identity.inode = st.stx_ino;
      identity.bornMs = millis((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime);
      const auto known = known_.constFind(key);
      if (known != known_.cend() && *known == identity) {
        present.insert(key);
        listing.entries.append({path, identity, 0, false});
        continue;
      }
      if (!ScreenshotHeuristics::evaluate(path, allowedExtensions_, ignorePatterns_,
                                          screenshotsOnly_)
               .isCandidate) {
        // A capture saved without an extension cannot say what it is: named, not imported.
        if (ScreenshotHeuristics::extensionOf(name).isEmpty() && withoutExtension(path))
          refused.append({path, ImportReason::Kind::noExtension});
        continue;
      }
      present.insert(key);
      // When it came into this folder: a rename or a copy sets the status-change time, while
      // the birth time of a file moved in may lie long before.
      qint64 arrivedMs = millis(st.stx_ctime);
      if (st.stx_mask & STATX_BTIME)
        arrivedMs = std::max(arrivedMs, millis(st.stx_btime));
      listing.entries.append({path, identity, arrivedMs, true});
    }
    setRefused(std::move(refused));
    // A path is known only while the same file is there.
    for (auto it = known_.begin(); it != known_.end();) {
      if (present.contains(it.key()))
        ++it;
      else
        it = known_.erase(it);
    }
    return listing;
  }

  void applyStartRule(const Listing &listing, const std::optional<QDateTime> &cutoff) {
    for (const Entry &entry : listing.entries) {
      if (!entry.isNew)
        continue;
      known_.insert(pathKey(entry.path), entry.identity);
      if (cutoff && entry.arrivedMs > cutoff->toMSecsSinceEpoch())
        report(entry.path);
    }
  }

  // After the reports of one listing: every candidate that was there when it began has been
  // reported before this.
  void reportListed(const QDateTime &at) {
    FolderWatcher *owner = owner_;
    QMetaObject::invokeMethod(
        owner, [owner, at] { emit owner->listed(at); }, Qt::QueuedConnection);
  }

  // Of the names that are not valid text, the ones that would be candidates if they were:
  // judged by their name shown with replacement characters, their mark read through the name's
  // own bytes. Reported whenever that list changes.
  QList<FolderWatcher::RefusedFile> judgeUnreadable(const QList<QByteArray> &raws) {
    const QByteArray folder = QFile::encodeName(dir_) + '/';
    QStringList shown;
    QHash<QByteArray, Judged> judged;
    for (const QByteArray &raw : raws) {
      const QByteArray nativePath = folder + raw;
      struct stat st {};
      if (::stat(nativePath.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        continue;
      const QString path = QDir(reportDir_).filePath(QString::fromUtf8(raw));
      // Judged once while the file is unchanged: a folder of old photos must not be read at
      // every listing.
      const Judged now{quint64(st.st_ino),
                       qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
      const auto before = unreadableJudged_.constFind(raw);
      Judged result = now;
      if (before != unreadableJudged_.cend() && before->inode == now.inode &&
          before->modifiedNs == now.modifiedNs)
        result.candidate = before->candidate;
      else
        result.candidate = ScreenshotHeuristics::evaluate(path, allowedExtensions_, ignorePatterns_,
                                                          screenshotsOnly_, nativePath)
                               .isCandidate;
      judged.insert(raw, result);
      if (result.candidate)
        shown << path;
    }
    unreadableJudged_ = judged;
    QList<FolderWatcher::RefusedFile> refused;
    for (const QString &path : std::as_const(shown))
      refused.append({path, ImportReason::Kind::nameNotText});
    return refused;
  }

  // Judged by its name alone, as if it were a file: whether it would be a candidate.
  bool candidateByName(const QString &path) const {
    return ScreenshotHeuristics::evaluateByName(path, allowedExtensions_, ignorePatterns_,
                                                screenshotsOnly_)
        .isCandidate;
  }

  // A picture or movie without an extension that would be a candidate with one: any such file
  // in a folder that takes every file, one that looks like a screenshot elsewhere.
  bool withoutExtension(const QString &path) const {
    QSet<QString> anyExtension = allowedExtensions_;
    anyExtension.insert(QString());
    return ScreenshotHeuristics::evaluate(path, anyExtension, ignorePatterns_, screenshotsOnly_)
               .isCandidate &&
           FileCompleteness::startsLikeMedia(path);
  }

  // Reported whenever the list of the files refused at the last listing changes.
  void setRefused(QList<FolderWatcher::RefusedFile> refused) {
    std::sort(refused.begin(), refused.end(),
              [](const FolderWatcher::RefusedFile &a, const FolderWatcher::RefusedFile &b) {
                return a.shownPath < b.shownPath;
              });
    if (refused == refused_)
      return;
    refused_ = refused;
    FolderWatcher *owner = owner_;
    QMetaObject::invokeMethod(
        owner, [owner, refused] { emit owner->refusedChanged(refused); }, Qt::QueuedConnection);
  }

  void report(const QString &path) {
    FolderWatcher *owner = owner_;
    QMetaObject::invokeMethod(
        owner, [owner, path] { emit owner->fileFound(path); }, Qt::QueuedConnection);
  }

  // Watches the folder; while it is missing, watches its nearest existing ancestor, moving down
  // as each missing level comes back, so a folder re-created several levels deep is noticed.
  // A watch is only trusted while the folder it was put on is the one at its path: the watch of
  // a deleted folder stays listed until its removal event has been read, which may come after
  // the events of the re-created levels.
  void ensureWatched() {
    if (!watcher_) {
      watcher_ = std::make_unique<QFileSystemWatcher>();
      QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this,
                       [this](const QString &) { scan(); });
    }
    dropStale(dir_, watchedFolder_);
    if (!ancestor_.isEmpty() && dropStale(ancestor_, watchedAncestor_))
      ancestor_.clear();
    if (watcher_->directories().contains(dir_))
      return;
    // A level may come back between the look and the watch: look again after each move.
    // A level may also go away between the look and the watch (a whole tree being removed):
    // then the watch fails and the next level up is tried, rather than leaving nothing watched.
    for (int tries = 0; !tryWatchFolder(); ++tries) {
      const QString ancestor = nearestExistingAncestor();
      if (ancestor == ancestor_ && watcher_->directories().contains(ancestor_))
        return;
      if (!ancestor_.isEmpty())
        watcher_->removePath(ancestor_);
      ancestor_.clear();
      if (ancestor.isEmpty() || tries >= maxWatchTries)
        return;
      const std::optional<FolderId> id = folderId(ancestor);
      if (!id || !watchStill(ancestor, *id))
        continue;
      ancestor_ = ancestor;
      watchedAncestor_ = *id;
    }
  }

  static constexpr int maxWatchTries = 64;

  struct FolderId {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FolderId &) const = default;
  };

  static std::optional<FolderId> folderId(const QString &path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
      return std::nullopt;
    return FolderId{quint64(st.st_dev), quint64(st.st_ino)};
  }

  // Removes the watch on `path` when the folder there is gone or another one; true then.
  bool dropStale(const QString &path, const FolderId &watched) {
    if (!watcher_->directories().contains(path))
      return false;
    if (folderId(path) == watched)
      return false;
    watcher_->removePath(path);
    return true;
  }

  // Watches the folder at `path` when it is still the one `id` names once the watch is in
  // place. A folder removed while its watch was being added never reports its removal to that
  // watch: such a watch would wait for ever.
  bool watchStill(const QString &path, const FolderId &id) {
    if (!watcher_->addPath(path))
      return false;
    if (folderId(path) == id)
      return true;
    watcher_->removePath(path);
    return false;
  }

  bool tryWatchFolder() {
    const std::optional<FolderId> id = folderId(dir_);
    if (!id || !watchStill(dir_, *id))
      return false;
    watchedFolder_ = *id;
    if (!ancestor_.isEmpty())
      watcher_->removePath(ancestor_);
    ancestor_.clear();
    watchFinishedFiles();
    return true;
  }

  // The directory watch above hears a file when it is created, often still empty. These events
  // say when a file is complete: its writer closed it, or it was renamed or moved in whole.
  // Such a file is noted for the stable-file wait, which then needs no polling, and a scan runs,
  // since a file judged by its contents could not be judged while it was empty.
  struct FinishWatch {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    ~FinishWatch() {
      notifier.reset();
      if (fd >= 0)
        ::close(fd);
    }
  };

  void watchFinishedFiles() {
    if (!finishWatch_) {
      const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      if (fd < 0)
        return; // the directory watch and the polling still work
      finishWatch_ = std::make_unique<FinishWatch>();
      finishWatch_->fd = fd;
      finishWatch_->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
      QObject::connect(finishWatch_->notifier.get(), &QSocketNotifier::activated, this,
                       [this] { readFinishedFiles(); });
    }
    // Adding the path again after the folder was re-created watches the new folder; the old
    // folder's watch ended with it.
    ::inotify_add_watch(finishWatch_->fd, QFile::encodeName(dir_).constData(),
                        IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR);
  }

  void readFinishedFiles() {
    if (!finishWatch_)
      return;
    alignas(inotify_event) char buffer[16 * 1024];
    QStringList finished;
    for (;;) {
      const ssize_t length = ::read(finishWatch_->fd, buffer, sizeof buffer);
      if (length <= 0)
        break;
      for (ssize_t at = 0; at < length;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        at += ssize_t(sizeof(inotify_event)) + event->len;
        if (event->len == 0 || (event->mask & IN_ISDIR) ||
            !(event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)))
          continue;
        const QByteArray raw(event->name);
        if (raw.startsWith('.'))
          continue;
        const QString name = QFile::decodeName(raw);
        if (QFile::encodeName(name) != raw)
          continue; // no path names it; the listing reports it
        finished << QDir(reportDir_).filePath(name);
      }
    }
    if (finished.isEmpty())
      return;
    finished.removeDuplicates();
    for (const QString &path : std::as_const(finished))
      StableFileDetector::noteFinished(path);
    scan();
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
  FolderId watchedFolder_;
  FolderId watchedAncestor_;
  struct Judged {
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    bool candidate = false;
  };
  QHash<QByteArray, Judged> unreadableJudged_; // by name, at the last listing
  QList<FolderWatcher::RefusedFile> refused_;  // as last reported
  QSet<QString> allowedExtensions_;
  QStringList ignorePatterns_;
  bool screenshotsOnly_;
  bool started_ = false;
  bool stopped_ = false;
  std::optional<QDateTime> pendingCutoff_;
  QHash<QString, Identity> known_;
  std::unique_ptr<QFileSystemWatcher> watcher_;
  std::unique_ptr<FinishWatch> finishWatch_;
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
