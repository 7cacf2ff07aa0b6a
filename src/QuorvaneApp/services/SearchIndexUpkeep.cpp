// Keeping the full-text index in step with the library.
#include "QuorvaneApp/services/SearchIndexUpkeep.h"
#include "QuorvaneApp/services/ActionFailure.h"

#include "PersistenceKit/OrganizationRepository.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/WhenFinished.h"

#include "PersistenceKit/RecordMapping.h"
#include "QuorvaneCore/HandOver.h"
#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/Uuid.h"
#include "SearchKit/SearchIndexError.h"

#include <QFile>
#include <QStringList>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvane {

namespace {

// Index writes are not awaited by their callers; a failed one is at least in the log.
void logIndexFailure(const char *what, const QUuid &id, const SearchIndexError &error) {
  qCWarning(logActions, "Search index %s failed for %s: %s", what, qUtf8Printable(uuidString(id)),
            qUtf8Printable(error.message()));
}

// A failed read answers as an empty index would. (onFailed would read the result of a future
// that ended cancelled, which Qt 6.4 does not check; a continuation taking the future is
// skipped when it was cancelled.)
qint64 countOrNone(const QFuture<qint64> &counted) {
  try {
    return counted.resultCount() > 0 ? counted.result() : 0;
  } catch (...) {
    return 0;
  }
}

QList<SearchHit> hitsOrNone(const QFuture<QList<SearchHit>> &found) {
  try {
    return found.resultCount() > 0 ? found.result() : QList<SearchHit>();
  } catch (...) {
    return {};
  }
}

} // namespace

SearchIndexUpkeep::SearchIndexUpkeep(AppServices &hub, PersistenceStack &stack,
                                     ScreenshotRepository &screenshots,
                                     OrganizationRepository &organization, QThreadPool &readers,
                                     std::shared_ptr<std::atomic_bool> leaving, const QString &path,
                                     QObject *parent)
    : QObject(parent), hub_(hub), stack_(stack), screenshots_(&screenshots),
      organization_(&organization), readers_(readers), leaving_(std::move(leaving)) {
  openSearchIndex(path);
  watchSearchIndex();
}

QList<ScreenshotItem> SearchIndexUpkeep::items(const QList<QUuid> &ids) const {
  return hub_.items(ids);
}

