#include "SearchKit/SearchIndex.h"
#include "DamagedPages.h"
#include "QuorvaneCore/Uuid.h"
#include "TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace quorvane;

namespace {

class SearchIndexTest : public test::QuorvaneTest {
protected:
  QString indexPath() const { return temp.path(QStringLiteral("SearchIndex.sqlite")); }

  // What of the index file is resident in this process through its mapping.
  qint64 residentKiB() const {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
      return -1;
    qint64 total = 0;
    bool ours = false;
    // A mapping's line ("start-end perms offset device inode path"), then its figures.
    for (const QByteArray &line : smaps.readAll().split('\n')) {
      if (line.split(' ').first().contains('-'))
        ours = line.trimmed().endsWith(indexPath().toUtf8());
      else if (ours && line.startsWith("Rss:"))
        total += line.mid(4).trimmed().split(' ').first().toLongLong();
    }
    return total;
  }

  static SearchEntry entry(const QUuid &id, const QString &title, const QString &ocr = {}) {
    SearchEntry e;
    e.id = id;
    e.title = title;
    e.ocr = ocr;
    return e;
  }

  // A second connection on the file, for arranging and inspecting what the index wrote.
  struct Raw {
    explicit Raw(const QString &path) { sqlite3_open(path.toUtf8().constData(), &db); }
    ~Raw() { sqlite3_close(db); }
    void exec(const QString &sql) const {
      char *error = nullptr;
      ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
          << error;
    }
    qint64 scalar(const QString &sql) const {
      sqlite3_stmt *stmt = nullptr;
      sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
      qint64 value = -1;
      if (sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
      sqlite3_finalize(stmt);
      return value;
    }
    sqlite3 *db = nullptr;
  };

  static QList<QUuid> ids(const QList<SearchHit> &hits) {
    QList<QUuid> out;
    for (const SearchHit &h : hits)
      out.append(h.id);
    return out;
  }

  // Short texts from a small vocabulary: many rows rank equal, and prefixes match widely.
  static QList<SearchEntry> tiedEntries() {
    QRandomGenerator rng(42);
    const QStringList words = {QStringLiteral("report"),  QStringLiteral("review"),
                               QStringLiteral("budget"),  QStringLiteral("quarter"),
                               QStringLiteral("receipt"), QStringLiteral("meeting"),
                               QStringLiteral("notes"),   QStringLiteral("total")};
    QList<SearchEntry> entries;
    for (int i = 0; i < 400; ++i) {
      QStringList text;
      const int n = 1 + int(rng.bounded(4));
      for (int w = 0; w < n; ++w)
        text << words[rng.bounded(int(words.size()))];
      SearchEntry e =
          entry(newUuid(), i % 3 ? QString() : text.mid(0, 1).join(u' '), text.join(u' '));
      if (i % 7 == 0)
        e.tags = words[rng.bounded(int(words.size()))];
      entries.append(e);
    }
    return entries;
  }

  // Texts answered exactly as the one ranking statement answers them.
  static QStringList probeTexts() {
    return {QStringLiteral("report"), QStringLiteral("budget total"), QStringLiteral("notes"),
            QStringLiteral("rec"),    QStringLiteral("re t"),         QStringLiteral("r q")};
  }
  // One or two typed characters.
  static QStringList shortTexts() {
    return {QStringLiteral("r"), QStringLiteral("t"), QStringLiteral("re")};
  }

  // The hits of the one ranking statement, run on a connection of its own; with labels, the
  // same statement over the labels table.
  static QList<SearchHit> singleStatement(const Raw &raw, const QString &text, int limit,
                                          bool labels = false) {
    const char *single =
        labels ? "SELECT screenshot_id, snippet(labels, -1, '«', '»', '…', 14),\n"
                 "       bm25(labels, 0, 12.0, 8.0, 6.0, 8.0, 6.0, 6.0) AS rank\n"
                 "FROM labels WHERE labels MATCH ?\nORDER BY rank LIMIT ?"
               : "SELECT screenshot_id,\n"
                 "       snippet(fts, -1, '«', '»', '…', 14),\n"
                 "       bm25(fts, 0, 12.0, 8.0, 1.0, 2.0, 6.0, 8.0, 6.0, 6.0, 4.0, 3.0) "
                 "AS rank\nFROM fts WHERE fts MATCH ?\nORDER BY rank LIMIT ?";
    QList<SearchHit> hits;
    sqlite3_stmt *stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(raw.db, single, -1, &stmt, nullptr), SQLITE_OK);
    const QByteArray match = SearchIndex::ftsQuery(text)->toUtf8();
    sqlite3_bind_text(stmt, 1, match.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, limit);
    while (sqlite3_step(stmt) == SQLITE_ROW)
      hits.append(SearchHit{
          *parseUuid(
              QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)))),
          QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)))});
    sqlite3_finalize(stmt);
    return hits;
  }

  // Two ids whose rows want the same rowid.
  static std::pair<QUuid, QUuid> clashingIds() {
    const QUuid a = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));
    const QUuid b = QUuid::fromString(QStringLiteral("11111111-2222-4333-9fff-000000000001"));
    return {a, b};
  }
};

