#include "StableFileDetector.h"

#include <QCoreApplication>
#include <QFile>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <optional>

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
};

struct Step {
  std::optional<Result> result; // set when the wait is over
  std::optional<Sample> last;   // the sample to compare the next one with
};

bool opensForReading(const QByteArray &path) {
  // Non-blocking so that a FIFO cannot hold the pool thread; nothing is read.
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return false;
  return ::close(fd) == 0;
}

// One round of the polling rule; runs on a pool thread. A file still being written moves its
// modification time with every write, so one whose time lies a whole interval back has already
// kept still for as long as two samples would show: the first sample settles it.
Step sampleOnce(const QByteArray &path, const std::optional<Sample> &last, double minimumAge,
                qint64 quietNanoseconds) {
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
  const Sample sample{quint64(st.stx_size), modified};

  const bool unchanged =
      last ? last->size == sample.size && last->modified == sample.modified
           : now - modified >= quietNanoseconds && reference <= now && modified <= now;
  const bool qualifies = unchanged && sample.size != 0 && age >= minimumAge;
  if (qualifies && opensForReading(path))
    return {Result::stable, sample};
  return {std::nullopt, sample};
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

// One call's state; lives on the timer thread and deletes itself when done.
class Waiter : public QObject {
public:
  Waiter(QByteArray path, std::chrono::milliseconds pollInterval, double minimumAge,
         qint64 deadline, QThreadPool *pool)
      : path_(std::move(path)), pollInterval_(pollInterval), minimumAge_(minimumAge),
        deadline_(deadline), pool_(pool) {
    promise_.start();
  }

  QFuture<Result> future() { return promise_.future(); }

  void step() {
    // A caller that cancelled can no longer see a result, so stop early.
    if (promise_.isCanceled() || bootClockNow() >= deadline_) {
      finish(Result::timedOut);
      return;
    }
    const qint64 quiet =
        std::chrono::duration_cast<std::chrono::nanoseconds>(pollInterval_).count();
    QtConcurrent::run(pool_, sampleOnce, path_, last_, minimumAge_, quiet)
        .then(this, [this](const Step &outcome) {
          if (outcome.result) {
            finish(*outcome.result);
            return;
          }
          last_ = outcome.last;
          QTimer::singleShot(pollInterval_, this, [this] { step(); });
        });
  }

private:
  void finish(Result result) {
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
  QPromise<Result> promise_;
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
      waiter, [waiter] { waiter->step(); }, Qt::QueuedConnection);
  return future;
}

void waitUntilStable(const QString &path, std::chrono::milliseconds pollInterval, double minimumAge,
                     std::chrono::milliseconds timeout, QObject *context,
                     std::function<void(Result)> done) {
  waitUntilStable(path, pollInterval, minimumAge, timeout)
      .then(context, [done = std::move(done)](Result result) {
        if (done)
          done(result);
      });
}

} // namespace quorvane::StableFileDetector
