#include "QuorvaneApp/services/ExistingScreenshotImport.h"
#include "QuorvaneApp/services/FolderWatching.h"
#include "QuorvaneApp/services/ImportPaths.h"
#include "QuorvaneApp/services/ImportQueue.h"

#include "CaptureKit/FolderWatcher.h"
#include "CaptureKit/ScreenshotHeuristics.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace quorvane {

using ImportPaths::clean;

struct ExistingScreenshotImport::Run {
  QSet<QString> waiting; // not handled once yet
  QPromise<void> promise;
};

ExistingScreenshotImport::ExistingScreenshotImport(const FolderWatching &folders,
                                                   ImportQueue &queue, QObject *parent)
    : QObject(parent), folders_(folders), queue_(queue) {}

ExistingScreenshotImport::~ExistingScreenshotImport() = default;

QFuture<void> ExistingScreenshotImport::start(int limit) {
  if (folders_.isEmpty() || limit <= 0)
    return QtFuture::makeReadyFuture();
  // Every watched folder, the screenshot folder among them, judged as its watcher judges a new
  // file there. A new library's own folder is empty: what the user already has is elsewhere.
  struct Folder {
    QString path;
    QSet<QString> extensions;
    QStringList ignore;
    bool screenshotsOnly = false;
  };
  QList<Folder> folders;
  for (const FolderWatcher *w : folders_.watchers())
    if (w)
      folders.append(
          {w->directory(), w->allowedExtensions(), w->ignorePatterns(), w->screenshotsOnly()});

  auto run = std::make_shared<Run>();
  run->promise.start();
  QFuture<void> done = run->promise.future();
  // Listing and judging read every file's header: off the main thread.
  const QFuture<QStringList> listed = QtConcurrent::run([folders, limit] {
    struct Found {
      QString path;
      QDateTime created;
    };
    QList<Found> found;
    QSet<QString> seen;
    for (const Folder &folder : folders) {
      const QFileInfoList entries =
          QDir(folder.path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
      for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (seen.contains(clean(path)))
          continue;
        if (!ScreenshotHeuristics::evaluate(path, folder.extensions, folder.ignore,
                                            folder.screenshotsOnly)
                 .isCandidate)
          continue;
        seen.insert(clean(path));
        found.append({path, creationTime(path).value_or(QDateTime())});
      }
    }
    // Oldest first, so the library fills in the order the captures were made.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return a.created < b.created; });
    QStringList files;
    for (const Found &f : std::as_const(found)) {
      if (files.size() >= limit)
        break;
      files.append(f.path);
    }
    return files;
  });
  // A watcher rather than then(this): the import may be gone before the listing ends.
  auto *watcher = new QFutureWatcher<QStringList>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run] {
    watcher->deleteLater();
    const QStringList files = watcher->future().result();
    for (const QString &path : files)
      run->waiting.insert(path);
    if (run->waiting.isEmpty()) {
      run->promise.finish();
      return;
    }
    // Every file is in the stored queue before the first is imported: a stop of any kind
    // leaves the rest to the next start.
    queue_.record(files, ImportQueue::existingSourceKey);
    runs_.append(run);
    for (const QString &path : files)
      queue_.offer(path, queue_.sourceOf(path));
  });
  watcher->setFuture(listed);
  return done;
}

void ExistingScreenshotImport::handled(const QString &path) {
  for (qsizetype i = 0; i < runs_.size(); ++i) {
    const std::shared_ptr<Run> run = runs_.at(i);
    if (!run->waiting.remove(path) || !run->waiting.isEmpty())
      continue;
    runs_.removeAt(i--);
    emit runFinished();
    run->promise.finish();
  }
}

std::optional<QDateTime> ExistingScreenshotImport::creationTime(const QString &path) {
  const QFileInfo info(path);
  if (!info.exists())
    return std::nullopt;
  QDateTime created = info.birthTime();
  if (!created.isValid())
    created = info.lastModified();
  if (!created.isValid())
    return std::nullopt;
  return created.toUTC();
}

} // namespace quorvane