TEST_F(SearchIndexTest, FtsQueryQuotesEveryTermAsPrefix) {
  const struct {
    QString text;
    std::optional<QString> expected;
  } cases[] = {
      {QStringLiteral("Q3 budget-review!"), QStringLiteral(R"("Q3"* "budget"* "review"*)")},
      {QStringLiteral(" . ,;  ..."), std::nullopt},
      {QString(), std::nullopt},
      {QStringLiteral(R"(say "hi" OR NEAR(x))"),
       QStringLiteral(R"("say"* "hi"* "OR"* "NEAR"* "x"*)")},
      {QStringLiteral("Café 12€"), QStringLiteral(R"("Café"* "12"*)")},
      // A combining accent belongs to its letter's character.
      {QStringLiteral("cafe\u0301-x"), QStringLiteral("\"cafe\u0301\"* \"x\"*")},
      {QStringLiteral("日本語 テキスト"), QStringLiteral(R"("日本語"* "テキスト"*)")},
  };
  for (const auto &c : cases)
    EXPECT_EQ(SearchIndex::ftsQuery(c.text), c.expected) << c.text.toStdString();
}

TEST_F(SearchIndexTest, OpensNewFileWithTableAndVersion) {
  { SearchIndex index(indexPath()); }
  Raw raw(indexPath());
  EXPECT_EQ(raw.scalar(QStringLiteral("PRAGMA user_version")), SearchIndex::schemaVersion);
  EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN "
                                      "('labels', 'entry_dates')")),
            2);
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(raw.db, "SELECT sql FROM sqlite_master WHERE name = 'fts'", -1, &stmt,
                     nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
               "CREATE VIRTUAL TABLE fts USING fts5(\n"
               "    screenshot_id UNINDEXED,\n"
               "    title, summary, ocr, markdown, notes, tags,\n"
               "    project, category, source, filename,\n"
               "    tokenize='unicode61 remove_diacritics 2',\n"
               "    prefix='1 2'\n"
               ")");
  sqlite3_finalize(stmt);
}

TEST_F(SearchIndexTest, UserVersionDecidesWhetherTheTableIsKept) {
  // A file of another version is emptied and says it is being rebuilt; a new file is only
  // empty.
  const struct {
    int version;
    qint64 rowsAfterOpen;
    bool rebuilding;
  } cases[] = {{0, 0, false}, {1, 0, true}, {3, 0, true}, {SearchIndex::schemaVersion, 1, false}};
  for (const auto &c : cases) {
    QFile::remove(indexPath());
    {
      Raw raw(indexPath());
      raw.exec(QStringLiteral("CREATE VIRTUAL TABLE fts USING fts5(screenshot_id UNINDEXED, "
                              "title, summary, ocr, markdown, notes, tags, project, category, "
                              "source, filename)"));
      raw.exec(QStringLiteral("INSERT INTO fts (screenshot_id, title) VALUES ('%1', 'kept')")
                   .arg(uuidString(newUuid())));
      raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(c.version));
    }
    SearchIndex index(indexPath());
    EXPECT_EQ(index.count().result(), c.rowsAfterOpen) << "version " << c.version;
    EXPECT_EQ(index.rebuilding(), c.rebuilding) << "version " << c.version;
    Raw raw(indexPath());
    EXPECT_EQ(raw.scalar(QStringLiteral("PRAGMA user_version")), SearchIndex::schemaVersion);
  }
}

