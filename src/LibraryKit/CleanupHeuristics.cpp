#include "CleanupHeuristics.h"

#include "PerceptualHash.h"
#include "QuorvaneCore/Uuid.h"

#include <QSet>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace quorvane::CleanupHeuristics {

namespace {

QSet<QString> wordPairs(const QString &text) {
  const QList<QString> list = words(text);
  QSet<QString> pairs;
  if (list.size() == 1)
    pairs.insert(list.first());
  for (qsizetype i = 1; i < list.size(); ++i)
    pairs.insert(list.at(i - 1) + QLatin1Char(' ') + list.at(i));
  return pairs;
}

double jaccard(const QSet<QString> &a, const QSet<QString> &b) {
  if (a.isEmpty() && b.isEmpty())
    return 1.0;
  const QSet<QString> &small = a.size() <= b.size() ? a : b;
  const QSet<QString> &large = a.size() <= b.size() ? b : a;
  qsizetype shared = 0;
  for (const QString &pair : small)
    shared += large.contains(pair) ? 1 : 0;
  return double(shared) / double(a.size() + b.size() - shared);
}

} // namespace

QList<QString> words(const QString &text) {
  QList<QString> list;
  QString current;
  for (const uint codePoint : text.toUcs4()) {
    if (QChar::isLetterOrNumber(codePoint)) {
      current += QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoint), 1).toLower();
    } else if (!current.isEmpty()) {
      list.append(current);
      current.clear();
    }
  }
  if (!current.isEmpty())
    list.append(current);
  return list;
}

double textSimilarity(const QString &a, const QString &b) {
  return jaccard(wordPairs(a), wordPairs(b));
}

QList<QList<QUuid>> nearDuplicateGroups(const QList<HashedItem> &items, int threshold) {
  return nearDuplicateGroups(items, threshold, {});
}

QList<QList<QUuid>> nearDuplicateGroups(const QList<HashedItem> &items, int threshold,
                                        const PictureCheck &picturesAgree) {
  const qsizetype count = items.size();
  if (count < 2)
    return {};

  // Word pairs are made only for items that have a near hash, and only once.
  std::vector<std::optional<QSet<QString>>> pairsOf(count);
  auto pairs = [&](qsizetype i) -> const QSet<QString> & {
    if (!pairsOf[i])
      pairsOf[i] = wordPairs(items[i].text);
    return *pairsOf[i];
  };
  auto textsAgree = [&](qsizetype i, qsizetype j) {
    if (items[i].text.isEmpty() || items[j].text.isEmpty())
      return true;
    return jaccard(pairs(i), pairs(j)) >= textAgreement;
  };

  std::vector<QSet<qsizetype>> near(count);
  auto noteIfNear = [&](qsizetype i, qsizetype j) {
    // The cheap tests first: most pairs that share a bit range are far apart.
    if (items[i].textPending || items[j].textPending ||
        !PerceptualHash::isNearDuplicate(items[i].perceptualHash, items[j].perceptualHash,
                                         threshold) ||
        near[i].contains(j))
      return;
    if (textsAgree(i, j)) {
      near[i].insert(j);
      near[j].insert(i);
    }
  };

  // Two hashes within `threshold` differing bits agree on at least one of threshold + 1 disjoint
  // bit ranges, so only items that share some range's value need comparing: the same pairs as
  // comparing every pair, without the quadratic cost on a large library.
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
            noteIfNear(order[i], order[j]);
        run = end;
      }
    }
  } else {
    for (qsizetype i = 0; i < count; ++i)
      for (qsizetype j = i + 1; j < count; ++j)
        noteIfNear(i, j);
  }

  std::vector<bool> grouped(count, false);
  QList<QList<QUuid>> result;
  for (qsizetype first = 0; first < count; ++first) {
    if (grouped[first] || near[first].isEmpty())
      continue;
    std::vector<qsizetype> later;
    for (const qsizetype other : near[first])
      if (other > first && !grouped[other])
        later.push_back(other);
    std::sort(later.begin(), later.end());
    // The pictures are looked at last and only here: a member drawn into one group is never
    // compared again, so many copies of one screen cost one look each.
    QList<QUuid> group{items[first].id};
    for (const qsizetype other : later) {
      if (picturesAgree && !picturesAgree(items[first].id, items[other].id))
        continue;
      group.append(items[other].id);
      grouped[other] = true;
    }
    if (group.size() < 2)
      continue;
    grouped[first] = true;
    result.append(group);
  }
  std::stable_sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
    return uuidString(a.first()) < uuidString(b.first());
  });
  return result;
}

bool holdsWords(const QString &text) {
  const QList<QString> list = words(text);
  return std::count_if(list.cbegin(), list.cend(),
                       [](const QString &word) { return word.size() >= wordLength; }) >= wordsRead;
}

bool isTinyAccident(int width, int height, qint64 fileSize) noexcept {
  return std::min(width, height) < 200 || fileSize < 30000;
}

} // namespace quorvane::CleanupHeuristics
