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
  QStringList asked;
  QList<std::shared_ptr<QPromise<QList<SearchHit>>>> promises;

  SearchDebouncer::SearchFunction function() {
    return [this](const QString &text) {
      asked.append(text);
      auto promise = std::make_shared<QPromise<QList<SearchHit>>>();
      promise->start();
      promises.append(promise);
      return promise->future();
    };
  }
  void answer(int index, const QList<SearchHit> &hits) {
    promises[index]->addResult(hits);
    promises[index]->finish();
  }
};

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
  model.setSearchText("a");
  spin(10ms);
  model.setSearchText("ab");
  spin(10ms);
  model.setSearchText("abc");
  EXPECT_TRUE(search.asked.isEmpty());
  spin(150ms);
  ASSERT_EQ(search.asked, QStringList({"abc"}));

  const QUuid hit = QUuid::createUuid();
  search.answer(0, {{hit, QStringLiteral("…abc…")}});
  spin(20ms);
  EXPECT_EQ(model.searchOrder(), QList<QUuid>({hit}));
  EXPECT_EQ(model.searchSnippets().value(hit), QStringLiteral("…abc…"));
}

TEST_F(SearchDebouncerTest, SupersededResultsAreDropped) {
  SearchDebouncer debouncer(&model, search.function(), 20ms);
  model.setSearchText("old");
  spin(60ms);
  ASSERT_EQ(search.asked.size(), 1);
  model.setSearchText("new");
  spin(60ms);
  ASSERT_EQ(search.asked, QStringList({"old", "new"}));

  const QUuid newHit = QUuid::createUuid();
  search.answer(1, {{newHit, QStringLiteral("new")}});
  spin(20ms);
  // The older query answers last; its hits never reach the model.
  search.answer(0, {{QUuid::createUuid(), QStringLiteral("old")}});
  spin(20ms);
  EXPECT_EQ(model.searchOrder(), QList<QUuid>({newHit}));
}

TEST_F(SearchDebouncerTest, ClearingEmptiesAtOnceAndDropsThePendingQuery) {
  SearchDebouncer debouncer(&model, search.function(), 20ms);
  model.setSearchResults({QUuid::createUuid()}, {});
  model.setSearchText("abc");
  spin(60ms);
  ASSERT_EQ(search.asked.size(), 1);

  model.setSearchText("");
  // No waiting: the results are gone before any event is processed.
  EXPECT_TRUE(model.searchOrder().isEmpty());
  EXPECT_TRUE(model.searchSnippets().isEmpty());

  search.answer(0, {{QUuid::createUuid(), QStringLiteral("abc")}});
  spin(20ms);
  EXPECT_TRUE(model.searchOrder().isEmpty());
  EXPECT_EQ(search.asked.size(), 1);
}

TEST_F(SearchDebouncerTest, SpacesAreTextAndNoServicesClears) {
  SearchDebouncer debouncer(&model, search.function(), 10ms);
  model.setSearchText("  ");
  spin(40ms);
  EXPECT_EQ(search.asked, QStringList({"  "}));

  AppModel other;
  SearchDebouncer withoutServices(&other, {}, 10ms);
  other.setSearchResults({QUuid::createUuid()}, {});
  other.setSearchText("abc");
  EXPECT_TRUE(other.searchOrder().isEmpty());
  EXPECT_FALSE(withoutServices.pending());
}

// A rebuilt index answers what the rebuilding one could not: refresh asks again for the text
// in the field, superseding the answer still awaited.
TEST_F(SearchDebouncerTest, RefreshAsksAgainForTheCurrentText) {
  SearchDebouncer debouncer(&model, search.function(), 10ms);
  model.setSearchText("abc");
  spin(40ms);
  ASSERT_EQ(search.asked, QStringList({"abc"}));
  debouncer.refresh();
  spin(40ms);
  ASSERT_EQ(search.asked, QStringList({"abc", "abc"}));
  const QUuid hit = QUuid::createUuid();
  search.answer(1, {{hit, QStringLiteral("abc")}});
  search.answer(0, {});
  spin(20ms);
  EXPECT_EQ(model.searchOrder(), QList<QUuid>({hit}));

  model.setSearchText("");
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
  model.setSearchText("invoice");
  EXPECT_TRUE(model.searchRunning());
  EXPECT_EQ(list.emptyHeadline(), QStringLiteral("Searching\u2026"));
  spin(60ms);
  ASSERT_EQ(search.asked.size(), 1);
  EXPECT_TRUE(model.searchRunning());
  EXPECT_EQ(list.emptyHeadline(), QStringLiteral("Searching\u2026"));
  search.answer(0, {});
  spin(20ms);
  EXPECT_FALSE(model.searchRunning());
  EXPECT_EQ(list.emptyHeadline(), QStringLiteral("Nothing matches."));

  model.setSearchText("receipt");
  spin(60ms);
  ASSERT_EQ(search.asked.size(), 2);
  search.promises[1]->finish(); // no result: the query failed
  spin(20ms);
  EXPECT_FALSE(model.searchRunning());

  model.setSearchText("x");
  EXPECT_TRUE(model.searchRunning());
  model.setSearchText("");
  EXPECT_FALSE(model.searchRunning());
}

} // namespace
} // namespace quorvane::test