// A file written by the previous version is rebuilt once: the rebuild ends the rebuilding
// state, its answers are those of the one ranking statement, and the next opening keeps it.
TEST_F(SearchIndexTest, AnOlderVersionIsRebuiltOnce) {
  const QList<SearchEntry> entries = tiedEntries();
  {
    Raw raw(indexPath());
    raw.exec(QStringLiteral("CREATE VIRTUAL TABLE fts USING fts5(screenshot_id UNINDEXED, "
                            "title, summary, ocr, markdown, notes, tags, project, category, "
                            "source, filename, tokenize='unicode61 remove_diacritics 2')"));
    for (const SearchEntry &e : entries)
      raw.exec(QStringLiteral("INSERT INTO fts (screenshot_id, title, ocr, tags) "
                              "VALUES ('%1', '%2', '%3', '%4')")
                   .arg(uuidString(e.id), e.title, e.ocr, e.tags));
    raw.exec(QStringLiteral("PRAGMA user_version = 1"));
  }
  Raw old(indexPath());
  const QStringList texts = {QStringLiteral("report"), QStringLiteral("budget total"),
                             QStringLiteral("rev")};
  QList<QList<SearchHit>> before;
  for (const QString &text : texts)
    before.append(singleStatement(old, text, 200));

  {
    SearchIndex index(indexPath());
    EXPECT_TRUE(index.rebuilding());
    EXPECT_TRUE(index.search(QStringLiteral("report"), 200).result().isEmpty());
    index.rebuild(entries).waitForFinished();
    EXPECT_FALSE(index.rebuilding());
  }
  SearchIndex reopened(indexPath());
  EXPECT_FALSE(reopened.rebuilding());
  EXPECT_EQ(reopened.count().result(), entries.size());
  Raw now(indexPath());
  for (qsizetype i = 0; i < texts.size(); ++i) {
    // The same rows; equal ranks come in the order of the rows' new places.
    const QList<SearchHit> hits = reopened.search(texts[i], 200).result();
    EXPECT_EQ(hits, singleStatement(now, texts[i], 200)) << texts[i].toStdString();
    QList<QUuid> found = ids(hits), expected = ids(before[i]);
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << texts[i].toStdString();
  }
}

TEST_F(SearchIndexTest, CannotOpenNamesThePath) {
  const QString path = temp.path(QStringLiteral("missing/dir/SearchIndex.sqlite"));
  try {
    SearchIndex index(path);
    FAIL() << "opened";
  } catch (const SearchIndexError &e) {
    EXPECT_EQ(e.errorCase(), SearchIndexError::Case::cannotOpen);
    EXPECT_EQ(e.message(), QStringLiteral("Search index couldn't open at ") + path + u'.');
  }
}

TEST_F(SearchIndexTest, FindsAcrossDiacriticsPunctuationAndColumns) {
  SearchIndex index(indexPath());
  const QUuid cafe = newUuid(), foobar = newUuid(), fooOnly = newUuid();
  index.upsert(entry(cafe, QStringLiteral("Café receipt"))).waitForFinished();
  SearchEntry both = entry(foobar, QStringLiteral("football scores"));
  both.notes = QStringLiteral("barbecue on Friday");
  index.upsert(both).waitForFinished();
  index.upsert(entry(fooOnly, QStringLiteral("food list"))).waitForFinished();

  EXPECT_EQ(ids(index.search(QStringLiteral("cafe"), 200).result()), QList<QUuid>{cafe});
  EXPECT_EQ(ids(index.search(QStringLiteral("CAFÉ"), 200).result()), QList<QUuid>{cafe});
  EXPECT_EQ(ids(index.search(QStringLiteral("foo-bar"), 200).result()), QList<QUuid>{foobar});
  // A double quote separates terms and never reaches the expression as syntax.
  EXPECT_EQ(ids(index.search(QStringLiteral("\"foo\"bar"), 200).result()), QList<QUuid>{foobar});
  EXPECT_EQ(index.search(QStringLiteral("foo"), 200).result().size(), 2);
  EXPECT_EQ(index.search(QStringLiteral("foo"), 1).result().size(), 1);
  EXPECT_TRUE(index.search(QStringLiteral("zebra"), 200).result().isEmpty());
}

