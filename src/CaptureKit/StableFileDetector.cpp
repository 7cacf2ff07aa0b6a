#include "StableFileDetector.h"

#include "LibraryKit/FileCompleteness.h"
#include "QuorvaneCore/HandOver.h"

#include <QCoreApplication>
#include <QFile>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_set>

namespace quorvane::StableFileDetector {

QString toString(Result result) {
  switch (result) {
  case Result::stable:
    return QStringLiteral("stable");
  case Result::vanished:
    return QStringLiteral("vanished");
  case Result::timedOut:
    return QStringLiteral("timedOut");
  }
  return {};
}

namespace {

qint64 nanosecondsOn(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Keeps counting while the machine is suspended, so a deadline set before a suspend has passed
// after a long one.
qint64 bootClockNow() {
  return nanosecondsOn(CLOCK_BOOTTIME);
}
qint64 wallClockNow() {
  return nanosecondsOn(CLOCK_REALTIME);
}

qint64 toNanoseconds(const statx_timestamp &t) {
  return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Sample {
  quint64 size = 0;
  qint64 modified = 0; // ns since the epoch
  quint64 device = 0;
  quint64 inode = 0;
};

quint64 deviceOf(const struct statx &st) {
  return (quint64(st.stx_dev_major) << 32) | st.stx_dev_minor;
}

// Files noted as complete, newest last: a file is taken as it was when noted, so a later write
// (another size or modification time) puts it back under the polling rule.
class FinishedNotes {
public:
  void add(const Sample &file) {
    const std::lock_guard lock(mutex_);
    std::erase_if(notes_, [&](const Sample &note) {
      return note.device == file.device && note.inode == file.inode;
    });
    notes_.push_back(file);
    while (notes_.size() > capacity)
      notes_.pop_front();
  }

  bool contains(const Sample &file) const {
    const std::lock_guard lock(mutex_);
    return std::any_of(notes_.crbegin(), notes_.crend(), [&](const Sample &note) {
      return note.device == file.device && note.inode == file.inode && note.size == file.size &&
             note.modified == file.modified;
    });
  }

private:
  static constexpr size_t capacity = 512;
  mutable std::mutex mutex_;
  std::deque<Sample> notes_;
};

FinishedNotes &finishedNotes() {
  static FinishedNotes notes;
  return notes;
}

// Looks again at a file whose close was heard while it still seemed open: 5, 10, 20 … 320 ms.
constexpr int closeRetries = 7;
constexpr int closeRetryMs = 5;

struct Step {
  std::optional<Result> result; // set when the wait is over
  std::optional<Sample> last;   // the sample to compare the next one with
  bool cutShort = false;        // `last` holds less than its format says it should
};

void leaseBroken(int) {}

// A lease that another process's open for writing breaks is announced with SIGIO, whose
// default action ends the process. A handler that does nothing, rather than ignoring it, so
// that the programs this one starts still get the default.
void ignoreLeaseBreakSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      struct sigaction quiet {};
      quiet.sa_handler = leaseBroken;
      quiet.sa_flags = SA_RESTART;
      ::sigemptyset(&quiet.sa_mask);
      ::sigaction(SIGIO, &quiet, nullptr);
    }
  });
}

std::mutex probeMutex;
WriterProbe &probeLocked() {
  static WriterProbe probe;
  return probe;
}

int requestReadLease(int fd) {
  std::function<int(int)> request;
  {
    const std::lock_guard lock(probeMutex);
    request = probeLocked().requestReadLease;
  }
  if (request)
    return request(fd);
  ignoreLeaseBreakSignal();
  return ::fcntl(fd, F_SETLEASE, F_RDLCK);
}

