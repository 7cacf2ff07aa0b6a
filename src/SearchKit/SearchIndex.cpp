#include "SearchKit/SearchIndex.h"

#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/Uuid.h"

#include <QFile>
#include <QPromise>
#include <QSet>
#include <QTextBoundaryFinder>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace quorvane {

namespace {

// The table statement is the file format. Rows are stored under the rowid derived from their
// item's id (rowidFor), so that finding an item's row is a rowid lookup instead of a scan of
// the unindexed screenshot_id column. A row whose derived rowid is already taken by another
// item's row gets an automatic rowid instead and is remembered as misplaced (see misplaced_);
// so is every row that an older version wrote under an automatic rowid. Each item id still
// has at most one row: every write of an id first removes both its derived row and its
// misplaced rows.
constexpr const char *createTableSql = "CREATE VIRTUAL TABLE fts USING fts5(\n"
                                       "    screenshot_id UNINDEXED,\n"
                                       "    title, summary, ocr, markdown, notes, tags,\n"
                                       "    project, category, source, filename,\n"
                                       "    tokenize='unicode61 remove_diacritics 2'\n"
                                       ")";

constexpr const char *connectionSql = "PRAGMA mmap_size = 1073741824;\n"
                                      "PRAGMA cache_size = -16384;";

constexpr const char *optimizeSql = "INSERT INTO fts(fts) VALUES('optimize')";

constexpr const char *insertSql =
    "INSERT INTO fts (rowid, screenshot_id, title, summary, ocr, markdown, notes,\n"
    "                 tags, project, category, source, filename)\n"
    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)";

// Ranking and snippets are those of one statement:
//   SELECT screenshot_id, snippet(fts, -1, '«', '»', '…', 14),
//          bm25(fts, 0, 12.0, 8.0, 1.0, 2.0, 6.0, 8.0, 6.0, 6.0, 4.0, 3.0) AS rank
//   FROM fts WHERE fts MATCH ? ORDER BY rank LIMIT ?
// That form makes SQLite build a snippet, and load the stored text, of every matching row
// before it sorts. Two ways give the same rows, order and snippets for less:
// - rank rowids with the statement's own ranking and limit, then read id and snippet of
//   just those rows in one more pass over the matches (rankSql, then hitSql);
// - hand the same bm25 to FTS5 as its rank function, so that FTS5 sorts and builds snippets
//   only for the rows read (sortedSql). FTS5 does not promise an order among equal ranks;
//   the statement above gives those in rowid order, so rows tied with the last one kept are
//   read as well and the list is ordered by (rank, rowid) before cutting.
// The second pass of the first way expands a prefix term again; for a one-character prefix,
// which matches most rows, that costs more than FTS5's sort, so that case takes the second.
constexpr const char *rankSql =
    "SELECT rowid,\n"
    "       bm25(fts, 0, 12.0, 8.0, 1.0, 2.0, 6.0, 8.0, 6.0, 6.0, 4.0, 3.0) AS rank\n"
    "FROM fts WHERE fts MATCH ?\n"
    "ORDER BY rank LIMIT ?";
constexpr const char *hitSql = "SELECT rowid, screenshot_id,\n"
                               "       snippet(fts, -1, '«', '»', '…', 14)\n"
                               "FROM fts WHERE fts MATCH ? AND quorvane_wanted_row(rowid)";
constexpr const char *sortedSql =
    "SELECT rowid, rank, screenshot_id,\n"
    "       snippet(fts, -1, '«', '»', '…', 14)\n"
    "FROM fts WHERE fts MATCH ?\n"
    "  AND rank MATCH 'bm25(0, 12.0, 8.0, 1.0, 2.0, 6.0, 8.0, 6.0, 6.0, 4.0, 3.0)'\n"
    "ORDER BY rank";

// quorvane_wanted_row(rowid): whether the rowid is in the set the connection was given.
void wantedRow(sqlite3_context *context, int, sqlite3_value **argv) {
  const auto *rows = static_cast<const QSet<qint64> *>(sqlite3_user_data(context));
  sqlite3_result_int(context, rows->contains(sqlite3_value_int64(argv[0])) ? 1 : 0);
}

class Statement {
public:
  Statement() = default;
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  bool prepare(sqlite3 *db, const char *sql) {
    return sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK && stmt_;
  }
  sqlite3_stmt *get() const { return stmt_; }

