// Search index at library scale: fills indexes of 20 000 and 100 000 generated items with
// OCR-length text and prints rebuild and upsert times, the file size and search latency over
// a query mix drawn from the indexed text by word frequency.
//
//   bench_search [sizes...]      e.g. bench_search 20000 100000 (the default)
//   bench_search --profile ...   also times parts of the single ranking statement
//   bench_search --keep DIR ...  keeps the index files in DIR and reuses one found there
//                                (skipping the rebuild and the upserts), so that runs after a
//                                change of how the index is opened or searched compare alike
//   bench_search --grown ...     builds the index item by item as a library grows (import,
//                                text recognition, Markdown, cataloguing each re-write the
//                                item's row) instead of by one rebuild
//   bench_search --rounds N ...  runs the query mix N times and takes each query's best time
//   bench_search --keep DIR --query TEXT N   searches a kept index for TEXT 50 times (for perf)
//
// The p95 of a query class is over its queries, so it shows the slowest words of the class
// (short words that are also the prefix of many others) more than the machine's noise.
//
// Beside each class it prints the same queries on plain FTS5: the same entries in a table made
// by the plain statement (no prefix indexes, no labels), searched by the one ranking
// statement (bm25, snippets, ORDER BY rank LIMIT 200). It also checks that the index answers
// every query of three or more characters with the rows, in the order, that statement gives
// on the index's own table.
#include "QuorvaneCore/Uuid.h"
#include "SearchKit/SearchIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

using namespace quorvane;

namespace {

// Words are built from syllables so that prefixes spread like those of a real language.
QStringList makeVocabulary(int size, QRandomGenerator &rng) {
  static const char *onsets[] = {"b", "c", "d", "f", "g", "h",  "k",  "l",  "m",  "n",  "p",
                                 "r", "s", "t", "v", "w", "st", "tr", "pl", "ch", "sh", ""};
  static const char *vowels[] = {"a", "e", "i", "o", "u", "ea", "ou", "ai"};
  static const char *codas[] = {"", "", "n", "r", "s", "t", "l", "nd", "ck", "ng"};
  QStringList words;
  QSet<QString> seen;
  while (words.size() < size) {
    const int syllables = 1 + int(rng.bounded(4));
    QString word;
    for (int s = 0; s < syllables; ++s) {
      word += QLatin1String(onsets[rng.bounded(int(std::size(onsets)))]);
      word += QLatin1String(vowels[rng.bounded(int(std::size(vowels)))]);
      word += QLatin1String(codas[rng.bounded(int(std::size(codas)))]);
    }
    if (word.size() >= 2 && !seen.contains(word)) {
      seen.insert(word);
      words.append(word);
    }
  }
  return words;
}

// Zipf-distributed word ranks (s = 1.07), sampled by inverse CDF.
class Zipf {
public:
  Zipf(int n, double s) : cdf_(n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      sum += 1.0 / std::pow(i + 1, s);
      cdf_[i] = sum;
    }
    for (double &v : cdf_)
      v /= sum;
  }
  int sample(QRandomGenerator &rng) const {
    const double u = rng.generateDouble();
    return int(std::lower_bound(cdf_.begin(), cdf_.end(), u) - cdf_.begin());
  }

private:
  std::vector<double> cdf_;
};

struct Corpus {
  QStringList vocabulary;
  QList<SearchEntry> entries;
  std::vector<qint64> documentFrequency; // by vocabulary index
};

QString sentence(const Corpus &c, const Zipf &zipf, QRandomGenerator &rng, int words,
                 std::vector<char> *used) {
  QString text;
  for (int i = 0; i < words; ++i) {
    const int w = zipf.sample(rng);
    if (used)
      (*used)[w] = 1;
    if (i)
      text += (rng.bounded(12) == 0) ? QStringLiteral("\n") : QStringLiteral(" ");
    text += c.vocabulary[w];
    if (rng.bounded(15) == 0)
      text += QStringLiteral(".");
  }
  return text;
}