// The file systems whose leases a local writer breaks. A network file system refuses a lease
// with the same EAGAIN when the server grants no delegation (NFSv4) or no oplock (SMB), whoever
// writes; FUSE file systems answer for their own reasons.
bool leasesMeanSomethingOn(int fd) {
  std::function<std::optional<long>(int)> typeOf;
  {
    const std::lock_guard lock(probeMutex);
    typeOf = probeLocked().fileSystemType;
  }
  std::optional<long> type;
  if (typeOf) {
    type = typeOf(fd);
  } else {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0)
      type = long(fs.f_type);
  }
  if (!type)
    return false;
  switch (quint32(*type)) {
  case 0xEF53:     // ext2, ext3, ext4
  case 0x58465342: // xfs
  case 0x9123683E: // btrfs
  case 0x01021994: // tmpfs
  case 0x858458F6: // ramfs
  case 0xF2F52010: // f2fs
  case 0x794C7630: // overlayfs
  case 0x2FC12FC1: // zfs
  case 0xCA451A4E: // bcachefs
  case 0x52654973: // reiserfs
  case 0x3153464A: // jfs
  case 0x3434:     // nilfs2
  case 0x4D44:     // vfat, msdos
  case 0x2011BAB0: // exfat
  case 0x7366746E: // ntfs3
  case 0x482B:     // hfsplus
  case 0xF15F:     // ecryptfs
    return true;
  default:
    return false;
  }
}

enum class Writers { none, open, unknown };

// Whether some process has the open file `fd` open for writing: a read lease is refused then.
// Without leases (a file of another owner, a file system where a refusal says nothing of
// writers) it cannot be told.
Writers writersOf(int fd) {
  if (requestReadLease(fd) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return Writers::none;
  }
  const int refusal = errno;
  if (refusal != EAGAIN && refusal != EBUSY)
    return Writers::unknown;
  return leasesMeanSomethingOn(fd) ? Writers::open : Writers::unknown;
}

// Opens for reading, and no one writes it any more as far as can be told. A writer that pauses
// (a slow download, a tool writing in pieces) keeps the file open, while its size and time stand
// still for as long as the pause lasts.
bool readableAndNotBeingWritten(const QByteArray &path) {
  // Non-blocking so that a FIFO cannot hold the pool thread; nothing is read.
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return false;
  struct statx st {};
  const bool regular = ::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &st) == 0 && S_ISREG(st.stx_mode);
  const bool written = regular && writersOf(fd) == Writers::open;
  return ::close(fd) == 0 && !written;
}

// One round of the polling rule; runs on a pool thread. A file still being written moves its
// modification time with every write, so one whose time lies a whole interval back has already
// kept still for as long as two samples would show: the first sample settles it.
// A file its structure says is cut short is not finished, however still it stands: a tool may
// write half, close the file and add the rest later. Looked into once for each size and time.
Step sampleOnce(const QByteArray &path, const std::optional<Sample> &last, bool lastCutShort,
                double minimumAge, qint64 quietNanoseconds) {
  struct statx st {};
  const bool read = ::statx(AT_FDCWD, path.constData(), AT_STATX_SYNC_AS_STAT,
                            STATX_SIZE | STATX_MTIME | STATX_BTIME, &st) == 0;
  if (!read || !(st.stx_mask & STATX_SIZE)) {
    if (!last)
      return {std::nullopt, std::nullopt}; // not there yet: try again
    return {Result::vanished, std::nullopt};
  }
  const qint64 now = wallClockNow();
  const qint64 modified = (st.stx_mask & STATX_MTIME) ? toNanoseconds(st.stx_mtime) : now;
  const qint64 reference = (st.stx_mask & STATX_BTIME) ? toNanoseconds(st.stx_btime) : modified;
  const double age = double(now - reference) / 1e9;
  const Sample sample{quint64(st.stx_size), modified, deviceOf(st), st.stx_ino};

  // A file its writer has closed (or that was moved in whole) needs no waiting, as long as it
  // is still the file as noted.
  const bool noted = (st.stx_mask & STATX_MTIME) && finishedNotes().contains(sample);
  const bool unchanged =
      last ? last->size == sample.size && last->modified == sample.modified
           : now - modified >= quietNanoseconds && reference <= now && modified <= now;
  const bool qualifies = sample.size != 0 && (noted || (unchanged && age >= minimumAge));
  if (!qualifies || !readableAndNotBeingWritten(path))
    return {std::nullopt, sample, false};
  const bool sameAsLast = last && last->size == sample.size && last->modified == sample.modified &&
                          last->inode == sample.inode;
  const bool cutShort =
      sameAsLast && lastCutShort
          ? true
          : FileCompleteness::check(QFile::decodeName(path)) == FileCompleteness::Verdict::cutShort;
  if (cutShort)
    return {std::nullopt, sample, true};
  return {Result::stable, sample, false};
}

