#pragma once

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace quorvane {

// When to try again a file whose import failed for a reason that can pass (a read error, a full
// disk, a permission, a file still being written): on its next change, once it has been quiet for
// `settle`, and after each back-off step, up to `limit` retries; after that the file is left to
// the periodic rescan. A file counts as not imported until it is imported, found a duplicate, or
// gone. Main thread only.
class ImportRetrySchedule : public QObject {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds firstBackOff{5'000};
  static constexpr std::chrono::milliseconds secondBackOff{30'000};
  static constexpr std::chrono::milliseconds thirdBackOff{120'000};
  static constexpr std::chrono::milliseconds defaultSettle{1'000};
  static constexpr int defaultLimit = 5;

  struct Timing {
    // Wait before retry n (from 0); the last step repeats.
    QList<std::chrono::milliseconds> backOff{firstBackOff, secondBackOff, thirdBackOff};
    std::chrono::milliseconds settle = defaultSettle; // quiet time after a change
    int limit = defaultLimit;                         // retries after the first failure
  };

  explicit ImportRetrySchedule(Timing timing, QObject *parent = nullptr);
  ~ImportRetrySchedule() override;

  // An attempt at the file has begun: no retry is due until it ends.
  void started(const QString &path);
  // The attempt failed; `retry` offers the file again when due. With `timed` false only a change
  // of the file brings a retry (a file that was not readable media yet). True for the file's first
  // failure, the one worth a log line (later reasons often differ only in a fresh file name).
  bool failed(const QString &path, bool timed, std::function<void()> retry);
  // Imported, a duplicate, or nothing left to import: forgotten.
  void settled(const QString &path);
  // Forgets every file (watching stopped).
  void clear();

  // Files that could not be imported so far.
  int failedCount() const { return int(entries_.size()); }
  // For tests: whether retries of the file have run out.
  bool exhausted(const QString &path) const;

signals:
  void failedCountChanged();

private:
  struct Entry;

  void fileChanged(const QString &path);
  void due(const QString &path);
  void stopWatchingFile(const QString &path);

  Timing timing_;
  QFileSystemWatcher files_;
  std::map<QString, std::unique_ptr<Entry>> entries_;
};

} // namespace quorvane
