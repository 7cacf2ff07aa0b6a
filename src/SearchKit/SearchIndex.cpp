#include "SearchKit/SearchIndex.h"

#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/Uuid.h"

#include <QFile>
#include <QPromise>
#include <QSet>
#include <QTextBoundaryFinder>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace quorvane {

namespace {

// The table statements are the file format (version 2). Rows are stored under the rowid
// derived from their item's id (rowidFor), so that finding an item's row is a rowid lookup
// instead of a scan of the unindexed screenshot_id column. A row whose derived rowid is
// already taken by another item's row gets an automatic rowid instead and is remembered as
// misplaced (see misplaced_); so is every row that an older version wrote under an automatic
// rowid. Each item id still has at most one row: every write of an id first removes both its
// derived row and its misplaced rows.
//
// FTS5 prefix indexes for one and two characters let a term that short read one list instead
// of merging the lists of every word that starts so. Beside fts, "labels" holds the short
// texts people give and read (title, summary, notes, tags, project, category) of the same
// rows under the same rowids: a search for one or two typed characters ranks there first (see
// runSearch). "entry_dates" holds the modification date of the item each entry was made from,
// so that the start-up check finds entries that a lost write left behind.
constexpr const char *createTablesSql = "CREATE VIRTUAL TABLE fts USING fts5(\n"
                                        "    screenshot_id UNINDEXED,\n"
                                        "    title, summary, ocr, markdown, notes, tags,\n"
                                        "    project, category, source, filename,\n"
                                        "    tokenize='unicode61 remove_diacritics 2',\n"
                                        "    prefix='1 2'\n"
                                        ");\n"
                                        "CREATE VIRTUAL TABLE labels USING fts5(\n"
                                        "    screenshot_id UNINDEXED,\n"
                                        "    title, summary, notes, tags, project, category,\n"
                                        "    tokenize='unicode61 remove_diacritics 2',\n"
                                        "    prefix='1 2'\n"
                                        ");\n"
                                        "CREATE TABLE entry_dates (\n"
                                        "    screenshot_id TEXT PRIMARY KEY,\n"
                                        "    modified INTEGER NOT NULL\n"
                                        ") WITHOUT ROWID;";

constexpr const char *dropTablesSql = "DROP TABLE IF EXISTS fts;\n"
                                      "DROP TABLE IF EXISTS labels;\n"
                                      "DROP TABLE IF EXISTS entry_dates;";

// Settings of this connection only. The file is derived from the library: a commit need not
// wait for the disk (a write lost in a crash is found by the start-up check, a file damaged
// by one by the file check), which makes an update a fraction of a millisecond instead of an
// fsync or two.
constexpr const char *connectionSql = "PRAGMA mmap_size = 1073741824;\n"
                                      "PRAGMA cache_size = -16384;\n"
                                      "PRAGMA synchronous = OFF;";
// Reads that touch every page go around the mapping, so that they do not leave the whole file
// resident in the process for as long as it runs.
constexpr const char *mappingOffSql = "PRAGMA mmap_size = 0;";
constexpr const char *mappingOnSql = "PRAGMA mmap_size = 1073741824;";

// For the scope of one whole-file or whole-table read (the file check, the start-up loads).
// The pages it touches are scattered over the file, and the kernel maps their neighbours too.
class ReadsAroundMapping {
public:
  explicit ReadsAroundMapping(sqlite3 *db) : db_(db) {
    if (db_)
      sqlite3_exec(db_, mappingOffSql, nullptr, nullptr, nullptr);
  }
  ~ReadsAroundMapping() {
    if (!db_)
      return;
    // What the read left in the page cache is not what searches need next.
    sqlite3_db_release_memory(db_);
    sqlite3_exec(db_, mappingOnSql, nullptr, nullptr, nullptr);
  }
  ReadsAroundMapping(const ReadsAroundMapping &) = delete;
  ReadsAroundMapping &operator=(const ReadsAroundMapping &) = delete;

private:
  sqlite3 *db_;
};

constexpr const char *optimizeSql = "INSERT INTO fts(fts) VALUES('optimize');\n"
                                    "INSERT INTO labels(labels) VALUES('optimize');";

constexpr const char *insertSql =
    "INSERT INTO fts (rowid, screenshot_id, title, summary, ocr, markdown, notes,\n"
    "                 tags, project, category, source, filename)\n"
    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)";
