#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace quorvane {

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGINT};

// The write end of the pipe, read by the handler; -1 while no instance is installed.
std::atomic<int> writeEnd{-1};

extern "C" void onTerminationSignal(int signalNumber) {
  const int savedErrno = errno;
  const int fd = writeEnd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a pending quit; the byte may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

} // namespace

struct TerminationSignals::Saved {
  struct sigaction previous[std::size(handledSignals)];
  int writeFd = -1;
};

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent), saved_(std::make_unique<Saved>()) {
  if (writeEnd.load() >= 0) {
    qWarning("TerminationSignals: another instance is already installed");
    return;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    qWarning("TerminationSignals: no pipe: %s", strerror(errno));
    return;
  }
  readFd_ = fds[0];
  saved_->writeFd = fds[1];
  writeEnd.store(fds[1]);

  struct sigaction action = {};
  action.sa_handler = &onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  std::size_t set = 0;
  for (; set < std::size(handledSignals); ++set) {
    if (::sigaction(handledSignals[set], &action, &saved_->previous[set]) != 0)
      break;
  }
  if (set != std::size(handledSignals)) {
    qWarning("TerminationSignals: no handler: %s", strerror(errno));
    while (set-- > 0)
      ::sigaction(handledSignals[set], &saved_->previous[set], nullptr);
    writeEnd.store(-1);
    ::close(fds[0]);
    ::close(fds[1]);
    readFd_ = -1;
    saved_->writeFd = -1;
    return;
  }

  notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
  installed_ = true;
}

TerminationSignals::~TerminationSignals() {
  uninstall();
}

void TerminationSignals::drain() {
  unsigned char bytes[16];
  ssize_t count;
  int last = 0;
  while ((count = ::read(readFd_, bytes, sizeof bytes)) > 0)
    last = bytes[count - 1];
  if (last == 0)
    return;
  emit received(last);
  // exit, not quit: a quit asks every window first, and one that may not be closed by hand
  // (the first-run tour) would keep the process alive through a logout.
  QCoreApplication::exit(0);
}

void TerminationSignals::uninstall() {
  if (!installed_)
    return;
  installed_ = false;
  // Handlers first, so no signal can reach a closed pipe.
  for (std::size_t i = 0; i < std::size(handledSignals); ++i)
    ::sigaction(handledSignals[i], &saved_->previous[i], nullptr);
  writeEnd.store(-1);
  delete notifier_;
  notifier_ = nullptr;
  ::close(readFd_);
  ::close(saved_->writeFd);
  readFd_ = -1;
  saved_->writeFd = -1;
}

} // namespace quorvane
