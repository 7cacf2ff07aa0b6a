#include "SearchKit/SearchRowLengths.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <limits>
#include <map>

using namespace quorvane;

namespace {

// Rowids as the index makes them: the first 8 bytes of a random id, negative half the time.
qint64 randomRowid(QRandomGenerator &random) {
  return qint64(random.generate64());
}

void expectSame(const SearchRowLengths &lengths, const std::map<qint64, int> &reference,
                const std::vector<qint64> &asked) {
  EXPECT_EQ(lengths.size(), qsizetype(reference.size()));
  for (const qint64 rowid : asked) {
    const auto it = reference.find(rowid);
    const std::optional<int> want =
        it == reference.end() ? std::nullopt : std::optional<int>(it->second);
    ASSERT_EQ(lengths.find(rowid), want) << "rowid " << rowid;
  }
}

} // namespace

// A library's worth of rows loaded, then written and removed one at a time past several merges,
// answers as a plain map does: asked in rowid order (as ranking asks), in any order, and for
// rows it never had.
TEST(SearchRowLengthsTest, AnswersAsAMapThroughLoadsWritesRemovalsAndMerges) {
  QRandomGenerator random(40);
  std::map<qint64, int> reference;
  std::vector<std::pair<qint64, int>> loaded;
  for (int i = 0; i < 50'000; ++i) {
    const qint64 rowid = randomRowid(random);
    const int length = int(random.bounded(4000));
    loaded.emplace_back(rowid, length);
    reference[rowid] = length;
  }
  // The extremes and a repeated rowid (the later one counts).
  for (const qint64 rowid : {std::numeric_limits<qint64>::min(), qint64(-1), qint64(0),
                             std::numeric_limits<qint64>::max()}) {
    loaded.emplace_back(rowid, 7);
    reference[rowid] = 7;
  }
  loaded.emplace_back(loaded.front().first, 12);
  reference[loaded.front().first] = 12;

  SearchRowLengths lengths;
  lengths.insert(123, 5); // replaced by the load
  lengths.assign(loaded);

  std::vector<qint64> asked;
  for (const auto &[rowid, length] : reference)
    asked.push_back(rowid);
  for (int i = 0; i < 2000; ++i)
    asked.push_back(randomRowid(random)); // almost surely absent
  std::sort(asked.begin(), asked.end());
  expectSame(lengths, reference, asked);

  // Writes of new rows, rewrites and removals, crossing the merge size several times.
  std::vector<qint64> known(asked.begin(), asked.end());
  for (int step = 0; step < 3 * SearchRowLengths::mergeAt + 17; ++step) {
    const int what = int(random.bounded(4));
    const qint64 rowid =
        what == 0 ? randomRowid(random) : known[size_t(random.bounded(qint64(known.size())))];
    if (what == 3) {
      lengths.remove(rowid);
      reference.erase(rowid);
    } else {
      const int length = int(random.bounded(4000));
      lengths.insert(rowid, length);
      reference[rowid] = length;
      known.push_back(rowid);
    }
    // A row removed and written again in the same round of the hash.
    if (step == 100) {
      lengths.remove(known.front());
      lengths.insert(known.front(), 3);
      reference[known.front()] = 3;
    }
  }
  std::sort(known.begin(), known.end());
  expectSame(lengths, reference, known);
  // Backwards, so that no lookup is helped by the one before.
  std::vector<qint64> backwards(known.rbegin(), known.rend());
  expectSame(lengths, reference, backwards);

  // Removing most rows merges them away; what is left still answers.
  qsizetype removedCount = 0;
  for (auto it = reference.begin(); it != reference.end();) {
    if (removedCount++ % 10 != 0) {
      lengths.remove(it->first);
      it = reference.erase(it);
    } else {
      ++it;
    }
  }
  expectSame(lengths, reference, known);
  lengths.clear();
  expectSame(lengths, {}, known);
}