constexpr const char *insertLabelsSql =
    "INSERT INTO labels (rowid, screenshot_id, title, summary, notes, tags, project, category)\n"
    "VALUES (?,?,?,?,?,?,?,?)";
constexpr const char *insertDateSql =
    "INSERT OR REPLACE INTO entry_dates (screenshot_id, modified) VALUES (?,?)";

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
// The second pass of the first way expands a prefix term again; for a prefix of one or two
// characters, which is the start of a large share of all words, that costs more than FTS5's
// sort, so a text with such a term takes the second.
//
// Both use quorvane_rank instead of bm25: the same computation, step for step, so the same
// values, but it takes each row's length in tokens from lengths kept in memory instead of
// looking up the row's fts_docsize record, which was most of the time of a common word.
constexpr const char *rankSql =
    "SELECT rowid,\n"
    "       quorvane_rank(fts, 0, 12.0, 8.0, 1.0, 2.0, 6.0, 8.0, 6.0, 6.0, 4.0, 3.0) AS rank\n"
    "FROM fts WHERE fts MATCH ?\n"
    "ORDER BY rank LIMIT ?";
constexpr const char *hitSql = "SELECT rowid, screenshot_id,\n"
                               "       snippet(fts, -1, '«', '»', '…', 14)\n"
                               "FROM fts WHERE fts MATCH ? AND quorvane_wanted_row(rowid)";
constexpr const char *sortedSql =
    "SELECT rowid, rank, screenshot_id,\n"
    "       snippet(fts, -1, '«', '»', '…', 14)\n"
    "FROM fts WHERE fts MATCH ?\n"
    "  AND rank MATCH 'quorvane_rank(0, 12.0, 8.0, 1.0, 2.0, 6.0, 8.0, 6.0, 6.0, 4.0, 3.0)'\n"
    "ORDER BY rank";
// One or two typed characters are the start of a large share of all words; ranked over the
// whole text they match nearly every row. They are ranked over the labels instead, with the
// same weights for the same columns, and the snippet comes from the labels.
constexpr const char *labelRankSql =
    "SELECT rowid,\n"
    "       quorvane_label_rank(labels, 0, 12.0, 8.0, 6.0, 8.0, 6.0, 6.0) AS rank\n"
    "FROM labels WHERE labels MATCH ?\n"
    "ORDER BY rank LIMIT ?";
constexpr const char *labelHitSql =
    "SELECT rowid, screenshot_id,\n"
    "       snippet(labels, -1, '«', '»', '…', 14)\n"
    "FROM labels WHERE labels MATCH ? AND quorvane_wanted_row(rowid)";

// The sum of a docsize record's per-column token counts (big-endian base-128 varints).
std::optional<int> decodeLength(const unsigned char *bytes, int size) {
  qint64 total = 0;
  int i = 0;
  while (i < size) {
    quint64 value = 0;
    int n = 0;
    for (;;) {
      if (i >= size)
        return std::nullopt;
      const unsigned char byte = bytes[i++];
      if (++n == 9) {
        value = (value << 8) | byte;
        break;
      }
      value = (value << 7) | (byte & 0x7f);
      if (!(byte & 0x80))
        break;
    }
    total += qint64(value);
  }
  if (total > std::numeric_limits<int>::max())
    return std::nullopt;
  return int(total);
}

// FTS5's bm25, computed as fts5_aux.c computes it (same operations in the same order, so the
// same doubles), except for where a row's length comes from.
struct RankData {
  int phrases = 0;
  double avgdl = 0;
  std::vector<double> idf;
  std::vector<double> freq;
};

int countHit(const Fts5ExtensionApi *, Fts5Context *, void *count) {
  ++*static_cast<sqlite3_int64 *>(count);
  return SQLITE_OK;
}

