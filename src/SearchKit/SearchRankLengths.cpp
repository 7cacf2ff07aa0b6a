#include "SearchKit/SearchRankLengths.h"

#include "SearchKit/SearchIndexFile.h"
#include "SearchKit/SearchStatement.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

namespace {

// The sum of a docsize record's per-column token counts (big-endian base-128 varints).
std::optional<int> decodeLength(const unsigned char *bytes, int size) {
  qint64 total = 0;
  int i = 0;
  while (i < size) {
    quint64 value = 0;
    int n = 0;
    for (;;) {
      if (i >= size)
        return std::nullopt;
      const unsigned char byte = bytes[i++];
      if (++n == 9) {
        value = (value << 8) | byte;
        break;
      }
      value = (value << 7) | (byte & 0x7f);
      if (!(byte & 0x80))
        break;
    }
    total += qint64(value);
  }
  if (total > std::numeric_limits<int>::max())
    return std::nullopt;
  return int(total);
}

// FTS5's bm25, computed as fts5_aux.c computes it (same operations in the same order, so the
// same doubles), except for where a row's length comes from.
struct RankData {
  int phrases = 0;
  double avgdl = 0;
  std::vector<double> idf;
  std::vector<double> freq;
};

int countHit(const Fts5ExtensionApi *, Fts5Context *, void *count) {
  ++*static_cast<sqlite3_int64 *>(count);
  return SQLITE_OK;
}

void rankFunction(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context, int argc,
                  sqlite3_value **argv) {
  auto *data = static_cast<RankData *>(api->xGetAuxdata(fts, 0));
  if (!data) {
    auto fresh = std::make_unique<RankData>();
    fresh->phrases = api->xPhraseCount(fts);
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK)
      rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc == SQLITE_OK)
      fresh->avgdl = double(tokens) / double(rows);
    fresh->idf.resize(size_t(fresh->phrases));
    fresh->freq.resize(size_t(fresh->phrases));
    for (int i = 0; rc == SQLITE_OK && i < fresh->phrases; ++i) {
      sqlite3_int64 hits = 0;
      rc = api->xQueryPhrase(fts, i, &hits, countHit);
      if (rc == SQLITE_OK) {
        double idf = std::log((rows - hits + 0.5) / (hits + 0.5));
        if (idf <= 0.0)
          idf = 1e-6;
        fresh->idf[size_t(i)] = idf;
      }
    }
    if (rc == SQLITE_OK) {
      data = fresh.release(); // FTS5 owns it now, and frees it itself when it fails to keep it
      rc = api->xSetAuxdata(fts, data, [](void *p) { delete static_cast<RankData *>(p); });
    }
    if (rc != SQLITE_OK) {
      sqlite3_result_error_code(context, rc);
      return;
    }
  }
  constexpr int maxColumns = 16;
  double weights[maxColumns];
  for (int c = 0; c < maxColumns; ++c)
    weights[c] = argc > c ? sqlite3_value_double(argv[c]) : 1.0;
  for (int i = 0; i < data->phrases; ++i) {
    double freq = 0.0;
    Fts5PhraseIter iter;
    int column = 0;
    int offset = 0;
    for (api->xPhraseFirst(fts, i, &iter, &column, &offset); column >= 0;
         api->xPhraseNext(fts, &iter, &column, &offset))
      freq += column < maxColumns ? weights[column] : 1.0;
    data->freq[size_t(i)] = freq;
  }
  const auto *lengths = static_cast<const SearchRowLengths *>(api->xUserData(fts));
  const std::optional<int> known = lengths->find(api->xRowid(fts));
  int tokens = 0;
  if (known) {
    tokens = *known;
  } else {
    const int rc = api->xColumnSize(fts, -1, &tokens);
    if (rc != SQLITE_OK) {
      sqlite3_result_error_code(context, rc);
      return;
    }
  }
  const double k1 = 1.2;
  const double b = 0.75;
  const double D = double(tokens);
  double score = 0.0;
  for (int i = 0; i < data->phrases; ++i) {
    const double f = data->freq[size_t(i)];
    score += data->idf[size_t(i)] * ((f * (k1 + 1.0)) / (f + k1 * (1 - b + b * D / data->avgdl)));
  }
  sqlite3_result_double(context, -1.0 * score);
}

fts5_api *ftsApi(sqlite3 *db) {
  fts5_api *api = nullptr;
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_pointer(stmt, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(stmt);
  }
  sqlite3_finalize(stmt);
  return api;
}

} // namespace

bool SearchRankLengths::attach(sqlite3 *db) {
  fts5_api *api = ftsApi(db);
  if (!api || api->xCreateFunction(api, "quorvane_rank", &ftsLengths_, rankFunction, nullptr) ||
      api->xCreateFunction(api, "quorvane_label_rank", &labelLengths_, rankFunction, nullptr))
    return false;
  stale_ = true;
  return true;
}

// Each row's length in tokens, as FTS5's docsize records hold it, for the rank functions.
void SearchRankLengths::load(sqlite3 *db) {
  stale_ = false;
  const MemoryReleasingRead releasing(db);
  for (auto [table, lengths] :
       {std::pair{"fts_docsize", &ftsLengths_}, std::pair{"labels_docsize", &labelLengths_}}) {
    lengths->clear();
    SearchStatement stmt;
    if (!stmt.prepare(db, QByteArray("SELECT id, sz FROM ").append(table).constData()))
      continue;
    std::vector<std::pair<qint64, int>> rows;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
      const auto length =
          decodeLength(static_cast<const unsigned char *>(sqlite3_column_blob(stmt.get(), 1)),
                       sqlite3_column_bytes(stmt.get(), 1));
      if (length)
        rows.emplace_back(sqlite3_column_int64(stmt.get(), 0), *length);
    }
    lengths->assign(std::move(rows));
    // A row left out (or a failed read) is looked up by FTS5 itself when it is ranked.
  }
  SearchStatement version;
  if (version.prepare(db, "PRAGMA data_version") && sqlite3_step(version.get()) == SQLITE_ROW)
    dataVersion_ = sqlite3_column_int64(version.get(), 0);
}

void SearchRankLengths::remember(sqlite3 *db, qint64 rowid) {
  for (auto [sql, lengths] :
       {std::pair{"SELECT sz FROM fts_docsize WHERE id = ?", &ftsLengths_},
        std::pair{"SELECT sz FROM labels_docsize WHERE id = ?", &labelLengths_}}) {
    lengths->remove(rowid);
    SearchStatement stmt;
    if (!stmt.prepare(db, sql))
      continue;
    stmt.bindInt64(1, rowid);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
      continue;
    const auto length =
        decodeLength(static_cast<const unsigned char *>(sqlite3_column_blob(stmt.get(), 0)),
                     sqlite3_column_bytes(stmt.get(), 0));
    if (length)
      lengths->insert(rowid, *length);
  }
}

void SearchRankLengths::forget(qint64 rowid) {
  ftsLengths_.remove(rowid);
  labelLengths_.remove(rowid);
}

bool SearchRankLengths::fileChanged(sqlite3 *db) const {
  SearchStatement version;
  return version.prepare(db, "PRAGMA data_version") && sqlite3_step(version.get()) == SQLITE_ROW &&
         sqlite3_column_int64(version.get(), 0) != dataVersion_;
}

} // namespace quorvane
