/*
 * Keeps a bounded cache of cards: a miss reads the block of rows around the asked row, and the
 * block read longest ago is dropped once more than `kept` are held. cards_ and windows_ must
 * change together, since windows_ tells which ids to evict from cards_.
 */
#include "QuorvaneApp/shared/CardWindows.h"

#include "PersistenceKit/PersistenceStack.h"

namespace quorvane {

// The returned pointer leads into cards_, so use it before the next call of card() or clear(),
// which may move or remove the entry.
const SectionQuery::ItemCard *CardWindows::card(const QList<SectionQuery::ItemKey> &items,
                                                qsizetype row, PersistenceStack *store) {
  if (row < 0 || row >= items.size())
    return nullptr;
  const QUuid &id = items.at(row).id;
  if (const auto found = cards_.constFind(id); found != cards_.constEnd())
    return &found.value();
  if (!store)
    return nullptr;
  // The whole window around the row: the neighbours are asked for next.
  const qsizetype first = row / rows_ * rows_;
  // With 200 rows a window and a list of 530, row 450 gives first 400 and end 530: windows start
  // at multiples of the size and the last may be short.
  const qsizetype end = std::min<qsizetype>(first + rows_, items.size());
  QList<QUuid> window;
  window.reserve(end - first);
  for (qsizetype i = first; i < end; ++i) {
    if (!cards_.contains(items.at(i).id))
      window.append(items.at(i).id);
  }
  try {
    QHash<QUuid, SectionQuery::ItemCard> read = SectionQuery::fetchCards(*store, window);
    for (auto it = read.begin(); it != read.end(); ++it)
      cards_.insert(it.key(), std::move(it.value()));
  } catch (const std::exception &) {
    // Nothing has been recorded for this window yet, so the next request for the row tries the
    // store again.
    return nullptr;
  }
  windows_.append(std::move(window));
  // Eviction goes by the order of reading, not of use; the window just appended is last and stays.
  while (windows_.size() > kept) {
    for (const QUuid &old : windows_.takeFirst())
      cards_.remove(old);
  }
  // Looked up anew because the store may have returned no card for this id.
  const auto found = cards_.constFind(id);
  return found != cards_.constEnd() ? &found.value() : nullptr;
}

void CardWindows::clear() {
  cards_.clear();
  windows_.clear();
}

} // namespace quorvane
