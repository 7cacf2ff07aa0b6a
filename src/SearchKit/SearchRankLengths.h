#pragma once

#include "SearchKit/SearchRowLengths.h"

#include <QtGlobal>

struct sqlite3;

namespace quorvane {

// The ranking's knowledge of the rows: each row's length in tokens in fts and in labels, which
// the rank functions quorvane_rank and quorvane_label_rank read instead of FTS5's docsize
// records (looking those up was most of the time of a common word). A row missing here is
// looked up there. Used on the index's executor thread only.
//
// The rank functions compute FTS5's bm25 step for step, so they give the same values.
class SearchRankLengths {
public:
  SearchRankLengths() = default;
  SearchRankLengths(const SearchRankLengths &) = delete;
  SearchRankLengths &operator=(const SearchRankLengths &) = delete;

  // Registers the rank functions on a new connection and marks the lengths stale; false when
  // FTS5 is not available.
  bool attach(sqlite3 *db);
  // Reads every row's lengths (and the file's data version they belong to).
  void load(sqlite3 *db);
  // Reads one row's lengths again after it was written.
  void remember(sqlite3 *db, qint64 rowid);
  void forget(qint64 rowid);

  bool stale() const { return stale_; }
  void markStale() { stale_ = true; }
  // Whether the file changed since load() (another connection wrote to it, or a write of our
  // own was rolled back).
  bool fileChanged(sqlite3 *db) const;

private:
  SearchRowLengths ftsLengths_;
  SearchRowLengths labelLengths_;
  bool stale_ = true;
  qint64 dataVersion_ = -1;
};

} // namespace quorvane