void rankFunction(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context, int argc,
                  sqlite3_value **argv) {
  auto *data = static_cast<RankData *>(api->xGetAuxdata(fts, 0));
  if (!data) {
    auto fresh = std::make_unique<RankData>();
    fresh->phrases = api->xPhraseCount(fts);
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK)
      rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc == SQLITE_OK)
      fresh->avgdl = double(tokens) / double(rows);
    fresh->idf.resize(size_t(fresh->phrases));
    fresh->freq.resize(size_t(fresh->phrases));
    for (int i = 0; rc == SQLITE_OK && i < fresh->phrases; ++i) {
      sqlite3_int64 hits = 0;
      rc = api->xQueryPhrase(fts, i, &hits, countHit);
      if (rc == SQLITE_OK) {
        double idf = std::log((rows - hits + 0.5) / (hits + 0.5));
        if (idf <= 0.0)
          idf = 1e-6;
        fresh->idf[size_t(i)] = idf;
      }
    }
    if (rc == SQLITE_OK) {
      data = fresh.release(); // FTS5 owns it now, and frees it itself when it fails to keep it
      rc = api->xSetAuxdata(fts, data, [](void *p) { delete static_cast<RankData *>(p); });
    }
    if (rc != SQLITE_OK) {
      sqlite3_result_error_code(context, rc);
      return;
    }
  }
  constexpr int maxColumns = 16;
  double weights[maxColumns];
  for (int c = 0; c < maxColumns; ++c)
    weights[c] = argc > c ? sqlite3_value_double(argv[c]) : 1.0;
  for (int i = 0; i < data->phrases; ++i) {
    double freq = 0.0;
    Fts5PhraseIter iter;
    int column = 0;
    int offset = 0;
    for (api->xPhraseFirst(fts, i, &iter, &column, &offset); column >= 0;
         api->xPhraseNext(fts, &iter, &column, &offset))
      freq += column < maxColumns ? weights[column] : 1.0;
    data->freq[size_t(i)] = freq;
  }
  const auto *lengths = static_cast<const QHash<qint64, int> *>(api->xUserData(fts));
  const auto known = lengths->constFind(api->xRowid(fts));
  int tokens = 0;
  if (known != lengths->constEnd()) {
    tokens = *known;
  } else {
    const int rc = api->xColumnSize(fts, -1, &tokens);
    if (rc != SQLITE_OK) {
      sqlite3_result_error_code(context, rc);
      return;
    }
  }
  const double k1 = 1.2;
  const double b = 0.75;
  const double D = double(tokens);
  double score = 0.0;
  for (int i = 0; i < data->phrases; ++i) {
    const double f = data->freq[size_t(i)];
    score += data->idf[size_t(i)] * ((f * (k1 + 1.0)) / (f + k1 * (1 - b + b * D / data->avgdl)));
  }
  sqlite3_result_double(context, -1.0 * score);
}

fts5_api *ftsApi(sqlite3 *db) {
  fts5_api *api = nullptr;
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_pointer(stmt, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(stmt);
  }
  sqlite3_finalize(stmt);
  return api;
}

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

// Whether a MATCH expression of quoted prefix terms holds a term of at most two characters.
bool hasShortTerm(const QString &match) {
  for (const QString &quoted : match.split(u' ')) {
    // "term"*
    if (QStringView(quoted).mid(1, quoted.size() - 3).toUcs4().size() <=
        SearchIndex::shortPrefixLength)
      return true;
  }
  return false;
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
    loadLengths();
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
    const ReadsAroundMapping aroundMapping(db_);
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
  fts5_api *api = ftsApi(db_);
  if (!api || api->xCreateFunction(api, "quorvane_rank", &ftsLengths_, rankFunction, nullptr) ||
      api->xCreateFunction(api, "quorvane_label_rank", &labelLengths_, rankFunction, nullptr)) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw SearchIndexError::sql(QStringLiteral("FTS5 is not available"));
  }
  lengthsStale_ = true;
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
  execute(dropTablesSql);
  execute(createTablesSql);
  execute(QByteArray("PRAGMA user_version = " + QByteArray::number(schemaVersion)).constData());
  // A file of another version loses its entries: until the owner's rebuild (at start, as for
  // any empty index) search says so instead of finding nothing.
  if (version && *version != 0)
    setRebuilding(true);
}