// The one thread whose event loop runs every pending wait's timer.
QObject *timerAnchor() {
  static QObject *anchor = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("StableFileDetector"));
    anchor = new QObject;
    anchor->moveToThread(thread);
    thread->start();
    static QThread *owned = thread;
    qAddPostRoutine([] {
      owned->quit();
      owned->wait();
    });
  });
  return anchor;
}

class Waiter;

// The waits under way; touched only on the timer thread.
std::unordered_set<Waiter *> &liveWaiters() {
  static std::unordered_set<Waiter *> waiters;
  return waiters;
}

// One call's state; lives on the timer thread and deletes itself when done.
class Waiter : public QObject {
public:
  Waiter(QByteArray path, std::chrono::milliseconds pollInterval, double minimumAge,
         qint64 deadline, QThreadPool *pool)
      : path_(std::move(path)), pollInterval_(pollInterval), minimumAge_(minimumAge),
        deadline_(deadline), pool_(pool) {
    promise_.start();
    pause_.setSingleShot(true);
    pause_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pause_, &QTimer::timeout, this, [this] { step(); });
  }

  QFuture<Result> future() { return promise_.future(); }

  void begin() {
    liveWaiters().insert(this);
    step();
  }

  // The file with this identity was noted finished: sample it now rather than after the pause.
  // A wait that has not seen its file yet may be waiting for this one.
  void wake(quint64 device, quint64 inode) {
    if (last_ && (last_->device != device || last_->inode != inode))
      return;
    if (sampling_) {
      wakeRequested_ = true;
    } else if (pause_.isActive()) {
      pause_.stop();
      step();
    }
  }

private:
  void step() {
    // A caller that cancelled can no longer see a result, so stop early.
    if (promise_.isCanceled() || bootClockNow() >= deadline_) {
      finish(Result::timedOut);
      return;
    }
    const qint64 quiet =
        std::chrono::duration_cast<std::chrono::nanoseconds>(pollInterval_).count();
    sampling_ = true;
    wakeRequested_ = false;
    handedOver(
        this, QtConcurrent::run(pool_, sampleOnce, path_, last_, lastCutShort_, minimumAge_, quiet))
        .then([this](const Step &outcome) {
          sampling_ = false;
          if (outcome.result) {
            finish(*outcome.result);
            return;
          }
          last_ = outcome.last;
          lastCutShort_ = outcome.cutShort;
          if (wakeRequested_) {
            step();
            return;
          }
          // A wait whose deadline falls before its next sample ends at the deadline.
          const qint64 left = (deadline_ - bootClockNow()) / 1'000'000 + 1;
          pause_.start(std::chrono::milliseconds(
              std::clamp<qint64>(left, 0, std::chrono::milliseconds(pollInterval_).count())));
        });
  }

  void finish(Result result) {
    liveWaiters().erase(this);
    pause_.stop();
    promise_.addResult(result);
    promise_.finish();
    deleteLater();
  }

  QByteArray path_;
  std::chrono::milliseconds pollInterval_;
  double minimumAge_;
  qint64 deadline_;
  QThreadPool *pool_;
  std::optional<Sample> last_;
  bool lastCutShort_ = false;
  QPromise<Result> promise_;
  QTimer pause_{this};
  bool sampling_ = false;
  bool wakeRequested_ = false;
};

} // namespace

