#pragma once

#include "QuorvaneCore/Error.h"

#include <QCoreApplication>

namespace quorvane {

class SearchIndexError : public Error {
  Q_DECLARE_TR_FUNCTIONS(SearchIndexError)

public:
  enum class Case { cannotOpen, sql };

  static SearchIndexError cannotOpen(const QString &path) {
    return SearchIndexError(Case::cannotOpen, path,
                            tr("Search index couldn't open at %1.").arg(path));
  }
  static SearchIndexError sql(const QString &message) {
    return SearchIndexError(Case::sql, message, tr("Search index error: %1").arg(message));
  }
  // The SQLite build lacks the full-text search the index is made of.
  static SearchIndexError noFullTextSearch() { return sql(tr("FTS5 is not available")); }

  Case errorCase() const noexcept { return case_; }
  // The opened path for cannotOpen, SQLite's message for sql.
  const QString &detail() const noexcept { return detail_; }

private:
  SearchIndexError(Case c, QString detail, QString message)
      : Error(std::move(message)), case_(c), detail_(std::move(detail)) {}

  Case case_;
  QString detail_;
};

} // namespace quorvane