Corpus makeCorpus(int items) {
  QRandomGenerator rng(20261214);
  Corpus c;
  c.vocabulary = makeVocabulary(40000, rng);
  c.documentFrequency.assign(c.vocabulary.size(), 0);
  const Zipf zipf(int(c.vocabulary.size()), 1.07);
  static const char *apps[] = {"Safari", "Terminal", "Mail", "Slack", "Figma", "Xcode", "Notes"};
  static const char *categories[] = {"Document", "Code", "Chat", "Receipt", "Design", ""};
  c.entries.reserve(items);
  std::vector<char> used(c.vocabulary.size());
  for (int i = 0; i < items; ++i) {
    std::fill(used.begin(), used.end(), 0);
    SearchEntry e;
    e.id = newUuid();
    e.title = sentence(c, zipf, rng, 3 + int(rng.bounded(4)), &used);
    e.summary = rng.bounded(3) == 0 ? sentence(c, zipf, rng, 12, &used) : QString();
    // OCR of a screenshot: a few dozen to several hundred words.
    e.ocr = sentence(c, zipf, rng, 40 + int(rng.bounded(260)), &used);
    e.markdown = rng.bounded(4) == 0 ? e.ocr : QString();
    e.tags = rng.bounded(3) == 0 ? sentence(c, zipf, rng, 2, &used) : QString();
    e.category = QLatin1String(categories[rng.bounded(int(std::size(categories)))]);
    e.source = QLatin1String(apps[rng.bounded(int(std::size(apps)))]);
    e.filename = QStringLiteral("Screenshot 2026-%1-%2 at 10.%3.%4.png")
                     .arg(1 + rng.bounded(12))
                     .arg(1 + rng.bounded(28))
                     .arg(rng.bounded(60))
                     .arg(rng.bounded(60));
    for (size_t w = 0; w < used.size(); ++w)
      c.documentFrequency[w] += used[w];
    c.entries.append(std::move(e));
  }
  return c;
}

struct Query {
  QString kind;
  QString text;
};

QList<Query> makeQueries(const Corpus &c, int perKind) {
  QRandomGenerator rng(7);
  std::vector<int> order(c.vocabulary.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = int(i);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return c.documentFrequency[a] > c.documentFrequency[b]; });
  const qint64 n = c.entries.size();
  QList<int> common, mid, rare;
  for (int w : order) {
    const double share = double(c.documentFrequency[w]) / double(n);
    if (share >= 0.10)
      common.append(w);
    else if (share >= 0.005 && share < 0.03)
      mid.append(w);
    else if (c.documentFrequency[w] >= 1 && share < 0.0005)
      rare.append(w);
  }
  QList<Query> queries;
  const auto pick = [&](const QList<int> &from) {
    return c.vocabulary[from[rng.bounded(int(from.size()))]];
  };
  for (int i = 0; i < perKind; ++i) {
    queries.append({QStringLiteral("common word"), pick(common)});
    queries.append({QStringLiteral("mid word"), pick(mid)});
    queries.append({QStringLiteral("rare word"), pick(rare)});
    queries.append({QStringLiteral("two words"), pick(mid) + u' ' + pick(common)});
    // What the field holds after one and two typed letters of a word people look for.
    const QString typed = pick(mid);
    queries.append({QStringLiteral("1-letter prefix"), typed.left(1)});
    queries.append({QStringLiteral("2-letter prefix"), typed.left(2)});
  }
  return queries;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
double p95(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(std::ceil(0.95 * double(v.size())) - 1))];
}

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

const char *const singleStatement =
    "SELECT screenshot_id,\n"
    "       snippet(fts, -1, '«', '»', '…', 14),\n"
    "       bm25(fts, 0, 12.0, 8.0, 1.0, 2.0, 6.0, 8.0, 6.0, 6.0, 4.0, 3.0) AS rank\n"
    "FROM fts WHERE fts MATCH ?\nORDER BY rank LIMIT ?";

