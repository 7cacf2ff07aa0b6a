#pragma once

#include "SearchKit/SearchEntry.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct sqlite3;

namespace quorvane {

class SearchIndexFile;

// Searching the index file: the user's text as a MATCH expression, and the three ways a
// MATCH expression is ranked, which give the rows and order of one bm25 statement over the
// text table for less:
// - in two passes, ranking rowids first and reading ids and snippets of just those rows;
// - sorted by FTS5 itself, for an expression with a term of one or two characters;
// - over the labels first, for a single term that short.
// Used on the index's executor thread only; the caller checks the connection and refreshes
// the ranking's knowledge first.
class SearchIndexQuery {
public:
  explicit SearchIndexQuery(SearchIndexFile &file);
  SearchIndexQuery(const SearchIndexQuery &) = delete;
  SearchIndexQuery &operator=(const SearchIndexQuery &) = delete;

  // The MATCH expression for the user's text: every term as a quoted prefix; nullopt when the
  // text holds no term.
  static std::optional<QString> matchExpression(const QString &text);

  // Registers quorvane_wanted_row on a new connection.
  void attach(sqlite3 *db);
  // At most limit hits (all when negative) of a MATCH expression, best first. Throws
  // SearchIndexError.
  QList<SearchHit> run(const QString &match, int limit);

private:
  QList<SearchHit> twoPassSearch(const char *rankStatement, const char *hitStatement,
                                 const QString &match, int limit);
  QList<SearchHit> sortedSearch(const QString &match, int limit);
  [[noreturn]] void searchFailed() const;

  SearchIndexFile &file_;
  QSet<qint64> wantedRows_; // rows whose snippets a search is reading
};

} // namespace quorvane
