#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QThreadPool;

namespace quorvane::StableFileDetector {

enum class Result {
  stable,   // stopped changing, not empty, old enough, opens for reading
  vanished, // examined at least once, then gone
  timedOut, // the deadline passed first
};

QString toString(Result result);

// Waits until the file at `path` has stopped changing. Two consecutive samples (size and
// modification time) taken `pollInterval` apart must agree, or the first sample must show a
// modification time at least `pollInterval` in the past (every write moves it); the size must
// not be 0, the file must be at least `minimumAge` seconds old (creation time, else modification
// time), it must open for reading, no process may have it open for writing (told by a read
// lease on a local file system; where none can be had, or a network file system refuses it
// whoever writes, the samples decide): a writer that pauses leaves its size and time unchanged
// for as long as the pause lasts. A picture or movie whose own structure ends after the file
// does (FileCompleteness) is not finished either, however long it stands still. The deadline is
// `timeout` after the call on CLOCK_BOOTTIME, so time spent suspended counts. Waiting holds no
// thread: the waits are timers on one shared timer thread and each sample runs briefly on `pool`
// (the global pool when null; it must outlive the wait). Never fails; any number of calls may run
// at once.
QFuture<Result> waitUntilStable(const QString &path, std::chrono::milliseconds pollInterval,
                                double minimumAge, std::chrono::milliseconds timeout,
                                QThreadPool *pool = nullptr);

// Same, calling `done` with the result on the thread of `context` (not at all when `context` is
// destroyed first).
void waitUntilStable(const QString &path, std::chrono::milliseconds pollInterval, double minimumAge,
                     std::chrono::milliseconds timeout, QObject *context,
                     std::function<void(Result)> done);

// Says that the file at `path` is complete as it stands now: its writer closed it, or it was
// moved in whole. A wait for that file (same device and inode) ends `stable` at its next sample
// while the file's size and modification time are still the noted ones, without a second sample
// and whatever its age; a wait that is between samples takes that sample at once. A file changed
// after the note, or empty, goes by the polling rule. A file still open for writing when told
// (a close event can come before the writer has let go) is looked at again for about a third of
// a second. Any thread; the last few hundred notes are kept.
void noteFinished(const QString &path);

// How writers are told, for tests that stand in for another file system or another owner:
// the read-lease request (0, or -1 with errno set, as fcntl(F_SETLEASE, F_RDLCK) answers) and
// the file system's type (statfs's f_type; none when unknown). An empty member is the real
// call. Process-wide; any thread.
struct WriterProbe {
  std::function<int(int fd)> requestReadLease;
  std::function<std::optional<long>(int fd)> fileSystemType;
};
void setWriterProbe(WriterProbe probe);

} // namespace quorvane::StableFileDetector
