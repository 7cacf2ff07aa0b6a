/*
 * Drives the debouncer with a search answered by hand, to check which texts are queried and which
 * answers reach the model. Setting text on model.search() starts the delay; when it runs out, the
 * debouncer calls the search function and receives a future. Hits arrive in order() and snippets()
 * after the test answers that future and the event loop turns. The tests therefore spin after
 * typing to outlast the delay, and again after answering to let the result through.
 */
#include "QuorvaneApp/state/SearchDebouncer.h"
#include "QuorvaneApp/shared/ItemListModel.h"
#include "QuorvaneApp/state/AppModel.h"

#include "TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPromise>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace quorvane::test {
namespace {

using namespace std::chrono_literals;

// A search whose answers the test releases by hand, in any order.
struct ManualSearch {
  // Both lists grow by one per query, so a text's position in asked is also the index to pass to
  // answer().
  QStringList asked;
  QList<std::shared_ptr<QPromise<QList<SearchHit>>>> promises;

  // The returned function captures this, so the ManualSearch must outlive the debouncer using it.
  // Here the fixture owns the search and each debouncer is a local of a test body.
  SearchDebouncer::SearchFunction function() {
    return [this](const QString &text) {
      asked.append(text);
      // QPromise cannot be copied, so the list and this function share it through a pointer.
      auto promise = std::make_shared<QPromise<QList<SearchHit>>>();
      promise->start();
      promises.append(promise);
      return promise->future();
    };
  }
  // The result goes in before finish(), as a finished promise takes no more. An empty hits list is
  // still a result, unlike finishing without one, which counts as a failed query.
  void answer(int index, const QList<SearchHit> &hits) {
    promises[index]->addResult(hits);
    promises[index]->finish();
  }
};

// Runs for the full duration instead of stopping at a condition, because several tests check that
// something does not happen.
void spin(std::chrono::milliseconds duration) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < duration.count())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class SearchDebouncerTest : public QuorvaneTest {
protected:
  void SetUp() override { QSettings().clear(); }
  AppModel model;
  ManualSearch search;
};

TEST_F(SearchDebouncerTest, TypingQuicklyQueriesOnceForTheLastText) {
  SearchDebouncer debouncer(&model, search.function(), 60ms);
  model.search()->setText("a");
  spin(10ms);
  model.search()->setText("ab");
  spin(10ms);
  model.search()->setText("abc");
  // About 20 ms of typing lie inside the 60 ms delay, so nothing has been asked yet; the next spin
  // outlasts it.
  EXPECT_TRUE(search.asked.isEmpty());
  spin(150ms);
  ASSERT_EQ(search.asked, QStringList({"abc"}));

  const QUuid hit = QUuid::createUuid();
  search.answer(0, {{hit, QStringLiteral("…abc…")}});
  spin(20ms);
  EXPECT_EQ(model.search()->order(), QList<QUuid>({hit}));
  EXPECT_EQ(model.search()->snippets().value(hit), QStringLiteral("…abc…"));
}

TEST_F(SearchDebouncerTest, SupersededResultsAreDropped) {
  SearchDebouncer debouncer(&model, search.function(), 20ms);
  model.search()->setText("old");
  spin(60ms);
  ASSERT_EQ(search.asked.size(), 1);
  model.search()->setText("new");
  // Longer than the 20 ms delay, so the second query goes out while the first is still unanswered.
  spin(60ms);
  ASSERT_EQ(search.asked, QStringList({"old", "new"}));

  const QUuid newHit = QUuid::createUuid();
  search.answer(1, {{newHit, QStringLiteral("new")}});
  spin(20ms);
  // The older query answers last; its hits never reach the model.
  search.answer(0, {{QUuid::createUuid(), QStringLiteral("old")}});
  spin(20ms);
  EXPECT_EQ(model.search()->order(), QList<QUuid>({newHit}));
}