  void bindText(int index, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
  }
  void bindInt64(int index, qint64 value) { sqlite3_bind_int64(stmt_, index, value); }
  QString columnText(int column) const {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    if (!text)
      return QString();
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column));
  }

private:
  sqlite3_stmt *stmt_ = nullptr;
};

struct Superseded {};

const QString memoryPath = QStringLiteral(":memory:");

bool isCorruption(int code) {
  code &= 0xff;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool isTermCharacter(char32_t codePoint) {
  return QChar::isLetter(codePoint) || QChar::isNumber(codePoint);
}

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
      if (damaged_) {
        try {
          replaceDamagedFile();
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

SearchIndex::SearchIndex(const QString &path) : SearchIndex(Tag{}, path) {}

SearchIndex::SearchIndex(Tag, const QString &path) {
  executor_.setMaxThreadCount(1);
  executor_.setExpiryTimeout(-1); // the one thread lives as long as the index
  path_ = path;
  onExecutor([this] { open(path_); }).waitForFinished();
  // Queued ahead of every operation, but not waited for: on a large index they take a
  // moment, and the caller (start-up) need not wait for them.
  executor_.start([this] {
    checkFile();
    loadMisplaced();
  });
}

std::unique_ptr<SearchIndex> SearchIndex::inMemory() {
  return std::unique_ptr<SearchIndex>(new SearchIndex(Tag{}, memoryPath));
}

SearchIndex::~SearchIndex() {
  executor_.start([this] {
    sqlite3_close(db_);
    db_ = nullptr;
  });
  executor_.waitForDone();
}

QString SearchIndex::setAsidePath(const QString &path) {
  return path + QStringLiteral(".damaged");
}

void SearchIndex::open(const QString &path) {
  try {
    connectTo(path);
  } catch (const SearchIndexError &) {
    if (!damaged_)
      throw;
    replaceDamagedFile(); // a file that is not a database, or whose schema cannot be read
  }
}

// Only the b-trees' structure is checked: it finds pages overwritten or cut off, and takes
// a fraction of the time an FTS5 integrity check would.
void SearchIndex::checkFile() {
  if (!db_)
    return;
  bool bad = false;
  {
    Statement stmt;
    int rc = SQLITE_ERROR;
    QString answer;
    if (stmt.prepare(db_, "PRAGMA quick_check")) {
      rc = sqlite3_step(stmt.get());
      if (rc == SQLITE_ROW)
        answer = stmt.columnText(0);
    }
    bad = (rc == SQLITE_ROW && answer != QLatin1String("ok")) ||
          (rc != SQLITE_ROW && isCorruption(sqlite3_errcode(db_)));
    if (bad)
      qCWarning(logPersistence, "Search index check failed: %s",
                qUtf8Printable(rc == SQLITE_ROW ? answer : QString::fromUtf8(sqlite3_errmsg(db_))));
  }
  if (!bad)
    return;
  try {
    replaceDamagedFile();
  } catch (const SearchIndexError &error) {
    qCWarning(logPersistence, "Search index could not be recreated: %s",
              qUtf8Printable(error.message()));
  }
}

void SearchIndex::replaceDamagedFile() {
  damaged_ = false;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  if (path_ != memoryPath) {
    const QString aside = setAsidePath(path_);
    QFile::remove(aside);
    if (!QFile::rename(path_, aside))
      QFile::remove(path_);
    // A journal left beside the damaged file would be played back into the new one.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
      QFile::remove(path_ + QLatin1String(suffix));
    qCWarning(logPersistence,
              "Search index damaged; set aside as %s, an empty one waits for the rebuild",
              qUtf8Printable(aside));
  }
  connectTo(path_);
  misplaced_.emplace();
  setRebuilding(true);
  emit damaged();
}

void SearchIndex::setRebuilding(bool rebuilding) {
  if (rebuilding_.exchange(rebuilding) != rebuilding)
    emit rebuildingChanged();
}

void SearchIndex::requireConnection() const {
  if (!db_)
    throw SearchIndexError::cannotOpen(path_);
}

void SearchIndex::connectTo(const QString &path) {
  sqlite3 *db = nullptr;
  const int rc = sqlite3_open(path.toUtf8().constData(), &db);
  if (rc != SQLITE_OK || !db) {
    sqlite3_close(db);
    throw SearchIndexError::cannotOpen(path);
  }
  db_ = db;
  // Another program reading the file (a backup, the sqlite3 shell) holds a read lock for a
  // moment; a write waits for it rather than fail and lose the update.
  sqlite3_exec(db_, "PRAGMA busy_timeout = 5000", nullptr, nullptr, nullptr);
  // Settings of this connection only, nothing is stored in the file. A search reads its
  // pages through a memory map instead of copying each into the page cache, and the larger
  // cache keeps what bm25 looks up for every matching row (fts_docsize) and the upper pages
  // of the index at hand. A failed setting only costs speed.
  sqlite3_exec(db_, connectionSql, nullptr, nullptr, nullptr);
  try {
    migrate();
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
  sqlite3_create_function(db_, "quorvane_wanted_row", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                          &wantedRows_, wantedRow, nullptr, nullptr);
}

void SearchIndex::migrate() {
  std::optional<int> version;
  {
    Statement stmt;
    if (stmt.prepare(db_, "PRAGMA user_version") && sqlite3_step(stmt.get()) == SQLITE_ROW)
      version = sqlite3_column_int(stmt.get(), 0);
  }
  if (version == schemaVersion)
    return; // used as it is
  execute("DROP TABLE IF EXISTS fts");
  execute(createTableSql);
  execute(QByteArray("PRAGMA user_version = " + QByteArray::number(schemaVersion)).constData());
}

void SearchIndex::loadMisplaced() {
  // Reads only the id column of the content table; reading it through the fts table would
  // load every row's whole text.
  QHash<QString, QList<qint64>> misplaced;
  Statement stmt;
  if (!stmt.prepare(db_, "SELECT id, c0 FROM fts_content")) {
    misplaced_.reset();
    return;
  }
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    const qint64 rowid = sqlite3_column_int64(stmt.get(), 0);
    const QString key = stmt.columnText(1);
    const std::optional<QUuid> id = parseUuid(key);
    // Only a row holding an id's canonical text can be found by that id.
    if (id && uuidString(*id) == key && rowidFor(*id) != rowid)
      misplaced[key].append(rowid);
  }
  if (rc != SQLITE_DONE) {
    misplaced_.reset();
    return;
  }
  misplaced_ = std::move(misplaced);
}

void SearchIndex::execute(const char *sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    fail();
}

void SearchIndex::fail() const {
  if (isCorruption(sqlite3_errcode(db_)))
    damaged_ = true;
  throw SearchIndexError::sql(QString::fromUtf8(sqlite3_errmsg(db_)));
}

qint64 SearchIndex::rowidFor(const QUuid &id) {
  const QByteArray bytes = id.toRfc4122();
  quint64 value = 0;
  for (int i = 0; i < 8; ++i)
    value = (value << 8) | quint8(bytes.at(i));
  return qint64(value);
}

std::optional<QString> SearchIndex::ftsQuery(const QString &text) {
  QStringList terms;
  QString term;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = finder.toNextBoundary();
    if (end < 0 || end <= start)
      end = text.size();
    const QStringView cluster = QStringView(text).mid(start, end - start);
    const char32_t first = cluster.toUcs4().value(0);
    if (isTermCharacter(first)) {
      term += cluster;
    } else if (!term.isEmpty()) {
      terms.append(term);
      term.clear();
    }
    start = end;
  }
  if (!term.isEmpty())
    terms.append(term);
  if (terms.isEmpty())
    return std::nullopt;
  QStringList quoted;
  quoted.reserve(terms.size());
  for (QString t : std::as_const(terms)) {
    t.remove(u'"');
    quoted.append(u'"' + t + QStringLiteral("\"*"));
  }
  return quoted.join(u' ');
}

std::optional<QString> SearchIndex::idAtRowid(qint64 rowid) {
  Statement stmt;
  if (!stmt.prepare(db_, "SELECT screenshot_id FROM fts WHERE rowid = ?"))
    fail();
  stmt.bindInt64(1, rowid);
  const int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW)
    return stmt.columnText(0);
  if (rc != SQLITE_DONE)
    fail();
  return std::nullopt;
}

void SearchIndex::removeRows(const QString &key, qint64 rowid) {
  if (!misplaced_) {
    // Where rows are unknown, only a scan of screenshot_id finds them all.
    Statement stmt;
    if (!stmt.prepare(db_, "DELETE FROM fts WHERE screenshot_id = ?"))
      fail();
    stmt.bindText(1, key);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE)
      fail();
    return;
  }
  Statement stmt;
  if (!stmt.prepare(db_, "DELETE FROM fts WHERE rowid = ? AND screenshot_id = ?"))
    fail();
  stmt.bindInt64(1, rowid);
  stmt.bindText(2, key);
  if (sqlite3_step(stmt.get()) != SQLITE_DONE)
    fail();
  const QList<qint64> others = misplaced_->take(key);
  for (const qint64 other : others) {
    Statement byRowid;
    if (!byRowid.prepare(db_, "DELETE FROM fts WHERE rowid = ?"))
      fail();
    byRowid.bindInt64(1, other);
    if (sqlite3_step(byRowid.get()) != SQLITE_DONE)
      fail();
  }
}

