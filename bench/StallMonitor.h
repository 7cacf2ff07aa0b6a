#pragma once

// How long the main thread keeps input waiting: a thread of its own posts a beat to the main
// thread every few milliseconds, one at a time, and the main thread notes how late each beat
// is handled. A beat waits behind whatever the main thread is doing, as a key press or a click
// from the display would, so the latest beat is the longest time an input could have waited.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QString>

#include "StallStacks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvane::bench {

class StallMonitor : public QObject {
public:
  // Beats this far apart; a stall is a beat handled later than `stallMs`.
  static constexpr int beatMs = 4;
  static constexpr double stallMs = 50;
  // With stall stacks asked for (StallStacks.h): the main thread's stack is taken while a beat
  // waits longer than this, at most this often.
  static constexpr qint64 sampleAfterMs = 30;
  static constexpr qint64 sampleEveryMs = 10;

  explicit StallMonitor(QObject *parent = nullptr) : QObject(parent) {
    clock_.start();
    beater_ = std::thread([this] { run(); });
  }
  ~StallMonitor() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    woken_.notify_all();
    beater_.join();
  }

  // Since the last report: "stalls MAX COUNT TOTAL BEATS [AT:MS ...]", the longest wait in ms,
  // the waits over stallMs (each with its time since the monitor began, in ms) and their sum.
  QString report() {
    QMutexLocker lock(&results_);
    QString worst;
    for (const auto &[at, ms] : std::as_const(stalls_))
      worst += QStringLiteral(" %1:%2").arg(at, 0, 'f', 0).arg(ms, 0, 'f', 1);
    double total = 0;
    for (const auto &stall : std::as_const(stalls_))
      total += stall.second;
    const QString line = QStringLiteral("stalls %1 %2 %3 %4%5")
                             .arg(longest_, 0, 'f', 1)
                             .arg(stalls_.size())
                             .arg(total, 0, 'f', 1)
                             .arg(beats_)
                             .arg(worst);
    longest_ = 0;
    beats_ = 0;
    stalls_.clear();
    return line;
  }

private:
  void run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (woken_.wait_for(lock, std::chrono::milliseconds(beatMs), [this] { return stopping_; }))
        break;
      if (inFlight_) {
        // the last beat still waits: its lateness is what is measured
        const qint64 now = clock_.nsecsElapsed();
        if (stacks_.enabled() && now - inFlightSince_ > sampleAfterMs * 1000000 &&
            now - sampledAt_ > sampleEveryMs * 1000000) {
          sampledAt_ = now;
          lock.unlock();
          stacks_.sample(double(now) / 1e6, double(now - inFlightSince_) / 1e6);
          lock.lock();
        }
        continue;
      }
      inFlight_ = true;
      const qint64 posted = clock_.nsecsElapsed();
      inFlightSince_ = posted;
      QMetaObject::invokeMethod(
          this, [this, posted] { beat(posted); }, Qt::QueuedConnection);
    }
  }

  void beat(qint64 posted) {
    const qint64 now = clock_.nsecsElapsed();
    const double late = double(now - posted) / 1e6;
    {
      QMutexLocker lock(&results_);
      ++beats_;
      longest_ = std::max(longest_, late);
      if (late > stallMs)
        stalls_.append({double(posted) / 1e6, late});
    }
    std::lock_guard lock(mutex_);
    inFlight_ = false;
  }

  QElapsedTimer clock_;
  StallStacks stacks_;
  qint64 inFlightSince_ = 0;
  qint64 sampledAt_ = 0;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool stopping_ = false;
  bool inFlight_ = false;
  std::thread beater_;
  QMutex results_;
  double longest_ = 0;
  qint64 beats_ = 0;
  QList<std::pair<double, double>> stalls_;
};

} // namespace quorvane::bench
