#include "SearchKit/SearchIndex.h"

#include "QuorvaneCore/Log.h"

#include <QPromise>

#include <memory>
#include <type_traits>
#include <utility>

namespace quorvane {

namespace {

struct Superseded {};

} // namespace

// Futures come from a QPromise, not from QtConcurrent::run: waiting on a QtConcurrent future
// whose task has not started runs the task on the waiting thread, which would put two
// threads on the connection at once.
template <typename F> auto SearchIndex::onExecutor(F &&work) {
  using R = std::invoke_result_t<F>;
  auto promise = std::make_shared<QPromise<R>>();
  QFuture<R> future = promise->future();
  promise->start();
  executor_.start([this, promise, work = std::forward<F>(work)]() mutable {
    try {
      if constexpr (std::is_void_v<R>)
        work();
      else
        promise->addResult(work());
    } catch (const Superseded &) {
      promise->future().cancel();
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      // Replaced before the caller hears of the failure, so it already sees rebuilding().
      if (file_.damaged()) {
        try {
          file_.replaceDamagedFile();
        } catch (const SearchIndexError &replaceError) {
          qCWarning(logPersistence, "Search index could not be recreated: %s",
                    qUtf8Printable(replaceError.message()));
        }
      }
      promise->setException(error);
    }
    promise->finish();
  });
  return future;
}

SearchIndex::SearchIndex(const QString &path, OpeningCheck check)
    : SearchIndex(Tag{}, path, check) {}

SearchIndex::SearchIndex(Tag, const QString &path, OpeningCheck check)
    : file_(path, fileHooks()), writer_(file_, lengths_), query_(file_) {
  executor_.setMaxThreadCount(1);
  executor_.setExpiryTimeout(-1); // the one thread lives as long as the index
  onExecutor([this] { file_.open(); }).waitForFinished();
  if (check == OpeningCheck::Queued)
    checkAtOpening();
}

std::unique_ptr<SearchIndex> SearchIndex::inMemory() {
  return std::unique_ptr<SearchIndex>(
      new SearchIndex(Tag{}, SearchIndexFile::memoryPath(), OpeningCheck::Queued));
}

void SearchIndex::checkAtOpening() {
  if (std::exchange(openingChecked_, true))
    return;
  // Queued ahead of what comes after it, but not waited for: on a large index it takes a
  // moment, and the caller (start-up) need not wait for it.
  executor_.start([this] {
    checkingAtOpening_ = true;
    file_.checkFile();
    checkingAtOpening_ = false;
    writer_.loadMisplaced();
    lengths_.load(file_.db());
  });
}

SearchIndex::~SearchIndex() {
  executor_.start([this] { file_.close(); });
  executor_.waitForDone();
}

SearchIndexFile::Hooks SearchIndex::fileHooks() {
  SearchIndexFile::Hooks hooks;
  hooks.connected = [this](sqlite3 *db) {
    query_.attach(db);
    if (!lengths_.attach(db))
      throw SearchIndexError::noFullTextSearch();
  };
  hooks.emptied = [this] { setRebuilding(true); };
  hooks.replaced = [this] {
    writer_.clearMisplaced();
    setRebuilding(true);
    if (!checkingAtOpening_)
      emit damaged();
  };
  return hooks;
}

QString SearchIndex::setAsidePath(const QString &path) {
  return SearchIndexFile::setAsidePath(path);
}

void SearchIndex::setRebuilding(bool rebuilding) {
  if (rebuilding_.exchange(rebuilding) != rebuilding)
    emit rebuildingChanged();
}

qint64 SearchIndex::rowidFor(const QUuid &id) {
  const QByteArray bytes = id.toRfc4122();
  quint64 value = 0;
  for (int i = 0; i < 8; ++i)
    value = (value << 8) | quint8(bytes.at(i));
  return qint64(value);
}

std::optional<QString> SearchIndex::ftsQuery(const QString &text) {
  return SearchIndexQuery::matchExpression(text);
}

QFuture<void> SearchIndex::upsert(const SearchEntry &entry) {
  return onExecutor([this, entry] {
    file_.requireConnection();
    const Unmapped unmapped(file_.db());
    writer_.upsert(entry);
  });
}

QFuture<void> SearchIndex::remove(const QUuid &id) {
  return onExecutor([this, id] {
    file_.requireConnection();
    const Unmapped unmapped(file_.db());
    writer_.remove(id);
  });
}

QFuture<void> SearchIndex::rebuild(const QList<SearchEntry> &entries) {
  return onExecutor([this, entries] {
    file_.requireConnection();
    writer_.rebuild(entries);
    setRebuilding(false);
  });
}

QFuture<qint64> SearchIndex::count() {
  return onExecutor([this] {
    file_.requireConnection();
    return writer_.count();
  });
}

QFuture<QHash<QUuid, qint64>> SearchIndex::entryDates() {
  return onExecutor([this] {
    file_.requireConnection();
    return writer_.entryDates();
  });
}

QFuture<void> SearchIndex::releaseMemory() {
  return onExecutor([this] {
    // Turning the mapping off unmaps the file; it is mapped again, untouched, on the next read.
    if (sqlite3 *db = file_.db()) {
      const MemoryReleasingRead releasing(db);
    }
  });
}

QList<SearchHit> SearchIndex::runSearch(const QString &text, int limit) {
  const std::optional<QString> match = ftsQuery(text);
  if (!match || rebuilding_.load())
    return {};
  file_.requireConnection();
  if (limit == 0)
    return {};
  writer_.refreshKnowledge();
  return query_.run(*match, limit);
}

QFuture<QList<SearchHit>> SearchIndex::noHits() {
  QPromise<QList<SearchHit>> promise;
  QFuture<QList<SearchHit>> future = promise.future();
  promise.start();
  promise.addResult(QList<SearchHit>());
  promise.finish();
  return future;
}

QFuture<QList<SearchHit>> SearchIndex::search(const QString &text, int limit) {
  if (rebuilding_.load())
    return noHits(); // nothing to wait for: the rebuild may take a while
  return onExecutor([this, text, limit] { return runSearch(text, limit); });
}

QFuture<QList<SearchHit>> SearchIndex::searchLatest(const QString &text, int limit) {
  const quint64 generation = ++searchGeneration_;
  if (rebuilding_.load())
    return noHits();
  return onExecutor([this, text, limit, generation]() -> QList<SearchHit> {
    if (generation != searchGeneration_.load())
      throw Superseded{}; // a newer text's search is queued behind this one
    return runSearch(text, limit);
  });
}

} // namespace quorvane
