#pragma once

#include "SearchKit/SearchEntry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorvane {

class SearchIndexFile;
class SearchRankLengths;

// Writes entries into the index file and keeps what the ranking and the removals need to
// know of the rows: the token lengths (SearchRankLengths) and the misplaced rows.
//
// An entry's row is stored under the rowid derived from its id (SearchIndex::rowidFor); a row
// whose derived rowid is another item's gets an automatic one and is remembered as misplaced.
// Every write of an id first removes both its derived row and its misplaced rows, so each id
// has at most one row. A failed write is rolled back whole, and what is kept about the rows is
// read again. Used on the index's executor thread only; the caller checks the connection.
class SearchIndexWriter {
public:
  SearchIndexWriter(SearchIndexFile &file, SearchRankLengths &lengths);
  SearchIndexWriter(const SearchIndexWriter &) = delete;
  SearchIndexWriter &operator=(const SearchIndexWriter &) = delete;

  // Replaces the entry's row (one transaction). Throws SearchIndexError.
  void upsert(const SearchEntry &entry);
  // Deletes the rows of the id (one transaction). Throws SearchIndexError.
  void remove(const QUuid &id);
  // Empties the index and writes the entries in order, a later entry of the same id winning
  // (one transaction). Throws SearchIndexError.
  void rebuild(const QList<SearchEntry> &entries);
  qint64 count();
  QHash<QUuid, qint64> entryDates();

  // Reads which rows are misplaced from the file.
  void loadMisplaced();
  // The file is empty: no row is misplaced.
  void clearMisplaced() { misplaced_.emplace(); }
  // Reads what is kept about the rows again when the file changed under this connection.
  void refreshKnowledge();

private:
  void removeRows(const QString &key, qint64 rowid);
  void insertRow(const SearchEntry &entry, const QString &key, std::optional<qint64> rowid);
  std::optional<QString> idAtRowid(qint64 rowid);
  // Rolls the open transaction back and reads the bookkeeping again, which may hold changes
  // that were rolled back.
  void rollBack();

  SearchIndexFile &file_;
  SearchRankLengths &lengths_;
  // Rows whose rowid is not the one derived from their id (a clash with another item's row,
  // or rows written by an older version), by id. nullopt when it could not be read: removal
  // then falls back to matching screenshot_id across the whole table.
  std::optional<QHash<QString, QList<qint64>>> misplaced_;
  bool deferLengths_ = false;
};

} // namespace quorvane