QList<QUuid> statementIds(sqlite3 *db, const QString &match) {
  QList<QUuid> ids;
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, singleStatement, -1, &stmt, nullptr);
  const QByteArray m = match.toUtf8();
  sqlite3_bind_text(stmt, 1, m.constData(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(stmt, 2, 200);
  while (sqlite3_step(stmt) == SQLITE_ROW)
    if (const auto id = parseUuid(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)))))
      ids.append(*id);
  sqlite3_finalize(stmt);
  return ids;
}

// Plain FTS5: the table of the plain statement, filled with the entries in one transaction
// and merged, as the index's rebuild does.
void makePlain(const QString &path, const Corpus &corpus) {
  QFile::remove(path);
  sqlite3 *db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  sqlite3_exec(db,
               "PRAGMA synchronous = OFF;"
               "CREATE VIRTUAL TABLE fts USING fts5(\n"
               "    screenshot_id UNINDEXED,\n"
               "    title, summary, ocr, markdown, notes, tags,\n"
               "    project, category, source, filename,\n"
               "    tokenize='unicode61 remove_diacritics 2'\n"
               ");"
               "BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt *ins = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO fts (screenshot_id, title, summary, ocr, markdown, notes, tags, "
                     "project, category, source, filename) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                     -1, &ins, nullptr);
  for (const SearchEntry &e : corpus.entries) {
    const QByteArray key = uuidString(e.id).toUtf8();
    sqlite3_bind_text(ins, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    const QString *fields[] = {&e.title, &e.summary, &e.ocr,      &e.markdown, &e.notes,
                               &e.tags,  &e.project, &e.category, &e.source,   &e.filename};
    int index = 2;
    for (const QString *field : fields) {
      const QByteArray utf8 = field->toUtf8();
      sqlite3_bind_text(ins, index++, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "INSERT INTO fts(fts) VALUES('optimize'); COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

double timeSql(sqlite3 *db, const char *sql, const QString &match) {
  QElapsedTimer t;
  t.start();
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  const QByteArray m = match.toUtf8();
  sqlite3_bind_text(stmt, 1, m.constData(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(stmt, 2, 200);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
  }
  sqlite3_finalize(stmt);
  return double(t.nsecsElapsed()) / 1e6;
}

// A library's index grows item by item: each import writes the item's row, its text
// recognition re-writes it, and Markdown and AI cataloguing re-write some rows again. Each
// write is its own transaction, which leaves FTS5 a very different segment structure from a
// rebuild's.
void growIndex(const QString &path, const Corpus &corpus) {
  SearchIndex index(path);
  const auto write = [&](const SearchEntry &e) { index.upsert(e).waitForFinished(); };
  for (const SearchEntry &full : corpus.entries) {
    SearchEntry e;
    e.id = full.id;
    e.source = full.source;
    e.filename = full.filename;
    write(e); // imported
    e.ocr = full.ocr;
    write(e); // text recognised
    if (!full.markdown.isEmpty()) {
      e.markdown = full.markdown;
      write(e); // Markdown generated
    }
    if (!full.summary.isEmpty() || !full.tags.isEmpty()) {
      e.summary = full.summary;
      e.tags = full.tags;
      e.category = full.category;
    }
    e.title = full.title;
    write(e); // catalogued or titled
  }
}

// Fills the index from the corpus, re-indexes and removes some items, and prints the times.
void runWrites(SearchIndex &index, const Corpus &corpus, const QString &path) {
  QElapsedTimer t;
  t.start();
  index.rebuild(corpus.entries).waitForFinished();
  const double rebuildSeconds = double(t.elapsed()) / 1000.0;
  const double sizeMb = double(QFileInfo(path).size()) / (1024.0 * 1024.0);

  // Re-index existing items with new text, as after OCR or an edit.
  std::vector<double> upserts;
  QRandomGenerator rng(99);
  for (int i = 0; i < 200; ++i) {
    SearchEntry e = corpus.entries[rng.bounded(int(corpus.entries.size()))];
    e.title += QStringLiteral(" edited");
    QElapsedTimer u;
    u.start();
    index.upsert(e).waitForFinished();
    upserts.push_back(double(u.nsecsElapsed()) / 1e6);
  }
  std::vector<double> removes;
  for (int i = 0; i < 50; ++i) {
    QElapsedTimer u;
    u.start();
    index.remove(corpus.entries[i].id).waitForFinished();
    removes.push_back(double(u.nsecsElapsed()) / 1e6);
  }

  std::printf("rebuild %.1f s   file %.0f MiB   upsert median %.2f ms p95 %.2f ms   remove "
              "median %.2f ms\n",
              rebuildSeconds, sizeMb, median(upserts), p95(upserts), median(removes));
}

void run(int items, bool profile, bool grown, int rounds, const QString &keepDir) {
  QTemporaryDir dir;
  const QString path = keepDir.isEmpty()
                           ? dir.filePath(QStringLiteral("SearchIndex.sqlite"))
                           : QDir(keepDir).filePath(QStringLiteral("SearchIndex-v%1-%2%3.sqlite")
                                                        .arg(SearchIndex::schemaVersion)
                                                        .arg(grown ? "grown-" : "")
                                                        .arg(items));
  const bool reuse = !keepDir.isEmpty() && QFileInfo::exists(path);
  std::printf("\n== %d items ==\n", items);
  QElapsedTimer t;
  t.start();
  const Corpus corpus = makeCorpus(items);
  std::printf("generated corpus in %.1f s\n", double(t.elapsed()) / 1000.0);

  if (grown && !reuse) {
    t.restart();
    growIndex(path, corpus);
    std::printf("grew the index item by item in %.1f s\n", double(t.elapsed()) / 1000.0);
  }
  SearchIndex index(path);
  if (reuse || grown) {
    std::printf("%s %s\n", reuse ? "reusing" : "searching", qPrintable(path));
  } else {
    runWrites(index, corpus, path);
  }

  {
    // Opening an existing index reads which rows sit under automatic rowids.
    QElapsedTimer o;
    o.start();
    SearchIndex reopened(path);
    const double openMs = double(o.nsecsElapsed()) / 1e6;
    QElapsedTimer c;
    c.start();
    const qint64 rows = reopened.count().result();
    std::printf("open existing %.0f ms   rowid scan + count() %.0f ms (%lld rows)\n", openMs,
                double(c.nsecsElapsed()) / 1e6, static_cast<long long>(rows));
  }

  const QString plainPath =
      keepDir.isEmpty() ? dir.filePath(QStringLiteral("Plain.sqlite"))
                        : QDir(keepDir).filePath(QStringLiteral("Plain-%1.sqlite").arg(items));
  if (!QFileInfo::exists(plainPath)) {
    t.restart();
    makePlain(plainPath, corpus);
    std::printf("plain FTS5 table filled in %.1f s, file %.0f MiB\n", double(t.elapsed()) / 1000.0,
                double(QFileInfo(plainPath).size()) / (1024.0 * 1024.0));
  }
  sqlite3 *plain = nullptr;
  sqlite3_open(plainPath.toUtf8().constData(), &plain);
  {
    // An upsert of plain FTS5 with SQLite's default durability: a delete and an insert in one
    // transaction, committed with fsync.
    std::vector<double> upserts;
    sqlite3_stmt *del = nullptr, *ins = nullptr;
    sqlite3_prepare_v2(plain, "DELETE FROM fts WHERE rowid = ?", -1, &del, nullptr);
    sqlite3_prepare_v2(plain, "INSERT INTO fts (rowid, screenshot_id, title, ocr) VALUES (?,?,?,?)",
                       -1, &ins, nullptr);
    for (int i = 0; i < 50; ++i) {
      const SearchEntry &e = corpus.entries[i];
      const QByteArray key = uuidString(e.id).toUtf8(), title = e.title.toUtf8(),
                       ocr = e.ocr.toUtf8();
      QElapsedTimer u;
      u.start();
      sqlite3_exec(plain, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      sqlite3_bind_int64(del, 1, i + 1);
      sqlite3_step(del);
      sqlite3_reset(del);
      sqlite3_bind_int64(ins, 1, i + 1);
      sqlite3_bind_text(ins, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, title.constData(), int(title.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 4, ocr.constData(), int(ocr.size()), SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
      sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr);
      upserts.push_back(double(u.nsecsElapsed()) / 1e6);
    }
    sqlite3_finalize(del);
    sqlite3_finalize(ins);
    std::printf("plain upsert median %.2f ms p95 %.2f ms\n", median(upserts), p95(upserts));
  }
  sqlite3_exec(plain, "PRAGMA mmap_size = 1073741824; PRAGMA cache_size = -16384;", nullptr,
               nullptr, nullptr);

  const QList<Query> queries = makeQueries(corpus, 30);
  // Wall time, and the process's CPU time, which a loaded machine disturbs less (the caller
  // only waits while the index's thread works).
  std::map<QString, std::pair<std::vector<double>, std::vector<double>>> byKind;
  std::vector<double> all, allCpu;
  for (const Query &q : queries) { // warm the page cache once
    index.search(q.text, 200).waitForFinished();
    break;
  }
  // With rounds > 1 each query's figures are its least over the rounds: other load on the
  // machine only ever adds time.
  std::vector<double> wall(queries.size(), 1e300), cpu(queries.size(), 1e300);
  std::vector<double> plainWall(queries.size(), 1e300);
  for (int r = 0; r < rounds; ++r) {
    for (qsizetype i = 0; i < queries.size(); ++i) {
      const double cpuStart = cpuMs();
      QElapsedTimer s;
      s.start();
      index.search(queries[i].text, 200).waitForFinished();
      wall[i] = std::min(wall[i], double(s.nsecsElapsed()) / 1e6);
      cpu[i] = std::min(cpu[i], cpuMs() - cpuStart);
      plainWall[i] = std::min(
          plainWall[i], timeSql(plain, singleStatement, *SearchIndex::ftsQuery(queries[i].text)));
    }
  }
  std::map<QString, std::vector<double>> plainByKind;
  std::vector<double> plainAll;
  for (qsizetype i = 0; i < queries.size(); ++i) {
    byKind[queries[i].kind].first.push_back(wall[i]);
    byKind[queries[i].kind].second.push_back(cpu[i]);
    plainByKind[queries[i].kind].push_back(plainWall[i]);
    all.push_back(wall[i]);
    allCpu.push_back(cpu[i]);
    plainAll.push_back(plainWall[i]);
  }
  std::printf("%-16s %10s %10s %14s %10s %14s\n", "search", "median ms", "p95 ms", "cpu median ms",
              "cpu p95", "plain p95 ms");
  for (const auto &[kind, times] : byKind)
    std::printf("%-16s %10.2f %10.2f %14.2f %10.2f %14.2f\n", qPrintable(kind), median(times.first),
                p95(times.first), median(times.second), p95(times.second), p95(plainByKind[kind]));
  std::printf("%-16s %10.2f %10.2f %14.2f %10.2f %14.2f\n", "whole mix", median(all), p95(all),
              median(allCpu), p95(allCpu), p95(plainAll));
  // Where each class's slowest query spends its time shows in a profile of that text.
  for (const auto &[kind, times] : byKind) {
    qsizetype slowest = -1;
    for (qsizetype i = 0; i < queries.size(); ++i)
      if (queries[i].kind == kind && (slowest < 0 || wall[i] > wall[slowest]))
        slowest = i;
    std::printf("slowest %-16s \"%s\" %.2f ms\n", qPrintable(kind),
                qPrintable(queries[slowest].text), wall[slowest]);
  }
  sqlite3_close(plain);

  // Every query of three or more characters: the rows and order of the one ranking statement
  // over the index's own table (whose rowids decide the order among equal ranks).
  {
    sqlite3 *own = nullptr;
    sqlite3_open(path.toUtf8().constData(), &own);
    int checked = 0, same = 0;
    for (const Query &q : queries) {
      if (q.text.size() < 3)
        continue;
      ++checked;
      QList<QUuid> found;
      for (const SearchHit &hit : index.search(q.text, 200).result())
        found.append(hit.id);
      if (found == statementIds(own, *SearchIndex::ftsQuery(q.text)))
        ++same;
      else
        std::printf("differs from the statement: \"%s\"\n", qPrintable(q.text));
    }
    sqlite3_close(own);
    std::printf("same rows and order as the statement %d of %d\n", same, checked);
  }

  if (!profile)
    return;
  // Where a search's time goes: matching alone, ranking all matches, and the single
  // statement that also builds a snippet for every match before sorting.
  sqlite3 *db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  const char *matchOnly = "SELECT count(*) FROM fts WHERE fts MATCH ?";
  const char *rankOnly = "SELECT rowid, bm25(fts, 0, 12.0, 8.0, 1.0, 2.0, 6.0, 8.0, 6.0, 6.0, "
                         "4.0, 3.0) AS rank FROM fts WHERE fts MATCH ? ORDER BY rank LIMIT ?";
  const char *single = "SELECT screenshot_id,\n"
                       "       snippet(fts, -1, '«', '»', '…', 14),\n"
                       "       bm25(fts, 0, 12.0, 8.0, 1.0, 2.0, 6.0, 8.0, 6.0, 6.0, 4.0, 3.0) "
                       "AS rank\nFROM fts WHERE fts MATCH ?\nORDER BY rank LIMIT ?";
  std::map<QString, std::array<std::vector<double>, 3>> parts;
  for (const Query &q : queries) {
    const QString match = *SearchIndex::ftsQuery(q.text);
    parts[q.kind][0].push_back(timeSql(db, matchOnly, match));
    parts[q.kind][1].push_back(timeSql(db, rankOnly, match));
    parts[q.kind][2].push_back(timeSql(db, single, match));
  }
  sqlite3_close(db);
  std::printf("%-16s %12s %12s %14s   (medians, ms)\n", "profile", "match only", "rank all",
              "single stmt");
  for (const auto &[kind, v] : parts)
    std::printf("%-16s %12.2f %12.2f %14.2f\n", qPrintable(kind), median(v[0]), median(v[1]),
                median(v[2]));
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  bool profile = false;
  bool grown = false;
  int rounds = 1;
  QString keepDir;
  QString query;
  QList<int> sizes;
  for (int i = 1; i < argc; ++i) {
    if (QByteArray(argv[i]) == "--profile")
      profile = true;
    else if (QByteArray(argv[i]) == "--grown")
      grown = true;
    else if (QByteArray(argv[i]) == "--rounds" && i + 1 < argc)
      rounds = std::max(1, QByteArray(argv[++i]).toInt());
    else if (QByteArray(argv[i]) == "--keep" && i + 1 < argc)
      keepDir = QString::fromLocal8Bit(argv[++i]);
    else if (QByteArray(argv[i]) == "--query" && i + 1 < argc)
      query = QString::fromLocal8Bit(argv[++i]);
    else
      sizes.append(QByteArray(argv[i]).toInt());
  }
  if (!query.isEmpty() && !keepDir.isEmpty() && !sizes.isEmpty()) {
    SearchIndex index(QDir(keepDir).filePath(QStringLiteral("SearchIndex-v%1-%2.sqlite")
                                                 .arg(SearchIndex::schemaVersion)
                                                 .arg(sizes.first())));
    std::vector<double> times;
    for (int i = 0; i < 50; ++i) {
      QElapsedTimer s;
      s.start();
      index.search(query, 200).waitForFinished();
      times.push_back(double(s.nsecsElapsed()) / 1e6);
    }
    std::printf("\"%s\" median %.2f ms\n", qPrintable(query), median(times));
    return 0;
  }
  if (sizes.isEmpty())
    sizes = {20000, 100000};
  for (int n : sizes)
    run(n, profile, grown, rounds, keepDir);
  return 0;
}