TEST_F(SearchIndexTest, RanksByColumnWeightAndMarksSnippets) {
  SearchIndex index(indexPath());
  const QUuid inTitle = newUuid(), inTags = newUuid(), inFilename = newUuid(), inOcr = newUuid();
  const QString filler = QStringLiteral("alpha beta gamma");
  SearchEntry e;
  e = entry(inOcr, filler, QStringLiteral("the invoice total"));
  index.upsert(e).waitForFinished();
  e = entry(inFilename, filler);
  e.filename = QStringLiteral("invoice.png");
  index.upsert(e).waitForFinished();
  e = entry(inTags, filler);
  e.tags = QStringLiteral("invoice");
  index.upsert(e).waitForFinished();
  e = entry(inTitle, QStringLiteral("invoice beta gamma"));
  index.upsert(e).waitForFinished();

  const QList<SearchHit> hits = index.search(QStringLiteral("invoice"), 200).result();
  EXPECT_EQ(ids(hits), (QList<QUuid>{inTitle, inTags, inFilename, inOcr}));
  EXPECT_EQ(hits[0].snippet, QStringLiteral("«invoice» beta gamma"));
  EXPECT_EQ(hits[3].snippet, QStringLiteral("the «invoice» total"));

  // A long text is cut with an ellipsis around the best 14 tokens.
  QStringList words;
  for (int i = 0; i < 60; ++i)
    words << QStringLiteral("word%1").arg(i);
  words[30] = QStringLiteral("needle");
  index.upsert(entry(newUuid(), QString(), words.join(u' '))).waitForFinished();
  const QString snippet = index.search(QStringLiteral("needle"), 200).result().value(0).snippet;
  EXPECT_TRUE(snippet.contains(QStringLiteral("«needle»"))) << snippet.toStdString();
  EXPECT_TRUE(snippet.contains(QStringLiteral("…"))) << snippet.toStdString();
}

TEST_F(SearchIndexTest, PunctuationOnlySearchRunsNoStatement) {
  // A file at the current version without the table: any statement fails.
  {
    Raw raw(indexPath());
    raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(SearchIndex::schemaVersion));
  }
  SearchIndex index(indexPath());
  EXPECT_TRUE(index.search(QStringLiteral(" .,!? \"\" "), 200).result().isEmpty());
  // Search and count report the failure instead of an empty answer.
  EXPECT_THROW(index.search(QStringLiteral("word"), 200).result(), SearchIndexError);
  try {
    index.count().result();
    FAIL() << "counted";
  } catch (const SearchIndexError &e) {
    EXPECT_EQ(e.errorCase(), SearchIndexError::Case::sql);
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Search index error: no such table")))
        << e.message().toStdString();
  }
}

TEST_F(SearchIndexTest, ReindexingAnIdLeavesOneRowWithTheLatestValues) {
  SearchIndex index(indexPath());
  const QUuid id = newUuid();
  index.upsert(entry(id, QStringLiteral("first version"))).waitForFinished();
  index.upsert(entry(id, QStringLiteral("second version"))).waitForFinished();
  EXPECT_EQ(index.count().result(), 1);
  EXPECT_TRUE(index.search(QStringLiteral("first"), 200).result().isEmpty());
  EXPECT_EQ(ids(index.search(QStringLiteral("second"), 200).result()), QList<QUuid>{id});

  Raw raw(indexPath());
  EXPECT_EQ(raw.scalar(QStringLiteral("SELECT rowid FROM fts")), SearchIndex::rowidFor(id));

  index.remove(id).waitForFinished();
  index.remove(id).waitForFinished(); // nothing left is no error
  EXPECT_EQ(index.count().result(), 0);
}

TEST_F(SearchIndexTest, RowidClashKeepsBothItemsApart) {
  const auto [a, b] = clashingIds();
  ASSERT_EQ(SearchIndex::rowidFor(a), SearchIndex::rowidFor(b));
  {
    SearchIndex index(indexPath());
    index.upsert(entry(a, QStringLiteral("apple"))).waitForFinished();
    index.upsert(entry(b, QStringLiteral("banana"))).waitForFinished();
    index.upsert(entry(b, QStringLiteral("blueberry"))).waitForFinished();
    EXPECT_EQ(index.count().result(), 2);
    EXPECT_TRUE(index.search(QStringLiteral("banana"), 200).result().isEmpty());

    index.remove(b).waitForFinished();
    EXPECT_EQ(ids(index.search(QStringLiteral("apple"), 200).result()), QList<QUuid>{a});
    EXPECT_TRUE(index.search(QStringLiteral("blueberry"), 200).result().isEmpty());

    // b sits aside again; once a has gone, b's next write must still replace that row.
    index.upsert(entry(b, QStringLiteral("blackberry"))).waitForFinished();
    index.remove(a).waitForFinished();
    index.upsert(entry(b, QStringLiteral("boysenberry"))).waitForFinished();
    EXPECT_EQ(index.count().result(), 1);
    EXPECT_EQ(ids(index.search(QStringLiteral("boysenberry"), 200).result()), QList<QUuid>{b});
    index.upsert(entry(a, QStringLiteral("apricot"))).waitForFinished();
  }
  // The row set aside is found again after reopening.
  SearchIndex index(indexPath());
  index.remove(b).waitForFinished();
  EXPECT_EQ(index.count().result(), 1);
  EXPECT_EQ(ids(index.search(QStringLiteral("apricot"), 200).result()), QList<QUuid>{a});
}