QFuture<Result> waitUntilStable(const QString &path, std::chrono::milliseconds pollInterval,
                                double minimumAge, std::chrono::milliseconds timeout,
                                QThreadPool *pool) {
  if (timeout.count() <= 0)
    return QtFuture::makeReadyFuture(Result::timedOut);
  const qint64 deadline =
      bootClockNow() + std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
  auto *waiter =
      new Waiter(QFile::encodeName(path), std::max(pollInterval, std::chrono::milliseconds{0}),
                 minimumAge, deadline, pool ? pool : QThreadPool::globalInstance());
  QFuture<Result> future = waiter->future();
  QObject *anchor = timerAnchor();
  waiter->moveToThread(anchor->thread());
  QMetaObject::invokeMethod(
      waiter, [waiter] { waiter->begin(); }, Qt::QueuedConnection);
  return future;
}

void waitUntilStable(const QString &path, std::chrono::milliseconds pollInterval, double minimumAge,
                     std::chrono::milliseconds timeout, QObject *context,
                     std::function<void(Result)> done) {
  handedOver(context, waitUntilStable(path, pollInterval, minimumAge, timeout))
      .then([done = std::move(done)](Result result) {
        if (done)
          done(result);
      });
}

namespace {

enum class Closing { complete, stillOpen, notComplete };

// Whether the file at `path` is complete now, and if so its identity in `file`.
Closing lookAtClosed(const QByteArray &path, Sample &file) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return Closing::notComplete;
  struct statx st {};
  bool complete = ::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &st) == 0 && S_ISREG(st.stx_mode);
  // The event may be read after a writer opened the file again: it is complete only while no
  // one has it open for writing, which a read lease tells (and, while held, keeps so for the
  // look at its size and time). Where leases are not to be had, the closing event is trusted.
  bool leased = false;
  bool stillOpen = false;
  if (complete) {
    if (requestReadLease(fd) == 0)
      leased = true;
    else if ((errno == EAGAIN || errno == EBUSY) && leasesMeanSomethingOn(fd))
      stillOpen = true;
  }
  complete =
      complete && !stillOpen &&
      ::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_INO, &st) == 0 &&
      (st.stx_mask & STATX_MTIME) && st.stx_size != 0;
  if (leased)
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  ::close(fd);
  if (stillOpen)
    return Closing::stillOpen;
  if (!complete)
    return Closing::notComplete;
  file = Sample{quint64(st.stx_size), toNanoseconds(st.stx_mtime), deviceOf(st), st.stx_ino};
  return Closing::complete;
}

void wakeWaitsFor(const Sample &file) {
  // A copy: a wake may finish a wait, which leaves the set.
  const std::vector<Waiter *> waiters(liveWaiters().cbegin(), liveWaiters().cend());
  for (Waiter *waiter : waiters)
    if (liveWaiters().count(waiter))
      waiter->wake(file.device, file.inode);
}

// The kernel sends the close event before it lets go of the writer's access, so a look taken
// at once can still find the file open for writing. It is looked at again a few times, on the
// timer thread, before the polling rule is left to settle it.
void noteWhenClosed(QByteArray path, int retry) {
  Sample file;
  switch (lookAtClosed(path, file)) {
  case Closing::complete:
    finishedNotes().add(file);
    QMetaObject::invokeMethod(
        timerAnchor(), [file] { wakeWaitsFor(file); }, Qt::QueuedConnection);
    return;
  case Closing::stillOpen:
    if (retry < closeRetries) {
      // The timer starts on the timer thread, which is not necessarily this one.
      QMetaObject::invokeMethod(
          timerAnchor(),
          [path = std::move(path), retry] {
            QTimer::singleShot(closeRetryMs << retry, Qt::PreciseTimer, timerAnchor(),
                               [path, retry] { noteWhenClosed(path, retry + 1); });
          },
          Qt::QueuedConnection);
    }
    return;
  case Closing::notComplete:
    return;
  }
}

} // namespace

void noteFinished(const QString &path) {
  noteWhenClosed(QFile::encodeName(path), 0);
}

void setWriterProbe(WriterProbe probe) {
  const std::lock_guard lock(probeMutex);
  probeLocked() = std::move(probe);
}

} // namespace quorvane::StableFileDetector