// Each row's length in tokens, as FTS5's docsize records hold it, for the rank functions.
void SearchIndex::loadLengths() {
  lengthsStale_ = false;
  const ReadsAroundMapping aroundMapping(db_);
  for (auto [table, lengths] :
       {std::pair{"fts_docsize", &ftsLengths_}, std::pair{"labels_docsize", &labelLengths_}}) {
    lengths->clear();
    Statement stmt;
    if (!stmt.prepare(db_, QByteArray("SELECT id, sz FROM ").append(table).constData()))
      continue;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
      const auto length =
          decodeLength(static_cast<const unsigned char *>(sqlite3_column_blob(stmt.get(), 1)),
                       sqlite3_column_bytes(stmt.get(), 1));
      if (length)
        lengths->insert(sqlite3_column_int64(stmt.get(), 0), *length);
    }
    // A row left out (or a failed read) is looked up by FTS5 itself when it is ranked.
  }
  Statement version;
  if (version.prepare(db_, "PRAGMA data_version") && sqlite3_step(version.get()) == SQLITE_ROW)
    dataVersion_ = sqlite3_column_int64(version.get(), 0);
}

void SearchIndex::rememberLength(qint64 rowid) {
  for (auto [sql, lengths] :
       {std::pair{"SELECT sz FROM fts_docsize WHERE id = ?", &ftsLengths_},
        std::pair{"SELECT sz FROM labels_docsize WHERE id = ?", &labelLengths_}}) {
    lengths->remove(rowid);
    Statement stmt;
    if (!stmt.prepare(db_, sql))
      continue;
    stmt.bindInt64(1, rowid);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
      continue;
    const auto length =
        decodeLength(static_cast<const unsigned char *>(sqlite3_column_blob(stmt.get(), 0)),
                     sqlite3_column_bytes(stmt.get(), 0));
    if (length)
      lengths->insert(rowid, *length);
  }
}

void SearchIndex::forgetLength(qint64 rowid) {
  ftsLengths_.remove(rowid);
  labelLengths_.remove(rowid);
}

// What this connection keeps about the file is read again after another connection wrote to
// it (a backup restored, the sqlite3 shell) or after a write of its own was rolled back.
void SearchIndex::refreshKnowledge() {
  Statement version;
  if (version.prepare(db_, "PRAGMA data_version") && sqlite3_step(version.get()) == SQLITE_ROW &&
      sqlite3_column_int64(version.get(), 0) != dataVersion_) {
    loadMisplaced();
    lengthsStale_ = true;
  }
  if (lengthsStale_)
    loadLengths();
}

