#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace quorvane {

// When to try again a file whose import failed for a reason that can pass (a read error, a full
// disk, a permission, a file still being written): once it has been quiet for `settle` after a
// change, after each back-off step, and, for a failure for lack of space, once the free space
// has grown by the file's size. A file that changed since its attempt began has not failed: its
// count starts again. After `limit` retries of an unchanged file the timed retries stop (the
// file is given up); a change, more free space or retryAll() still bring it back. A file counts
// as not imported until it is imported, found a duplicate, or gone. Main thread only.
class ImportRetrySchedule : public QObject {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds firstBackOff{5'000};
  static constexpr std::chrono::milliseconds secondBackOff{30'000};
  static constexpr std::chrono::milliseconds thirdBackOff{120'000};
  static constexpr std::chrono::milliseconds defaultSettle{1'000};
  static constexpr std::chrono::milliseconds defaultSpacePoll{10'000};
  static constexpr int defaultLimit = 5;

  struct Timing {
    // Wait before retry n (from 0); the last step repeats.
    QList<std::chrono::milliseconds> backOff{firstBackOff, secondBackOff, thirdBackOff};
    std::chrono::milliseconds settle = defaultSettle; // quiet time after a change
    int limit = defaultLimit;                         // retries of an unchanged file
    std::chrono::milliseconds spacePoll = defaultSpacePoll;
    // Bytes free where imports write; none: space is not watched.
    std::function<qint64()> freeSpace;
  };

  explicit ImportRetrySchedule(Timing timing, QObject *parent = nullptr);
  ~ImportRetrySchedule() override;

  // An attempt at the file has begun: no retry is due until it ends.
  void started(const QString &path);
  // The attempt failed; `retry` offers the file again when due. With `timed` false only a change
  // of the file brings a retry (a file that was not readable media yet); with `lackOfSpace` a
  // growth of the free space does too. True for the file's first failure, the one worth a log
  // line (later reasons often differ only in a fresh file name).
  bool failed(const QString &path, bool timed, std::function<void()> retry,
              bool lackOfSpace = false);
  // Imported, a duplicate, or nothing left to import: forgotten.
  void settled(const QString &path);
  // Forgets every file (watching stopped).
  void clear();
  // Tries every failed file that is not being tried now once more, given up or not.
  void retryAll();

  // Files that could not be imported so far.
  int failedCount() const { return int(entries_.size()); }
  // Whether the timed retries of the file have run out.
  bool exhausted(const QString &path) const;

signals:
  void failedCountChanged();
  // The timed retries of an unchanged file ran out.
  void gaveUp(const QString &path);

private:
  struct Entry;
  struct Sample {
    qint64 size = -1;
    qint64 modifiedMs = 0;
    bool operator==(const Sample &) const = default;
  };
  static Sample sampleOf(const QString &path);

  void fileChanged(const QString &path);
  void due(const QString &path);
  void pollSpace();
  void stopWatchingFile(const QString &path);

  Timing timing_;
  QFileSystemWatcher files_;
  QTimer spaceTimer_;
  std::map<QString, std::unique_ptr<Entry>> entries_;
  QHash<QString, Sample> attempts_; // the file as its running attempt began
};

} // namespace quorvane
