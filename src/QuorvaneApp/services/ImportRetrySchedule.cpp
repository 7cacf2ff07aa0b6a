#include "QuorvaneApp/services/ImportRetrySchedule.h"

#include <QFileInfo>

#include <algorithm>

namespace quorvane {

struct ImportRetrySchedule::Entry {
  std::function<void()> retry;
  int retries = 0;   // retries of the unchanged file begun so far
  bool timed = true; // back-off retries, not only on change
  bool inFlight = false;
  bool changedInFlight = false;
  bool exhausted = false;
  qint64 waitsForSpace = -1; // free bytes needed before the next try; -1: not waiting
  QTimer backOff;
  QTimer settle;
};

ImportRetrySchedule::ImportRetrySchedule(Timing timing, QObject *parent)
    : QObject(parent), timing_(std::move(timing)) {
  if (timing_.backOff.isEmpty())
    timing_.backOff.append(firstBackOff);
  connect(&files_, &QFileSystemWatcher::fileChanged, this, &ImportRetrySchedule::fileChanged);
  spaceTimer_.setInterval(timing_.spacePoll);
  connect(&spaceTimer_, &QTimer::timeout, this, &ImportRetrySchedule::pollSpace);
}

ImportRetrySchedule::~ImportRetrySchedule() = default;

ImportRetrySchedule::Sample ImportRetrySchedule::sampleOf(const QString &path) {
  const QFileInfo info(path);
  if (!info.exists())
    return {};
  return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

void ImportRetrySchedule::started(const QString &path) {
  attempts_.insert(path, sampleOf(path));
  const auto it = entries_.find(path);
  if (it == entries_.end())
    return;
  Entry &entry = *it->second;
  entry.inFlight = true;
  entry.changedInFlight = false;
  entry.backOff.stop();
  entry.settle.stop();
}

bool ImportRetrySchedule::failed(const QString &path, bool timed, std::function<void()> retry,
                                 bool lackOfSpace) {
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
  const auto began = attempts_.constFind(path);
  const bool changed =
      entry.changedInFlight || (began != attempts_.cend() && *began != sampleOf(path));
  attempts_.remove(path);
  entry.changedInFlight = false;
  if (!known)
    emit failedCountChanged();

  entry.waitsForSpace = -1;
  if (lackOfSpace && timing_.freeSpace) {
    // Room for the copy and its preview beyond what is free now.
    entry.waitsForSpace = timing_.freeSpace() + std::max<qint64>(QFileInfo(path).size(), 1);
    if (!spaceTimer_.isActive())
      spaceTimer_.start();
  }
  if (!files_.files().contains(path) && QFileInfo::exists(path))
    files_.addPath(path);

  if (changed) {
    // Still being written: a failure of a half-written file is no failure of the file.
    entry.retries = 0;
    entry.exhausted = false;
    entry.settle.start(timing_.settle);
    return !known;
  }
  if (entry.exhausted || entry.retries >= timing_.limit) {
    if (!entry.exhausted) {
      entry.exhausted = true;
      emit gaveUp(path);
    }
    return !known;
  }
  if (timed) {
    const qsizetype step = std::min<qsizetype>(entry.retries, timing_.backOff.size() - 1);
    entry.backOff.start(timing_.backOff.at(step));
  }
  return !known;
}

void ImportRetrySchedule::settled(const QString &path) {
  attempts_.remove(path);
  const auto it = entries_.find(path);
  if (it == entries_.end())
    return;
  stopWatchingFile(path);
  entries_.erase(it);
  emit failedCountChanged();
}

void ImportRetrySchedule::clear() {
  attempts_.clear();
  spaceTimer_.stop();
  if (entries_.empty())
    return;
  if (!files_.files().isEmpty())
    files_.removePaths(files_.files());
  entries_.clear();
  emit failedCountChanged();
}

void ImportRetrySchedule::retryAll() {
  QStringList paths;
  for (const auto &[path, entry] : entries_)
    if (!entry->inFlight)
      paths.append(path);
  for (const QString &path : std::as_const(paths)) {
    const auto it = entries_.find(path);
    if (it == entries_.end())
      continue;
    it->second->retries = 0;
    it->second->exhausted = false;
    it->second->settle.stop();
    due(path);
  }
}

bool ImportRetrySchedule::exhausted(const QString &path) const {
  const auto it = entries_.find(path);
  return it != entries_.end() && it->second->exhausted;
}

void ImportRetrySchedule::fileChanged(const QString &path) {
  const auto it = entries_.find(path);
  if (it == entries_.end())
    return;
  Entry &entry = *it->second;
  // A file replaced by a rename drops out of the watch; watch the new one.
  if (QFileInfo::exists(path) && !files_.files().contains(path))
    files_.addPath(path);
  if (entry.inFlight) {
    entry.changedInFlight = true;
    return;
  }
  // A changed file has not failed: try it once it has been quiet for a while.
  entry.retries = 0;
  entry.exhausted = false;
  entry.backOff.stop();
  entry.settle.start(timing_.settle);
}

void ImportRetrySchedule::due(const QString &path) {
  const auto it = entries_.find(path);
  if (it == entries_.end())
    return;
  Entry &entry = *it->second;
  // A change came lately: its own quiet time decides.
  if (entry.inFlight || entry.settle.isActive())
    return;
  entry.backOff.stop();
  ++entry.retries;
  entry.inFlight = true;
  const std::function<void()> retry = entry.retry;
  if (retry)
    retry();
}

void ImportRetrySchedule::pollSpace() {
  if (!timing_.freeSpace) {
    spaceTimer_.stop();
    return;
  }
  const qint64 free = timing_.freeSpace();
  QStringList due;
  bool waiting = false;
  for (const auto &[path, entry] : entries_) {
    if (entry->waitsForSpace < 0)
      continue;
    if (!entry->inFlight && free >= entry->waitsForSpace)
      due.append(path);
    else
      waiting = true;
  }
  if (!waiting)
    spaceTimer_.stop();
  for (const QString &path : std::as_const(due)) {
    const auto it = entries_.find(path);
    if (it == entries_.end())
      continue;
    // The disk that was full has room again: not a failure of the file.
    it->second->waitsForSpace = -1;
    it->second->retries = 0;
    it->second->exhausted = false;
    it->second->settle.stop();
    this->due(path);
  }
}

void ImportRetrySchedule::stopWatchingFile(const QString &path) {
  if (files_.files().contains(path))
    files_.removePath(path);
}

} // namespace quorvane