void SearchIndex::loadMisplaced() {
  // Reads only the id column of the content table; reading it through the fts table would
  // load every row's whole text.
  QHash<QString, QList<qint64>> misplaced;
  const ReadsAroundMapping aroundMapping(db_);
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
  {
    Statement stmt;
    if (!stmt.prepare(db_, "DELETE FROM entry_dates WHERE screenshot_id = ?"))
      fail();
    stmt.bindText(1, key);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE)
      fail();
  }
  if (!misplaced_) {
    // Where rows are unknown, only a scan of screenshot_id finds them all.
    for (const char *sql : {"DELETE FROM fts WHERE screenshot_id = ?",
                            "DELETE FROM labels WHERE screenshot_id = ?"}) {
      Statement stmt;
      if (!stmt.prepare(db_, sql))
        fail();
      stmt.bindText(1, key);
      if (sqlite3_step(stmt.get()) != SQLITE_DONE)
        fail();
    }
    lengthsStale_ = true;
    return;
  }
  for (const char *sql : {"DELETE FROM fts WHERE rowid = ? AND screenshot_id = ?",
                          "DELETE FROM labels WHERE rowid = ? AND screenshot_id = ?"}) {
    Statement stmt;
    if (!stmt.prepare(db_, sql))
      fail();
    stmt.bindInt64(1, rowid);
    stmt.bindText(2, key);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE)
      fail();
  }
  forgetLength(rowid); // even when the row there was another item's: it is looked up then
  const QList<qint64> others = misplaced_->take(key);
  for (const qint64 other : others) {
    for (const char *sql :
         {"DELETE FROM fts WHERE rowid = ?", "DELETE FROM labels WHERE rowid = ?"}) {
      Statement byRowid;
      if (!byRowid.prepare(db_, sql))
        fail();
      byRowid.bindInt64(1, other);
      if (sqlite3_step(byRowid.get()) != SQLITE_DONE)
        fail();
    }
    forgetLength(other);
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
  const qint64 written = rowid ? *rowid : sqlite3_last_insert_rowid(db_);
  if (!rowid && misplaced_)
    (*misplaced_)[key].append(written);

  Statement labels;
  if (!labels.prepare(db_, insertLabelsSql))
    fail();
  labels.bindInt64(1, written);
  const QString *labelFields[] = {&key,        &entry.title,   &entry.summary, &entry.notes,
                                  &entry.tags, &entry.project, &entry.category};
  index = 2;
  for (const QString *field : labelFields)
    labels.bindText(index++, *field);
  if (sqlite3_step(labels.get()) != SQLITE_DONE)
    fail();

  Statement date;
  if (!date.prepare(db_, insertDateSql))
    fail();
  date.bindText(1, key);
  date.bindInt64(2, entry.modified.isValid() ? entry.modified.toMSecsSinceEpoch() : 0);
  if (sqlite3_step(date.get()) != SQLITE_DONE)
    fail();
  if (!deferLengths_)
    rememberLength(written);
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
      lengthsStale_ = true;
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
      lengthsStale_ = true;
      throw;
    }
  });
}

QFuture<void> SearchIndex::rebuild(const QList<SearchEntry> &entries) {
  return onExecutor([this, entries] {
    requireConnection();
    execute("BEGIN IMMEDIATE");
    try {
      // Recreating the tables empties them without deleting row by row.
      execute(dropTablesSql);
      execute(createTablesSql);
      misplaced_.emplace();
      deferLengths_ = true;         // read once at the end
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
      deferLengths_ = false;
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      loadMisplaced();
      lengthsStale_ = true;
      throw;
    }
    deferLengths_ = false;
    loadLengths();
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

QFuture<QHash<QUuid, qint64>> SearchIndex::entryDates() {
  return onExecutor([this] {
    requireConnection();
    const ReadsAroundMapping aroundMapping(db_);
    Statement stmt;
    if (!stmt.prepare(db_, "SELECT screenshot_id, modified FROM entry_dates"))
      fail();
    QHash<QUuid, qint64> dates;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
      if (const std::optional<QUuid> id = parseUuid(stmt.columnText(0)))
        dates.insert(*id, sqlite3_column_int64(stmt.get(), 1));
    if (rc != SQLITE_DONE)
      fail();
    return dates;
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
  refreshKnowledge();
  // One quoted prefix term: "x"*
  const bool oneTerm = match->count(u'"') == 2;
  const qsizetype characters = oneTerm ? match->mid(1, match->size() - 3).toUcs4().size() : 0;
  if (oneTerm && characters <= shortPrefixLength && limit > 0) {
    QList<SearchHit> hits = twoPassSearch(labelRankSql, labelHitSql, *match, limit);
    if (hits.size() >= limit)
      return hits;
    // Few labels start so: ranked over the whole text, which then matches few rows too.
  }
  return hasShortTerm(*match) ? sortedSearch(*match, limit)
                              : twoPassSearch(rankSql, hitSql, *match, limit);
}

QList<SearchHit> SearchIndex::twoPassSearch(const char *rankStatement, const char *hitStatement,
                                            const QString &match, int limit) {
  QList<qint64> order;
  {
    Statement rank;
    if (!rank.prepare(db_, rankStatement))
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
    const bool prepared = stmt.prepare(db_, hitStatement);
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
