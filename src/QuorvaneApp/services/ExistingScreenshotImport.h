#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace quorvane {

class FolderWatching;
class ImportQueue;

// The import of what the watched folders (the screenshot folders among them) already hold, as
// the first run offers it: each folder's files judged as its watcher judges a new file there,
// the oldest first, up to a limit. The listing reads every file's header off the main thread.
// Every file found is in the stored import queue before the first is imported, so that a stop
// of any kind leaves the rest to the next start; they go the queue's road without a source
// application or events of their own. A run finishes when each of its files was handled once.
// Main thread only.
class ExistingScreenshotImport : public QObject {
  Q_OBJECT

public:
  ExistingScreenshotImport(const FolderWatching &folders, ImportQueue &queue,
                           QObject *parent = nullptr);
  ~ExistingScreenshotImport() override;

  // Imports up to `limit` files; ready at once when nothing is watched or the limit is not
  // positive.
  QFuture<void> start(int limit);
  // A candidate's handling ended: the runs waiting for it may finish.
  void handled(const QString &path);

  // When a file came into being: its birth time, else its modification time.
  static std::optional<QDateTime> creationTime(const QString &path);

signals:
  // A run imported its last file; its future finishes right after.
  void runFinished();

private:
  struct Run;

  const FolderWatching &folders_;
  ImportQueue &queue_;
  QList<std::shared_ptr<Run>> runs_;
};

} // namespace quorvane
