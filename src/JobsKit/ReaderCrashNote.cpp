/*
 * Keeps a fixed table of the image reads now running and appends the matching ones to a small file
 * when a fatal signal arrives. A Reading formats its path and line in advance and publishes them
 * in a slot under its thread id, so the handler only has to write out bytes that are ready. Its
 * destructor frees the slot. Nothing is noted unless install() has set the handlers first; read()
 * later parses the file back into attempts.
 */
#include "ReaderCrashNote.h"

#include "QuorvaneCore/Uuid.h"

#include <QFile>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace quorvane {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction previous[std::size(fatalSignals)];

// What the handler may touch: plain memory filled before the slot names its thread.
struct Slot {
  std::atomic<pid_t> owner{0}; // 0 free, -1 being filled, else the reading thread
  bool helped = false;
  int lineLength = 0;
  char line[80] = {};
  char path[4096] = {};
};
std::array<Slot, ReaderCrashNote::maxReadings> reading;

void note(const Slot &slot) {
  // Appending keeps the notes already there, so several slots and several crashes can share one
  // file.
  const int fd = ::open(slot.path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  [[maybe_unused]] const ssize_t written = ::write(fd, slot.line, std::size_t(slot.lineLength));
  ::close(fd);
}

extern "C" void onFatalSignal(int signalNumber, siginfo_t *info, void *) {
  const int savedErrno = errno;
  // On Linux the main thread's id equals the process id, which is how the fallback below leaves
  // that thread out.
  const pid_t self = ::gettid();
  bool named = false;
  for (const Slot &slot : reading)
    if (slot.owner.load(std::memory_order_acquire) == self) {
      note(slot);
      named = true;
    }
  // A line thread of the recogniser reads for the image that was handed it.
  if (!named && self != ::getpid())
    for (const Slot &slot : reading)
      if (slot.helped && slot.owner.load(std::memory_order_acquire) > 0)
        note(slot);
  // Putting the earlier action back before returning lets the repeated fault, or the raise below,
  // reach it instead of this handler again.
  for (std::size_t i = 0; i < std::size(fatalSignals); ++i)
    if (fatalSignals[i] == signalNumber)
      ::sigaction(signalNumber, &previous[i], nullptr);
  errno = savedErrno;
  // A fault comes back by itself once the handler returns; a sent signal (abort) does not.
  if (info == nullptr || info->si_code <= 0)
    ::raise(signalNumber);
}

} // namespace

QString ReaderCrashNote::pathFor(const QString &storePath) {
  return storePath.isEmpty() ? QString() : storePath + QStringLiteral(".reader-crashes");
}

void ReaderCrashNote::install() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action = {};
    action.sa_sigaction = &onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i)
      ::sigaction(fatalSignals[i], &action, &previous[i]);
  });
}

QList<ReaderCrashNote::Attempt> ReaderCrashNote::read(const QString &notePath) {
  QList<Attempt> attempts;
  QFile file(notePath);
  if (notePath.isEmpty() || !file.open(QIODevice::ReadOnly))
    return attempts;
  for (const QByteArray &line : file.readAll().split('\n')) {
    const QList<QByteArray> parts = line.trimmed().split(' ');
    // The piece after the last newline is empty and splits into one part, so it is dropped here.
    if (parts.size() != 2)
      continue;
    bool ok = false;
    const std::int64_t startedMs = parts[1].toLongLong(&ok);
    const QUuid job = QUuid::fromString(QLatin1String(parts[0]));
    if (ok && !job.isNull() && !attempts.contains(Attempt{job, startedMs}))
      attempts.append(Attempt{job, startedMs});
  }
  return attempts;
}

ReaderCrashNote::Reading::Reading(const QString &notePath, const Attempt &attempt, bool helped) {
  if (notePath.isEmpty())
    return;
  const QByteArray path = QFile::encodeName(notePath);
  const QByteArray line = uuidString(attempt.job).toLatin1() + ' ' +
                          QByteArray::number(qlonglong(attempt.startedMs)) + '\n';
  // The path needs room for its terminating zero, so 4095 bytes is the longest accepted; a longer
  // one leaves the read unnoted.
  if (path.size() >= qsizetype(sizeof(Slot::path)) || line.size() >= qsizetype(sizeof(Slot::line)))
    return;
  for (int i = 0; i < maxReadings; ++i) {
    // A failed exchange overwrites this with the slot's current owner, so it must start from 0
    // again for each slot.
    pid_t free = 0;
    Slot &slot = reading[std::size_t(i)];
    if (!slot.owner.compare_exchange_strong(free, -1, std::memory_order_acquire))
      continue;
    std::memcpy(slot.path, path.constData(), std::size_t(path.size()) + 1);
    std::memcpy(slot.line, line.constData(), std::size_t(line.size()));
    slot.lineLength = int(line.size());
    slot.helped = helped;
    // Stored last: the release pairs with the handler's acquire load, so a thread id seen there
    // means the path and line are complete.
    slot.owner.store(::gettid(), std::memory_order_release);
    slot_ = i;
    return;
  }
}

ReaderCrashNote::Reading::~Reading() {
  if (slot_ >= 0)
    reading[std::size_t(slot_)].owner.store(0, std::memory_order_release);
}

} // namespace quorvane
