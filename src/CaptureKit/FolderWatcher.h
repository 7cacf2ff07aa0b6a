#pragma once

#include "LibraryKit/ImportReason.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QThread;

namespace quorvane {

class FolderWatcherWorker;

// Watches one directory (not its subfolders) and reports each new import candidate in it once.
// The watching, listing and judging happen on the watcher's own thread; `fileFound` is emitted
// on the thread that owns the FolderWatcher (the main thread in the app), in listing order, and
// `finished` follows the last one after stop(). Files are judged with ScreenshotHeuristics using
// the watcher's settings.
//
// A path is reported once while the same file (device, inode and birth time) is there: a file
// moved away and another saved under its name is reported again, as after forget(path). The
// start's cut-off is compared with when a file arrived in the folder (its status-change time,
// which a rename or copy sets), not with its birth time, which a file moved in keeps.
class FolderWatcher : public QObject {
  Q_OBJECT

public:
  struct RefusedFile {
    QString shownPath;
    ImportReason::Kind reason = ImportReason::Kind::unexpected;
    bool operator==(const RefusedFile &) const = default;
  };

  FolderWatcher(QString directory, const QSet<QString> &allowedExtensions,
                QStringList ignorePatterns, bool screenshotsOnly, QObject *parent = nullptr);
  ~FolderWatcher() override; // stops first

  QString directory() const { return directory_; }
  QSet<QString> allowedExtensions() const { return allowedExtensions_; }
  QStringList ignorePatterns() const { return ignorePatterns_; }
  bool screenshotsOnly() const { return screenshotsOnly_; }

  // Lists the folder and starts watching it; the caller waits until that is done. Without a
  // cut-off every candidate already there is remembered and none is reported; with one,
  // candidates created strictly after it are reported at once. When the folder cannot be listed
  // now, the same rule is applied at its first successful listing (for an absent cut-off, with
  // the moment of this call as the cut-off), and the folder is watched once it appears.
  // Does nothing while the folder is being watched or after stop().
  void start(std::optional<QDateTime> emitNewerThan);

  // Schedules one listing of the folder and returns at once; also re-watches a folder that was
  // deleted and created again.
  void rescan();

  // Forgets a reported path so that the next event or rescan reports it again if still there.
  void forget(const QString &path);

  // Ends watching for good; the caller waits. Nothing is reported after the candidates that
  // were found before the call.
  void stop();

  bool isStopped() const { return stopped_; }

signals:
  void fileFound(const QString &path);
  // A listing that began at `at` is through: every candidate there then has been reported.
  void listed(const QDateTime &at);
  // The files that would be candidates and cannot be imported, with why, sorted by path: names
  // not valid in the file-name encoding, which no path can name (shown with replacement
  // characters); pipes, sockets and devices and links that lead nowhere under a candidate's
  // name; candidates saved without an extension. Sent when the list changes.
  void refusedChanged(const QList<quorvane::FolderWatcher::RefusedFile> &files);
  void finished();

private:
  QString directory_;
  QSet<QString> allowedExtensions_;
  QStringList ignorePatterns_;
  bool screenshotsOnly_;
  bool stopped_ = false;
  QThread *thread_ = nullptr;
  FolderWatcherWorker *worker_ = nullptr;
};

} // namespace quorvane