TEST_F(SearchIndexTest, RowsUnderAutomaticRowidsAreReplacedAndRemoved) {
  // Rows as an index that let SQLite choose rowids wrote them.
  const QUuid kept = newUuid(), replaced = newUuid(), removed = newUuid();
  { SearchIndex index(indexPath()); }
  {
    Raw raw(indexPath());
    for (const auto &[id, title] :
         {std::pair{kept, "kept"}, std::pair{replaced, "old"}, std::pair{removed, "gone"}})
      raw.exec(QStringLiteral("INSERT INTO fts (screenshot_id, title) VALUES ('%1', '%2')")
                   .arg(uuidString(id), QLatin1String(title)));
  }
  SearchIndex index(indexPath());
  index.upsert(entry(replaced, QStringLiteral("new"))).waitForFinished();
  index.remove(removed).waitForFinished();
  EXPECT_EQ(index.count().result(), 2);
  EXPECT_TRUE(index.search(QStringLiteral("old"), 200).result().isEmpty());
  EXPECT_TRUE(index.search(QStringLiteral("gone"), 200).result().isEmpty());
  EXPECT_EQ(ids(index.search(QStringLiteral("new"), 200).result()), QList<QUuid>{replaced});
  EXPECT_EQ(ids(index.search(QStringLiteral("kept"), 200).result()), QList<QUuid>{kept});
}

TEST_F(SearchIndexTest, RebuildReplacesEverythingWithTheEntries) {
  SearchIndex index(indexPath());
  index.upsert(entry(newUuid(), QStringLiteral("stale"))).waitForFinished();
  const auto [a, b] = clashingIds();
  QList<SearchEntry> entries;
  for (int i = 0; i < 50; ++i)
    entries.append(entry(newUuid(), QStringLiteral("fresh %1").arg(i)));
  entries.append(entry(a, QStringLiteral("apple")));
  entries.append(entry(b, QStringLiteral("banana")));
  entries.append(entry(b, QStringLiteral("blueberry"))); // the later entry of an id wins
  index.rebuild(entries).waitForFinished();
  EXPECT_EQ(index.count().result(), 52);
  EXPECT_TRUE(index.search(QStringLiteral("stale"), 200).result().isEmpty());
  EXPECT_TRUE(index.search(QStringLiteral("banana"), 200).result().isEmpty());
  EXPECT_EQ(index.search(QStringLiteral("fresh"), 200).result().size(), 50);
  index.remove(b).waitForFinished();
  EXPECT_EQ(ids(index.search(QStringLiteral("apple"), 200).result()), QList<QUuid>{a});
  EXPECT_EQ(index.count().result(), 51);

  index.rebuild({}).waitForFinished();
  EXPECT_EQ(index.count().result(), 0);
  Raw raw(indexPath());
  EXPECT_EQ(raw.scalar(QStringLiteral("PRAGMA user_version")), SearchIndex::schemaVersion);
}

TEST_F(SearchIndexTest, RowsThatAreNotItemsAreCountedButNotFound) {
  { SearchIndex index(indexPath()); }
  {
    Raw raw(indexPath());
    raw.exec(
        QStringLiteral("INSERT INTO fts (screenshot_id, title) VALUES ('not-an-id', 'orphan')"));
    raw.exec(QStringLiteral("INSERT INTO fts (screenshot_id, title) VALUES (NULL, 'orphan')"));
  }
  SearchIndex index(indexPath());
  const QUuid id = newUuid();
  index.upsert(entry(id, QStringLiteral("orphan too"))).waitForFinished();
  EXPECT_EQ(index.count().result(), 3);
  EXPECT_EQ(ids(index.search(QStringLiteral("orphan"), 200).result()), QList<QUuid>{id});
}

