#include "QuorvaneApp/services/ImportRetrySchedule.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace quorvane {

struct ImportRetrySchedule::Entry {
  std::function<void()> retry;
  int retries = 0;   // retries begun so far
  bool timed = true; // back-off retries, not only on change
  bool inFlight = false;
  bool changedInFlight = false;
  bool exhausted = false;
  QTimer backOff;
  QTimer settle;
};

ImportRetrySchedule::ImportRetrySchedule(Timing timing, QObject *parent)
    : QObject(parent), timing_(std::move(timing)) {
  if (timing_.backOff.isEmpty())
    timing_.backOff.append(firstBackOff);
  connect(&files_, &QFileSystemWatcher::fileChanged, this, &ImportRetrySchedule::fileChanged);
}

ImportRetrySchedule::~ImportRetrySchedule() = default;

void ImportRetrySchedule::started(const QString &path) {
  const auto it = entries_.find(path);
  if (it == entries_.end())
    return;
  Entry &entry = *it->second;
  entry.inFlight = true;
  entry.changedInFlight = false;
  entry.backOff.stop();
  entry.settle.stop();
}

bool ImportRetrySchedule::failed(const QString &path, bool timed, std::function<void()> retry) {
  auto it = entries_.find(path);
  const bool known = it != entries_.end();
  if (!known) {
    auto entry = std::make_unique<Entry>();
    for (QTimer *timer : {&entry->backOff, &entry->settle}) {
      timer->setSingleShot(true);
      connect(timer, &QTimer::timeout, this, [this, path] { due(path); });
    }
    it = entries_.emplace(path, std::move(entry)).first;
  }
  Entry &entry = *it->second;
  entry.retry = std::move(retry);
  entry.timed = timed;
  entry.inFlight = false;
  if (!known)
    emit failedCountChanged();

  if (entry.exhausted || entry.retries >= timing_.limit) {
    // Left to the rescan from here on.
    entry.exhausted = true;
    stopWatchingFile(path);
    return !known;
  }
  if (!files_.files().contains(path))
    files_.addPath(path);
  if (entry.changedInFlight) {
    entry.changedInFlight = false;
    entry.settle.start(timing_.settle);
  } else if (timed) {
    const qsizetype step = std::min<qsizetype>(entry.retries, timing_.backOff.size() - 1);
    entry.backOff.start(timing_.backOff.at(step));
  }
  return !known;
}

void ImportRetrySchedule::settled(const QString &path) {
  const auto it = entries_.find(path);
  if (it == entries_.end())
    return;
  stopWatchingFile(path);
  entries_.erase(it);
  emit failedCountChanged();
}

void ImportRetrySchedule::clear() {
  if (entries_.empty())
    return;
  if (!files_.files().isEmpty())
    files_.removePaths(files_.files());
  entries_.clear();
  emit failedCountChanged();
}

bool ImportRetrySchedule::exhausted(const QString &path) const {
  const auto it = entries_.find(path);
  return it != entries_.end() && it->second->exhausted;
}

void ImportRetrySchedule::fileChanged(const QString &path) {
  const auto it = entries_.find(path);
  if (it == entries_.end() || it->second->exhausted)
    return;
  Entry &entry = *it->second;
  if (entry.inFlight) {
    entry.changedInFlight = true;
    return;
  }
  // Still being written, most likely: wait until it has been quiet for a while.
  entry.settle.start(timing_.settle);
  // A file replaced by a rename drops out of the watch; watch the new one.
  if (QFileInfo::exists(path) && !files_.files().contains(path))
    files_.addPath(path);
}

void ImportRetrySchedule::due(const QString &path) {
  const auto it = entries_.find(path);
  if (it == entries_.end())
    return;
  Entry &entry = *it->second;
  // A change came lately: its own quiet time decides.
  if (entry.inFlight || entry.exhausted || entry.settle.isActive())
    return;
  entry.backOff.stop();
  ++entry.retries;
  entry.inFlight = true;
  const std::function<void()> retry = entry.retry;
  if (retry)
    retry();
}

void ImportRetrySchedule::stopWatchingFile(const QString &path) {
  if (files_.files().contains(path))
    files_.removePath(path);
}

} // namespace quorvane
