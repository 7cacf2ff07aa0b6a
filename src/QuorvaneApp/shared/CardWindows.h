#pragma once

#include "QuorvaneApp/services/SectionQuery.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <algorithm>

namespace quorvane {

class PersistenceStack;

// The cards of a long list, read from the store a window of rows at a time around the rows a
// view asks about, with a few windows kept: the neighbours are asked for next, and a large
// library is never held whole.
class CardWindows {
public:
  static constexpr int defaultRows = 200;
  static constexpr int kept = 4;

  // The card of `items[row]`, reading its window from `store` first when it is not held; none
  // when the row is out of range or the store cannot answer.
  const SectionQuery::ItemCard *card(const QList<SectionQuery::ItemKey> &items, qsizetype row,
                                     PersistenceStack *store);
  // Forgets every card (they may be stale).
  void clear();
  // Tests use small windows to cross their edges with a few items.
  void setRows(int rows) { rows_ = std::max(1, rows); }
  // The cards held now, for tests.
  qsizetype held() const { return cards_.size(); }

private:
  // Cards by id, and the windows they were read in, oldest first.
  QHash<QUuid, SectionQuery::ItemCard> cards_;
  QList<QList<QUuid>> windows_;
  int rows_ = defaultRows;
};

} // namespace quorvane
