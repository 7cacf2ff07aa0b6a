#include "LibraryKit/LibraryRebuild.h"

#include "LibraryKit/FileHasher.h"
#include "LibraryKit/ImportPipeline.h"
#include "LibraryKit/MediaInspector.h"
#include "LibraryKit/PerceptualHash.h"
#include "LibraryKit/ThumbnailGenerator.h"
#include "PersistenceKit/ImportStateRepository.h"
#include "PersistenceKit/JobRepository.h"
#include "QuorvaneCore/Error.h"
#include "QuorvaneCore/HandOver.h"
#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/ModelValues.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace quorvane::LibraryRebuild {

namespace {

const QString originalsFolder = QStringLiteral("Originals");

QString describe(const std::exception &error) {
  if (const auto *own = dynamic_cast<const Error *>(&error))
    return own->message();
  return QString::fromLocal8Bit(error.what());
}

// The file's own dates: its birth time where the file system keeps one, else its last change.
QDateTime fileDate(const QFileInfo &info) {
  QDateTime date = info.birthTime();
  if (!date.isValid())
    date = info.lastModified();
  return date.isValid() ? date.toUTC() : QDateTime::currentDateTimeUtc();
}

} // namespace

QStringList originals(const LibraryStore &library) {
  const QString root = library.absoluteURL(originalsFolder);
  QStringList found;
  QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  const QDir base(library.rootURL);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!it.fileInfo().fileName().startsWith(QLatin1Char('.')))
      found.append(base.relativeFilePath(path));
  }
  found.sort();
  return found;
}

std::optional<Found> inspect(const LibraryStore &library, const QString &relPath) {
  const QString path = library.absoluteURL(relPath);
  const QFileInfo info(path);
  const std::optional<MediaInspector::Info> media = MediaInspector::inspectNow(path);
  if (!media) {
    qCWarning(logImport).noquote() << "Rebuild: not a readable image or video:" << relPath;
    return std::nullopt;
  }
  Found found;
  try {
    found.draft.contentHash = FileHasher::sha256(path);
  } catch (const std::exception &error) {
    qCWarning(logImport).noquote()
        << QStringLiteral("Rebuild: couldn't read %1: %2").arg(relPath, describe(error));
    return std::nullopt;
  }
  found.draft.originalFilename = info.fileName();
  found.draft.originalSourcePath = path;
  found.draft.managedRelPath = relPath;
  found.draft.fileSize = info.size();
  found.draft.width = media->width;
  found.draft.height = media->height;
  found.draft.fileType = media->fileType;
  found.draft.captureDate = media->captureDate.value_or(fileDate(info));
  found.isMovie = MediaTypes::isVideo(media->fileType);

  // Managed files are named after a fresh id; the preview keeps that name where it can.
  QUuid fileID = QUuid::fromString(info.completeBaseName());
  if (fileID.isNull())
    fileID = QUuid::createUuid();
  const QString thumbnailRelPath = library.thumbnailDestination(fileID);
  const QString thumbnail = library.absoluteURL(thumbnailRelPath);
  try {
    QFile::remove(thumbnail); // a leftover of the lost item, or nothing
    if (found.isMovie) {
      ThumbnailGenerator::generateVideoThumbnailNow(path, thumbnail,
                                                    ImportPipeline::thumbnailPixelSize);
    } else {
      ThumbnailGenerator::generate(path, thumbnail, ImportPipeline::thumbnailPixelSize);
      found.perceptualHash = PerceptualHash::dHash(path);
    }
    found.thumbnailRelPath = thumbnailRelPath;
  } catch (const std::exception &error) {
    qCWarning(logImport).noquote()
        << QStringLiteral("Rebuild: no preview for %1: %2").arg(relPath, describe(error));
  }
  return found;
}

