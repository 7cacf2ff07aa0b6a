#include "SearchKit/SearchRowLengths.h"

#include <algorithm>

namespace quorvane {

namespace {
constexpr qint32 gone = -1;
}

std::optional<int> SearchRowLengths::find(qint64 rowid) const {
  if (!recent_.isEmpty()) {
    if (const auto it = recent_.constFind(rowid); it != recent_.constEnd())
      return *it >= 0 ? std::optional<int>(*it) : std::nullopt;
  }
  const size_t n = rowids_.size();
  size_t lo = 0;
  size_t hi = n;
  if (hint_ < n && rowids_[hint_] <= rowid) {
    // Gallop forward from the last answer: the next rowid asked for is usually close after it.
    lo = hint_;
    size_t step = 1;
    while (lo + step < n && rowids_[lo + step] <= rowid) {
      lo += step;
      step *= 2;
    }
    hi = std::min(n, lo + step);
  }
  const auto it =
      std::lower_bound(rowids_.cbegin() + qsizetype(lo), rowids_.cbegin() + qsizetype(hi), rowid);
  if (it == rowids_.cend() || *it != rowid)
    return std::nullopt;
  hint_ = size_t(it - rowids_.cbegin());
  const qint32 length = lengths_[hint_];
  return length >= 0 ? std::optional<int>(length) : std::nullopt;
}

void SearchRowLengths::insert(qint64 rowid, int length) {
  recent_.insert(rowid, length >= 0 ? length : gone);
  if (recent_.size() >= mergeAt)
    merge();
}

void SearchRowLengths::remove(qint64 rowid) {
  const auto it = std::lower_bound(rowids_.cbegin(), rowids_.cend(), rowid);
  const bool inArrays = it != rowids_.cend() && *it == rowid;
  if (inArrays) {
    qint32 &length = lengths_[size_t(it - rowids_.cbegin())];
    if (length != gone) {
      length = gone;
      ++removed_;
    }
    recent_.remove(rowid);
  } else if (!recent_.isEmpty()) {
    recent_.remove(rowid);
  }
  if (removed_ > qsizetype(rowids_.size()) / 2 + mergeAt)
    merge();
}

void SearchRowLengths::clear() {
  rowids_ = {};
  lengths_ = {};
  removed_ = 0;
  recent_ = {};
  hint_ = 0;
}

void SearchRowLengths::assign(std::vector<std::pair<qint64, int>> rows) {
  clear();
  // Stable, so that of a repeated rowid the last one is kept below.
  if (!std::is_sorted(rows.cbegin(), rows.cend(),
                      [](const auto &a, const auto &b) { return a.first < b.first; }))
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
  rowids_.reserve(rows.size());
  lengths_.reserve(rows.size());
  for (const auto &[rowid, length] : rows) {
    if (!rowids_.empty() && rowids_.back() == rowid) {
      lengths_.back() = length >= 0 ? length : gone;
      continue;
    }
    if (length < 0)
      continue;
    rowids_.push_back(rowid);
    lengths_.push_back(length);
  }
  rows = {};
  merge(); // drops what a repeat removed, and the spare room
}

qsizetype SearchRowLengths::size() const {
  qsizetype count = qsizetype(rowids_.size()) - removed_;
  for (auto it = recent_.cbegin(); it != recent_.cend(); ++it) {
    const auto at = std::lower_bound(rowids_.cbegin(), rowids_.cend(), it.key());
    const bool inArrays =
        at != rowids_.cend() && *at == it.key() && lengths_[size_t(at - rowids_.cbegin())] != gone;
    count += (*it >= 0 ? 1 : 0) - (inArrays ? 1 : 0);
  }
  return count;
}

void SearchRowLengths::merge() {
  std::vector<std::pair<qint64, qint32>> fresh;
  fresh.reserve(size_t(recent_.size()));
  for (auto it = recent_.cbegin(); it != recent_.cend(); ++it)
    fresh.emplace_back(it.key(), qint32(*it));
  std::sort(fresh.begin(), fresh.end());
  std::vector<qint64> rowids;
  std::vector<qint32> lengths;
  const size_t most = rowids_.size() - size_t(removed_) + fresh.size();
  rowids.reserve(most);
  lengths.reserve(most);
  const auto keep = [&](qint64 rowid, qint32 length) {
    if (length != gone) {
      rowids.push_back(rowid);
      lengths.push_back(length);
    }
  };
  size_t i = 0;
  size_t j = 0;
  while (i < rowids_.size() || j < fresh.size()) {
    if (j == fresh.size() || (i < rowids_.size() && rowids_[i] < fresh[j].first)) {
      keep(rowids_[i], lengths_[i]);
      ++i;
    } else {
      // A row written again since: its newer length (or its removal) counts.
      if (i < rowids_.size() && rowids_[i] == fresh[j].first)
        ++i;
      keep(fresh[j].first, fresh[j].second);
      ++j;
    }
  }
  rowids.shrink_to_fit();
  lengths.shrink_to_fit();
  rowids_ = std::move(rowids);
  lengths_ = std::move(lengths);
  removed_ = 0;
  recent_ = {};
  hint_ = 0;
}

} // namespace quorvane