// The search answers exactly as the one ranking statement over the same file would,
// including the order of equal ranks (rows with identical text) and rows cut by the limit.
TEST_F(SearchIndexTest, SearchMatchesTheSingleRankingStatement) {
  SearchIndex index(indexPath());
  index.rebuild(tiedEntries()).waitForFinished();

  Raw raw(indexPath());
  for (const QString &text : probeTexts()) {
    for (const int limit : {1, 7, 200, 1000}) {
      const QList<SearchHit> expected = singleStatement(raw, text, limit);
      ASSERT_FALSE(expected.isEmpty());
      EXPECT_EQ(index.search(text, limit).result(), expected)
          << text.toStdString() << " limit " << limit;
    }
  }
}

// Row lengths the index keeps for ranking follow its own writes and those of another
// connection: the answers stay those of the one ranking statement.
TEST_F(SearchIndexTest, RankingFollowsRowsRewrittenHereAndElsewhere) {
  SearchIndex index(indexPath());
  QList<SearchEntry> entries = tiedEntries();
  index.rebuild(entries).waitForFinished();
  Raw raw(indexPath());
  const auto expectSameAnswers = [&](const char *when) {
    for (const QString &text : probeTexts())
      EXPECT_EQ(index.search(text, 20).result(), singleStatement(raw, text, 20))
          << when << ": " << text.toStdString();
  };
  expectSameAnswers("after the rebuild");
  // Longer and shorter rows rank lower and higher for the same matches.
  for (int i = 0; i < 40; ++i) {
    SearchEntry e = entries[i];
    e.ocr = i % 2 ? e.ocr.repeated(6) : QString();
    index.upsert(e).waitForFinished();
  }
  expectSameAnswers("after upserts");
  for (int i = 40; i < 80; ++i)
    raw.exec(QStringLiteral("UPDATE fts SET ocr = '%1' WHERE rowid = %2")
                 .arg(entries[i].ocr.repeated(5))
                 .arg(SearchIndex::rowidFor(entries[i].id)));
  expectSameAnswers("after another connection's writes");
}

// One or two typed characters rank over the labels while enough labels match, else as the
// one ranking statement over the whole text.
TEST_F(SearchIndexTest, ShortPrefixesRankTheLabelsFirst) {
  SearchIndex index(indexPath());
  index.rebuild(tiedEntries()).waitForFinished();

  Raw raw(indexPath());
  for (const QString &text : shortTexts()) {
    const qsizetype labelled = singleStatement(raw, text, -1, true).size();
    ASSERT_GT(labelled, 7) << text.toStdString();
    ASSERT_LT(labelled, 400) << text.toStdString();
    for (const int limit : {1, 7, int(labelled), int(labelled) + 1, 1000}) {
      const bool fromLabels = limit <= labelled;
      EXPECT_EQ(index.search(text, limit).result(), singleStatement(raw, text, limit, fromLabels))
          << text.toStdString() << " limit " << limit;
    }
  }
}

// A rebuild merges the index into one segment; rows written one transaction at a time, as a
// library's items are and as earlier versions left every file, lie in many. Both answer
// alike, and such a file opens and searches as before.
TEST_F(SearchIndexTest, MergedRebuildAnswersAsRowsWrittenOneByOne) {
  // Enough text that even the rebuild's one transaction fills several segments.
  QList<SearchEntry> entries = tiedEntries();
  QRandomGenerator rng(7);
  for (SearchEntry &e : entries)
    for (int w = 0; w < 1000; ++w)
      e.ocr += QStringLiteral(" x%1").arg(rng.bounded(5000));
  const QString grownPath = temp.path(QStringLiteral("Grown.sqlite"));
  { SearchIndex created(grownPath); }
  {
    Raw raw(grownPath);
    raw.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    for (const SearchEntry &e : entries)
      raw.exec(QStringLiteral("INSERT INTO fts (rowid, screenshot_id, title, ocr, tags) "
                              "VALUES (%1, '%2', '%3', '%4', '%5')")
                   .arg(SearchIndex::rowidFor(e.id))
                   .arg(uuidString(e.id), e.title, e.ocr, e.tags));
  }
  const auto segments = [](const Raw &raw) {
    return raw.scalar(QStringLiteral("SELECT count(DISTINCT segid) FROM fts_idx"));
  };
  Raw grownRaw(grownPath);
  ASSERT_GT(segments(grownRaw), 1);

  SearchIndex grown(grownPath);
  SearchIndex rebuilt(indexPath());
  rebuilt.rebuild(entries).waitForFinished();
  EXPECT_EQ(segments(Raw(indexPath())), 1);
  EXPECT_EQ(rebuilt.count().result(), grown.count().result());
  for (const QString &text : probeTexts()) {
    for (const int limit : {7, 200}) {
      const QList<SearchHit> hits = grown.search(text, limit).result();
      ASSERT_FALSE(hits.isEmpty());
      EXPECT_EQ(hits, singleStatement(grownRaw, text, limit))
          << text.toStdString() << " limit " << limit;
      EXPECT_EQ(rebuilt.search(text, limit).result(), hits)
          << text.toStdString() << " limit " << limit;
    }
  }
}

