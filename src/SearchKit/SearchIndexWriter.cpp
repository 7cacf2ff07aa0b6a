#include "SearchKit/SearchIndexWriter.h"

#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/Uuid.h"
#include "SearchKit/SearchIndex.h"
#include "SearchKit/SearchIndexFile.h"
#include "SearchKit/SearchRankLengths.h"
#include "SearchKit/SearchStatement.h"

#include <sqlite3.h>

namespace quorvane {

namespace {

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

} // namespace

SearchIndexWriter::SearchIndexWriter(SearchIndexFile &file, SearchRankLengths &lengths)
    : file_(file), lengths_(lengths) {}

// What this connection keeps about the file is read again after another connection wrote to
// it (a backup restored, the sqlite3 shell) or after a write of its own was rolled back.
void SearchIndexWriter::refreshKnowledge() {
  sqlite3 *db = file_.db();
  if (lengths_.fileChanged(db)) {
    loadMisplaced();
    lengths_.markStale();
  }
  if (lengths_.stale())
    lengths_.load(db);
}

void SearchIndexWriter::loadMisplaced() {
  sqlite3 *db = file_.db();
  // Reads only the id column of the content table; reading it through the fts table would
  // load every row's whole text.
  QHash<QString, QList<qint64>> misplaced;
  const MemoryReleasingRead releasing(db);
  SearchStatement stmt;
  if (!stmt.prepare(db, "SELECT id, c0 FROM fts_content")) {
    misplaced_.reset();
    return;
  }
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    const qint64 rowid = sqlite3_column_int64(stmt.get(), 0);
    const QString key = stmt.columnText(1);
    const std::optional<QUuid> id = parseUuid(key);
    // Only a row holding an id's canonical text can be found by that id.
    if (id && uuidString(*id) == key && SearchIndex::rowidFor(*id) != rowid)
      misplaced[key].append(rowid);
  }
  if (rc != SQLITE_DONE) {
    misplaced_.reset();
    return;
  }
  misplaced_ = std::move(misplaced);
}

std::optional<QString> SearchIndexWriter::idAtRowid(qint64 rowid) {
  SearchStatement stmt;
  if (!stmt.prepare(file_.db(), "SELECT screenshot_id FROM fts WHERE rowid = ?"))
    file_.fail();
  stmt.bindInt64(1, rowid);
  const int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW)
    return stmt.columnText(0);
  if (rc != SQLITE_DONE)
    file_.fail();
  return std::nullopt;
}

void SearchIndexWriter::removeRows(const QString &key, qint64 rowid) {
  {
    SearchStatement stmt;
    if (!stmt.prepare(file_.db(), "DELETE FROM entry_dates WHERE screenshot_id = ?"))
      file_.fail();
    stmt.bindText(1, key);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE)
      file_.fail();
  }
  if (!misplaced_) {
    // Where rows are unknown, only a scan of screenshot_id finds them all.
    for (const char *sql : {"DELETE FROM fts WHERE screenshot_id = ?",
                            "DELETE FROM labels WHERE screenshot_id = ?"}) {
      SearchStatement stmt;
      if (!stmt.prepare(file_.db(), sql))
        file_.fail();
      stmt.bindText(1, key);
      if (sqlite3_step(stmt.get()) != SQLITE_DONE)
        file_.fail();
    }
    lengths_.markStale();
    return;
  }
  for (const char *sql : {"DELETE FROM fts WHERE rowid = ? AND screenshot_id = ?",
                          "DELETE FROM labels WHERE rowid = ? AND screenshot_id = ?"}) {
    SearchStatement stmt;
    if (!stmt.prepare(file_.db(), sql))
      file_.fail();
    stmt.bindInt64(1, rowid);
    stmt.bindText(2, key);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE)
      file_.fail();
  }
  lengths_.forget(rowid); // even when the row there was another item's: it is looked up then
  const QList<qint64> others = misplaced_->take(key);
  for (const qint64 other : others) {
    for (const char *sql :
         {"DELETE FROM fts WHERE rowid = ?", "DELETE FROM labels WHERE rowid = ?"}) {
      SearchStatement byRowid;
      if (!byRowid.prepare(file_.db(), sql))
        file_.fail();
      byRowid.bindInt64(1, other);
      if (sqlite3_step(byRowid.get()) != SQLITE_DONE)
        file_.fail();
    }
    lengths_.forget(other);
  }
}