int createItems(PersistenceStack &stack, const QList<Found> &found) {
  ScreenshotRepository screenshots(stack);
  JobRepository jobs(stack);
  ImportStateRepository state(stack);
  int created = 0;
  for (const Found &one : found) {
    try {
      const bool made = stack.transaction([&] {
        const ImportOutcome outcome = screenshots.importScreenshot(one.draft);
        if (outcome.isDuplicate())
          return false;
        screenshots.update(outcome.id, [&](ScreenshotItem &item) {
          item.thumbnailRelPath = one.thumbnailRelPath;
          item.perceptualHash = one.perceptualHash;
          item.title = ImportPipeline::defaultTitle(item);
          if (one.isMovie) {
            item.setOcrStatus(ProcessingStatus::skipped);
            item.setMarkdownStatus(ProcessingStatus::skipped);
          }
        });
        if (!one.isMovie)
          jobs.enqueue(outcome.id, JobType::ocr, ImportPipeline::ocrAttempts);
        state.addRebuilt(1);
        return true;
      });
      if (made)
        ++created;
    } catch (const std::exception &error) {
      qCWarning(logImport).noquote() << QStringLiteral("Rebuild: no item for %1: %2")
                                            .arg(one.draft.managedRelPath, describe(error));
    }
  }
  return created;
}

QSet<QString> recordedFiles(PersistenceStack &stack) {
  return recordedFiles(stack.database());
}

QSet<QString> recordedFiles(SqliteDatabase &db) {
  QSet<QString> files;
  auto rows =
      db.prepare(QStringLiteral("SELECT managedRelPath, thumbnailRelPath FROM ScreenshotItem"));
  while (rows.step()) {
    files.insert(QDir::cleanPath(rows.text(0)));
    if (!rows.isNull(1))
      files.insert(QDir::cleanPath(rows.text(1)));
  }
  return files;
}

QStringList unrecorded(PersistenceStack &stack, const QStringList &all) {
  const QSet<QString> recorded = recordedFiles(stack);
  QStringList left;
  for (const QString &relPath : all)
    if (!recorded.contains(QDir::cleanPath(relPath)))
      left.append(relPath);
  return left;
}

namespace {

struct Run {
  LibraryStore library;
  QPointer<PersistenceStack> stack;
  QPointer<QObject> context;
  QStringList left;
  int created = 0;
  QPromise<int> promise;
};

void nextBatch(const std::shared_ptr<Run> &run) {
  if (run->left.isEmpty() || !run->stack || !run->context) {
    run->promise.addResult(run->created);
    run->promise.finish();
    return;
  }
  const QStringList batch = run->left.mid(0, batchSize);
  run->left.remove(0, batch.size());
  const QFuture<QList<Found>> inspected = QtConcurrent::run([library = run->library, batch] {
    QList<Found> found;
    for (const QString &relPath : batch)
      if (auto one = inspect(library, relPath))
        found.append(std::move(*one));
    return found;
  });
  handedOver(run->context.data(), inspected).then([run](const QList<Found> &found) {
    if (run->stack)
      run->created += createItems(*run->stack, found);
    nextBatch(run);
  });
}

} // namespace

QFuture<int> run(const LibraryStore &library, PersistenceStack &stack, QObject *context) {
  // A resumed rebuild counts on from the items its earlier starts made.
  const int before = ImportStateRepository(stack).rebuiltCount();
  auto state = std::make_shared<Run>(Run{library, &stack, context, {}, before, {}});
  state->left = unrecorded(stack, originals(library));
  state->promise.start();
  QFuture<int> done = state->promise.future();
  nextBatch(state);
  return done;
}

int removeOrphans(const LibraryStore &library, const QString &storePath) {
  QSet<QString> recorded;
  try {
    SqliteDatabase db = PersistenceStack::openReader(storePath);
    recorded = recordedFiles(db);
  } catch (const std::exception &error) {
    qCWarning(logImport).noquote() << "Orphan check skipped:" << describe(error);
    return 0;
  }
  const QDir base(library.rootURL);
  int removed = 0;
  for (const QString &folder : {originalsFolder, QStringLiteral("Thumbnails")}) {
    QDirIterator it(library.absoluteURL(folder), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QString relPath = QDir::cleanPath(base.relativeFilePath(path));
      if (recorded.contains(relPath))
        continue;
      if (QFile::remove(path)) {
        ++removed;
        qCInfo(logImport).noquote() << "Removed a copy that no item records:" << relPath;
      }
    }
  }
  return removed;
}

} // namespace quorvane::LibraryRebuild
