// Another program reading the index file (a backup, a file indexer, the sqlite3 shell) must not
// make the application's own writes fail.
#include "SearchKit/SearchIndex.h"
#include "TempHome.h"

#include <QThread>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <thread>

using namespace quorvane;

namespace {

class SearchIndexSharing : public test::QuorvaneTest {};

TEST_F(SearchIndexSharing, WritesWaitForAnOutsideReaderInsteadOfFailing) {
  const QString path = temp.path(QStringLiteral("SearchIndex.sqlite"));
  SearchIndex index(path);
  SearchEntry first;
  first.id = QUuid::createUuid();
  first.ocr = QStringLiteral("harbour lighthouse");
  index.upsert(first).waitForFinished();

  // The outside reader holds its read lock for a moment, as a long read would.
  sqlite3 *reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM fts;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::thread release([reader] {
    QThread::msleep(300);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  });

  SearchEntry second;
  second.id = QUuid::createUuid();
  second.ocr = QStringLiteral("harbour crane");
  QFuture<void> update = index.upsert(second);
  bool failed = false;
  try {
    update.waitForFinished();
  } catch (...) {
    failed = true;
  }
  release.join();
  sqlite3_close(reader);

  EXPECT_FALSE(failed);
  QFuture<QList<SearchHit>> hits = index.search(QStringLiteral("crane"), 10);
  ASSERT_EQ(hits.result().size(), 1);
  EXPECT_EQ(hits.result().first().id, second.id);
}

} // namespace
