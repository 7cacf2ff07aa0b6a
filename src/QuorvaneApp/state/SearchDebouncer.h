#pragma once

#include "SearchKit/SearchEntry.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace quorvane {

class AppModel;

// The one place that asks the search index for the lists: it waits for a pause in the typing
// of AppModel.search.text, runs one query for the latest text and writes its hits' order and
// snippets to the model. A newer text supersedes any query still waiting or running, whose
// result is dropped; an empty text clears the results at once.
class SearchDebouncer : public QObject {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds defaultDelay{140};
  using SearchFunction = std::function<QFuture<QList<SearchHit>>(const QString &)>;

  // Without a search function (no services) every change clears the results.
  SearchDebouncer(AppModel *model, SearchFunction search,
                  std::chrono::milliseconds delay = defaultDelay, QObject *parent = nullptr);

  // Asks again for the current text after the delay, as after a change of it.
  void refresh() { textChanged(); }

  int queriesStarted() const { return queriesStarted_; }
  bool pending() const { return timer_.isActive() || running_; }

private:
  void textChanged();
  void runQuery();

  QPointer<AppModel> model_;
  SearchFunction search_;
  QTimer timer_;
  quint64 generation_ = 0;
  int queriesStarted_ = 0;
  bool running_ = false;
};

} // namespace quorvane
