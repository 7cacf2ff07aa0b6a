#include "SearchKit/SearchIndexQuery.h"

#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/Uuid.h"
#include "SearchKit/SearchIndex.h"
#include "SearchKit/SearchIndexFile.h"
#include "SearchKit/SearchStatement.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace quorvane {

namespace {

// Ranking and snippets are those of one statement:
//   SELECT screenshot_id, snippet(fts, -1, '«', '»', '…', 14),
//          bm25(fts, 0, 12.0, 8.0, 1.0, 2.0, 6.0, 8.0, 6.0, 6.0, 4.0, 3.0) AS rank
//   FROM fts WHERE fts MATCH ? ORDER BY rank LIMIT ?
// That form makes SQLite build a snippet, and load the stored text, of every matching row
// before it sorts. Two ways give the same rows, order and snippets for less:
// - rank rowids with the statement's own ranking and limit, then read id and snippet of
//   just those rows in one more pass over the matches (rankSql, then hitSql);
// - hand the same bm25 to FTS5 as its rank function, so that FTS5 sorts and builds snippets
//   only for the rows read (sortedSql). FTS5 does not promise an order among equal ranks;
//   the statement above gives those in rowid order, so rows tied with the last one kept are
//   read as well and the list is ordered by (rank, rowid) before cutting.
// The second pass of the first way expands a prefix term again; for a prefix of one or two
// characters, which is the start of a large share of all words, that costs more than FTS5's
// sort, so a text with such a term takes the second.
//
// Both use quorvane_rank instead of bm25: the same computation, step for step, so the same
// values, but it takes each row's length in tokens from lengths kept in memory instead of
// looking up the row's fts_docsize record, which was most of the time of a common word.
constexpr const char *rankSql =
    "SELECT rowid,\n"
    "       quorvane_rank(fts, 0, 12.0, 8.0, 1.0, 2.0, 6.0, 8.0, 6.0, 6.0, 4.0, 3.0) AS rank\n"
    "FROM fts WHERE fts MATCH ?\n"
    "ORDER BY rank LIMIT ?";
constexpr const char *hitSql = "SELECT rowid, screenshot_id,\n"
                               "       snippet(fts, -1, '«', '»', '…', 14)\n"
                               "FROM fts WHERE fts MATCH ? AND quorvane_wanted_row(rowid)";
constexpr const char *sortedSql =
    "SELECT rowid, rank, screenshot_id,\n"
    "       snippet(fts, -1, '«', '»', '…', 14)\n"
    "FROM fts WHERE fts MATCH ?\n"
    "  AND rank MATCH 'quorvane_rank(0, 12.0, 8.0, 1.0, 2.0, 6.0, 8.0, 6.0, 6.0, 4.0, 3.0)'\n"
    "ORDER BY rank";
// One or two typed characters are the start of a large share of all words; ranked over the
// whole text they match nearly every row. They are ranked over the labels instead, with the
// same weights for the same columns, and the snippet comes from the labels.
constexpr const char *labelRankSql =
    "SELECT rowid,\n"
    "       quorvane_label_rank(labels, 0, 12.0, 8.0, 6.0, 8.0, 6.0, 6.0) AS rank\n"
    "FROM labels WHERE labels MATCH ?\n"
    "ORDER BY rank LIMIT ?";
constexpr const char *labelHitSql =
    "SELECT rowid, screenshot_id,\n"
    "       snippet(labels, -1, '«', '»', '…', 14)\n"
    "FROM labels WHERE labels MATCH ? AND quorvane_wanted_row(rowid)";

// quorvane_wanted_row(rowid): whether the rowid is in the set the connection was given.
void wantedRow(sqlite3_context *context, int, sqlite3_value **argv) {
  const auto *rows = static_cast<const QSet<qint64> *>(sqlite3_user_data(context));
  sqlite3_result_int(context, rows->contains(sqlite3_value_int64(argv[0])) ? 1 : 0);
}

bool isTermCharacter(char32_t codePoint) {
  return QChar::isLetter(codePoint) || QChar::isNumber(codePoint);
}

// Whether a MATCH expression of quoted prefix terms holds a term of at most two characters.
bool hasShortTerm(const QString &match) {
  for (const QString &quoted : match.split(u' ')) {
    // "term"*
    if (QStringView(quoted).mid(1, quoted.size() - 3).toUcs4().size() <=
        SearchIndex::shortPrefixLength)
      return true;
  }
  return false;
}

} // namespace

SearchIndexQuery::SearchIndexQuery(SearchIndexFile &file) : file_(file) {}

void SearchIndexQuery::attach(sqlite3 *db) {
  sqlite3_create_function(db, "quorvane_wanted_row", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                          &wantedRows_, wantedRow, nullptr, nullptr);
}

