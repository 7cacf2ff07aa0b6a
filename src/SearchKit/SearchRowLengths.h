#pragma once

#include <QHash>

#include <optional>
#include <vector>

namespace quorvane {

// Token lengths by rowid for every row of an index table, in two sorted arrays: 12 bytes a row
// where a hash of every row takes about 40. The index's rowids are spread over all 64 bits, so
// they cannot index an array themselves. Rows written one at a time go to a small hash first
// and are merged in when it grows; a removed row is marked and dropped at the next merge. The
// ranking asks in rowid order, so a lookup searches forward from where the last one ended.
// Used on one thread.
class SearchRowLengths {
public:
  // Rows are merged in once this many wait in the hash.
  static constexpr qsizetype mergeAt = 2048;

  std::optional<int> find(qint64 rowid) const;
  // Sets a row's length (a length below zero is not kept).
  void insert(qint64 rowid, int length);
  void remove(qint64 rowid);
  void clear();
  // Replaces every row at once, from rows in any order (the last of a repeated rowid counts).
  void assign(std::vector<std::pair<qint64, int>> rows);
  // Rows known.
  qsizetype size() const;

private:
  void merge();

  std::vector<qint64> rowids_;  // ascending
  std::vector<qint32> lengths_; // beside them; removed: -1
  qsizetype removed_ = 0;
  QHash<qint64, int> recent_; // newer than the arrays; removed: -1
  mutable size_t hint_ = 0;
};

} // namespace quorvane
