#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

// Rules by which the storage report proposes items for removal: near-duplicate images by their
// difference hashes, and accidental captures by their small size.
namespace quorvane::CleanupHeuristics {

inline constexpr int nearDuplicateThreshold = 8;
// Share of word pairs two recognised texts must have in common to count as the same screen.
inline constexpr double textAgreement = 0.5;

struct HashedItem {
  QUuid id;
  qint64 perceptualHash = 0;
  QString text;             // recognised text; empty when there is none
  bool textPending = false; // its text is still to be read: it joins no group until then

  bool operator==(const HashedItem &) const = default;
};

// Whether the pictures of two items (by id) agree; asked only of pairs whose hashes and texts
// already do.
using PictureCheck = std::function<bool(const QUuid &, const QUuid &)>;

// Two items are near-duplicates when neither text is still pending, their hashes differ in at
// most `threshold` bits, where both have recognised text their texts agree (textSimilarity at
// least textAgreement), and `picturesAgree` says so: screens of one layout hash alike whatever
// text they show, and textless screens (flat, gradient) hash alike whatever they show.
//
// Groups (two or more ids each) in which every item is a near-duplicate of the group's first,
// the one kept: items are taken in input order, each item not yet grouped opens a group and
// draws in every later ungrouped near-duplicate of it. Nothing chains through a third item.
// Ids keep the input order inside a group; groups are ordered by the text of their first id.
QList<QList<QUuid>> nearDuplicateGroups(const QList<HashedItem> &items, int threshold,
                                        const PictureCheck &picturesAgree);

// The same by hashes and texts alone, for items whose pictures are not at hand.
QList<QList<QUuid>> nearDuplicateGroups(const QList<HashedItem> &items, int threshold);

// The lower-cased words (runs of letters and numbers) of a text, in order.
QList<QString> words(const QString &text);

// Jaccard index (0 to 1) of the sets of adjacent word pairs of two texts; a text of one word
// counts that word. Order-sensitive, so a screen of the same words in other places differs,
// and tolerant of the odd misread word of a re-encoded or resized copy.
double textSimilarity(const QString &a, const QString &b);

// Smaller side under 200 pixels, or under 30,000 bytes.
bool isTinyAccident(int width, int height, qint64 fileSize) noexcept;

// Words of at least this many letters or digits count towards holdsWords: a misfired capture's
// text is at most a stray letter or two.
inline constexpr int wordLength = 2;
inline constexpr int wordsRead = 2;

// The recognised text holds at least wordsRead words of at least wordLength letters or digits:
// a capture taken to be read (an error message, a tracking number), however small.
bool holdsWords(const QString &text);

} // namespace quorvane::CleanupHeuristics