std::optional<QString> SearchIndexQuery::matchExpression(const QString &text) {
  QStringList terms;
  QString term;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = finder.toNextBoundary();
    if (end < 0 || end <= start)
      end = text.size();
    const QStringView cluster = QStringView(text).mid(start, end - start);
    const char32_t first = cluster.toUcs4().value(0);
    if (isTermCharacter(first)) {
      term += cluster;
    } else if (!term.isEmpty()) {
      terms.append(term);
      term.clear();
    }
    start = end;
  }
  if (!term.isEmpty())
    terms.append(term);
  if (terms.isEmpty())
    return std::nullopt;
  QStringList quoted;
  quoted.reserve(terms.size());
  for (QString t : std::as_const(terms)) {
    t.remove(u'"');
    quoted.append(u'"' + t + QStringLiteral("\"*"));
  }
  return quoted.join(u' ');
}

void SearchIndexQuery::searchFailed() const {
  qCWarning(logPersistence) << "Search failed:" << sqlite3_errmsg(file_.db());
  file_.fail();
}

QList<SearchHit> SearchIndexQuery::run(const QString &match, int limit) {
  // One quoted prefix term: "x"*
  const bool oneTerm = match.count(u'"') == 2;
  const qsizetype characters = oneTerm ? match.mid(1, match.size() - 3).toUcs4().size() : 0;
  if (oneTerm && characters <= SearchIndex::shortPrefixLength && limit > 0) {
    QList<SearchHit> hits = twoPassSearch(labelRankSql, labelHitSql, match, limit);
    if (hits.size() >= limit)
      return hits;
    // Few labels start so: ranked over the whole text, which then matches few rows too.
  }
  return hasShortTerm(match) ? sortedSearch(match, limit)
                             : twoPassSearch(rankSql, hitSql, match, limit);
}

QList<SearchHit> SearchIndexQuery::twoPassSearch(const char *rankStatement,
                                                 const char *hitStatement, const QString &match,
                                                 int limit) {
  QList<qint64> order;
  {
    SearchStatement rank;
    if (!rank.prepare(file_.db(), rankStatement))
      searchFailed();
    rank.bindText(1, match);
    sqlite3_bind_int(rank.get(), 2, limit);
    int rc;
    while ((rc = sqlite3_step(rank.get())) == SQLITE_ROW)
      order.append(sqlite3_column_int64(rank.get(), 0));
    if (rc != SQLITE_DONE)
      searchFailed();
  }
  if (order.isEmpty())
    return {};
  wantedRows_ = QSet<qint64>(order.cbegin(), order.cend());
  QHash<qint64, std::pair<QString, QString>> rows; // rowid → id text, snippet
  rows.reserve(order.size());
  {
    SearchStatement stmt;
    const bool prepared = stmt.prepare(file_.db(), hitStatement);
    if (!prepared) {
      wantedRows_.clear();
      searchFailed();
    }
    stmt.bindText(1, match);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
      rows.insert(sqlite3_column_int64(stmt.get(), 0), {stmt.columnText(1), stmt.columnText(2)});
    wantedRows_.clear();
    if (rc != SQLITE_DONE)
      searchFailed();
  }
  QList<SearchHit> hits;
  hits.reserve(order.size());
  for (const qint64 rowid : std::as_const(order)) {
    const auto row = rows.constFind(rowid);
    if (row == rows.constEnd())
      continue;
    const std::optional<QUuid> id = parseUuid(row->first);
    if (!id)
      continue; // a row that is not an item's cannot be shown
    hits.append(SearchHit{*id, row->second});
  }
  return hits;
}

QList<SearchHit> SearchIndexQuery::sortedSearch(const QString &match, int limit) {
  const auto failed = [this]() { searchFailed(); };
  struct Row {
    qint64 rowid;
    double rank;
    QString id;
    QString snippet;
  };
  // SQLite reads a negative LIMIT as no limit.
  const qsizetype wanted = limit < 0 ? std::numeric_limits<qsizetype>::max() : limit;
  std::vector<Row> rows;
  if (wanted > 0) {
    SearchStatement stmt;
    if (!stmt.prepare(file_.db(), sortedSql))
      failed();
    stmt.bindText(1, match);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      const double rank = sqlite3_column_double(stmt.get(), 1);
      if (qsizetype(rows.size()) >= wanted && rank != rows.back().rank)
        break;
      rows.push_back(
          Row{sqlite3_column_int64(stmt.get(), 0), rank, stmt.columnText(2), stmt.columnText(3)});
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
      failed();
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
    return a.rank != b.rank ? a.rank < b.rank : a.rowid < b.rowid;
  });
  if (qsizetype(rows.size()) > wanted)
    rows.resize(size_t(wanted));
  QList<SearchHit> hits;
  hits.reserve(qsizetype(rows.size()));
  for (Row &row : rows) {
    const std::optional<QUuid> id = parseUuid(row.id);
    if (!id)
      continue; // a row that is not an item's cannot be shown
    hits.append(SearchHit{*id, std::move(row.snippet)});
  }
  return hits;
}

} // namespace quorvane
