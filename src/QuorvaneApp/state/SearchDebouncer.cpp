/*
 * Joins quick text changes into one query with a restarted single-shot timer, and ties each answer
 * to its text by a generation number. A change moves the number on; runQuery() remembers it, and
 * the watcher's handler compares the two before it writes to the model, so a late answer for older
 * text leaves the results alone.
 */
#include "QuorvaneApp/state/SearchDebouncer.h"

#include "QuorvaneApp/state/AppModel.h"

#include <QFutureWatcher>
#include <QHash>

namespace quorvane {

SearchDebouncer::SearchDebouncer(AppModel *model, SearchFunction search,
                                 std::chrono::milliseconds delay, QObject *parent)
    : QObject(parent), model_(model), search_(std::move(search)) {
  timer_.setSingleShot(true);
  timer_.setInterval(delay);
  connect(&timer_, &QTimer::timeout, this, &SearchDebouncer::runQuery);
  if (model)
    connect(model->search(), &SearchState::textChanged, this, &SearchDebouncer::textChanged);
}

void SearchDebouncer::textChanged() {
  // Every change supersedes whatever is waiting or running.
  ++generation_;
  // Stopping and starting again restarts the wait: with a delay of 140 ms, changes at 0 and 100 ms
  // give one query at about 240 ms.
  timer_.stop();
  if (!model_)
    return;
  // Spaces count as text: only a truly empty field clears.
  if (search_ && !model_->search()->text().isEmpty()) {
    model_->search()->setRunning(true);
    timer_.start();
    return;
  }
  model_->search()->setResults({}, {});
  model_->search()->setRunning(false);
}

void SearchDebouncer::runQuery() {
  if (!model_ || !search_)
    return;
  const quint64 generation = generation_;
  const QString text = model_->search()->text();
  ++queriesStarted_;
  running_ = true;
  // The watcher belongs to this object: once it is gone, nothing is written anywhere.
  auto *watcher = new QFutureWatcher<QList<SearchHit>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
    watcher->deleteLater();
    if (generation == generation_)
      running_ = false;
    const QFuture<QList<SearchHit>> future = watcher->future();
    if (generation != generation_ || !model_)
      return;
    // A cancelled or empty future has no result for result() to return. The search stops counting
    // as running, and the previous results stay in place.
    if (future.isCanceled() || future.resultCount() == 0) {
      model_->search()->setRunning(false);
      return;
    }
    QList<QUuid> order;
    QHash<QUuid, QString> snippets;
    const QList<SearchHit> hits = future.result();
    order.reserve(hits.size());
    for (const SearchHit &hit : hits) {
      order.append(hit.id);
      snippets.insert(hit.id, hit.snippet);
    }
    model_->search()->setResults(std::move(order), std::move(snippets));
    model_->search()->setRunning(false);
  });
  // Set only after the handler is connected, so that a future that finishes at once is still
  // noticed.
  watcher->setFuture(search_(text));
}

} // namespace quorvane
