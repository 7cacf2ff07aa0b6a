#include "LibraryKit/CleanupHeuristics.h"
#include "LibraryKit/PerceptualHash.h"
#include "QuorvaneCore/Uuid.h"

#include <QRandomGenerator>
#include <QSet>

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

TEST(CleanupHeuristicsTest, EveryMemberIsNearTheOneKeptNothingChains) {
  // A–B 5 bits, B–C 5 bits, A–C 10 bits: C is not near A, the one kept, and B is taken.
  EXPECT_EQ(CleanupHeuristics::nearDuplicateGroups({{A, 0}, {B, 0x1F}, {C, 0x3FF}}, 8),
            (QList<QList<QUuid>>{{A, B}}));
  // Listed B first, B is kept and both others are near it.
  EXPECT_EQ(CleanupHeuristics::nearDuplicateGroups({{B, 0x1F}, {A, 0}, {C, 0x3FF}}, 8),
            (QList<QList<QUuid>>{{B, A, C}}));
  // A long chain of small steps stays in groups of neighbours of each one kept.
  QList<HashedItem> chain;
  QList<QUuid> ids;
  for (int i = 0; i < 6; ++i) {
    ids.append(QUuid::createUuid());
    chain.append({ids.last(), qint64((quint64(1) << (5 * i)) - 1)}); // 5 bits more each step
  }
  for (const QList<QUuid> &group : CleanupHeuristics::nearDuplicateGroups(chain, 8))
    EXPECT_EQ(group.size(), 2);
}

TEST(CleanupHeuristicsTest, RecognisedTextsMustAgreeWhereBothHaveText) {
  const QString log = "commit 4f2a9c1 Author: Sam Ortega Date: Mon Dec 14 Keep the watcher's "
                      "folder list in step with the store";
  const QString misread = "commit 4f2a9cl Author: Sam Ortega Date: Mon Dec 14 Keep the watcher's "
                          "folder list in step with the stor";
  const QString mail = "From: Dana Whitfield To: team Subject: Harbour schedule for Thursday the "
                       "ferry leaves at 07:40";
  struct Case {
    QString a, b;
    bool grouped;
  } const cases[] = {
      {log, log, true},   {log, misread, true}, // a copy read with a slip or two
      {log, mail, false}, {log, "", true},      // no text yet: the picture decides
      {"", "", true},     {log.toUpper(), log, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.b.toStdString());
    EXPECT_EQ(CleanupHeuristics::nearDuplicateGroups({{A, 0, c.a}, {B, 1, c.b}}, 8).size(),
              c.grouped ? 1 : 0);
  }
  EXPECT_DOUBLE_EQ(CleanupHeuristics::textSimilarity("one", "one"), 1.0);
  EXPECT_DOUBLE_EQ(CleanupHeuristics::textSimilarity("alpha beta gamma", "gamma beta alpha"), 0.0)
      << "the same words in another order are another text";
  EXPECT_EQ(CleanupHeuristics::words(QStringLiteral("Grüße, 2 Welten—ÉTÉ")),
            (QList<QString>{"grüße", "2", "welten", "été"}));
}

TEST(CleanupHeuristicsTest, AnItemWhoseTextIsPendingJoinsNoGroupUntilRead) {
  // Equal hashes throughout; D's text is read and empty, B and C are still to be read.
  const QList<HashedItem> waiting{
      {A, 0, "alpha beta gamma"}, {B, 0, {}, true}, {C, 0, {}, true}, {D, 0, {}}};
  EXPECT_TRUE(CleanupHeuristics::nearDuplicateGroups({waiting[1], waiting[2]}, 8).isEmpty());
  EXPECT_EQ(CleanupHeuristics::nearDuplicateGroups(waiting, 8), (QList<QList<QUuid>>{{A, D}}));
  // Once read, B agrees with A; C read another text.
  const QList<HashedItem> read{
      {A, 0, "alpha beta gamma"}, {B, 0, "alpha beta gamma"}, {C, 0, "delta epsilon"}, {D, 0}};
  EXPECT_EQ(CleanupHeuristics::nearDuplicateGroups(read, 8), (QList<QList<QUuid>>{{A, B, D}}));
}

TEST(CleanupHeuristicsTest, PicturesMustAgreeAndAreAskedOnlyOfNearPairs) {
  // A and B show the same picture; C hashes like both (a flat screen and a gradient hash
  // alike) but shows another; E hashes far from all.
  QList<std::pair<QUuid, QUuid>> asked;
  auto picturesAgree = [&](const QUuid &x, const QUuid &y) {
    asked.append({x, y});
    return QSet<QUuid>{x, y} == QSet<QUuid>{A, B};
  };
  const QList<HashedItem> items{{C, 0}, {A, 0}, {B, 1}, {E, -1}, {D, 0, {}, true}};
  EXPECT_EQ(CleanupHeuristics::nearDuplicateGroups(items, 8, picturesAgree),
            (QList<QList<QUuid>>{{A, B}}));
  for (const auto &[x, y] : asked) {
    EXPECT_NE(x, E);
    EXPECT_NE(y, E);
    EXPECT_NE(x, D) << "a pending text is never looked at";
    EXPECT_NE(y, D);
  }
  EXPECT_FALSE(asked.isEmpty());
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
  // Random hashes with planted near copies (up to 12 bits flipped, some of copies): the groups
  // must be exactly those of comparing every item with every later one.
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
    // The plain reference: each item not yet taken keeps every later near one not yet taken.
    std::vector<bool> taken(items.size(), false);
    QList<QList<QUuid>> want;
    for (qsizetype i = 0; i < items.size(); ++i) {
      if (taken[i])
        continue;
      QList<QUuid> group{items[i].id};
      for (qsizetype j = i + 1; j < items.size(); ++j)
        if (!taken[j] && PerceptualHash::isNearDuplicate(items[i].perceptualHash,
                                                         items[j].perceptualHash, threshold)) {
          group.append(items[j].id);
          taken[j] = true;
        }
      if (group.size() >= 2)
        want.append(group);
    }
    const QList<QList<QUuid>> got = CleanupHeuristics::nearDuplicateGroups(items, threshold);
    EXPECT_EQ(QSet<QList<QUuid>>(got.cbegin(), got.cend()),
              QSet<QList<QUuid>>(want.cbegin(), want.cend()));
    EXPECT_EQ(got.size(), want.size());
  }
}

TEST(CleanupHeuristicsTest, TextsThatHoldWords) {
  const struct {
    const char *text;
    bool words;
  } cases[] = {
      {"", false},
      {"| ~ .", false},
      {"a", false},
      {"File", false}, // a menu title caught by a misfired drag
      {"l i", false},  // stray letters read from noise
      {"Permission denied", true},
      {"Tracking number 1Z999AA10123456784", true},
      {"Fehler: Zugriff verweigert", true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CleanupHeuristics::holdsWords(QString::fromUtf8(c.text)), c.words) << c.text;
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
