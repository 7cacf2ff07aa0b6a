#include "CleanupHeuristics.h"

#include "PerceptualHash.h"
#include "QuorvaneCore/Uuid.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

namespace quorvane::CleanupHeuristics {

QList<QList<QUuid>> nearDuplicateGroups(const QList<HashedItem> &items, int threshold) {
  const qsizetype count = items.size();
  if (count < 2)
    return {};

  std::vector<qsizetype> parent(count);
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&parent](qsizetype index) {
    qsizetype root = index;
    while (parent[root] != root)
      root = parent[root];
    while (parent[index] != root) {
      const qsizetype next = parent[index];
      parent[index] = root;
      index = next;
    }
    return root;
  };

  auto joinIfNear = [&](qsizetype i, qsizetype j) {
    if (PerceptualHash::isNearDuplicate(items[i].perceptualHash, items[j].perceptualHash,
                                        threshold)) {
      const qsizetype rootI = find(i);
      const qsizetype rootJ = find(j);
      if (rootI != rootJ)
        parent[rootI] = rootJ;
    }
  };

  // Two hashes within `threshold` differing bits agree on at least one of threshold + 1 disjoint
  // bit ranges, so only items that share some range's value need comparing: the same components
  // as comparing every pair, without the quadratic cost on a large library.
  const int parts = threshold + 1;
  if (threshold >= 0 && parts <= 32) {
    std::vector<qsizetype> order(count);
    for (int part = 0; part < parts; ++part) {
      const int low = part * 64 / parts;
      const int high = (part + 1) * 64 / parts;
      const quint64 mask =
          high - low >= 64 ? ~quint64(0) : ((quint64(1) << (high - low)) - 1) << low;
      auto key = [&](qsizetype i) { return quint64(items[i].perceptualHash) & mask; };
      std::iota(order.begin(), order.end(), 0);
      std::sort(order.begin(), order.end(),
                [&](qsizetype a, qsizetype b) { return key(a) < key(b); });
      for (qsizetype run = 0; run < count;) {
        qsizetype end = run + 1;
        while (end < count && key(order[end]) == key(order[run]))
          ++end;
        for (qsizetype i = run; i < end; ++i)
          for (qsizetype j = i + 1; j < end; ++j)
            joinIfNear(order[i], order[j]);
        run = end;
      }
    }
  } else {
    for (qsizetype i = 0; i < count; ++i)
      for (qsizetype j = i + 1; j < count; ++j)
        joinIfNear(i, j);
  }

  QHash<qsizetype, qsizetype> groupOfRoot;
  QList<QList<QUuid>> groups;
  for (qsizetype i = 0; i < count; ++i) {
    const qsizetype root = find(i);
    auto it = groupOfRoot.find(root);
    if (it == groupOfRoot.end()) {
      it = groupOfRoot.insert(root, groups.size());
      groups.append(QList<QUuid>());
    }
    groups[*it].append(items[i].id);
  }

  QList<QList<QUuid>> result;
  for (auto &group : groups) {
    if (group.size() >= 2)
      result.append(std::move(group));
  }
  std::stable_sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
    return uuidString(a.first()) < uuidString(b.first());
  });
  return result;
}

bool isTinyAccident(int width, int height, qint64 fileSize) noexcept {
  return std::min(width, height) < 200 || fileSize < 30000;
}

} // namespace quorvane::CleanupHeuristics
