#include "Platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <thread>

#include <unistd.h>

using quorvane::TerminationSignals;

namespace {

// Ends the application's event loop with this code when the signal never got through; without a
// handler the default action would end the whole test process instead.
constexpr int watchdogExitCode = 77;

int runLoop() {
  QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(watchdogExitCode); });
  return QCoreApplication::exec();
}

enum class SentWhen {
  whileRunning, // from another thread while the loop runs
  beforeLoop,   // before the loop starts (a logout during start-up)
};

struct SignalCase {
  int signalNumber;
  SentWhen when;
  std::string name() const {
    return std::string(signalNumber == SIGTERM ? "Term" : "Int") +
           (when == SentWhen::beforeLoop ? "BeforeLoop" : "WhileRunning");
  }
};

void PrintTo(const SignalCase &c, std::ostream *out) {
  *out << c.name();
}

class TerminationSignalsTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TerminationSignalsTest, SignalQuitsTheEventLoopInOrder) {
  const SignalCase c = GetParam();
  TerminationSignals termination;
  ASSERT_TRUE(termination.isInstalled());
  QList<int> received;
  QObject::connect(&termination, &TerminationSignals::received,
                   [&received](int number) { received.append(number); });

  std::thread sender;
  if (c.when == SentWhen::beforeLoop) {
    ASSERT_EQ(::kill(::getpid(), c.signalNumber), 0);
  } else {
    QTimer::singleShot(50, qApp, [&sender, c] {
      sender = std::thread([c] { ::kill(::getpid(), c.signalNumber); });
    });
  }
  const int code = runLoop();
  if (sender.joinable())
    sender.join();

  EXPECT_EQ(code, 0);
  EXPECT_EQ(received, QList<int>{c.signalNumber});
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalsTest,
                         ::testing::Values(SignalCase{SIGTERM, SentWhen::whileRunning},
                                           SignalCase{SIGINT, SentWhen::whileRunning},
                                           SignalCase{SIGTERM, SentWhen::beforeLoop}),
                         [](const auto &info) { return info.param.name(); });

TEST(TerminationSignals, OneInstanceAtATimeAndPreviousHandlersComeBack) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before[2];
  ASSERT_EQ(::sigaction(SIGTERM, &ignore, &before[0]), 0);
  ASSERT_EQ(::sigaction(SIGINT, &ignore, &before[1]), 0);

  {
    TerminationSignals first;
    ASSERT_TRUE(first.isInstalled());
    {
      TerminationSignals second;
      EXPECT_FALSE(second.isInstalled());
    }
    // The refused second instance left the first one's handler in place.
    struct sigaction now = {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_NE(now.sa_handler, SIG_IGN);
    EXPECT_NE(now.sa_handler, SIG_DFL);
  }

  for (int number : {SIGTERM, SIGINT}) {
    struct sigaction now = {};
    ASSERT_EQ(::sigaction(number, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << number;
  }
  // With the handlers gone, a signal is ignored as before and leaves the next loop alone.
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  QTimer::singleShot(100, qApp, [] { QCoreApplication::exit(5); });
  EXPECT_EQ(QCoreApplication::exec(), 5);

  ::sigaction(SIGTERM, &before[0], nullptr);
  ::sigaction(SIGINT, &before[1], nullptr);
}

} // namespace
