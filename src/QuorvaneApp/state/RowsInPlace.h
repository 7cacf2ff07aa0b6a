#pragma once

#include <QList>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace quorvane {

// Moves a list model's rows to a new list with row-level reports (removed, inserted, changed),
// so the delegates of items in both lists stay, with their hover, focus and scroll place. A reset
// would destroy them under the user's pointer. Rows are matched by their `id`; a row whose other
// fields differ is reported changed. A model calling it declares `friend struct RowsInPlace;`.
struct RowsInPlace {
  // False, with the rows untouched, when an id is listed twice or the items in both lists
  // changed order: only a reset will do then. `everyRow` counts every kept row as changed and
  // reports them all at once at the end. Fills `changed` with the ids of changed and new rows,
  // except on a first fill, where every row is new.
  // `maxRuns` bounds the runs of removed and of inserted rows: each run is reported and moved
  // on its own, so a list switched to a scattered part of itself is reset instead.
  template <typename Model, typename Row>
  static bool apply(Model &model, QList<Row> &rows, const QList<Row> &next, bool everyRow,
                    QSet<QUuid> &changed,
                    qsizetype maxRuns = std::numeric_limits<qsizetype>::max()) {
    // The common cases of a long list go without sets of ids: a first fill, and the same items
    // in the same order with some changed.
    if (rows.isEmpty()) {
      if (!next.isEmpty()) {
        model.beginInsertRows({}, 0, int(next.size() - 1));
        rows = next;
        model.endInsertRows();
      }
      return true;
    }
    if (next.size() == rows.size() &&
        std::equal(next.begin(), next.end(), rows.cbegin(),
                   [](const Row &a, const Row &b) { return a.id == b.id; })) {
      QList<qsizetype> differing;
      for (qsizetype i = 0; i < next.size(); ++i) {
        if (everyRow || rows.at(i) != next[i]) {
          changed.insert(next[i].id);
          if (!everyRow)
            differing.append(i);
        }
      }
      // All rows take next's values at once, before any is told: a row assigned in place would
      // first copy the whole list (its storage is shared), at every change of a large library.
      rows = next;
      if (everyRow)
        emit model.dataChanged(model.index(0), model.index(int(rows.size() - 1)));
      for (const qsizetype i : differing)
        emit model.dataChanged(model.index(int(i)), model.index(int(i)));
      return true;
    }
    // Most changes touch one stretch of a long list (new items at the top, an item gone): the
    // rows before and after it are the same items in both lists, and only the stretch between
    // needs sets of ids. (A repeated id outside it is not looked for: the lists' ids are the
    // store's keys.)
    const qsizetype most = std::min(rows.size(), next.size());
    qsizetype head = 0;
    while (head < most && rows.at(head).id == next[head].id)
      ++head;
    qsizetype tail = 0;
    while (tail < most - head &&
           rows.at(rows.size() - 1 - tail).id == next[next.size() - 1 - tail].id)
      ++tail;
    const qsizetype oldEnd = rows.size() - tail;
    const qsizetype newEnd = next.size() - tail;
    QSet<QUuid> inNext;
    inNext.reserve(newEnd - head);
    for (qsizetype i = head; i < newEnd; ++i)
      inNext.insert(next[i].id);
    QSet<QUuid> inOld;
    inOld.reserve(oldEnd - head);
    for (qsizetype i = head; i < oldEnd; ++i)
      inOld.insert(rows.at(i).id);
    if (inNext.size() != newEnd - head || inOld.size() != oldEnd - head)
      return false; // an id twice: nothing to match rows by
    // The items in both lists must keep their order.
    qsizetype kept = head;
    qsizetype runs = 0;
    bool inRun = false;
    for (qsizetype i = head; i < oldEnd; ++i) {
      const bool removed = !inNext.contains(rows.at(i).id);
      runs += removed && !inRun;
      inRun = removed;
    }
    inRun = false;
    for (qsizetype i = head; i < newEnd; ++i) {
      const bool inserted = !inOld.contains(next[i].id);
      runs += inserted && !inRun;
      inRun = inserted;
    }
    if (runs > maxRuns)
      return false;
    for (qsizetype i = head; i < newEnd; ++i) {
      if (!inOld.contains(next[i].id))
        continue;
      while (kept < oldEnd && !inNext.contains(rows.at(kept).id))
        ++kept;
      if (kept == oldEnd || rows.at(kept).id != next[i].id)
        return false;
      ++kept;
    }

    for (qsizetype i = oldEnd - 1; i >= head;) {
      if (inNext.contains(rows.at(i).id)) {
        --i;
        continue;
      }
      const qsizetype last = i;
      while (i >= head && !inNext.contains(rows.at(i).id))
        --i;
      model.beginRemoveRows({}, int(i + 1), int(last));
      rows.remove(i + 1, last - i);
      model.endRemoveRows();
    }

    for (qsizetype i = 0; i < next.size();) {
      if (i < rows.size() && rows.at(i).id == next[i].id) {
        if (everyRow || rows.at(i) != next[i]) {
          // With every row, all take next's values together below, and are told so there.
          if (!everyRow) {
            rows[i] = next[i];
            emit model.dataChanged(model.index(int(i)), model.index(int(i)));
          }
          changed.insert(next[i].id);
        }
        ++i;
        continue;
      }
      qsizetype end = i;
      while (end < newEnd && !inOld.contains(next[end].id))
        ++end;
      Q_ASSERT(end > i);
      model.beginInsertRows({}, int(i), int(end - 1));
      // Room for the whole run at once: the rows after it move once, not once per row.
      rows.insert(i, end - i, next[i]);
      for (qsizetype k = i + 1; k < end; ++k)
        rows[k] = next[k];
      model.endInsertRows();
      for (qsizetype k = i; k < end; ++k)
        changed.insert(next[k].id);
      i = end;
    }
    // The rows now equal next's: share its storage rather than keep a second copy of a list
    // that can hold the whole library.
    rows = next;
    if (everyRow && !rows.isEmpty())
      emit model.dataChanged(model.index(0), model.index(int(rows.size() - 1)));
    return true;
  }
};

} // namespace quorvane
