#include "QuorvaneApp/services/FiledOriginalsCheck.h"

#include "QuorvaneApp/services/ImportPaths.h"
#include "QuorvaneApp/services/WhenFinished.h"

#include "LibraryKit/FileHasher.h"
#include "LibraryKit/ImportPipeline.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/Sqlite.h"
#include "QuorvaneCore/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <optional>

namespace quorvane {

namespace {

using ImportPaths::lastComponent;

// An item whose original lies in the visible folder, with the size and hash it was made from.
struct FiledOriginal {
  QUuid id;
  QString path;
  qint64 size = 0;
  QString contentHash;
};

// The file grew past what its item was made from, and what it begins with is that content: its
// writer went on. A file replaced or rewritten since is not this item's.
bool continuedSince(const FiledOriginal &original) {
  if (QFileInfo(original.path).size() <= original.size)
    return false;
  try {
    return FileHasher::sha256(original.path, original.size) == original.contentHash;
  } catch (const std::exception &) {
    return false; // unreadable now: looked at again at the next rescan
  }
}

// The items whose originals lie in the visible folder, read over a connection of the reading
// thread's own (the main connection for a store in memory).
QList<FiledOriginal> readFiledOriginals(SqliteDatabase &db, const QString &visibleRoot) {
  QList<FiledOriginal> filed;
  SqliteStatement rows =
      db.prepare(QStringLiteral("SELECT id, originalSourcePath, fileSize, contentHash FROM "
                                "ScreenshotItem WHERE deletedDate IS NULL"
                                " AND substr(originalSourcePath, 1, length(?1)) = ?1"));
  rows.bind(1, QDir::cleanPath(visibleRoot) + QLatin1Char('/'));
  while (rows.step())
    filed.append({rows.get<QUuid>(0), rows.text(1), rows.int64(2), rows.text(3)});
  return filed;
}

// The ones among them whose writer went on after filing, or none when they cannot be read.
std::optional<QList<FiledOriginal>> continuedOriginals(std::optional<QList<FiledOriginal>> filed,
                                                       const QString &storePath,
                                                       const QString &visibleRoot) {
  try {
    if (!filed) {
      SqliteDatabase db = PersistenceStack::openReader(storePath);
      filed = readFiledOriginals(db, visibleRoot);
    }
  } catch (const std::exception &error) {
    qCWarning(logCapture).noquote() << "Couldn't read the filed originals:" << error.what();
    return std::nullopt;
  }
  QList<FiledOriginal> found;
  for (const FiledOriginal &original : std::as_const(*filed))
    if (continuedSince(original))
      found.append(original);
  return found;
}

} // namespace

FiledOriginalsCheck::FiledOriginalsCheck(PersistenceStack &stack, ImportPipeline &pipeline,
                                         QString visibleRoot, std::function<bool()> mayRun,
                                         std::function<void(const QUuid &)> onRemade,
                                         QObject *parent)
    : QObject(parent), stack_(stack), pipeline_(pipeline), visibleRoot_(std::move(visibleRoot)),
      mayRun_(std::move(mayRun)), onRemade_(std::move(onRemade)) {
  pool_.setMaxThreadCount(1);
}

void FiledOriginalsCheck::check() {
  if (checking_ || (mayRun_ && !mayRun_()))
    return;
  // Every filed item is read, and its file looked at, off the main thread over a connection of
  // its own: a library of a hundred thousand filed originals costs a start or a rescan nothing
  // here. A store in memory has no other connection: read here, looked at there.
  std::optional<QList<FiledOriginal>> inMemory;
  if (stack_.isInMemory()) {
    try {
      inMemory = readFiledOriginals(stack_.database(), visibleRoot_);
    } catch (const std::exception &error) {
      qCWarning(logCapture).noquote() << "Couldn't read the filed originals:" << error.what();
      return;
    }
  }
  checking_ = true;
  const QFuture<std::optional<QList<FiledOriginal>>> changed =
      QtConcurrent::run(&pool_, continuedOriginals, inMemory, stack_.storePath(), visibleRoot_);
  whenFinished(this, changed, [this](const std::optional<QList<FiledOriginal>> &read) {
    const QList<FiledOriginal> found = read.value_or(QList<FiledOriginal>());
    auto left = std::make_shared<qsizetype>(found.size());
    auto redone = std::make_shared<QList<QUuid>>();
    const auto ended = [this, left, redone] {
      if (--*left > 0)
        return;
      checking_ = false;
      emit checked(*redone);
    };
    if (found.isEmpty()) {
      ++*left;
      return ended();
    }
    for (const FiledOriginal &original : found) {
      qCInfo(logCapture).noquote() << "Original changed since its import:" << original.path;
      whenFinished(this, pipeline_.redo(original.id, original.path),
                   [this, ended, redone, original](const ImportPipeline::Outcome &outcome) {
                     if (outcome.kind == ImportPipeline::Outcome::Kind::imported) {
                       redone->append(outcome.id);
                       if (onRemade_)
                         onRemade_(outcome.id);
                     } else if (outcome.kind == ImportPipeline::Outcome::Kind::failed) {
                       qCWarning(logCapture).noquote()
                           << QStringLiteral("Couldn't import %1 again: %2")
                                  .arg(lastComponent(original.path), outcome.reason.logText());
                     }
                     ended();
                   });
    }
  });
}

} // namespace quorvane
