#include "LibraryKit/LibraryRebuild.h"

#include "LibraryKit/FileHasher.h"
#include "LibraryKit/ImportPipeline.h"
#include "LibraryKit/MediaInspector.h"
#include "LibraryKit/PerceptualHash.h"
#include "LibraryKit/ThumbnailGenerator.h"
#include "PersistenceKit/JobRepository.h"
#include "QuorvaneCore/Error.h"
#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/ModelValues.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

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

QFuture<int> run(const LibraryStore &library, PersistenceStack &stack, QObject *context) {
  QPointer<PersistenceStack> target(&stack);
  return QtConcurrent::run([library] {
           QList<Found> found;
           for (const QString &relPath : originals(library))
             if (auto one = inspect(library, relPath))
               found.append(std::move(*one));
           return found;
         })
      .then(context, [target](const QList<Found> &found) {
        return target ? createItems(*target, found) : 0;
      });
}

} // namespace quorvane::LibraryRebuild
