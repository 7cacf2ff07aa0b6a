#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace quorvane {

// What the scorer knows of one capture.
struct StackCandidate {
  QUuid id;
  QDateTime captureDate;
  std::optional<QString> sourceApp;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::optional<qint64> perceptualHash;
  QSet<QString> ocrTokens;

  bool operator==(const StackCandidate &) const = default;
};

// How strongly two captures belong to one stretch of work, and the chains of captures that do.
namespace StackScorer {

// The score at which two captures chain.
inline constexpr double threshold = 3.0;
// Token sets of recognised text hold at most this many words.
inline constexpr qsizetype tokenLimit = 300;

// The distinct lower-cased words of at least 3 characters, in text order, until `limit` of them
// are collected (the first word always gets in).
QSet<QString> tokens(const QString &text, qsizetype limit);

// 0 to 6.5: time (2 within 120 s, 1 within 600 s; nothing at all beyond 900 s), same application
// 1, same pixel size 0.5, overlapping text 2, similar image 1. Symmetric.
double pairScore(const StackCandidate &a, const StackCandidate &b);

// Chains the candidates in capture order: each joins the current group when it scores at least
// `threshold` with that group's last member, else starts a new group. Groups of one are dropped;
// each group lists its ids oldest first.
QList<QList<QUuid>> suggestGroups(const QList<StackCandidate> &candidates);

// The same chaining over candidates given one at a time in capture order, holding only the
// current group's last member rather than every candidate.
class Chain {
public:
  void add(StackCandidate candidate);
  // The groups of two or more, oldest first; the chain starts empty again.
  QList<QList<QUuid>> finish();

private:
  std::optional<StackCandidate> last_;
  QList<QUuid> current_;
  QList<QList<QUuid>> groups_;
};

} // namespace StackScorer

} // namespace quorvane