void SearchIndex::insertRow(const SearchEntry &entry, const QString &key,
                            std::optional<qint64> rowid) {
  Statement stmt;
  if (!stmt.prepare(db_, insertSql))
    fail();
  if (rowid)
    stmt.bindInt64(1, *rowid);
  else
    sqlite3_bind_null(stmt.get(), 1); // an automatic rowid
  const QString *fields[] = {
      &key,        &entry.title,   &entry.summary,  &entry.ocr,    &entry.markdown, &entry.notes,
      &entry.tags, &entry.project, &entry.category, &entry.source, &entry.filename};
  int index = 2;
  for (const QString *field : fields)
    stmt.bindText(index++, *field);
  if (sqlite3_step(stmt.get()) != SQLITE_DONE)
    fail();
  if (!rowid && misplaced_)
    (*misplaced_)[key].append(sqlite3_last_insert_rowid(db_));
}

QFuture<void> SearchIndex::upsert(const SearchEntry &entry) {
  return onExecutor([this, entry] {
    requireConnection();
    const QString key = uuidString(entry.id);
    const qint64 rowid = rowidFor(entry.id);
    execute("BEGIN IMMEDIATE");
    try {
      std::optional<QString> holder = idAtRowid(rowid);
      if (holder == key) {
        removeRows(key, rowid);
        holder.reset();
      } else {
        removeRows(key, rowid);
      }
      insertRow(entry, key, holder ? std::nullopt : std::optional<qint64>(rowid));
      execute("COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      loadMisplaced(); // the bookkeeping may hold changes that were rolled back
      throw;
    }
  });
}

QFuture<void> SearchIndex::remove(const QUuid &id) {
  return onExecutor([this, id] {
    requireConnection();
    execute("BEGIN IMMEDIATE");
    try {
      removeRows(uuidString(id), rowidFor(id));
      execute("COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      loadMisplaced();
      throw;
    }
  });
}

QFuture<void> SearchIndex::rebuild(const QList<SearchEntry> &entries) {
  return onExecutor([this, entries] {
    requireConnection();
    execute("BEGIN IMMEDIATE");
    try {
      // Recreating the table empties it without deleting row by row.
      execute("DROP TABLE IF EXISTS fts");
      execute(createTableSql);
      misplaced_.emplace();
      QHash<qint64, QString> taken; // rowid → id of the row written under it
      taken.reserve(entries.size());
      for (const SearchEntry &entry : entries) {
        const QString key = uuidString(entry.id);
        const qint64 rowid = rowidFor(entry.id);
        auto slot = taken.constFind(rowid);
        if (slot != taken.constEnd() && *slot == key) {
          // The same id earlier in the list: the later entry wins.
          removeRows(key, rowid);
          taken.remove(rowid);
          slot = taken.constEnd();
        } else if (misplaced_->contains(key)) {
          removeRows(key, rowid);
        }
        const bool free = slot == taken.constEnd();
        insertRow(entry, key, free ? std::optional<qint64>(rowid) : std::nullopt);
        if (free)
          taken.insert(rowid, key);
      }
      // A large rebuild leaves FTS5 a few dozen segments, and every prefix term is looked up
      // and merged in each of them. Merging them into one makes searches faster for good;
      // doing it in the rebuild's transaction costs no extra commit.
      execute(optimizeSql);
      execute("COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      loadMisplaced();
      throw;
    }
    setRebuilding(false);
  });
}

QFuture<qint64> SearchIndex::count() {
  return onExecutor([this] {
    requireConnection();
    Statement stmt;
    if (!stmt.prepare(db_, "SELECT count(*) FROM fts")) {
      qCWarning(logPersistence) << "Search index count failed:" << sqlite3_errmsg(db_);
      fail();
    }
    qint64 value = 0;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
      value = sqlite3_column_int64(stmt.get(), 0);
    if (rc != SQLITE_DONE) {
      qCWarning(logPersistence) << "Search index count failed:" << sqlite3_errmsg(db_);
      fail();
    }
    return value;
  });
}

void SearchIndex::searchFailed() const {
  qCWarning(logPersistence) << "Search failed:" << sqlite3_errmsg(db_);
  fail();
}

QList<SearchHit> SearchIndex::runSearch(const QString &text, int limit) {
  const std::optional<QString> match = ftsQuery(text);
  if (!match || rebuilding_.load())
    return {};
  requireConnection();
  if (limit == 0)
    return {};
  // One quoted prefix term of one character: "x"*
  const bool oneCharacterPrefix =
      match->size() == 4 || (match->size() == 5 && match->at(1).isHighSurrogate());
  return oneCharacterPrefix ? sortedSearch(*match, limit) : twoPassSearch(*match, limit);
}

QList<SearchHit> SearchIndex::twoPassSearch(const QString &match, int limit) {
  QList<qint64> order;
  {
    Statement rank;
    if (!rank.prepare(db_, rankSql))
      searchFailed();
    rank.bindText(1, match);
    sqlite3_bind_int(rank.get(), 2, limit);
    int rc;
    while ((rc = sqlite3_step(rank.get())) == SQLITE_ROW)
      order.append(sqlite3_column_int64(rank.get(), 0));
    if (rc != SQLITE_DONE)
      searchFailed();
  }
  if (order.isEmpty())
    return {};
  wantedRows_ = QSet<qint64>(order.cbegin(), order.cend());
  QHash<qint64, std::pair<QString, QString>> rows; // rowid → id text, snippet
  rows.reserve(order.size());
  {
    Statement stmt;
    const bool prepared = stmt.prepare(db_, hitSql);
    if (!prepared) {
      wantedRows_.clear();
      searchFailed();
    }
    stmt.bindText(1, match);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
      rows.insert(sqlite3_column_int64(stmt.get(), 0), {stmt.columnText(1), stmt.columnText(2)});
    wantedRows_.clear();
    if (rc != SQLITE_DONE)
      searchFailed();
  }
  QList<SearchHit> hits;
  hits.reserve(order.size());
  for (const qint64 rowid : std::as_const(order)) {
    const auto row = rows.constFind(rowid);
    if (row == rows.constEnd())
      continue;
    const std::optional<QUuid> id = parseUuid(row->first);
    if (!id)
      continue; // a row that is not an item's cannot be shown
    hits.append(SearchHit{*id, row->second});
  }
  return hits;
}

QList<SearchHit> SearchIndex::sortedSearch(const QString &match, int limit) {
  const auto failed = [this]() { searchFailed(); };
  struct Row {
    qint64 rowid;
    double rank;
    QString id;
    QString snippet;
  };
  // SQLite reads a negative LIMIT as no limit.
  const qsizetype wanted = limit < 0 ? std::numeric_limits<qsizetype>::max() : limit;
  std::vector<Row> rows;
  if (wanted > 0) {
    Statement stmt;
    if (!stmt.prepare(db_, sortedSql))
      failed();
    stmt.bindText(1, match);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      const double rank = sqlite3_column_double(stmt.get(), 1);
      if (qsizetype(rows.size()) >= wanted && rank != rows.back().rank)
        break;
      rows.push_back(
          Row{sqlite3_column_int64(stmt.get(), 0), rank, stmt.columnText(2), stmt.columnText(3)});
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
      failed();
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
    return a.rank != b.rank ? a.rank < b.rank : a.rowid < b.rowid;
  });
  if (qsizetype(rows.size()) > wanted)
    rows.resize(size_t(wanted));
  QList<SearchHit> hits;
  hits.reserve(qsizetype(rows.size()));
  for (Row &row : rows) {
    const std::optional<QUuid> id = parseUuid(row.id);
    if (!id)
      continue; // a row that is not an item's cannot be shown
    hits.append(SearchHit{*id, std::move(row.snippet)});
  }
  return hits;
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
