#include "SearchKit/SearchIndexFile.h"

#include "QuorvaneCore/Log.h"
#include "SearchKit/SearchIndexError.h"
#include "SearchKit/SearchStatement.h"

#include <QFile>

#include <sqlite3.h>

#include <optional>

namespace quorvane {

namespace {

// The table statements are the file format (version 2). Rows are stored under the rowid
// derived from their item's id (SearchIndex::rowidFor), so that finding an item's row is a
// rowid lookup instead of a scan of the unindexed screenshot_id column. A row whose derived
// rowid is already taken by another item's row gets an automatic rowid instead and is
// remembered as misplaced (see SearchIndexWriter); so is every row that an older version
// wrote under an automatic rowid. Each item id still has at most one row: every write of an
// id first removes both its derived row and its misplaced rows.
//
// FTS5 prefix indexes for one and two characters let a term that short read one list instead
// of merging the lists of every word that starts so. Beside fts, "labels" holds the short
// texts people give and read (title, summary, notes, tags, project, category) of the same
// rows under the same rowids: a search for one or two typed characters ranks there first (see
// SearchIndexQuery). "entry_dates" holds the modification date of the item each entry was
// made from, so that the start-up check finds entries that a lost write left behind.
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

bool isCorruption(int code) {
  code &= 0xff;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

} // namespace

Unmapped::Unmapped(sqlite3 *db) : db_(db) {
  if (db_)
    sqlite3_exec(db_, mappingOffSql, nullptr, nullptr, nullptr);
}

Unmapped::~Unmapped() {
  if (db_)
    sqlite3_exec(db_, mappingOnSql, nullptr, nullptr, nullptr);
}

MemoryReleasingRead::~MemoryReleasingRead() {
  // What the read left in the page cache is not what searches need next.
  if (db_)
    sqlite3_db_release_memory(db_);
}

SearchIndexFile::SearchIndexFile(QString path, Hooks hooks)
    : path_(std::move(path)), hooks_(std::move(hooks)) {}

QString SearchIndexFile::memoryPath() {
  return QStringLiteral(":memory:");
}

QString SearchIndexFile::setAsidePath(const QString &path) {
  return path + QStringLiteral(".damaged");
}

void SearchIndexFile::open() {
  try {
    connectTo(path_);
  } catch (const SearchIndexError &) {
    if (!damaged_)
      throw;
    replaceDamagedFile(); // a file that is not a database, or whose schema cannot be read
  }
}

void SearchIndexFile::close() {
  sqlite3_close(db_);
  db_ = nullptr;
}

// Only the b-trees' structure is checked: it finds pages overwritten or cut off, and takes
// a fraction of the time an FTS5 integrity check would.
void SearchIndexFile::checkFile() {
  if (!db_)
    return;
  bool bad = false;
  {
    const MemoryReleasingRead releasing(db_);
    SearchStatement stmt;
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

void SearchIndexFile::replaceDamagedFile() {
  damaged_ = false;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  if (path_ != memoryPath()) {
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
  hooks_.replaced();
}

void SearchIndexFile::requireConnection() const {
  if (!db_)
    throw SearchIndexError::cannotOpen(path_);
}

void SearchIndexFile::connectTo(const QString &path) {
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
    hooks_.connected(db_);
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

void SearchIndexFile::migrate() {
  std::optional<int> version;
  {
    SearchStatement stmt;
    if (stmt.prepare(db_, "PRAGMA user_version") && sqlite3_step(stmt.get()) == SQLITE_ROW)
      version = sqlite3_column_int(stmt.get(), 0);
  }
  if (version == schemaVersion)
    return; // used as it is
  recreateTables();
  execute(QByteArray("PRAGMA user_version = " + QByteArray::number(schemaVersion)).constData());
  // A file of another version loses its entries: until the owner's rebuild (at start, as for
  // any empty index) search says so instead of finding nothing.
  if (version && *version != 0)
    hooks_.emptied();
}

void SearchIndexFile::recreateTables() {
  execute(dropTablesSql);
  execute(createTablesSql);
}

void SearchIndexFile::execute(const char *sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    fail();
}

void SearchIndexFile::fail() const {
  if (isCorruption(sqlite3_errcode(db_)))
    damaged_ = true;
  throw SearchIndexError::sql(QString::fromUtf8(sqlite3_errmsg(db_)));
}

} // namespace quorvane