TEST_F(SearchIndexTest, SupersededSearchIsSkipped) {
  auto index = SearchIndex::inMemory();
  QList<SearchEntry> entries;
  for (int i = 0; i < 3000; ++i)
    entries.append(entry(newUuid(), QStringLiteral("screen %1").arg(i),
                         QStringLiteral("lorem ipsum dolor sit amet ").repeated(20)));
  // Keeps the executor busy while the two searches queue behind it.
  QFuture<void> busy = index->rebuild(entries);
  QFuture<QList<SearchHit>> older = index->searchLatest(QStringLiteral("screen"), 200);
  QFuture<QList<SearchHit>> newer = index->searchLatest(QStringLiteral("screen 12"), 200);
  busy.waitForFinished();
  newer.waitForFinished();
  older.waitForFinished();
  EXPECT_TRUE(older.isCanceled());
  ASSERT_FALSE(newer.isCanceled());
  EXPECT_FALSE(newer.result().isEmpty());
}

} // namespace

TEST_F(SearchIndexTest, AFailedReindexKeepsTheOldRow) {
  SearchIndex index(indexPath());
  const QUuid id = newUuid();
  index.upsert(entry(id, QStringLiteral("first version"))).waitForFinished();
  {
    // The write of the new row fails after the old row was removed.
    Raw raw(indexPath());
    raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON fts_content "
                            "WHEN NEW.c1 = 'broken' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  }
  EXPECT_THROW(index.upsert(entry(id, QStringLiteral("broken"))).waitForFinished(),
               SearchIndexError);
  EXPECT_EQ(index.count().result(), 1);
  EXPECT_EQ(ids(index.search(QStringLiteral("first"), 200).result()), QList<QUuid>{id});
}

// A file damaged while the app was not running is found by the check queued at opening: it is
// set aside, an empty index takes its place, and search answers nothing until it is rebuilt.
TEST_F(SearchIndexTest, AFileDamagedBeforeOpeningIsSetAsideAndRebuilt) {
  const QList<SearchEntry> entries = tiedEntries();
  {
    SearchIndex index(indexPath());
    index.rebuild(entries).waitForFinished();
  }
  test::damageRootPages(indexPath(), test::searchIndexRoots);

  SearchIndex index(indexPath());
  EXPECT_EQ(index.count().result(), 0); // runs after the check
  EXPECT_TRUE(index.rebuilding());
  EXPECT_TRUE(QFile::exists(SearchIndex::setAsidePath(indexPath())));
  QFuture<QList<SearchHit>> meanwhile = index.search(QStringLiteral("report"), 200);
  EXPECT_TRUE(meanwhile.isFinished());
  EXPECT_TRUE(meanwhile.result().isEmpty());

  index.rebuild(entries).waitForFinished();
  EXPECT_FALSE(index.rebuilding());
  Raw raw(indexPath());
  for (const QString &text : probeTexts())
    EXPECT_EQ(index.search(text, 200).result(), singleStatement(raw, text, 200))
        << text.toStdString();
}

// Damage met by a statement while the index is in use: the statement fails, the file is
// replaced at once and the owner is told to rebuild it, whichever operation met it first.
TEST_F(SearchIndexTest, DamageMetByAStatementReplacesTheFile) {
  const QList<SearchEntry> entries = tiedEntries();
  const std::pair<const char *, std::function<void(SearchIndex &)>> cases[] = {
      {"search", [](SearchIndex &index) { index.search(QStringLiteral("report"), 200).result(); }},
      {"upsert",
       [&](SearchIndex &index) {
         index.upsert(entry(newUuid(), QStringLiteral("x"))).waitForFinished();
       }},
  };
  for (const auto &[name, firstUse] : cases) {
    SCOPED_TRACE(name);
    QFile::remove(indexPath());
    SearchIndex index(indexPath());
    index.rebuild(entries).waitForFinished();
    std::atomic<int> damaged{0};
    QObject::connect(
        &index, &SearchIndex::damaged, &index, [&] { ++damaged; }, Qt::DirectConnection);
    test::damageRootPages(indexPath(), test::searchIndexRoots, true);

    EXPECT_THROW(firstUse(index), SearchIndexError);
    EXPECT_EQ(damaged.load(), 1);
    EXPECT_TRUE(index.rebuilding());
    EXPECT_TRUE(index.search(QStringLiteral("report"), 200).result().isEmpty());
    // Writes go on in the new file while the owner gathers the entries.
    const QUuid late = newUuid();
    index.upsert(entry(late, QStringLiteral("arrived meanwhile"))).waitForFinished();
    index.rebuild(entries + QList<SearchEntry>{entry(late, QStringLiteral("arrived meanwhile"))})
        .waitForFinished();
    EXPECT_FALSE(index.rebuilding());
    EXPECT_EQ(index.count().result(), entries.size() + 1);
    EXPECT_EQ(ids(index.search(QStringLiteral("meanwhile"), 200).result()), QList<QUuid>{late});
    Raw raw(indexPath());
    EXPECT_EQ(raw.scalar(QStringLiteral("PRAGMA quick_check")), 0); // "ok" reads as 0
  }
}

// Released once idle: the file is no longer mapped into the process (its touched pages counted
// as the process's memory) and the page cache is empty; searches and writes afterwards answer as
// before and map it again.
// Counting the entries (at every start) reads their sizes only, not their texts: at 100 000
// items the texts are hundreds of megabytes, which a count of the entries themselves read
// through the file mapping and left resident.
TEST_F(SearchIndexTest, CountingTheEntriesLeavesTheirTextsUnread) {
  SearchIndex index(indexPath());
  QList<SearchEntry> entries;
  const QString text = QStringLiteral("quarterly invoice release notes ").repeated(2000);
  for (int i = 0; i < 200; ++i)
    entries << entry(newUuid(), QStringLiteral("page %1").arg(i), text);
  index.rebuild(entries).waitForFinished();
  index.releaseMemory().waitForFinished();

  EXPECT_EQ(index.count().result(), 200);
  // The texts alone are over 12 MB.
  EXPECT_LT(residentKiB(), 2048);
}

// A run of updates (a burst of imports, a backlog of texts) merges segments from across the
// file; read through the mapping, every page the merges touched stayed resident until the next
// release, up to 100 MB in a large library.
TEST_F(SearchIndexTest, UpdatesLeaveNoneOfTheFileResidentAndSearchesStillAnswer) {
  SearchIndex index(indexPath());
  QList<SearchEntry> library;
  for (int i = 0; i < 2000; ++i)
    library << entry(newUuid(), QStringLiteral("page %1").arg(i),
                     QStringLiteral("quarterly invoice %1 release notes ").arg(i).repeated(100));
  index.rebuild(library).waitForFinished();
  index.releaseMemory().waitForFinished();
  ASSERT_EQ(index.search(QStringLiteral("quarterly"), 1).result().size(), 1);

  QList<QUuid> written;
  for (int i = 0; i < 300; ++i) {
    written << newUuid();
    const QString words = QStringLiteral("quarterly invoice %1 release notes word%1 ").arg(i);
    index.upsert(entry(written.last(), QStringLiteral("new %1").arg(i), words.repeated(100)));
  }
  index.remove(written.takeFirst()).waitForFinished();

  EXPECT_LT(residentKiB(), 1024);
  EXPECT_EQ(ids(index.search(QStringLiteral("word250"), 50).result()), QList<QUuid>{written[249]});
  EXPECT_EQ(index.search(QStringLiteral("invoice"), 5000).result().size(), 2299);
}

TEST_F(SearchIndexTest, AReleasedIndexUnmapsItsFileAndStillAnswers) {
  const auto mapped = [this] {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(indexPath().toUtf8());
  };
  SearchIndex index(indexPath());
  index.rebuild(tiedEntries()).waitForFinished();
  const QList<QUuid> found = ids(index.search(QStringLiteral("report"), 50).result());
  ASSERT_FALSE(found.isEmpty());
  ASSERT_TRUE(mapped());

  index.releaseMemory().waitForFinished();
  EXPECT_FALSE(mapped());
  EXPECT_EQ(ids(index.search(QStringLiteral("report"), 50).result()), found);
  EXPECT_TRUE(mapped());
  const QUuid later = newUuid();
  index.upsert(entry(later, QStringLiteral("written afterwards"))).waitForFinished();
  index.releaseMemory().waitForFinished();
  EXPECT_EQ(ids(index.search(QStringLiteral("afterwards"), 50).result()), QList<QUuid>{later});
}