// The index is a cache of the library: a file that cannot be opened is removed and made
// afresh, and the start-up task fills it again. Its check of the whole file waits for that
// task too, so that it does not compete with the window's first frame.
void SearchIndexUpkeep::openSearchIndex(const QString &path) {
  constexpr auto check = SearchIndex::OpeningCheck::WhenAsked;
  try {
    searchIndex_ = std::make_unique<SearchIndex>(path, check);
    return;
  } catch (const SearchIndexError &error) {
    qCWarning(logActions, "Search index unusable, recreating it: %s",
              qUtf8Printable(error.message()));
  }
  for (const QString &suffix :
       {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
    QFile::remove(path + suffix);
  searchIndex_ = std::make_unique<SearchIndex>(path, check);
}

void SearchIndexUpkeep::watchSearchIndex() {
  // Both signals come from the index's thread.
  connect(searchIndex_.get(), &SearchIndex::rebuildingChanged, this,
          &SearchIndexUpkeep::searchIndexRebuildingChanged, Qt::QueuedConnection);
  // A file found damaged before the start-up task is refilled by that task.
  connect(
      searchIndex_.get(), &SearchIndex::damaged, this,
      [this] {
        if (startupRan_)
          rebuildIndexFromStore();
      },
      Qt::QueuedConnection);
}

QHash<QUuid, QString> SearchIndexUpkeep::categoryNames() const {
  QHash<QUuid, QString> names;
  try {
    for (const Category &category : organization_->fetchCategories(true))
      names.insert(category.id, category.name);
  } catch (const StoreError &error) {
    ActionFailure::log("Reading the category names failed:", error);
  }
  return names;
}

std::optional<QString>
SearchIndexUpkeep::categoryName(const std::optional<QUuid> &categoryID) const {
  if (!categoryID)
    return std::nullopt;
  const QHash<QUuid, QString> names = categoryNames();
  const auto found = names.constFind(*categoryID);
  if (found == names.constEnd())
    return std::nullopt;
  return found.value();
}

SearchEntry SearchIndexUpkeep::searchEntry(const ScreenshotItem &item) const {
  return searchEntry(item, item.categoryID ? categoryNames() : QHash<QUuid, QString>());
}

SearchEntry SearchIndexUpkeep::searchEntry(const ScreenshotItem &item,
                                           const QHash<QUuid, QString> &categories) const {
  EntryTexts texts;
  try {
    if (const auto ocr = screenshots_->ocrResult(item.id))
      texts.ocr = ocr->displayText();
  } catch (const StoreError &error) {
    // The entry goes in without them; the next change of the item writes it again.
    ActionFailure::log("Reading an item's recognised text for its search entry failed:", error);
  }
  try {
    for (const Note &note : organization_->notes(item.id))
      texts.notes.append(note.content);
  } catch (const StoreError &error) {
    // The entry goes in without them; the next change of the item writes it again.
    ActionFailure::log("Reading an item's notes for its search entry failed:", error);
  }
  try {
    for (const Tag &tag : organization_->tags(item.id))
      texts.tags.append(tag.name);
  } catch (const StoreError &error) {
    // The entry goes in without them; the next change of the item writes it again.
    ActionFailure::log("Reading an item's tags for its search entry failed:", error);
  }
  try {
    for (const Project &project : organization_->projects(item.id))
      texts.projects.append(project.name);
  } catch (const StoreError &error) {
    // The entry goes in without them; the next change of the item writes it again.
    ActionFailure::log("Reading an item's projects for its search entry failed:", error);
  }
  return searchEntry(item, std::move(texts), categories);
}

SearchEntry SearchIndexUpkeep::searchEntry(const ScreenshotItem &item, EntryTexts texts,
                                           const QHash<QUuid, QString> &categories) {
  SearchEntry entry;
  entry.id = item.id;
  entry.title = item.title.value_or(QString());
  entry.summary = item.summary.value_or(QString());
  entry.ocr = std::move(texts.ocr);
  entry.markdown =
      item.userEditedMarkdown ? *item.userEditedMarkdown : item.markdownText.value_or(QString());
  entry.notes = texts.notes.join(QLatin1Char('\n'));
  entry.tags = texts.tags.join(QLatin1Char(' '));
  entry.project = texts.projects.join(QLatin1Char(' '));
  if (item.categoryID)
    entry.category = categories.value(*item.categoryID);
  entry.source = item.sourceAppName.value_or(QString());
  entry.filename = item.originalFilename;
  entry.modified = item.modifiedDate;
  return entry;
}

// The same entries as searchEntry() makes one by one, for every live item, in one pass over
// each table: a rebuild reads the whole library, on the readers' thread.
std::optional<QList<SearchEntry>>
SearchIndexUpkeep::readAllEntries(SqliteDatabase &db, const std::atomic_bool &leaving) {
  QHash<QUuid, QString> categories;
  QHash<QUuid, EntryTexts> texts;
  {
    SqliteStatement rows = db.prepare(QStringLiteral("SELECT id, name FROM Category"));
    while (rows.step())
      categories.insert(rows.get<QUuid>(0), rows.get<QString>(1));
  }
  {
    SqliteStatement rows = db.prepare(
        QStringLiteral("SELECT screenshotID, COALESCE(cleanText, rawText) FROM OCRResult "
                       "WHERE screenshotID IS NOT NULL"));
    while (rows.step())
      texts[rows.get<QUuid>(0)].ocr = rows.get<QString>(1);
  }
  // Each list in the order an item's own read gives it: appended in that order overall.
  {
    SqliteStatement rows = db.prepare(
        QStringLiteral("SELECT screenshotID, content FROM Note WHERE screenshotID IS NOT NULL "
                       "ORDER BY createdDate, rowid"));
    while (rows.step())
      texts[rows.get<QUuid>(0)].notes.append(rows.get<QString>(1));
  }
  {
    SqliteStatement rows =
        db.prepare(QStringLiteral("SELECT a.screenshotID, t.name FROM TagAssignment a "
                                  "JOIN Tag t ON t.id = a.tagID WHERE a.screenshotID IS NOT NULL "
                                  "ORDER BY a.addedDate, a.rowid"));
    while (rows.step())
      texts[rows.get<QUuid>(0)].tags.append(rows.get<QString>(1));
  }
  {
    SqliteStatement rows = db.prepare(QStringLiteral(
        "SELECT DISTINCT m.screenshotID, p.name, p.sortOrder, p.rowid FROM ProjectMembership m "
        "JOIN Project p ON p.id = m.projectID WHERE m.screenshotID IS NOT NULL "
        "ORDER BY p.sortOrder, p.rowid"));
    while (rows.step())
      texts[rows.get<QUuid>(0)].projects.append(rows.get<QString>(1));
  }
  if (leaving.load())
    return std::nullopt;
  QList<SearchEntry> entries;
  SqliteStatement items =
      db.prepare(QStringLiteral("SELECT %1 FROM ScreenshotItem WHERE deletedDate IS NULL")
                     .arg(Records::columns<ScreenshotItem>()));
  for (int row = 1; items.step(); ++row) {
    if (row % 1000 == 0 && leaving.load())
      return std::nullopt;
    const ScreenshotItem item = Records::read<ScreenshotItem>(items);
    entries.append(searchEntry(item, texts.take(item.id), categories));
  }
  return entries;
}

void SearchIndexUpkeep::noteWrite(const QUuid &id, const std::optional<SearchEntry> &entry) {
  if (rebuildReads_ > 0)
    writtenDuringRead_.insert(id, entry);
}

QFuture<void> SearchIndexUpkeep::reindex(const ScreenshotItem &item) {
  SearchEntry entry = searchEntry(item);
  noteWrite(item.id, entry);
  return handedOver(this, searchIndex_->upsert(std::move(entry)))
      .onFailed(
          [id = item.id](const SearchIndexError &error) { logIndexFailure("update", id, error); })
      .onFailed([] {});
}

void SearchIndexUpkeep::reindexSoon(const ScreenshotItem &item) {
  // The index runs its work in call order on its own thread; nobody waits for this one.
  reindex(item);
}

void SearchIndexUpkeep::removeFromIndex(const QList<QUuid> &ids) {
  for (const QUuid &id : ids) {
    noteWrite(id, std::nullopt);
    handedOver(this, searchIndex_->remove(id))
        .onFailed([id](const SearchIndexError &error) { logIndexFailure("removal", id, error); })
        .onFailed([] {});
  }
}

QFuture<void> SearchIndexUpkeep::rebuildIndexIfNeeded() {
  startupRan_ = true;
  return thenWhileAlive(this, handedOver(this, searchIndex_->count()).then(countOrNone),
                        [this](qint64 count) -> QFuture<void> {
                          // A file replaced after damage is rebuilt even when the library is
                          // empty, so that search stops saying it is being rebuilt.
                          if (count != 0 && !searchIndex_->rebuilding())
                            return catchUpIndex();
                          return rebuildIndexFromStore();
                        });
}

// The index commits without waiting for the disk, so a crash can lose its last writes: an
// entry missing, or older than its item, is made again, and one of an item that is gone or
// in Recently Deleted is removed. Both lists name every item: they are read and compared on
// the readers' thread, and only what lags is written from here.
QFuture<void> SearchIndexUpkeep::catchUpIndex() {
  using Dates = QHash<QUuid, QDateTime>;
  std::optional<Dates> aliveHere; // an in-memory store has no file for a second connection
  if (stack_.isInMemory()) {
    try {
      aliveHere = screenshots_->aliveModifiedDates();
    } catch (const StoreError &) {
      return QtFuture::makeReadyFuture();
    }
  }
  const QFuture<QHash<QUuid, qint64>> indexed = searchIndex_->entryDates();
  const QFuture<std::optional<IndexLag>> compared = QtConcurrent::run(
      &readers_,
      [indexed, aliveHere = std::move(aliveHere),
       path = stack_.storePath()]() mutable -> std::optional<IndexLag> {
        QHash<QUuid, qint64> entries;
        try {
          QFuture<QHash<QUuid, qint64>> waited = indexed;
          waited.waitForFinished();
          if (waited.isCanceled() || waited.resultCount() == 0)
            return std::nullopt;
          entries = waited.takeResult();
        } catch (...) {
          return std::nullopt;
        }
        // Each live item is met once: an entry it has is struck off, so what is left at the
        // end names items that went. No second list of every item is held.
        IndexLag lag;
        const auto compare = [&entries, &lag](const QUuid &id, const QDateTime &modified) {
          const auto entry = entries.find(id);
          if (entry == entries.end()) {
            lag.stale.append(id);
            return;
          }
          if (entry.value() < modified.toMSecsSinceEpoch())
            lag.stale.append(id);
          entries.erase(entry);
        };
        if (aliveHere) {
          for (auto it = aliveHere->constBegin(); it != aliveHere->constEnd(); ++it)
            compare(it.key(), it.value());
        } else {
          try {
            SqliteDatabase db = PersistenceStack::openReader(path);
            SqliteStatement alive = db.prepare(QStringLiteral(
                "SELECT id, modifiedDate FROM ScreenshotItem WHERE deletedDate IS NULL"));
            while (alive.step())
              compare(alive.get<QUuid>(0), alive.get<QDateTime>(1));
          } catch (...) {
            return std::nullopt;
          }
        }
        lag.gone = entries.keys();
        return lag;
      });
  return thenWhileAlive(
      this, compared, [this](const std::optional<IndexLag> &lag) -> QFuture<void> {
        if (!lag || (lag->stale.isEmpty() && lag->gone.isEmpty()))
          return QtFuture::makeReadyFuture();
        if (!lag->gone.isEmpty())
          removeFromIndex(lag->gone);
        qCInfo(logActions, "Search index caught up: %lld entries made again, %lld removed",
               static_cast<long long>(lag->stale.size()), static_cast<long long>(lag->gone.size()));
        auto remaking = std::make_shared<Remaking>();
        remaking->stale = lag->stale;
        remaking->categories = categoryNames();
        remaking->finished.start();
        QFuture<void> finished = remaking->finished.future();
        remakeSliceOf(remaking);
        return finished;
      });
}

// Each item is read whole here, with its text: a start after another program wrote to many
// items reads them a slice per turn, so the window goes on drawing between slices.
void SearchIndexUpkeep::remakeSliceOf(const std::shared_ptr<Remaking> &remaking) {
  const QList<QUuid> slice = remaking->stale.mid(remaking->done, remakeSlice);
  remaking->done += slice.size();
  QFuture<void> last;
  for (const ScreenshotItem &item : items(slice)) {
    SearchEntry entry = searchEntry(item, remaking->categories);
    noteWrite(item.id, entry);
    last = handedOver(this, searchIndex_->upsert(std::move(entry)))
               .onFailed([id = item.id](const SearchIndexError &error) {
                 logIndexFailure("update", id, error);
               });
  }
  if (remaking->done < remaking->stale.size()) {
    QTimer::singleShot(0, this, [this, remaking] { remakeSliceOf(remaking); });
    return;
  }
  // The index works in call order: the last write finishing means all did.
  if (!last.isValid())
    last = handedOver(this, searchIndex_->count()).then([](qint64) {});
  last.then([remaking](QFuture<void>) { remaking->finished.finish(); });
}

// Every item is read on the readers' thread; this thread only hands the entries to the index.
// What was written to the index meanwhile is written again after the rebuild, which would
// otherwise drop it when the read began before it.
QFuture<void> SearchIndexUpkeep::rebuildIndexFromStore() {
  using Entries = std::optional<QList<SearchEntry>>;
  QFuture<Entries> read;
  if (stack_.isInMemory()) { // no file for a second connection
    Entries entries;
    try {
      entries = readAllEntries(stack_.database(), *leaving_);
    } catch (const StoreError &error) {
      ActionFailure::log("Reading the items to rebuild the search index failed:", error);
    }
    read = QtFuture::makeReadyFuture(std::move(entries));
  } else {
    read =
        QtConcurrent::run(&readers_, [path = stack_.storePath(), leaving = leaving_]() -> Entries {
          try {
            SqliteDatabase db = PersistenceStack::openReader(path);
            return readAllEntries(db, *leaving);
          } catch (const StoreError &error) {
            qCWarning(logActions).noquote()
                << "Reading the items to rebuild the search index failed:" << error.message();
            return Entries();
          } catch (...) {
            // Always an answer: the writes noted meanwhile are made again only then.
            qCWarning(logActions) << "Reading the items to rebuild the search index failed";
            return Entries();
          }
        });
  }
  ++rebuildReads_;
  return thenWhileAlive(this, read, [this](const Entries &entries) -> QFuture<void> {
    --rebuildReads_;
    const QHash<QUuid, std::optional<SearchEntry>> meanwhile =
        rebuildReads_ == 0 ? std::exchange(writtenDuringRead_, {}) : writtenDuringRead_;
    // A failed read rebuilds nothing, unless search waits for a rebuild to say it is over.
    if ((!entries || entries->isEmpty()) && !searchIndex_->rebuilding())
      return QtFuture::makeReadyFuture();
    const qsizetype total = entries ? entries->size() : 0;
    QFuture<void> rebuilt =
        handedOver(this, searchIndex_->rebuild(entries.value_or(QList<SearchEntry>())))
            .then([total] {
              qCInfo(logActions, "Search index rebuilt with %lld entries",
                     static_cast<long long>(total));
            })
            .onFailed([] {});
    // The index works in call order: these land after the rebuild.
    for (auto it = meanwhile.constBegin(); it != meanwhile.constEnd(); ++it) {
      if (it.value())
        rebuilt = handedOver(this, searchIndex_->upsert(*it.value()))
                      .onFailed([id = it.key()](const SearchIndexError &error) {
                        logIndexFailure("update", id, error);
                      })
                      .onFailed([] {});
      else
        rebuilt = handedOver(this, searchIndex_->remove(it.key()))
                      .onFailed([id = it.key()](const SearchIndexError &error) {
                        logIndexFailure("removal", id, error);
                      })
                      .onFailed([] {});
    }
    return rebuilt;
  });
}

QFuture<QList<SearchHit>> SearchIndexUpkeep::search(const QString &text) {
  return handedOver(this, searchIndex_->search(text, searchLimit)).then(hitsOrNone);
}

} // namespace quorvane