TEST_F(SearchDebouncerTest, ClearingEmptiesAtOnceAndDropsThePendingQuery) {
  SearchDebouncer debouncer(&model, search.function(), 20ms);
  model.search()->setResults({QUuid::createUuid()}, {});
  model.search()->setText("abc");
  spin(60ms);
  ASSERT_EQ(search.asked.size(), 1);

  model.search()->setText("");
  // No waiting: the results are gone before any event is processed.
  EXPECT_TRUE(model.search()->order().isEmpty());
  EXPECT_TRUE(model.search()->snippets().isEmpty());

  // The query for abc is still open when the field is cleared. Its late answer must not refill the
  // list, and the empty text sends no query of its own, so the count stays at one.
  search.answer(0, {{QUuid::createUuid(), QStringLiteral("abc")}});
  spin(20ms);
  EXPECT_TRUE(model.search()->order().isEmpty());
  EXPECT_EQ(search.asked.size(), 1);
}

TEST_F(SearchDebouncerTest, SpacesAreTextAndNoServicesClears) {
  SearchDebouncer debouncer(&model, search.function(), 10ms);
  // If spaces were trimmed, this would count as an empty field and nothing would be asked.
  model.search()->setText("  ");
  spin(40ms);
  EXPECT_EQ(search.asked, QStringList({"  "}));

  AppModel other;
  // With an empty search function there is nobody to ask, so typing drops the old hits at once and
  // leaves nothing pending.
  SearchDebouncer withoutServices(&other, {}, 10ms);
  other.search()->setResults({QUuid::createUuid()}, {});
  other.search()->setText("abc");
  EXPECT_TRUE(other.search()->order().isEmpty());
  EXPECT_FALSE(withoutServices.pending());
}

// A rebuilt index answers what the rebuilding one could not: refresh asks again for the text
// in the field, superseding the answer still awaited.
TEST_F(SearchDebouncerTest, RefreshAsksAgainForTheCurrentText) {
  SearchDebouncer debouncer(&model, search.function(), 10ms);
  model.search()->setText("abc");
  spin(40ms);
  ASSERT_EQ(search.asked, QStringList({"abc"}));
  debouncer.refresh();
  spin(40ms);
  ASSERT_EQ(search.asked, QStringList({"abc", "abc"}));
  const QUuid hit = QUuid::createUuid();
  search.answer(1, {{hit, QStringLiteral("abc")}});
  // The superseded query answers last and without hits; if it were let through, order() would end
  // up empty.
  search.answer(0, {});
  spin(20ms);
  EXPECT_EQ(model.search()->order(), QList<QUuid>({hit}));

  model.search()->setText("");
  // An empty field gives refresh nothing to ask, so the count stays at two.
  debouncer.refresh();
  spin(40ms);
  EXPECT_EQ(search.asked.size(), 2);
}

// Until the query for the typed text answers, the list says the search is running; only an
// answer with no hits is "Nothing matches.", and a failed query ends the running state too.
TEST_F(SearchDebouncerTest, RunningSearchIsNeverShownAsNoMatches) {
  SearchDebouncer debouncer(&model, search.function(), 20ms);
  ItemListModel list;
  list.wiring().setAppModel(&model);
  list.reload();
  model.search()->setText("invoice");
  // Running begins with the typing, not with the query, so the list does not claim "Nothing
  // matches." during the delay.
  EXPECT_TRUE(model.search()->running());
  EXPECT_EQ(list.emptyText()->headline(), QStringLiteral("Searching\u2026"));
  spin(60ms);
  ASSERT_EQ(search.asked.size(), 1);
  EXPECT_TRUE(model.search()->running());
  EXPECT_EQ(list.emptyText()->headline(), QStringLiteral("Searching\u2026"));
  search.answer(0, {});
  spin(20ms);
  EXPECT_FALSE(model.search()->running());
  EXPECT_EQ(list.emptyText()->headline(), QStringLiteral("Nothing matches."));

  model.search()->setText("receipt");
  spin(60ms);
  ASSERT_EQ(search.asked.size(), 2);
  search.promises[1]->finish(); // no result: the query failed
  spin(20ms);
  EXPECT_FALSE(model.search()->running());

  model.search()->setText("x");
  EXPECT_TRUE(model.search()->running());
  // No event is processed since x was typed, so clearing must end the running state by itself,
  // without an answer.
  model.search()->setText("");
  EXPECT_FALSE(model.search()->running());
}

} // namespace
} // namespace quorvane::test