void SearchIndexWriter::insertRow(const SearchEntry &entry, const QString &key,
                                  std::optional<qint64> rowid) {
  SearchStatement stmt;
  if (!stmt.prepare(file_.db(), insertSql))
    file_.fail();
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
    file_.fail();
  const qint64 written = rowid ? *rowid : sqlite3_last_insert_rowid(file_.db());
  if (!rowid && misplaced_)
    (*misplaced_)[key].append(written);

  SearchStatement labels;
  if (!labels.prepare(file_.db(), insertLabelsSql))
    file_.fail();
  labels.bindInt64(1, written);
  const QString *labelFields[] = {&key,        &entry.title,   &entry.summary, &entry.notes,
                                  &entry.tags, &entry.project, &entry.category};
  index = 2;
  for (const QString *field : labelFields)
    labels.bindText(index++, *field);
  if (sqlite3_step(labels.get()) != SQLITE_DONE)
    file_.fail();

  SearchStatement date;
  if (!date.prepare(file_.db(), insertDateSql))
    file_.fail();
  date.bindText(1, key);
  date.bindInt64(2, entry.modified.isValid() ? entry.modified.toMSecsSinceEpoch() : 0);
  if (sqlite3_step(date.get()) != SQLITE_DONE)
    file_.fail();
  if (!deferLengths_)
    lengths_.remember(file_.db(), written);
}

void SearchIndexWriter::rollBack() {
  sqlite3_exec(file_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
  loadMisplaced();
  lengths_.markStale();
}

void SearchIndexWriter::upsert(const SearchEntry &entry) {
  const QString key = uuidString(entry.id);
  const qint64 rowid = SearchIndex::rowidFor(entry.id);
  file_.execute("BEGIN IMMEDIATE");
  try {
    std::optional<QString> holder = idAtRowid(rowid);
    if (holder == key) {
      removeRows(key, rowid);
      holder.reset();
    } else {
      removeRows(key, rowid);
    }
    insertRow(entry, key, holder ? std::nullopt : std::optional<qint64>(rowid));
    file_.execute("COMMIT");
  } catch (...) {
    rollBack();
    throw;
  }
}

void SearchIndexWriter::remove(const QUuid &id) {
  file_.execute("BEGIN IMMEDIATE");
  try {
    removeRows(uuidString(id), SearchIndex::rowidFor(id));
    file_.execute("COMMIT");
  } catch (...) {
    rollBack();
    throw;
  }
}

void SearchIndexWriter::rebuild(const QList<SearchEntry> &entries) {
  file_.execute("BEGIN IMMEDIATE");
  try {
    // Recreating the tables empties them without deleting row by row.
    file_.recreateTables();
    misplaced_.emplace();
    deferLengths_ = true;         // read once at the end
    QHash<qint64, QString> taken; // rowid → id of the row written under it
    taken.reserve(entries.size());
    for (const SearchEntry &entry : entries) {
      const QString key = uuidString(entry.id);
      const qint64 rowid = SearchIndex::rowidFor(entry.id);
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
    file_.execute(optimizeSql);
    file_.execute("COMMIT");
  } catch (...) {
    deferLengths_ = false;
    rollBack();
    throw;
  }
  deferLengths_ = false;
  lengths_.load(file_.db());
}

qint64 SearchIndexWriter::count() {
  sqlite3 *db = file_.db();
  SearchStatement stmt;
  // Every entry has one row of sizes: counting those reads a few pages, where counting the
  // entries themselves reads every text (hundreds of megabytes at 100 000 items, left mapped).
  if (!stmt.prepare(db, "SELECT count(*) FROM fts_docsize")) {
    qCWarning(logPersistence) << "Search index count failed:" << sqlite3_errmsg(db);
    file_.fail();
  }
  qint64 value = 0;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
    value = sqlite3_column_int64(stmt.get(), 0);
  if (rc != SQLITE_DONE) {
    qCWarning(logPersistence) << "Search index count failed:" << sqlite3_errmsg(db);
    file_.fail();
  }
  return value;
}

QHash<QUuid, qint64> SearchIndexWriter::entryDates() {
  sqlite3 *db = file_.db();
  const MemoryReleasingRead releasing(db);
  SearchStatement stmt;
  if (!stmt.prepare(db, "SELECT screenshot_id, modified FROM entry_dates"))
    file_.fail();
  QHash<QUuid, qint64> dates;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
    if (const std::optional<QUuid> id = parseUuid(stmt.columnText(0)))
      dates.insert(*id, sqlite3_column_int64(stmt.get(), 1));
  if (rc != SQLITE_DONE)
    file_.fail();
  return dates;
}

} // namespace quorvane
