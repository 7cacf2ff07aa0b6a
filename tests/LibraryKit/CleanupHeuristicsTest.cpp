#include "LibraryKit/CleanupHeuristics.h"
#include "LibraryKit/PerceptualHash.h"
#include "QuorvaneCore/Uuid.h"

#include <QMap>
#include <QRandomGenerator>
#include <QSet>

#include <numeric>

#include <gtest/gtest.h>

using namespace quorvane;
using CleanupHeuristics::HashedItem;

namespace {
QUuid id(const char *text) {
  return *parseUuid(QString::fromLatin1(text));
}
const QUuid A = id("A0000000-0000-0000-0000-000000000000");
const QUuid B = id("B0000000-0000-0000-0000-000000000000");
const QUuid C = id("C0000000-0000-0000-0000-000000000000");
const QUuid D = id("D0000000-0000-0000-0000-000000000000");
const QUuid E = id("0E000000-0000-0000-0000-000000000000");
} // namespace

TEST(CleanupHeuristicsTest, ThresholdBoundaryAndIdenticalHashes) {
  const int t = CleanupHeuristics::nearDuplicateThreshold;
  ASSERT_EQ(t, 8);
  EXPECT_EQ(CleanupHeuristics::nearDuplicateGroups({{A, 0}, {B, 0xFF}}, t),
            (QList<QList<QUuid>>{{A, B}}));
  EXPECT_TRUE(CleanupHeuristics::nearDuplicateGroups({{A, 0}, {B, 0x1FF}}, t).isEmpty());
  EXPECT_EQ(CleanupHeuristics::nearDuplicateGroups({{A, -5}, {B, -5}}, 0),
            (QList<QList<QUuid>>{{A, B}}));
}

TEST(CleanupHeuristicsTest, GroupingIsTransitive) {
  // A–B 5 bits, B–C 5 bits, A–C 10 bits.
  const QList<HashedItem> items{{A, 0}, {B, 0x1F}, {C, 0x3FF}};
  EXPECT_EQ(CleanupHeuristics::nearDuplicateGroups(items, 8), (QList<QList<QUuid>>{{A, B, C}}));
}

TEST(CleanupHeuristicsTest, NothingToGroup) {
  EXPECT_TRUE(CleanupHeuristics::nearDuplicateGroups({}, 8).isEmpty());
  EXPECT_TRUE(CleanupHeuristics::nearDuplicateGroups({{A, 0}}, 64).isEmpty());
  EXPECT_TRUE(
      CleanupHeuristics::nearDuplicateGroups({{A, 0}, {B, -1}, {C, 0xFFFF0000}}, 8).isEmpty());
}

TEST(CleanupHeuristicsTest, GroupsSortByTheirFirstIdAndKeepInputOrderInside) {
  // Group 1 in input order D, B; group 2 in input order C, E, A. E's text sorts first of all,
  // but groups are sorted by their first id only: "C…" before "D…".
  const QList<HashedItem> items{{D, 0}, {C, -1}, {B, 1}, {E, -2}, {A, -3}};
  EXPECT_EQ(CleanupHeuristics::nearDuplicateGroups(items, 8),
            (QList<QList<QUuid>>{{C, E, A}, {D, B}}));
}

TEST(CleanupHeuristicsTest, SameGroupsAsComparingEveryPair) {
  // Random hashes with planted near copies (up to the threshold's bits flipped, some chained):
  // the groups must be exactly the connected components of the all-pairs comparison.
  QRandomGenerator random(7);
  QList<HashedItem> items;
  for (int i = 0; i < 600; ++i) {
    qint64 hash = qint64(random.generate64());
    if (i > 0 && i % 3 == 0) {
      hash = items.at(random.bounded(i)).perceptualHash;
      const int flips = random.bounded(12); // some beyond the threshold
      for (int f = 0; f < flips; ++f)
        hash ^= qint64(1) << random.bounded(64);
    }
    items.append({QUuid::createUuid(), hash});
  }
  for (const int threshold : {0, 3, 8, 20, 40}) {
    SCOPED_TRACE(threshold);
    // The plain reference: components over every pair.
    std::vector<int> component(items.size());
    std::iota(component.begin(), component.end(), 0);
    bool changed = true;
    while (changed) {
      changed = false;
      for (qsizetype i = 0; i < items.size(); ++i)
        for (qsizetype j = i + 1; j < items.size(); ++j)
          if (PerceptualHash::isNearDuplicate(items[i].perceptualHash, items[j].perceptualHash,
                                              threshold) &&
              component[i] != component[j]) {
            component[i] = component[j] = std::min(component[i], component[j]);
            changed = true;
          }
    }
    QMap<int, QList<QUuid>> expected;
    for (qsizetype i = 0; i < items.size(); ++i)
      expected[component[i]].append(items[i].id);
    QSet<QList<QUuid>> want;
    for (const QList<QUuid> &group : std::as_const(expected))
      if (group.size() >= 2)
        want.insert(group);
    const QList<QList<QUuid>> got = CleanupHeuristics::nearDuplicateGroups(items, threshold);
    EXPECT_EQ(QSet<QList<QUuid>>(got.cbegin(), got.cend()), want);
    EXPECT_EQ(got.size(), want.size());
  }
}

TEST(CleanupHeuristicsTest, TinyAccidents) {
  struct Case {
    int width, height;
    qint64 size;
    bool tiny;
  } const cases[] = {
      {199, 1000, 500000, true}, {1000, 199, 500000, true},  {200, 200, 30000, false},
      {4000, 3000, 29999, true}, {4000, 3000, 30000, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CleanupHeuristics::isTinyAccident(c.width, c.height, c.size), c.tiny)
        << c.width << "x" << c.height << " " << c.size;
}
