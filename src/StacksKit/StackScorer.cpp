#include "StacksKit/StackScorer.h"

#include "LibraryKit/PerceptualHash.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvane::StackScorer {

namespace {

constexpr double outerWindowSeconds = 900;
constexpr double closeSeconds = 120;
constexpr double nearSeconds = 600;
constexpr double tokenOverlap = 0.15;
constexpr int similarHashBits = 15;
constexpr qsizetype minimumWordLength = 3;

// A character (grapheme cluster) belongs to a word when its first code point is a letter or a
// number.
bool isWordCharacter(QStringView character) {
  const char32_t first = character.toUcs4().value(0);
  return QChar::isLetter(first) || QChar::isNumber(first);
}

bool sameApplication(const std::optional<QString> &a, const std::optional<QString> &b) {
  if (!a || a->isEmpty() || !b)
    return false;
  return a->normalized(QString::NormalizationForm_C) == b->normalized(QString::NormalizationForm_C);
}

} // namespace

QSet<QString> tokens(const QString &text, qsizetype limit) {
  QSet<QString> result;
  const QString lower = text.toLower();
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lower);
  QString word;
  qsizetype length = 0;
  bool full = false;
  const auto flush = [&] {
    if (length >= minimumWordLength) {
      result.insert(word);
      full = result.size() >= limit;
    }
    word.clear();
    length = 0;
  };
  qsizetype start = 0;
  while (start < lower.size() && !full) {
    qsizetype end = finder.toNextBoundary();
    if (end <= start)
      end = lower.size();
    const QStringView character = QStringView(lower).mid(start, end - start);
    if (isWordCharacter(character)) {
      word += character;
      ++length;
    } else {
      flush();
    }
    start = end;
  }
  if (!full)
    flush();
  return result;
}

double pairScore(const StackCandidate &a, const StackCandidate &b) {
  if (!a.captureDate.isValid() || !b.captureDate.isValid())
    return 0;
  const double seconds = std::abs(double(a.captureDate.msecsTo(b.captureDate))) / 1000.0;
  if (!(seconds <= outerWindowSeconds))
    return 0;

  double score = 0;
  if (seconds <= closeSeconds)
    score += 2;
  else if (seconds <= nearSeconds)
    score += 1;

  // Application: only a named first capture can earn it.
  if (sameApplication(a.sourceApp, b.sourceApp))
    score += 1;

  if (a.width == b.width && a.height == b.height)
    score += 0.5;

  if (!a.ocrTokens.isEmpty() && !b.ocrTokens.isEmpty()) {
    const QSet<QString> &small =
        a.ocrTokens.size() <= b.ocrTokens.size() ? a.ocrTokens : b.ocrTokens;
    const QSet<QString> &large = &small == &a.ocrTokens ? b.ocrTokens : a.ocrTokens;
    qsizetype shared = 0;
    for (const QString &token : small)
      shared += large.contains(token) ? 1 : 0;
    const qsizetype unionSize = a.ocrTokens.size() + b.ocrTokens.size() - shared;
    if (double(shared) / double(unionSize) > tokenOverlap)
      score += 2;
  }

  if (a.perceptualHash && b.perceptualHash &&
      PerceptualHash::hammingDistance(*a.perceptualHash, *b.perceptualHash) < similarHashBits)
    score += 1;

  return score;
}

QList<QList<QUuid>> suggestGroups(const QList<StackCandidate> &candidates) {
  QList<const StackCandidate *> ordered;
  ordered.reserve(candidates.size());
  for (const StackCandidate &candidate : candidates)
    ordered.append(&candidate);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const StackCandidate *x, const StackCandidate *y) {
                     return x->captureDate < y->captureDate;
                   });
  Chain chain;
  for (const StackCandidate *candidate : ordered)
    chain.add(*candidate);
  return chain.finish();
}

void Chain::add(StackCandidate candidate) {
  if (!last_ || pairScore(*last_, candidate) < threshold) {
    if (current_.size() >= 2)
      groups_.append(current_);
    current_.clear();
  }
  current_.append(candidate.id);
  last_ = std::move(candidate);
}

QList<QList<QUuid>> Chain::finish() {
  if (current_.size() >= 2)
    groups_.append(current_);
  current_.clear();
  last_.reset();
  return std::exchange(groups_, {});
}

} // namespace quorvane::StackScorer
