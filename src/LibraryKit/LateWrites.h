#pragma once

#include "LibraryKit/FileState.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <optional>

namespace quorvane {

// Files just made into items, watched for a while for a writer that was not done with them. A
// file looks finished when its writer closes it, yet some tools open it again a few seconds
// later to add the rest. While the window lasts:
// - the item's file (where it lies now, filed or not) that is written to again is reported, so
//   that the item is made again from the whole file;
// - a file that appears under the name the item's file had before it was filed is its writer's
//   rest: joinTail() joins it back onto the filed file, unless it is a capture of its own.
// Main thread only.
class LateWrites : public QObject {
  Q_OBJECT

public:
  // How long after its import a file is watched; the gaps seen between a tool's two opens of one
  // file are a few seconds.
  static constexpr std::chrono::milliseconds defaultWindow{20'000};

  explicit LateWrites(QObject *parent = nullptr);
  ~LateWrites() override;

  void setWindow(std::chrono::milliseconds window) { window_ = window; }

  // Item `id` was made from the file received at `received`, which now lies at `now` (the same
  // path when it was not filed).
  void remember(const QUuid &id, const QString &received, const QString &now);

  // The item whose file was received at `path` and has been filed elsewhere since, while the
  // window lasts.
  struct Filed {
    QUuid id;
    QString now; // where the filed file lies
  };
  std::optional<Filed> filedFrom(const QString &path) const;

  enum class Join {
    joined,   // the filed file now holds the whole; the file at the old name is gone
    separate, // a capture of its own (or the filed file changed): import it as any other
  };
  // Joins the file at `tail` (the old name) back onto the filed file: a writer that opened the
  // old name again wrote either the rest alone (appending), the rest after a hole as long as the
  // filed part (writing at an offset), or the whole file again. A file that is a picture or a
  // movie by itself is a capture of its own. Throws FileSystemError when the joined file cannot
  // be written; nothing is changed then.
  Join joinTail(const Filed &filed, const QString &tail);

signals:
  // The file of a just-imported item was written to again.
  void continued(const QUuid &id, const QString &path);

private:
  struct Entry;

  void fileChanged(const QString &path);
  void expire();
  void watch(const QString &path);
  // Stops watching the path unless another entry than `leaving` needs it (none: stops).
  void unwatch(const QString &path, const Entry *leaving);

  std::chrono::milliseconds window_ = defaultWindow;
  QHash<QUuid, Entry *> entries_;
  QHash<QString, QUuid> byReceived_; // the latest item received under each path
  QFileSystemWatcher files_;
  QTimer expiry_;
};

} // namespace quorvane
